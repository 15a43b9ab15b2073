/*
 * Makes the game's sounds from one table, holds them in counted fields and lists, and enters those
 * that follow a pause into the inherited scape list. Before Load there is nothing to hear: the
 * drivers skip null sounds, and Unload returns the bank to that silence but leaves the drivers'
 * numbers as they are. The spin and stretch drivers take a current value at each call and decide
 * from it whether their sound starts, changes or stops. Impacts instead remember when the last one
 * played and refuse those that follow too closely.
 */
#include "game/SoundEffects.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "core/Console.h"
#include "core/Random.h"
#include "object/Clock.h"
#include "ui/Menu.h"

namespace {

// Impacts closer together than this, in game milliseconds, sound once.
constexpr uint32_t kImpactGap = 50;

}  // namespace

SoundEffects::SoundEffects() = default;

SoundEffects::~SoundEffects() {
    // Takes the menus' sound back only while it is still this bank's; one installed since then
    // stays.
    if (menuOpen && Menu::OpenSound() == menuOpen.Get()) {
        Menu::InstallOpenSound(nullptr);
    }
}

SoundEffects& SoundEffects::Get() {
    // Never destroyed: sounds that outlive the sound device at exit are
    // simply not released.
    static SoundEffects* bank = new SoundEffects;
    return *bank;
}

Sound* SoundEffects::CreateSound(const String& name, int32_t looping, int32_t multiPlay) {
    Sound* sound = MakeSound(name, static_cast<uint32_t>(multiPlay), looping);
    if (!sound) {
        Log() << "**ERR** " << "SoundEffects::CreateSound unable to make " << name << EndLine;
    }
    return sound;
}

void SoundEffects::Load() {
    using Field = Ref<Sound> SoundEffects::*;
    using List = Array<Ref<Sound>> SoundEffects::*;
    // Exactly one of field and list is set in a row: a null field sends the sound to the list.
    struct Row {
        const char* name;
        // The field the sound goes to, or else the list it is appended to.
        Field field;
        List list;
        int32_t multiPlay;
        int32_t looping;
        float volume;
        bool listed;
    };
    // Row order fixes the places in the lists: celebrations 0, 1 and 2 are "Celebrate1",
    // "Celebrate3" and "Celebrate2", which the lines after the loop count on.
    static const Row kRows[] = {
        {"MenuOpen", &SoundEffects::menuOpen, nullptr, 0, 0, 1.0f, false},
        {"Tap", &SoundEffects::tap, nullptr, 0, 0, 1.0f, false},
        {"Splat", &SoundEffects::splat, nullptr, 1, 0, 1.0f, true},
        {"Doof", &SoundEffects::doof, nullptr, 1, 0, 1.0f, true},
        {"Impact", nullptr, &SoundEffects::impacts, 1, 0, 1.0f, true},
        {"Starburst", &SoundEffects::starburst, nullptr, 1, 0, 0.5f, true},
        {"Celebrate1", nullptr, &SoundEffects::celebrations, 0, 0, 1.0f, false},
        {"Celebrate3", nullptr, &SoundEffects::celebrations, 0, 0, 1.0f, false},
        {"Celebrate2", nullptr, &SoundEffects::celebrations, 0, 0, 1.0f, false},
        {"Launch", &SoundEffects::launch, nullptr, 0, 0, 1.0f, true},
        {"Stretch", &SoundEffects::stretch, nullptr, 0, 0, 1.0f, true},
        {"Reload", &SoundEffects::reload, nullptr, 0, 0, 0.7f, true},
        {"Pop", &SoundEffects::pop, nullptr, 0, 0, 1.25f, true},
        {"Bubble", &SoundEffects::bubble, nullptr, 0, 0, 0.75f, true},
        {"CannonLoad", &SoundEffects::cannonLoad, nullptr, 0, 0, 1.0f, true},
        {"Spin", &SoundEffects::spin, nullptr, 0, 1, 1.0f, true},
    };
    // A bank loaded again lists only its new sounds: the list does not count
    // the old ones, which the fields let go below.
    ClearSounds();
    impacts.Clear();
    celebrations.Clear();
    for (const Row& row : kRows) {
        Sound* sound = CreateSound(String::Wrap(row.name), row.looping, row.multiPlay);
        if (sound) {
            sound->SetVolume(row.volume, row.volume);
            if (row.listed) {
                AddSound(sound);
            }
        }
        // A null sound is stored as well, so a failed one still takes its place and
        // celebrations[0] and [1] exist below.
        if (row.field) {
            this->*row.field = sound;
        } else {
            (this->*row.list).Append(sound);
        }
    }
    // "Celebrate3" comes round twice in a turn, "Celebrate1" a little higher.
    const Ref<Sound> again = celebrations[1];
    // The copy lands at position 3. NextCelebration counts down, so a turn runs "Celebrate3",
    // "Celebrate2", "Celebrate3", "Celebrate1".
    celebrations.Append(again);
    if (Sound* first = celebrations[0]) {
        first->SetPitch(1.1f, 1.1f);
    }
    Menu::InstallOpenSound(menuOpen);
}

