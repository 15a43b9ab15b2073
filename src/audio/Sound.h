#pragma once

#include <cstdint>

#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/Object.h"

// One playable sound: the name of a sound resource, and the volume and pitch
// ranges from which every start draws its gain and pitch. Each playing of it
// at once is a voice; the voice operations take a voice index, and a
// negative index means every voice.
//
// Abstract: the sound back end registers its own classes under the names
// "Sound" and "Sound3d", so data that names them gets sounds that play.
//
// "Volume", "Pitch" and "Priority" are stored in place by the object model,
// without calling SetVolume or SetPitch: a value written from data applies
// from the next voice started. Nothing consults the priority.
class Sound : public Object {
public:
    // Bits of the flags word.
    static constexpr uint32_t kMultiPlay = 0x1;

    Sound() = default;
    Sound(const Sound& other) = default;
    Sound& operator=(const Sound&) = delete;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Resource" goes to SetResource.
    void SetProperty(const Property& handle, const void* value) override;
    // Volume and pitch ranges (1, 1); the rest stays as made.
    void Setup(Object* owner) override;

    virtual void SetVolume(float min, float max);
    virtual void SetPitch(float min, float max);
    // Applies from the next voice started.
    virtual void SetLooping(int32_t looping);
    // Starts a voice and returns its index.
    virtual int32_t Play() = 0;
    virtual void Pause(int32_t voice) = 0;
    // Only voices that are paused start again.
    virtual void Resume(int32_t voice) = 0;
    // For a negative voice: whether any voice plays.
    virtual bool IsPlaying(int32_t voice) const = 0;
    virtual bool IsPaused(int32_t voice) const = 0;
    virtual void Stop(int32_t voice) = 0;
    virtual int32_t VoiceCount() const = 0;
    virtual void SetResource(const String& name);

    bool IsMultiPlay() const { return (flags & kMultiPlay) != 0; }

    uint32_t flags = 0;
    Vector2 volume = {0.0f, 0.0f};
    Vector2 pitch = {0.0f, 0.0f};
    int32_t looping = 0;
    String resource;
    int32_t priority = 0;
};

// A sound with a place in the world. The base class only stores the values.
class Sound3d : public Sound {
public:
    Sound3d() = default;
    Sound3d(const Sound3d& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual void SetPosition(const Vector& value);
    virtual void SetDistance(float value);
    virtual void SetVelocity(const Vector& value);
    virtual void SetOrientation(const Quaternion& value);

    Vector position = {0.0f, 0.0f, 0.0f};
    Vector velocity = {0.0f, 0.0f, 0.0f};
    Quaternion orientation = {0.0f, 0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
};
