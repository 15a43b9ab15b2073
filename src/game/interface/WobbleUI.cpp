#include "game/interface/WobbleUI.h"

#include "game/Tumblequince.h"

WobbleUI::WobbleUI(Tumblequince* owner) : Overlay(1), game(owner), mainMenu(1), optionsMenu(0) {
    // Held by value: no handle's release may delete them.
    mainMenu.AddRef();
    optionsMenu.AddRef();
}

WobbleUI::~WobbleUI() = default;

void WobbleUI::Draw(Renderer&) {}

void WobbleUI::SetMode(int32_t newMode) {
    mode = newMode;
    if (mode == kResumeOffer && game) {
        game->saveNeeded = 1;
    }
}

void WobbleUI::ShowSplash() {}

void WobbleUI::Init() {}

void WobbleUI::LayoutScreen(Viewport*) {}

void WobbleUI::OpenDialog(const String&, int32_t, int32_t) {}

void WobbleUI::RefreshCourseList() {
    if (game) {
        game->progressDirty = 1;
    }
}

void WobbleUI::RefreshHoleList() {
    if (game) {
        game->progressDirty = 1;
    }
}

void WobbleUI::StartFlyThrough() {}

void WobbleUI::ShowHoleStart(HoleInfo*) {}

void WobbleUI::StepHole(int32_t, bool) {}

void WobbleUI::HandleAction(const WidgetAction* action) {
    if (action && action->id == kResume) {
        SetMode(kPlaying);
    }
}
