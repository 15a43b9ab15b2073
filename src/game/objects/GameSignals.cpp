/*
 * Makes each signal on its accessor's first call, from the accessor's own name: GAME_SIGNAL(Fire)
 * defines Fire(), which keeps Signal("Fire").
 */
#include "game/objects/GameSignals.h"

namespace GameSignals {

#define GAME_SIGNAL(name)                   \
    Signal name() {                         \
        static const Signal signal(#name);  \
        return signal;                      \
    }

GAME_SIGNAL(Activate)
GAME_SIGNAL(Fire)
GAME_SIGNAL(Blink)
GAME_SIGNAL(HelmetOff)
GAME_SIGNAL(Wave)
GAME_SIGNAL(Celebrate)
GAME_SIGNAL(Ready)
GAME_SIGNAL(Aim)
GAME_SIGNAL(Loaded)

#undef GAME_SIGNAL

Class* InternObjectSignals() {
    Activate();
    Fire();
    Blink();
    HelmetOff();
    Wave();
    Celebrate();
    return nullptr;
}

// Listed between Cannon and ProjectileCannon, so the list interns these three names after the six
// above.
Class* InternCannonSignals() {
    Ready();
    Aim();
    Loaded();
    return nullptr;
}

}  // namespace GameSignals
