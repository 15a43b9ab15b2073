#include "game/objects/GameSignals.h"

namespace GameSignals {

Signal Blink() {
    static const Signal signal("Blink");
    return signal;
}

}  // namespace GameSignals
