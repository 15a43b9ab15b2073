#include "backend/platform/BBSound.h"

#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/Console.h"
#include "object/ClassOrder.h"

namespace {

ALCcontext* AsContext(void* context) {
    return static_cast<ALCcontext*>(context);
}

ALCdevice* AsDevice(void* device) {
    return static_cast<ALCdevice*>(device);
}

// While a device opens, OpenAL Soft and the sound libraries under it (ALSA
// above all) write their complaints straight to the terminal: on a machine
// without a sound card some ten lines for the one fact the log states once.
// Unless the user asked for OpenAL Soft's messages (ALSOFT_LOGLEVEL set),
// its logging is off for the process (it reads the level once, at its first
// call) and the standard error stream goes nowhere while the device opens.
class QuietOpening {
public:
    QuietOpening() : quiet(!Asked()) {
        if (!quiet) {
            return;
        }
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            close(nowhere);
        }
    }

    ~QuietOpening() {
        if (!quiet) {
            return;
        }
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        unsetenv("ALSOFT_LOGLEVEL");
    }

    QuietOpening(const QuietOpening&) = delete;
    QuietOpening& operator=(const QuietOpening&) = delete;

private:
    static bool Asked() {
        const char* level = std::getenv("ALSOFT_LOGLEVEL");
        return level && *level;
    }

    const bool quiet;
    int saved = -1;
};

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
    {
        QuietOpening quiet;
        if (!device) {
            device = alcOpenDevice(nullptr);
        }
        if (device) {
            context = alcCreateContext(AsDevice(device), nullptr);
            if (context) {
                alcMakeContextCurrent(AsContext(context));
            }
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