void SoundEffects::Unload() {
    if (menuOpen && Menu::OpenSound() == menuOpen.Get()) {
        Menu::InstallOpenSound(nullptr);
    }
    // The scape list holds plain pointers, so it is emptied before the references that keep the
    // sounds alive are dropped.
    ClearSounds();
    impacts.Clear();
    celebrations.Clear();
    menuOpen = nullptr;
    tap = nullptr;
    splat = nullptr;
    doof = nullptr;
    reload = nullptr;
    bubble = nullptr;
    pop = nullptr;
    cannonLoad = nullptr;
    stretch = nullptr;
    launch = nullptr;
    spin = nullptr;
    starburst = nullptr;
}

void SoundEffects::UpdateSpin(float rate) {
    // A rate of 10 gives a level of 0.3, and so a volume of 0.0375 and a pitch of 0.3. The pitch
    // stops rising at level 1, the volume at level 2.05.
    const float level = std::fabs(rate) * 0.03f;
    if (level > 0.1f) {
        if (!spin) {
            return;
        }
        // Equal bounds reach the running loop at once.
        const float volume = std::min((level - 0.05f) * 0.15f, 0.3f);
        const float pitch = std::min(level, 1.0f);
        spin->SetVolume(volume, volume);
        spin->SetPitch(pitch, pitch);
        if (!spin->IsPlaying(-1)) {
            spinStarted = 1;
            spin->Play();
        }
    } else if (spinStarted && spin) {
        spin->Stop(-1);
    }
}

void SoundEffects::PlayImpact(float strength, float kind) {
    float c = strength * 0.07f;
    // A strength of up to about 0.36 stays silent, and from about 14.3 on every impact counts as
    // the hardest.
    if (c <= 0.025f) {
        return;
    }
    c = std::min(c, 1.0f);
    const uint32_t now = static_cast<uint32_t>(EngineClock()->Time);
    if (kind < 0.5f) {
        // The unsigned difference stays right when the clock wraps past its top. A gap of exactly
        // 50 is still refused; 51 sounds.
        if (now - lastCharacterImpact <= kImpactGap) {
            return;
        }
        // One character impact in three, on average, is a splat.
        const bool isSplat = RandomNext() % 3 == 0;
        Sound* sound = isSplat ? splat.Get() : doof.Get();
        if (!sound) {
            return;
        }
        // A doof never falls below 0.7 in volume, while a splat starts from 0.25 and so depends
        // far more on the strength.
        PlayImpactSound(sound, isSplat ? 0.25f + 0.75f * c : 0.7f + 0.3f * c, c);
        // Noted only once a sound has played, so an impact whose sound is missing does not silence
        // the next.
        lastCharacterImpact = now;
        return;
    }
    if (now - lastOtherImpact <= kImpactGap) {
        return;
    }
    const int32_t n = impacts.Count();
    if (n == 0) {
        return;
    }
    Sound* sound = impacts[static_cast<int32_t>(RandomNext() % static_cast<uint32_t>(n))];
    if (!sound) {
        return;
    }
    PlayImpactSound(sound, 0.25f + 0.75f * c, c);
    lastOtherImpact = now;
}

