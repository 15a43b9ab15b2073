#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Sound;

// A plain holder of a list of sounds, the base of a game's sound bank. The
// list does not count its sounds: whoever adds one keeps it alive.
class SoundScape {
public:
    SoundScape() = default;
    SoundScape(const SoundScape&) = delete;
    SoundScape& operator=(const SoundScape&) = delete;
    // Lets go of the list, not of the sounds in it.
    virtual ~SoundScape() = default;

    void AddSound(Sound* sound);
    // Forgets every listed sound (whoever holds them keeps them).
    void ClearSounds();
    // A sound of the class that creates by the name "Sound", set up, with
    // the resource, looping flag and flags word. Count 0: the caller takes
    // the reference. Null when no sound class can make one.
    static Sound* MakeSound(const String& name, uint32_t flags, int32_t looping);
    // MakeSound's sound with the volume range (volume, volume); listed when
    // add is non-zero. Null when no sound class can make one.
    Sound* NewSound(const String& name, float volume, int32_t add, uint32_t flags, int32_t looping);

    const Array<Sound*>& Sounds() const { return sounds; }

private:
    Array<Sound*> sounds;
};
