/*
 * Checks how a sound's plays, pauses, stops and settings reach OpenAL sources, by reading the
 * state back from OpenAL itself. A sound made with multi-play grows a list of voices, each with
 * its own source, while one without it keeps a single source. Index -1 addresses the voices
 * together. Random gain and pitch come from the shared RandomSeed, so tests set it, keep a copy
 * and replay the draws in the same order to predict the values.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include "AudioTesting.h"
#include "object/Property.h"

namespace {

// A sound file long enough to keep playing through a test: 4 s at 8 kHz.
class VoiceTest : public AudioTest {
protected:
    // Both files must be on disk before the modules are loaded. 32000 samples at 8000 per second
    // give the 4 seconds.
    void SetUp() override {
        AudioTest::SetUp();
        WriteSound("Long.wav", SoundFiles::Wav(1, 8000, 32000));
        WriteSound("Other.aiff", SoundFiles::Aiff(1, 8000, 32000));
        LoadModules();
    }
};

}  // namespace

TEST_F(VoiceTest, OpenRangesDrawEachVoiceAndEqualEndsDrawNothing) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    sound->SetVolume(0.5f, 1.0f);
    sound->SetPitch(0.9f, 1.1f);
    RandomSeed = 12345;
    // ExpectedDraw advances this copy in step with the sound's own draws, so the order of the
    // calls below matters: gain, then pitch, for each voice.
    uint32_t seed = RandomSeed;
    for (int voice = 0; voice < 3; ++voice) {
        ASSERT_EQ(sound->Play(), voice);
        const uint32_t source = sound->VoiceSource(voice);
        const float gain = ExpectedDraw(seed, 0.5f, 1.0f);
        // A plain sound draws its gain first.
        EXPECT_FLOAT_EQ(SourceReal(source, AL_GAIN), gain);
        EXPECT_FLOAT_EQ(SourceReal(source, AL_PITCH), ExpectedDraw(seed, 0.9f, 1.1f));
        // The range includes its lower end and excludes its upper one.
        EXPECT_GE(gain, 0.5f);
        EXPECT_LT(gain, 1.0f);
    }
    // Three voices with two draws each make six steps; one draw more or less would part the two
    // seeds.
    EXPECT_EQ(RandomSeed, seed);

    Ref<OpenALSound> fixed = MakeSound("Sound", "Long", true);
    // With equal ends the gain is 0.8 without a draw. The untouched default pitch takes none
    // either, as the seed stays where it was.
    fixed->SetVolume(0.8f, 0.8f);
    fixed->Play();
    EXPECT_FLOAT_EQ(SourceReal(fixed->VoiceSource(0), AL_GAIN), 0.8f);
    EXPECT_EQ(RandomSeed, seed);
}

TEST_F(VoiceTest, ASoundWithoutMultiPlayKeepsItsFirstDraws) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long");
    sound->SetVolume(0.2f, 0.9f);
    sound->SetPitch(0.5f, 2.0f);
    EXPECT_EQ(sound->Play(), 0);
    const uint32_t source = sound->SingleSource();
    ASSERT_NE(source, 0u);
    const float gain = SourceReal(source, AL_GAIN);
    const float pitch = SourceReal(source, AL_PITCH);
    EXPECT_EQ(SourceInteger(source, AL_SOURCE_RELATIVE), AL_TRUE);
    // Playing again while the source is busy neither restarts the choice of values nor makes
    // another source. The comparisons below are exact because the values must not have been
    // written again.
    EXPECT_EQ(sound->Play(), 0);
    EXPECT_EQ(sound->SingleSource(), source);
    EXPECT_EQ(SourceReal(source, AL_GAIN), gain);
    EXPECT_EQ(SourceReal(source, AL_PITCH), pitch);
    // The single source is not counted as a voice, and an index such as 5 is still answered from
    // it.
    EXPECT_EQ(sound->VoiceCount(), 0);
    EXPECT_TRUE(sound->IsPlaying(5));
    // Equal ends reach the playing source at once.
    sound->SetVolume(0.3f, 0.3f);
    EXPECT_FLOAT_EQ(SourceReal(source, AL_GAIN), 0.3f);
    sound->Stop(-1);
    EXPECT_FALSE(sound->IsPlaying(-1));
}

TEST_F(VoiceTest, BusyVoicesAddVoicesAndTheHighestFreeOneIsReused) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    EXPECT_EQ(sound->Play(), 0);
    EXPECT_EQ(sound->Play(), 1);
    EXPECT_EQ(sound->Play(), 2);
    EXPECT_EQ(sound->VoiceCount(), 3);
    EXPECT_TRUE(sound->IsPlaying(-1));
    sound->Stop(-1);
    EXPECT_FALSE(sound->IsPlaying(-1));
    // All three voices are free here, and the search gives 2 rather than 0, without adding a
    // fourth. Voices 0 and 1 stay stopped.
    EXPECT_EQ(sound->Play(), 2);
    EXPECT_EQ(sound->VoiceCount(), 3);
    EXPECT_TRUE(sound->IsPlaying(2));
    EXPECT_FALSE(sound->IsPlaying(0));
}

TEST_F(VoiceTest, APausedVoiceIsFreeForTheNextPlay) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    sound->SetVolume(0.1f, 0.9f);
    for (int i = 0; i < 3; ++i) {
        sound->Play();
    }
    sound->Pause(1);
    EXPECT_TRUE(sound->IsPaused(1));
    // With -1, one paused voice is enough, although 0 and 2 are still playing.
    EXPECT_TRUE(sound->IsPaused(-1));
    // Seeded only now, so that the next gain is the first draw after 777.
    RandomSeed = 777;
    uint32_t seed = RandomSeed;
    // Voices 0 and 2 are busy, so the paused voice 1 is taken over and started with a newly drawn
    // gain instead of a fourth voice being added.
    EXPECT_EQ(sound->Play(), 1);
    EXPECT_TRUE(IsPlayingState(sound->VoiceSource(1)));
    EXPECT_FLOAT_EQ(SourceReal(sound->VoiceSource(1), AL_GAIN), ExpectedDraw(seed, 0.1f, 0.9f));
    EXPECT_EQ(sound->VoiceCount(), 3);
}

TEST_F(VoiceTest, ResumeStartsOnlyPausedVoices) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    for (int i = 0; i < 3; ++i) {
        sound->Play();
    }
    // A stopped voice between two paused ones shows whether Resume(-1) tells the two states apart.
    sound->Pause(0);
    sound->Stop(1);
    sound->Pause(2);
    sound->Resume(-1);
    EXPECT_TRUE(sound->IsPlaying(0));
    // The raw source state is read here, since IsPlaying alone would not tell stopped from paused.
    EXPECT_EQ(SourceState(sound->VoiceSource(1)), AL_STOPPED);
    EXPECT_TRUE(sound->IsPlaying(2));
    sound->Pause(-1);
    EXPECT_TRUE(sound->IsPaused(0));
    EXPECT_FALSE(sound->IsPlaying(-1));
}

TEST_F(VoiceTest, IndicesPastTheVoicesNameNoVoice) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    sound->Play();
    sound->Play();
    // One voice paused and one playing: a call below that fell through to a real voice would
    // change one of these states.
    sound->Pause(0);
    // With two voices the valid indices are 0 and 1, so 2 is the first one past the end.
    for (const int32_t past : {2, 3, 1000}) {
        SCOPED_TRACE(past);
        sound->Pause(past);
        sound->Stop(past);
        sound->Resume(past);
        EXPECT_FALSE(sound->IsPlaying(past));
        EXPECT_FALSE(sound->IsPaused(past));
    }
    EXPECT_EQ(sound->VoiceCount(), 2);
    EXPECT_TRUE(sound->IsPaused(0));
    EXPECT_TRUE(sound->IsPlaying(1));
}

TEST_F(VoiceTest, LoopingAppliesFromTheNextStart) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    sound->Play();
    sound->SetLooping(1);
    EXPECT_EQ(SourceInteger(sound->VoiceSource(0), AL_LOOPING), AL_FALSE);
    // Voice 0 is still busy, so this starts voice 1, which picks up the new setting while voice 0
    // runs on without it.
    sound->Play();
    EXPECT_EQ(SourceInteger(sound->VoiceSource(1), AL_LOOPING), AL_TRUE);
}

TEST_F(VoiceTest, ANewResourceIsBoundToEverySource) {
    Ref<OpenALSound> sound = MakeSound("Sound", "Long", true);
    sound->Play();
    sound->Play();
    // OpenAL refuses a new buffer on a source that is playing or paused, so the voices are stopped
    // first.
    sound->Stop(-1);
    sound->SetResource(String::Wrap("Other"));
    const ALint other = static_cast<ALint>(sound->Buffer()->Buffer());
    EXPECT_EQ(SourceInteger(sound->VoiceSource(0), AL_BUFFER), other);
    EXPECT_EQ(SourceInteger(sound->VoiceSource(1), AL_BUFFER), other);
    // A name that is not found clears the buffer, and the sources are detached: 0 is OpenAL's
    // value for no buffer.
    sound->SetResource(String::Wrap("Missing"));
    EXPECT_EQ(sound->Buffer(), nullptr);
    EXPECT_EQ(SourceInteger(sound->VoiceSource(0), AL_BUFFER), 0);
    EXPECT_EQ(SourceInteger(sound->VoiceSource(1), AL_BUFFER), 0);
    // Without a buffer no voice is made.
    Ref<OpenALSound> silent = MakeSound("Sound", "Missing", true);
    // Play answers 0 here too, so its result does not tell whether anything started; the voice
    // count does.
    EXPECT_EQ(silent->Play(), 0);
    EXPECT_EQ(silent->VoiceCount(), 0);
    EXPECT_FALSE(silent->IsPlaying(-1));
}

TEST_F(VoiceTest, PlainSoundsSitAtTheListenerAndPlacedOnesAtTheirPlace) {
    // The listener stands away from the origin, so a position relative to it and one in the world
    // cannot be confused.
    system->SetListener({4.0f, 5.0f, 6.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    Ref<OpenALSound> plain = MakeSound("Sound", "Long");
    plain->Play();
    EXPECT_EQ(SourceInteger(plain->SingleSource(), AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(SourceVector(plain->SingleSource(), AL_POSITION).x, 0.0f);

    Ref<OpenALSound> placed = MakeSound("Sound3d", "Long");
    placed->SetPosition({4.0f, 5.0f, 6.0f});
    placed->Play();
    const uint32_t source = placed->SingleSource();
    EXPECT_EQ(SourceInteger(source, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(SourceReal(source, AL_REFERENCE_DISTANCE), 1.0f);
    EXPECT_EQ(SourceVector(source, AL_POSITION).z, 6.0f);
    // At the listener the clamped inverse distance model leaves the gain
    // whole.
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(SourceReal(source, AL_GAIN), 1.0f);
    // The single source follows the sound.
    placed->SetPosition({7.0f, 5.0f, 6.0f});
    placed->SetVelocity({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(SourceVector(source, AL_POSITION).x, 7.0f);
    EXPECT_EQ(SourceVector(source, AL_VELOCITY).x, 1.0f);
}

TEST_F(VoiceTest, APlacedVoiceKeepsItsStartingPlace) {
    Ref<OpenALSound> sound = MakeSound("Sound3d", "Long", true);
    sound->SetVolume(0.2f, 0.9f);
    sound->SetPitch(0.5f, 2.0f);
    sound->SetPosition({1.0f, 2.0f, 3.0f});
    // Seeded just before Play, as the two draws compared below must be the first ones. Their order
    // is the reverse of a plain sound's.
    RandomSeed = 99;
    uint32_t seed = RandomSeed;
    sound->Play();
    const uint32_t voice = sound->VoiceSource(0);
    // A placed sound draws its pitch first.
    EXPECT_FLOAT_EQ(SourceReal(voice, AL_PITCH), ExpectedDraw(seed, 0.5f, 2.0f));
    EXPECT_FLOAT_EQ(SourceReal(voice, AL_GAIN), ExpectedDraw(seed, 0.2f, 0.9f));
    // Set by property name rather than by SetPosition. The sound itself moves to 9, while the
    // started voice stays at 1 and keeps zero velocity, unlike a single source, which follows its
    // sound.
    Property::ForObject(sound).Resolve(String::Wrap("Position")).SetVector({9.0f, 9.0f, 9.0f});
    sound->SetVelocity({5.0f, 0.0f, 0.0f});
    EXPECT_EQ(sound->position.x, 9.0f);
    EXPECT_EQ(SourceVector(voice, AL_POSITION).x, 1.0f);
    EXPECT_EQ(SourceVector(voice, AL_VELOCITY).x, 0.0f);
}
