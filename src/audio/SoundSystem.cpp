/*
 * Keeps the process-wide pointer to the newest sound system built and registers its class.
 */
#include "audio/SoundSystem.h"

#include "object/ClassOrder.h"

namespace {

SoundSystem* current = nullptr;

}  // namespace

SoundSystem::SoundSystem() {
    current = this;
}

SoundSystem::~SoundSystem() {
    // With A built and then B, destroying A leaves B current; destroying B leaves null, not A.
    if (current == this) {
        current = nullptr;
    }
}

Class* SoundSystem::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SoundSystem", sizeof(SoundSystem), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Audio");
    }
    return &record;
}

SoundSystem* SoundSystem::Current() {
    return current;
}
