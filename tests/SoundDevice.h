#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <cstdlib>

// OpenAL Soft reads its choice of back ends once, at the first call into it,
// which a test program may make in any test (a System's sound device, a
// sound played): so a program that opens devices in its tests chooses the
// null back end for itself before any test runs, unless the caller chose
// one, and runs without a sound card as with one.
inline const bool kNullSoundDriverChosen = (setenv("ALSOFT_DRIVERS", "null", 0), true);

// An OpenAL device and context of the test's own, on the back end chosen
// above, current while it lives.
class SoundTestDevice {
public:
    SoundTestDevice() {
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
