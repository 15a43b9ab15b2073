#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "SoundFiles.h"
#include "audio/OpenALSound.h"
#include "backend/platform/BBSound.h"

namespace {

const char kNoDevice[] = "++LOG++ BBSound: no audio device, sound is off";

// Sound plays through OpenAL Soft's null back end unless the environment
// chose another.
class BBSoundTest : public ModuleTree {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 0);
        ModuleTree::SetUp();
        Write("app/native/Resources/Sounds/Beep.wav", SoundFiles::Wav(1, 8000, 32000));
        LoadRootAndUser();
    }

    static Ref<OpenALSound> PlayBeep() {
        Ref<OpenALSound> sound = static_cast<OpenALSound*>(Class::CreateByName(String::Wrap("Sound")));
        sound->Setup(nullptr);
        sound->SetVolume(0.6f, 0.6f);
        sound->SetResource(String::Wrap("Beep"));
        sound->Play();
        return sound;
    }

    static ALint State(uint32_t source) {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
};

// Runs in a process of its own whose OpenAL finds no device: exits 0 when
// the device is silent, logged once, and made no buffer or source.
[[noreturn]] void RunWithoutADevice() {
    bool silent = false;
    {
        LogCapture log;
        BBSound device;
        Ref<OpenALSound> sound = static_cast<OpenALSound*>(Class::CreateByName(String::Wrap("Sound")));
        sound->Setup(nullptr);
        sound->SetResource(String::Wrap("Beep"));
        const int32_t voice = sound->Play();
        const bool reopened = device.Open();
        device.Close();
        silent = !device.HasDevice() && !reopened && voice == 0 && !sound->Buffer() && !sound->SingleSource() &&
                 !sound->IsPlaying(-1) && SoundSystem::Current() == &device && log.Count(kNoDevice) == 1 &&
                 log.Lines().size() == 1;
    }
    std::fputs(silent ? "silent run\n" : "not silent\n", stderr);
    std::exit(silent ? 0 : 1);
}

}  // namespace

TEST_F(BBSoundTest, DataCannotMakeASecondDevice) {
    EXPECT_EQ(Class::CreateByName(String::Wrap("BBSound")), nullptr);
    Class* record = Class::Find(String::Wrap("BBSound"), true);
    ASSERT_EQ(record, BBSound::StaticClass());
    EXPECT_EQ(record->GetParent(), OpenAL::StaticClass());
    EXPECT_EQ(record->GetCopy(), nullptr);
}

TEST_F(BBSoundTest, ADeviceMadeInCodeTakesOverAndTheFirstLives) {
    BBSound first;
    ASSERT_TRUE(first.HasDevice());
    EXPECT_EQ(SoundSystem::Current(), &first);
    EXPECT_EQ(OpenAL::Current().Get(), &first);
    {
        BBSound second;
        EXPECT_EQ(SoundSystem::Current(), &second);
        EXPECT_EQ(OpenAL::Current().Get(), &second);
        EXPECT_EQ(BBSound::Current().Get(), &second);
        EXPECT_EQ(alcGetCurrentContext(), second.Context());
        // Only its own reference keeps the first.
        EXPECT_EQ(first.GetRefCount(), 1);
        Ref<OpenALSound> sound = PlayBeep();
        EXPECT_EQ(State(sound->SingleSource()), AL_PLAYING);
    }
    EXPECT_EQ(OpenAL::Current().Get(), nullptr);
    EXPECT_EQ(BBSound::Current().Get(), nullptr);
    EXPECT_EQ(SoundSystem::Current(), nullptr);
}

TEST_F(BBSoundTest, SoundsPlayThroughTheDevice) {
    BBSound device;
    ASSERT_NE(device.Context(), nullptr);
    Ref<OpenALSound> sound = PlayBeep();
    ASSERT_NE(sound->SingleSource(), 0u);
    EXPECT_EQ(State(sound->SingleSource()), AL_PLAYING);
    ALfloat gain = 0.0f;
    alGetSourcef(sound->SingleSource(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.6f);
    device.Suspend();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    device.Resume();
    EXPECT_EQ(alcGetCurrentContext(), device.Context());
    sound->Stop(-1);
}

TEST_F(BBSoundTest, CloseClosesOnceAndOpenMakesAFreshContext) {
    BBSound device;
    device.Close();
    EXPECT_FALSE(device.HasDevice());
    EXPECT_EQ(device.Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    device.Close();
    EXPECT_FALSE(device.HasDevice());

    LogCapture log;
    EXPECT_TRUE(device.Open());
    EXPECT_TRUE(device.HasDevice());
    ASSERT_NE(device.Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), device.Context());
    EXPECT_TRUE(device.Open());
    EXPECT_EQ(log.Count(kNoDevice), 0);
    Ref<OpenALSound> sound = PlayBeep();
    EXPECT_EQ(State(sound->SingleSource()), AL_PLAYING);
}

TEST(BBSoundSilence, WithoutADeviceSoundIsOffAndSaidOnce) {
    // The child process starts afresh, so its OpenAL reads the environment
    // given here: a back end that does not exist.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    const char* chosen = std::getenv("ALSOFT_DRIVERS");
    const std::string previous = chosen ? chosen : "";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    EXPECT_EXIT(RunWithoutADevice(), ::testing::ExitedWithCode(0), "silent run");
    if (chosen) {
        setenv("ALSOFT_DRIVERS", previous.c_str(), 1);
    } else {
        unsetenv("ALSOFT_DRIVERS");
    }
    GTEST_FLAG_SET(death_test_style, style);
}
