#pragma once

#include "scene/Signal.h"

// The names of the behaviours the game's objects play, interned once.
namespace GameSignals {

Signal Blink();

}  // namespace GameSignals
