#pragma once

#include "core/Vector.h"
#include "object/Object.h"

// The audio device as a whole: places the listener and sets the overall
// gain. There is one in the process, made by the platform; the newest one
// built is the current one.
class SoundSystem : public Object {
public:
    // Becomes the current sound system.
    SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    // Stops being the current sound system when it still is.
    ~SoundSystem() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The listener's place, the direction it takes as up and the one it faces.
    virtual void SetListener(const Vector& position, const Vector& up, const Vector& facing) = 0;
    // 1 leaves every sound as it is.
    virtual void SetMasterGain(float gain) = 0;

    // The current sound system (not counted), or null.
    static SoundSystem* Current();

    // The position last handed to SetListener.
    const Vector& ListenerPosition() const { return listenerPosition; }

protected:
    Vector listenerPosition = {0.0f, 0.0f, 0.0f};
};
