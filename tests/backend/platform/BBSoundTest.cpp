/*
 * Tests the BBSound device: how it becomes the current sound system, plays, suspends, closes and
 * reopens, and how it behaves when OpenAL finds no device. The fixture writes a beep into a module
 * tree, and PlayBeep plays it through whichever device is current, so a test makes its device
 * first. The case without a device runs in a child process, which reports through its exit code
 * and one line on standard error.
 */
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "ScopedVariable.h"
#include "SoundDevice.h"
#include "SoundFiles.h"
#include "audio/OpenALSound.h"
#include "backend/platform/BBSound.h"

namespace {

const char kNoDevice[] = "++LOG++ BBSound: no audio device, sound is off";

// Sound plays through OpenAL Soft's null back end unless the environment
// chose another (the test program's choice, SoundDevice.h).
class BBSoundTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        // Written before the modules are loaded, as the sound files have to be in place by then.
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
        // A failed query leaves this value, which no test takes for playing.
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
};

// Runs in a process of its own whose OpenAL finds no device: exits 0 when
// the device is silent, logged once, made no buffer or source, and wrote to
// the standard error stream only when OpenAL Soft's messages were asked for.
[[noreturn]] void RunWithoutADevice() {
    const bool asked = std::getenv("ALSOFT_LOGLEVEL") != nullptr;
    std::FILE* terminal = std::tmpfile();
    // Keeps the real standard error, since the verdict at the end has to reach the parent process
    // through it.
    const int kept = dup(STDERR_FILENO);
    if (!terminal || kept < 0 || dup2(fileno(terminal), STDERR_FILENO) < 0) {
        // A code of its own for a failed redirection, apart from the 1 of a failed check.
        std::exit(2);
    }
    bool silent = false;
    {
        // The device ends with this block, while standard error still goes to the temporary file,
        // so messages from its closing are counted too.
        LogCapture log;
        BBSound device;
        Ref<OpenALSound> sound = static_cast<OpenALSound*>(Class::CreateByName(String::Wrap("Sound")));
        sound->Setup(nullptr);
        sound->SetResource(String::Wrap("Beep"));
        const int32_t voice = sound->Play();
        const bool reopened = device.Open();
        device.Close();
        // Opening again must fail without a second line in the log. The device still counts as the
        // current sound system, and Play answers with voice 0 and leaves the sound without a
        // buffer or source.
        silent = !device.HasDevice() && !reopened && voice == 0 && !sound->Buffer() && !sound->SingleSource() &&
                 !sound->IsPlaying(-1) && SoundSystem::Current() == &device && log.Count(kNoDevice) == 1 &&
                 log.Lines().size() == 1;
    }
    // Pushes out anything still buffered before the descriptor is switched back, or it would land
    // on the real stream and be missed in the file.
    std::fflush(stderr);
    dup2(kept, STDERR_FILENO);
    // The position at the end is the file's size, so anything above zero means that something was
    // written.
    std::fseek(terminal, 0, SEEK_END);
    const bool wrote = std::ftell(terminal) > 0;
    // Wrong both ways: messages nobody asked for, and none when the log level was set.
    if (wrote != asked) {
        std::fputs(wrote ? "the terminal got OpenAL's messages\n" : "the terminal got no messages\n", stderr);
        std::exit(1);
    }
    // The parent matches this text as well as the exit code.
    std::fputs(silent ? "silent run\n" : "not silent\n", stderr);
    std::exit(silent ? 0 : 1);
}

}  // namespace

TEST_F(BBSoundTest, DataCannotMakeASecondDevice) {
    // The class is registered, as the lookup below shows, but creating it by name gives nothing.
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
    // The current device does not fall back to the first one, though that is still alive: when the
    // second goes, all three are empty.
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
    // Suspending takes the context off as the current one, and resuming puts the same context
    // back.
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
    // A second close changes nothing.
    device.Close();
    EXPECT_FALSE(device.HasDevice());

    // Starts after the closes, so the count below covers the two opens alone.
    LogCapture log;
    EXPECT_TRUE(device.Open());
    EXPECT_TRUE(device.HasDevice());
    ASSERT_NE(device.Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), device.Context());
    // Opening a device that is already open succeeds as well.
    EXPECT_TRUE(device.Open());
    EXPECT_EQ(log.Count(kNoDevice), 0);
    Ref<OpenALSound> sound = PlayBeep();
    EXPECT_EQ(State(sound->SingleSource()), AL_PLAYING);
}

TEST(BBSoundSilence, WithoutADeviceSoundIsOffAndSaidOnceWithNothingOnTheTerminalUnlessAsked) {
    // The child process starts afresh, so its OpenAL reads the environment
    // given here: ALSA alone, with no configuration, which finds no device
    // and says so on the terminal at length.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // This style runs the test program anew for the child instead of only forking, so no OpenAL
    // state of this process is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedVariable drivers("ALSOFT_DRIVERS", "alsa");
    ScopedVariable configuration("ALSA_CONFIG_PATH", "/nonexistent/asound.conf");
    // The cast gives both items one type, without which the list would not compile. The null level
    // is the run in which the terminal must stay empty, and with "3" it must not.
    for (const char* level : {static_cast<const char*>(nullptr), "3"}) {
        ScopedVariable asked("ALSOFT_LOGLEVEL", level);
        EXPECT_EXIT(RunWithoutADevice(), ::testing::ExitedWithCode(0), "silent run") << (level ? level : "unset");
    }
    // The flag is global to the test program, so later tests get back the style they had.
    GTEST_FLAG_SET(death_test_style, style);
}
