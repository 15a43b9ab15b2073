#pragma once

#include "audio/OpenAL.h"
#include "core/Ref.h"

// The platform's sound device: the OpenAL sound system together with the
// default OpenAL device and a context on it, made current. The platform's
// system object holds it as a member for the whole run.
//
// Building one makes it the current sound system, the current OpenAL
// instance and the current device (releasing any earlier one's references).
// It carries one reference of its own that it never gives back, so no
// reference let go elsewhere deletes it: it goes with its owner.
//
// Without a device (no sound card) it still is the sound system: it logs
// once that sound is off, and every sound plays nothing.
class BBSound : public OpenAL {
public:
    BBSound();
    // Closes the device, then stops being the current device.
    ~BBSound() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // No context is current, and the context stops processing.
    virtual void Suspend();
    // The context is current again and processes.
    virtual void Resume();

    // Opens the default device when it has none, and makes a context on it
    // current; true when it has a context.
    bool Open();
    // Destroys the context and closes the device, each when there is one.
    void Close();

    bool HasDevice() const { return device != nullptr; }
    // The OpenAL context (an ALCcontext), or null.
    void* Context() const { return context; }

    // The device built last, or null.
    static Ref<BBSound>& Current();

private:
    // ALCcontext and ALCdevice: the OpenAL headers stay in the source file.
    void* context = nullptr;
    void* device = nullptr;
    bool reportedSilence = false;
};
