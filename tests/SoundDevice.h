#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <cstdlib>

// An OpenAL device and context of the test's own, on OpenAL Soft's null back
// end (chosen here when the environment names none), current while it lives.
class SoundTestDevice {
public:
    SoundTestDevice() {
        UseNullDriver();
        ALCdevice* opened = alcOpenDevice(nullptr);
        device = opened;
        if (opened) {
            context = alcCreateContext(opened, nullptr);
            alcMakeContextCurrent(context);
        }
    }
    ~SoundTestDevice() {
        alcMakeContextCurrent(nullptr);
        if (context) {
            alcDestroyContext(context);
        }
        if (device) {
            alcCloseDevice(device);
        }
    }
    SoundTestDevice(const SoundTestDevice&) = delete;
    SoundTestDevice& operator=(const SoundTestDevice&) = delete;
    bool IsOpen() const { return context != nullptr; }

    // Chooses the null back end unless the environment chose one.
    static void UseNullDriver() { setenv("ALSOFT_DRIVERS", "null", 0); }

private:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// What OpenAL reports of a source; -1 when it reports nothing.
inline float SourceReal(uint32_t source, int param) {
    ALfloat value = -1.0f;
    alGetSourcef(source, param, &value);
    return value;
}

inline int SourceInteger(uint32_t source, int param) {
    ALint value = -1;
    alGetSourcei(source, param, &value);
    return value;
}
