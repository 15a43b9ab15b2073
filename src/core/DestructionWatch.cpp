#include "core/DestructionWatch.h"

namespace DestructionWatch {

Watcher installed = nullptr;

void Install(Watcher watcher) {
    installed = watcher;
}

}  // namespace DestructionWatch
