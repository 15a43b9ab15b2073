#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModuleTree.h"
#include "SoundDevice.h"
#include "audio/OpenAL.h"
#include "audio/Sound.h"
#include "core/Ref.h"

// The base names of the sixteen sounds of the game's sound bank, in the
// order the bank loads them.
extern const char* const kBankSoundNames[16];

// An OpenAL sound system that notes the name of every buffer it loads; held
// by the fixture as the platform holds its device (a reference of its own
// never given back).
class NotingOpenAL : public OpenAL {
public:
    NotingOpenAL() { AddRef(); }
    OpenALBuffer* LoadBuffer(const String& name) override;
    std::vector<std::string> loaded;
};

// A module tree for the game's tests: the engine's clock (game time 1000,
// 16 ms frames) and random seed, the menus' opening sound and the loaded
// resource table are put back or emptied afterwards. Sound tests open a
// device and a sound system (OpenDevice) on OpenAL Soft's null back end.
class GameTest : public ModuleTree {
protected:
    void SetUp() override;
    void TearDown() override;

    // A device and a current sound system, for the rest of the test.
    void OpenDevice();
    // A short 16-bit mono tone as a WAV file, written by libsndfile into the
    // root module's "Sounds" folder: two seconds at 8 kHz, whole periods of
    // 400 Hz so that it loops cleanly. Call before LoadRootAndUser.
    void WriteTone(const std::string& baseName);
    // The tones of the sound bank, but those named in missing.
    void WriteBankSounds(const std::vector<std::string>& missing = {});
    // An object file in the root module's "Objects" folder.
    void WriteObjects(const std::string& fileName, const std::string& text);

    static void SetTime(int32_t ms);
    // The frame step, in seconds and in whole milliseconds.
    static void SetStep(float seconds);

    std::unique_ptr<SoundTestDevice> device;
    std::unique_ptr<NotingOpenAL> system;

private:
    int32_t savedTime = 0;
    float savedStep = 0.0f;
    int32_t savedTimeStep = 0;
    uint32_t savedSeed = 0;
    Ref<Sound> savedOpenSound;
};

// The number of voices of a sound that play now (a sound without MultiPlay
// has one).
int PlayingVoices(const Sound* sound);
// The source of a sound's single voice, or of its voice v with MultiPlay.
uint32_t SourceOf(const Sound* sound, int32_t v = 0);
// A sound's resource name as text; "none" for null.
std::string ResourceOf(const Sound* sound);