void SoundEffects::PlayImpactSound(Sound* sound, float volume, float c) {
    sound->SetVolume(volume, volume);
    // The pitch falls from 0.9 by half of c: a c of 0.5 gives 0.65, which the random part spreads
    // between 0.55 and 0.75.
    const float pitch = 0.9f + (0.4f - 0.9f) * c + (0.2f * RandomReal() - 0.1f);
    sound->SetPitch(pitch, pitch);
    sound->Play();
}

void SoundEffects::UpdateStretch(float length) {
    const float t = EngineClock()->stepSeconds;
    const float delta = length - stretchLength;
    stretchLength = length;
    // Only a lengthening pull adds growth; a slackening one lets it decay like a resting one.
    if (delta > 0.0f) {
        stretchGrowth += delta;
    }
    if (stretchGrowth > 0.0f) {
        if (stretchLevel < 1.0f) {
            // Silence to full gain takes half a second here; the fade-out further down takes a
            // fifth of one.
            stretchLevel = std::min(stretchLevel + 2.0f * t, 1.0f);
            if (stretch) {
                stretch->SetVolume(stretchLevel, stretchLevel);
            }
        }
        if (stretch) {
            // The pitch reaches its ceiling of 0.9 at a growth of 0.06.
            const float pitch = std::min(0.3f + 10.0f * stretchGrowth, 0.9f);
            stretch->SetPitch(pitch, pitch);
            if (!stretch->IsPlaying(-1)) {
                stretch->Play();
            }
        }
        // The growth loses a share and a fixed amount. At a step of 0.02 s, a growth of 1 becomes
        // 1 x 0.99 - 0.5 = 0.49 and is used up on the next call, so the fade-out begins soon after
        // the pull rests.
        stretchGrowth = stretchGrowth * std::max(1.0f - 0.5f * t, 0.5f) - 25.0f * t;
        if (stretchGrowth < 0.0f) {
            stretchGrowth = 0.0f;
        }
        return;
    }
    // With no sound running there is nothing to fade, and the level returns to 0 so that the next
    // pull fades in from silence.
    if (!stretch || !stretch->IsPlaying(-1)) {
        stretchLevel = 0.0f;
        return;
    }
    stretchLevel -= 5.0f * t;
    if (stretchLevel >= 0.0f) {
        stretch->SetVolume(stretchLevel, stretchLevel);
    } else {
        stretch->Stop(-1);
        stretchLevel = 0.0f;
    }
}

void SoundEffects::EndStretch() {
    if (stretch) {
        stretch->Stop(-1);
    }
    stretchLength = 0.0f;
}

// Counts down and wraps round: with four entries, index 0 leads to 3, then 2, 1 and 0.
Sound* SoundEffects::NextCelebration() {
    const int32_t n = celebrations.Count();
    if (n == 0) {
        return nullptr;
    }
    // The index may come from a longer list than the one loaded now.
    celebrationIndex = celebrationIndex > 0 && celebrationIndex <= n ? celebrationIndex - 1 : n - 1;
    return celebrations[celebrationIndex];
}

void SoundEffects::PauseSounds() {
    const Array<Sound*>& listed = Sounds();
    for (int32_t i = listed.Count() - 1; i >= 0; --i) {
        listed[i]->Pause(-1);
    }
}

void SoundEffects::ResumeSounds() {
    const Array<Sound*>& listed = Sounds();
    for (int32_t i = listed.Count() - 1; i >= 0; --i) {
        listed[i]->Resume(-1);
    }
}

void SoundEffects::StopSounds() {
    const Array<Sound*>& listed = Sounds();
    for (int32_t i = listed.Count() - 1; i >= 0; --i) {
        listed[i]->Stop(-1);
    }
}

void SoundEffects::Play(Sound* sound) {
    if (sound) {
        sound->Play();
    }
}

void SoundEffects::PlayPitched(Sound* sound, float lowest, float span) {
    if (!sound) {
        return;
    }
    const float pitch = span != 0.0f ? lowest + span * RandomReal() : lowest;
    sound->SetPitch(pitch, pitch);
    sound->Play();
}

void SoundEffects::PlayPitchedAtVolume(Sound* sound, float volume, float lowest, float span) {
    if (sound) {
        sound->SetVolume(volume, volume);
    }
    PlayPitched(sound, lowest, span);
}
