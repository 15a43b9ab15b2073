#include "backend/platform/BBSound.h"

#include <AL/alc.h>

#include "core/Console.h"
#include "object/ClassOrder.h"

namespace {

ALCcontext* AsContext(void* context) {
    return static_cast<ALCcontext*>(context);
}

ALCdevice* AsDevice(void* device) {
    return static_cast<ALCdevice*>(device);
}

}  // namespace

BBSound::BBSound() {
    // Kept for good, as the platform's other members are.
    AddRef();
    Current().Assign(this);
    Open();
}

BBSound::~BBSound() {
    Close();
    if (Current().Get() == this) {
        Current().Detach();
    }
}

Class* BBSound::StaticClass() {
    ClassOrder::Ensure();
    // Neither made nor copied from data: a second device would take the
    // global sound system over from the platform's.
    static Class record("BBSound", sizeof(BBSound), OpenAL::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

Ref<BBSound>& BBSound::Current() {
    static Ref<BBSound> device;
    return device;
}

void BBSound::Suspend() {
    if (!context) {
        return;
    }
    alcMakeContextCurrent(nullptr);
    alcSuspendContext(AsContext(context));
}

void BBSound::Resume() {
    if (!context) {
        return;
    }
    alcMakeContextCurrent(AsContext(context));
    alcProcessContext(AsContext(context));
}

bool BBSound::Open() {
    if (context) {
        return true;
    }
    if (!device) {
        device = alcOpenDevice(nullptr);
    }
    if (device) {
        context = alcCreateContext(AsDevice(device), nullptr);
        if (context) {
            alcMakeContextCurrent(AsContext(context));
        }
    }
    if (!context && !reportedSilence) {
        reportedSilence = true;
        Log() << "++LOG++ " << "BBSound: no audio device, sound is off" << EndLine;
    }
    return context != nullptr;
}

void BBSound::Close() {
    if (context) {
        if (alcGetCurrentContext() == AsContext(context)) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(AsContext(context));
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(AsDevice(device));
        device = nullptr;
    }
}
