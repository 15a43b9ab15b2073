#pragma once

#include <cstdint>

#include "audio/SoundScape.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"

class Sound;

// The game's sound bank: every effect the game plays, each a counted sound
// made through the class that creates by the name "Sound". The scape list
// names the sounds that pause, resume and stop with the game; "MenuOpen",
// "Tap" and the celebrations are not listed and play on through a pause.
//
// The bank drives three effects itself: the rolling spin loop, the stretch
// sound while the player pulls back in the tee, and impacts, at most one of
// the character and one of other bodies every 50 ms of game time. The
// game's other parts play the rest through Play and its kin, which do
// nothing for a sound the registry could not make.
class SoundEffects : public SoundScape {
public:
    // No sounds yet; every value 0.
    SoundEffects();
    // Takes its opening sound back from the menus, then lets its sounds go,
    // the last field first.
    ~SoundEffects() override;

    // The process's bank, made on first use and kept until exit.
    static SoundEffects& Get();

    // A set-up sound of the class that creates by the name "Sound", with the
    // resource, the looping flag and multiPlay as its flags word; count 0.
    // Null, and logged, when the registry cannot make one.
    static Sound* CreateSound(const String& name, int32_t looping, int32_t multiPlay);

    // Makes the sixteen sounds anew, lists those that go with the game and
    // installs "MenuOpen" as the sound every menu opens with.
    void Load();

    // Lets every sound go (and "MenuOpen" as the menus' sound), so that none
    // outlives the sound device its voices were made on: a voice released
    // later would free whatever the next device gave the same name.
    void Unload();

    // The spin loop from the character's spin rate (its sign ignored): on
    // above a level of 0.1, louder and higher with the rate; off below it
    // once it has ever started.
    void UpdateSpin(float rate);
    // A strength times 0.07, at most 1, above 0.025 sounds. Kind below 0.5
    // is an impact of the character ("Splat" or "Doof"), otherwise one of
    // other bodies (an "Impact" sound).
    void PlayImpact(float strength, float kind);
    // The stretch sound from the tee's stretch length, called every frame
    // while the player aims: it fades in while the pull grows, its pitch
    // following how fast, and fades out and stops when the pull rests. The
    // rates are per second of the clock's frame step.
    void UpdateStretch(float length);
    // The tee's launch: the stretch sound stops and the next pull starts
    // from length 0.
    void EndStretch();
    // The results screen's turn through the celebrations, last to first: the
    // one to play, or null when there is none.
    Sound* NextCelebration();

    // Every listed sound, last listed first.
    void PauseSounds();
    void ResumeSounds();
    void StopSounds();

    // Plays a bank sound as it is set; nothing for null.
    static void Play(Sound* sound);
    // Plays a bank sound at the pitch lowest + span x u, u drawn from the
    // engine's generator only when there is a sound and a span.
    static void PlayPitched(Sound* sound, float lowest, float span);
    // The same at a volume.
    static void PlayPitchedAtVolume(Sound* sound, float volume, float lowest, float span);

    Sound* Splat() const { return splat.Get(); }
    Sound* Doof() const { return doof.Get(); }
    const Array<Ref<Sound>>& Impacts() const { return impacts; }
    Sound* Reload() const { return reload.Get(); }
    Sound* Bubble() const { return bubble.Get(); }
    Sound* Pop() const { return pop.Get(); }
    Sound* CannonLoad() const { return cannonLoad.Get(); }
    const Array<Ref<Sound>>& Celebrations() const { return celebrations; }
    Sound* Stretch() const { return stretch.Get(); }
    Sound* Launch() const { return launch.Get(); }
    Sound* Spin() const { return spin.Get(); }
    Sound* Starburst() const { return starburst.Get(); }
    Sound* MenuOpen() const { return menuOpen.Get(); }
    Sound* Tap() const { return tap.Get(); }

    bool SpinStarted() const { return spinStarted != 0; }
    float StretchLength() const { return stretchLength; }
    float StretchGrowth() const { return stretchGrowth; }
    float StretchLevel() const { return stretchLevel; }
    int32_t CelebrationIndex() const { return celebrationIndex; }
    uint32_t LastCharacterImpact() const { return lastCharacterImpact; }
    uint32_t LastOtherImpact() const { return lastOtherImpact; }

private:
    // Sets a played impact's volume and its pitch, about 0.9 for the
    // lightest and 0.4 for the hardest, give or take 0.1, and plays it.
    static void PlayImpactSound(Sound* sound, float volume, float c);

    // Released last field first.
    Ref<Sound> splat;
    Ref<Sound> doof;
    Array<Ref<Sound>> impacts;
    Ref<Sound> reload;
    Ref<Sound> bubble;
    Ref<Sound> pop;
    Ref<Sound> cannonLoad;
    Array<Ref<Sound>> celebrations;
    Ref<Sound> stretch;
    Ref<Sound> launch;
    Ref<Sound> spin;
    Ref<Sound> starburst;
    // Set when the spin loop first starts; never cleared.
    int32_t spinStarted = 0;
    float stretchLength = 0.0f;
    float stretchGrowth = 0.0f;
    // The stretch sound's gain, in [0, 1].
    float stretchLevel = 0.0f;
    // The celebration played last.
    int32_t celebrationIndex = 0;
    Ref<Sound> menuOpen;
    Ref<Sound> tap;
    // Game times in milliseconds, compared unsigned.
    uint32_t lastCharacterImpact = 0;
    uint32_t lastOtherImpact = 0;
};
