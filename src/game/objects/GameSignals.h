#pragma once

#include "object/Class.h"
#include "scene/Signal.h"

// The names of the behaviours the game's objects play, interned once. The
// gameplay class list interns them in a fixed order, so that their indices
// do not depend on which object plays first.
namespace GameSignals {

Signal Activate();
Signal Fire();
Signal Blink();
Signal HelmetOff();
Signal Wave();
Signal Celebrate();
Signal Ready();
Signal Aim();
Signal Loaded();
// The engine's own "Idle".
inline Signal Idle() { return Signal(2); }

// Entries of the gameplay class list: they intern the signals and register
// no class (null).
Class* InternObjectSignals();
Class* InternCannonSignals();

}  // namespace GameSignals
