#include "game/StuntControls.h"

#include "game/Tumblequince.h"
#include "object/Clock.h"

StuntControls::StuntControls(Tumblequince* owner) : game(owner), lastActionTime(EngineClock()->realTime) {}

StuntControls::~StuntControls() = default;

void StuntControls::ClearAim(bool) {
    aim = {0.0f, 0.0f, 0.0f};
}

void StuntControls::ResetAim() {
    if (!game || game->Interface().Mode() != WobbleUI::kPlaying) {
        return;
    }
    state = kIdle;
    ClearAim(true);
}
