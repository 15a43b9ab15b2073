/*
 * Makes sounds through the class record for "Sound" and keeps an uncounted list of those added.
 */
#include "audio/SoundScape.h"

#include "audio/Sound.h"
#include "core/Ref.h"

void SoundScape::AddSound(Sound* sound) {
    sounds.Append(sound);
}

void SoundScape::ClearSounds() {
    sounds.Clear();
}

Sound* SoundScape::MakeSound(const String& name, uint32_t flags, int32_t looping) {
    Object* made = Sound::StaticClass()->CreateInstance();
    // The record may create an object of another class, so the type is checked before the cast.
    if (!made || !made->IsA(Sound::StaticClass())) {
        // Something that is no sound goes again at once.
        Ref<Object> dropped = made;
        return nullptr;
    }
    Sound* sound = static_cast<Sound*>(made);
    // Setup resets the volume range to (1, 1), so it must run before NewSound sets its own.
    sound->Setup(nullptr);
    sound->SetResource(name);
    sound->SetLooping(looping);
    sound->flags = flags;
    return sound;
}

Sound* SoundScape::NewSound(const String& name, float volume, int32_t add, uint32_t flags, int32_t looping) {
    Sound* sound = MakeSound(name, flags, looping);
    if (!sound) {
        return nullptr;
    }
    // Equal ends leave nothing to draw: every start gets this gain.
    sound->SetVolume(volume, volume);
    if (add) {
        AddSound(sound);
    }
    return sound;
}
