/*
 * Puts engine-wide state into a known condition around a game test and supplies sound files and
 * probes for it. SetUp saves the clock, random seed and menu opening sound, then TearDown writes
 * them back. Tones go to disk first, since the modules are loaded from there, and OpenDevice makes
 * the device before the sound system. The free functions at the end read a sound's state for
 * assertions.
 */
#include "GameTesting.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/OpenALSound.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "game/SoundEffects.h"
#include "object/Clock.h"
#include "persist/ResourceManager.h"
#include "ui/Menu.h"

const char* const kBankSoundNames[16] = {
    "MenuOpen", "Tap",    "Splat",  "Doof", "Impact", "Starburst", "Celebrate1", "Celebrate3",
    "Celebrate2", "Launch", "Stretch", "Reload", "Pop", "Bubble", "CannonLoad", "Spin",
};

OpenALBuffer* NotingOpenAL::LoadBuffer(const String& name) {
    // Noted before the load, so a name whose load fails is listed too.
    loaded.push_back(name.Text());
    return OpenAL::LoadBuffer(name);
}

void GameTest::SetUp() {
    ModuleTree::SetUp();
    InitCosineTable();
    ResourceManager::Clear();
    Clock* clock = EngineClock();
    savedTime = clock->Time;
    savedStep = clock->stepSeconds;
    savedTimeStep = clock->TimeStep;
    savedSeed = RandomSeed;
    // Held in a Ref, so the sound outlasts its removal from the menu until TearDown reinstalls it.
    savedOpenSound = Menu::OpenSound();
    Menu::InstallOpenSound(nullptr);
    SetTime(1000);
    SetStep(0.016f);
}

void GameTest::TearDown() {
    Menu::InstallOpenSound(savedOpenSound.Get());
    savedOpenSound = nullptr;
    // The bank is the process's own; its voices belong to this test's device.
    SoundEffects::Get().Unload();
    // The reverse of the order in OpenDevice: the sound system goes while its device still exists.
    system.reset();
    device.reset();
    ResourceManager::Clear();
    Clock* clock = EngineClock();
    // Put back field by field, as SetStep would derive TimeStep anew by rounding.
    clock->Time = savedTime;
    clock->stepSeconds = savedStep;
    clock->TimeStep = savedTimeStep;
    RandomSeed = savedSeed;
    ModuleTree::TearDown();
}

void GameTest::OpenDevice() {
    device = std::make_unique<SoundTestDevice>();
    // A failure here returns from OpenDevice only; the calling test runs on without a new system.
    ASSERT_TRUE(device->IsOpen());
    system = std::make_unique<NotingOpenAL>();
}

void GameTest::WriteTone(const std::string& baseName) {
    constexpr int kRate = 8000;
    constexpr int kFrames = 2 * kRate;
    const std::filesystem::path path = folder + "app/native/Resources/Sounds/" + baseName + ".wav";
    std::filesystem::create_directories(path.parent_path());
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // One period is 8000 / 400 = 20 samples, so 16000 frames hold 800 whole periods; the peak
        // of 8000 fits a short.
        samples[i] = static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 400.0 * i / kRate));
    }
    EXPECT_EQ(sf_writef_short(file, samples.data(), kFrames), kFrames);
    sf_close(file);
}

void GameTest::WriteBankSounds(const std::vector<std::string>& missing) {
    for (const char* name : kBankSoundNames) {
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
            WriteTone(name);
        }
    }
}

void GameTest::WriteObjects(const std::string& fileName, const std::string& text) {
    Write(std::string(kRootObjects) + fileName, text);
}

void GameTest::SetTime(int32_t ms) {
    EngineClock()->Time = ms;
}

void GameTest::SetStep(float seconds) {
    EngineClock()->stepSeconds = seconds;
    // Adding a half before the cast rounds to the nearest millisecond: 0.016 gives 16.5, cut to
    // 16.
    EngineClock()->TimeStep = static_cast<int32_t>(seconds * 1000.0f + 0.5f);
}

int PlayingVoices(const Sound* sound) {
    if (!sound) {
        return 0;
    }
    if (!sound->IsMultiPlay()) {
        return sound->IsPlaying(-1) ? 1 : 0;
    }
    int playing = 0;
    for (int32_t v = 0; v < sound->VoiceCount(); ++v) {
        playing += sound->IsPlaying(v) ? 1 : 0;
    }
    return playing;
}

uint32_t SourceOf(const Sound* sound, int32_t v) {
    // The cast gives null for a null sound as well as for another class, so both return 0.
    const OpenALSound* played = dynamic_cast<const OpenALSound*>(sound);
    if (!played) {
        return 0;
    }
    return played->IsMultiPlay() ? played->VoiceSource(v) : played->SingleSource();
}

std::string ResourceOf(const Sound* sound) {
    return sound ? std::string(sound->resource.Text()) : std::string("none");
}
