/*
 * Holds the one process-wide pointer to the installed host, which it does not own, and the answers
 * of a host that overrides nothing.
 */
#include "game/ProgressHost.h"

namespace {

ProgressHost* current = nullptr;

}  // namespace

ProgressHost::~ProgressHost() {
    if (current == this) {
        current = nullptr;
    }
}

ProgressHost* ProgressHost::Current() {
    return current;
}

void ProgressHost::SetCurrent(ProgressHost* host) {
    current = host;
}

bool ProgressHost::CourseNameHeld(const String&, const WobbleCourse*) const {
    return false;
}

bool ProgressHost::SaveProgress() {
    return true;
}
