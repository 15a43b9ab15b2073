/*
 * Checks a bank of game sounds from loading to playing, reading results from the Sound objects,
 * from their OpenAL sources and from the shared random seed. The fixture opens a device, writes
 * the sound files, calls LoadRootAndUser and only then loads a fresh bank. Tests set the clock and
 * the frame step themselves, so throttles and fades come out the same on each run. RandomSeed is
 * shared state: a test sets it to foresee a draw, or compares it before and after a call to show
 * that nothing was drawn. The bank also lends its opening sound to Menu and takes it back when
 * destroyed.
 */
#include "game/SoundEffects.h"

#include <AL/al.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameTesting.h"
#include "LogCapture.h"
#include "audio/Sound.h"
#include "core/Random.h"
#include "object/Class.h"
#include "ui/Menu.h"
#include "ui/OrbitalMenu.h"

namespace {

// A loaded bank of the test's own, on the sixteen tones (but the missing).
class SoundBankTest : public GameTest {
protected:
    // The bank goes first, while what GameTest set up still stands: its destruction releases
    // sounds and clears the menus' opening sound.
    void TearDown() override {
        bank.reset();
        GameTest::TearDown();
    }

    // Names in missing get no file written, so Load meets them as absent. The device and the files
    // must be there before the bank loads, which is why Load comes last.
    void LoadBank(const std::vector<std::string>& missing = {}) {
        OpenDevice();
        WriteBankSounds(missing);
        LoadRootAndUser();
        bank = std::make_unique<SoundEffects>();
        bank->Load();
    }

    // The generator's seed after one draw, and the draw's value.
    static uint32_t Advance(uint32_t seed) { return seed * 13u + 300017u; }
    // Advance wraps modulo 2^32 like the seed itself, and the mask then drops the top bit. From
    // seed 1 the next seed and the draw are both 13 + 300017 = 300030.
    static uint32_t NextOf(uint32_t seed) { return Advance(seed) & 0x7fffffffu; }
    // The factor is 2^-31, which brings the 31-bit draw down to the unit range: seed 1 gives
    // 300030 / 2^31, about 0.00014.
    static float RealOf(uint32_t seed) { return static_cast<float>(NextOf(seed)) * (1.0f / 2147483648.0f); }

    std::unique_ptr<SoundEffects> bank;
};

// The source of a sound's first voice that plays; 0 when none does.
uint32_t PlayingSource(const Sound* sound) {
    // A sound without multi-play is asked about voice 0 alone; its voice count is not consulted.
    const int32_t voices = sound->IsMultiPlay() ? sound->VoiceCount() : 1;
    for (int32_t v = 0; v < voices; ++v) {
        if (sound->IsPlaying(v)) {
            return SourceOf(sound, v);
        }
    }
    return 0;
}

// The registry's "Sound" for a test: a class whose factory makes nothing.
Object* MakeNothing() {
    // Returning null takes SoundEffects::CreateSound down its error path without damaging any
    // sound file.
    return nullptr;
}

}  // namespace

TEST_F(SoundBankTest, LoadMakesTheSixteenSoundsOfTheTableInItsOrder) {
    LoadBank();
    // The order is compared as well as the names. An ASSERT, since the accessors below would be of
    // little use after a wrong load.
    ASSERT_EQ(system->loaded, std::vector<std::string>(std::begin(kBankSoundNames), std::end(kBankSoundNames)));

    // One volume serves both x and y, because a freshly loaded sound is expected to have the two
    // equal.
    struct Row {
        Sound* sound;
        const char* resource;
        float volume;
        bool multiPlay;
        int32_t looping;
    };
    // Thirteen of the sixteen sounds; the other three are the celebrations, checked further down.
    // Spin is the only one expected to loop.
    const Row rows[] = {
        {bank->MenuOpen(), "MenuOpen", 1.0f, false, 0},  {bank->Tap(), "Tap", 1.0f, false, 0},
        {bank->Splat(), "Splat", 1.0f, true, 0},         {bank->Doof(), "Doof", 1.0f, true, 0},
        {bank->Impacts()[0], "Impact", 1.0f, true, 0},   {bank->Starburst(), "Starburst", 0.5f, true, 0},
        {bank->Launch(), "Launch", 1.0f, false, 0},      {bank->Stretch(), "Stretch", 1.0f, false, 0},
        {bank->Reload(), "Reload", 0.7f, false, 0},      {bank->Pop(), "Pop", 1.25f, false, 0},
        {bank->Bubble(), "Bubble", 0.75f, false, 0},     {bank->CannonLoad(), "CannonLoad", 1.0f, false, 0},
        {bank->Spin(), "Spin", 1.0f, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.resource);
        ASSERT_TRUE(row.sound);
        EXPECT_EQ(ResourceOf(row.sound), row.resource);
        EXPECT_EQ(row.sound->volume.x, row.volume);
        EXPECT_EQ(row.sound->volume.y, row.volume);
        EXPECT_EQ(row.sound->pitch.x, 1.0f);
        EXPECT_EQ(row.sound->pitch.y, 1.0f);
        EXPECT_EQ(row.sound->IsMultiPlay(), row.multiPlay);
        EXPECT_EQ(row.sound->looping, row.looping);
    }
    EXPECT_EQ(bank->Impacts().Count(), 1);

    // Four celebrations, the second and fourth one sound; only the first higher.
    const Array<Ref<Sound>>& celebrations = bank->Celebrations();
    // The count is asserted because the next lines index up to entry 3.
    ASSERT_EQ(celebrations.Count(), 4);
    EXPECT_EQ(ResourceOf(celebrations[0]), "Celebrate1");
    EXPECT_EQ(ResourceOf(celebrations[1]), "Celebrate3");
    EXPECT_EQ(ResourceOf(celebrations[2]), "Celebrate2");
    EXPECT_EQ(celebrations[3].Get(), celebrations[1].Get());
    EXPECT_EQ(celebrations[0]->pitch.x, 1.1f);
    EXPECT_EQ(celebrations[0]->pitch.y, 1.1f);
    EXPECT_EQ(celebrations[2]->pitch.x, 1.0f);
    for (const Ref<Sound>& celebration : celebrations) {
        EXPECT_FALSE(celebration->IsMultiPlay());
        EXPECT_EQ(celebration->volume.x, 1.0f);
    }
    // One reference per field or entry (and the menus' on the opening sound).
    EXPECT_EQ(celebrations[1]->GetRefCount(), 2);
    // Spin is in the bank's field and in Sounds(), yet has one reference: the list does not own
    // its entries. A sound must therefore leave the list before its field lets go of it, or the
    // list would keep a dead pointer.
    EXPECT_EQ(bank->Spin()->GetRefCount(), 1);
    EXPECT_EQ(bank->MenuOpen()->GetRefCount(), 2);

    // Listed: the eleven that go with the game, in the table's order.
    const std::vector<Sound*> listed = {bank->Splat(),  bank->Doof(),   bank->Impacts()[0], bank->Starburst(),
                                        bank->Launch(), bank->Stretch(), bank->Reload(),     bank->Pop(),
                                        bank->Bubble(), bank->CannonLoad(), bank->Spin()};
    // Sixteen sounds less MenuOpen, Tap and the three celebrations leaves eleven.
    ASSERT_EQ(bank->Sounds().Count(), 11);
    for (int32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(bank->Sounds()[i], listed[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(SoundBankTest, AMissingFileStillGivesASoundThatPlaysNothing) {
    // The capture starts before the load, so that an error logged while loading would be counted.
    LogCapture log;
    LoadBank({"Tap", "Pop"});
    EXPECT_EQ(log.Count("**ERR**"), 0);
    for (Sound* silent : {bank->Tap(), bank->Pop()}) {
        ASSERT_TRUE(silent);
        SoundEffects::Play(silent);
        EXPECT_FALSE(silent->IsPlaying(-1)) << ResourceOf(silent);
    }
    // A sound without its file keeps its place in the list: Pop is one of the eleven, while Tap is
    // never listed.
    EXPECT_EQ(bank->Sounds().Count(), 11);
    // A sound whose file exists still plays, so the silence above comes from the missing files and
    // not from the device.
    SoundEffects::Play(bank->Launch());
    EXPECT_TRUE(bank->Launch()->IsPlaying(-1));
}

TEST_F(SoundBankTest, LoadingAgainListsOnlyTheNewSounds) {
    LoadBank();
    // Holding the first Spin keeps its memory in use. Without this reference the new sound could
    // be made at the same address and the comparison below would fail by chance.
    const Ref<Sound> oldSpin = bank->Spin();
    bank->Load();
    EXPECT_NE(bank->Spin(), oldSpin.Get());
    ASSERT_EQ(bank->Sounds().Count(), 11);
    // Spin is the last of the table, so index 10 must be the new one. A list that was only
    // appended to would hold 22 entries, with the old sounds in front.
    EXPECT_EQ(bank->Sounds()[10], bank->Spin());
    EXPECT_EQ(bank->Impacts().Count(), 1);
    EXPECT_EQ(bank->Celebrations().Count(), 4);
    EXPECT_EQ(Menu::OpenSound(), bank->MenuOpen());
    // Pausing walks the list: every entry is a live sound.
    bank->PauseSounds();
}

TEST_F(SoundBankTest, CharacterImpactsAreOnePer50MsWhileOtherBodiesKeepTheirOwnPace) {
    LoadBank();
    // The draw decides between Splat and Doof, so the two are counted together and the test does
    // not depend on the seed.
    auto characterVoices = [&] { return PlayingVoices(bank->Splat()) + PlayingVoices(bank->Doof()); };
    SetTime(1000);
    bank->PlayImpact(20.0f, 0.0f);
    EXPECT_EQ(characterVoices(), 1);
    EXPECT_EQ(bank->LastCharacterImpact(), 1000u);

    // Only 20 ms after the character's impact, but kind 1 is timed by LastOtherImpact, so it
    // sounds.
    SetTime(1020);
    bank->PlayImpact(20.0f, 1.0f);
    EXPECT_EQ(PlayingVoices(bank->Impacts()[0]), 1);
    EXPECT_EQ(bank->LastOtherImpact(), 1020u);

    // 40 ms after the first: too soon.
    SetTime(1040);
    // An unchanged seed shows that the time is checked before any draw; a refused impact must not
    // shift the random sequence for the rest of the game.
    const uint32_t seed = RandomSeed;
    bank->PlayImpact(20.0f, 0.0f);
    EXPECT_EQ(characterVoices(), 1);
    EXPECT_EQ(RandomSeed, seed);
    // Exactly 50 ms is still too soon for the others' next.
    SetTime(1070);
    // 1070 - 1020 = 50, and the gap has to be greater than 50.
    bank->PlayImpact(20.0f, 1.0f);
    EXPECT_EQ(PlayingVoices(bank->Impacts()[0]), 1);

    SetTime(1051 + 40);
    // 91 ms after the impact that sounded at 1000, so this one passes and its time is stored.
    bank->PlayImpact(20.0f, 0.0f);
    EXPECT_EQ(characterVoices(), 2);
    EXPECT_EQ(bank->LastCharacterImpact(), 1091u);

    // The times are compared unsigned: a clock set back sounds at once.
    SetTime(1080);
    // 1080 - 1091 wraps to 4294967285, far above 50. A signed difference of -11 would keep impacts
    // silent until the clock caught up.
    bank->PlayImpact(20.0f, 0.0f);
    EXPECT_EQ(characterVoices(), 3);
    EXPECT_EQ(bank->LastCharacterImpact(), 1080u);
}

TEST_F(SoundBankTest, ImpactStrengthSetsVolumeAndPitchAndTheDrawPicksSplatOrDoof) {
    LoadBank();
    // Seeds whose first draw r gives r mod 3 of 0 (a "Splat") or not.
    uint32_t splatSeed = 1;
    // Seed 1 draws 300030, which 3 divides, so this search ends at once. The next one moves on to
    // seed 2, whose draw of 300043 leaves 1.
    while (NextOf(splatSeed) % 3 != 0) {
        ++splatSeed;
    }
    uint32_t doofSeed = 1;
    while (NextOf(doofSeed) % 3 == 0) {
        ++doofSeed;
    }
    struct Case {
        float strength;
        float kind;
        uint32_t seed;
        Sound* expected;
        // The expected volume after scaling by c, the strength times 0.07 and at most 1. At c =
        // 0.35 Splat and Impact get 0.5125 and Doof, which starts from a higher floor, gets 0.805.
        float volume;
    };
    Sound* impact = bank->Impacts()[0];
    const Case cases[] = {
        // c = 0.021: nothing, and nothing drawn.
        {0.3f, 0.0f, splatSeed, nullptr, 0.0f},
        {0.3f, 1.0f, splatSeed, nullptr, 0.0f},
        // c = 1.
        {20.0f, 0.0f, splatSeed, bank->Splat(), 1.0f},
        {20.0f, 0.0f, doofSeed, bank->Doof(), 1.0f},
        {20.0f, 1.0f, doofSeed, impact, 1.0f},
        // c = 0.35.
        {5.0f, 0.0f, splatSeed, bank->Splat(), 0.25f + 0.75f * 0.35f},
        {5.0f, 0.0f, doofSeed, bank->Doof(), 0.7f + 0.3f * 0.35f},
        {5.0f, 1.0f, splatSeed, impact, 0.25f + 0.75f * 0.35f},
    };
    int32_t time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " kind " << c.kind << " " << ResourceOf(c.expected));
        // Steps of 100 ms are past the 50 ms gap, so the throttle cannot silence a case.
        time += 100;
        SetTime(time);
        const std::vector<Sound*> all = {bank->Splat(), bank->Doof(), impact};
        std::vector<int32_t> before;
        for (Sound* sound : all) {
            // Voices left from the previous case would be counted as this one's.
            sound->Stop(-1);
            before.push_back(sound->VoiceCount());
        }
        // Seeded just before the call, so that the first draw inside PlayImpact is the one the
        // case was built on.
        RandomSeed = c.seed;
        bank->PlayImpact(c.strength, c.kind);
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(PlayingVoices(all[i]), all[i] == c.expected ? 1 : 0) << ResourceOf(all[i]);
        }
        // A silent case has no sound to inspect, and it must leave the seed alone; the lines below
        // dereference expected.
        if (!c.expected) {
            EXPECT_EQ(RandomSeed, c.seed);
            continue;
        }
        // The second draw, u, offsets the pitch by [-0.1, 0.1).
        const float u = RealOf(Advance(c.seed));
        const float strength = std::min(c.strength * 0.07f, 1.0f);
        const float pitch = c.expected->pitch.x;
        // Pitch falls from 0.9 to 0.4 as the strength rises, plus the offset. Full strength with
        // seed 1 gives 0.4 - 0.0996, about 0.3; a strength of 0.35 is centred on 0.725.
        EXPECT_FLOAT_EQ(pitch, 0.9f + (0.4f - 0.9f) * strength + (0.2f * u - 0.1f));
        EXPECT_EQ(c.expected->pitch.y, pitch);
        EXPECT_FLOAT_EQ(c.expected->volume.x, c.volume);
        if (c.strength == 20.0f) {
            EXPECT_GE(pitch, 0.3f);
            EXPECT_LT(pitch, 0.5f);
        }
        // The voice started with the bank's settings.
        const uint32_t source = PlayingSource(c.expected);
        // Reading the source shows that volume and pitch were set before the voice started, not
        // after.
        EXPECT_FLOAT_EQ(SourceReal(source, AL_GAIN), c.volume);
        EXPECT_FLOAT_EQ(SourceReal(source, AL_PITCH), pitch);
    }
}

TEST_F(SoundBankTest, SpinLoopStartsAboveALevelOfOneTenthAndStopsBelowIt) {
    LoadBank();
    Sound* spin = bank->Spin();
    // Before the first start a low rate does nothing.
    bank->UpdateSpin(2.0f);
    EXPECT_FALSE(bank->SpinStarted());
    // The sound has no source until it is first played, so a rate too low to start the loop leaves
    // none behind.
    EXPECT_EQ(SourceOf(spin), 0u);

    bank->UpdateSpin(4.0f);
    EXPECT_TRUE(bank->SpinStarted());
    ASSERT_TRUE(spin->IsPlaying(-1));
    EXPECT_FLOAT_EQ(spin->volume.x, 0.0105f);
    EXPECT_FLOAT_EQ(spin->pitch.x, 0.12f);
    EXPECT_FLOAT_EQ(SourceReal(SourceOf(spin), AL_GAIN), 0.0105f);
    EXPECT_FLOAT_EQ(SourceReal(SourceOf(spin), AL_PITCH), 0.12f);
    // The source loops by itself because the table loaded Spin with looping 1; UpdateSpin only
    // starts, adjusts and stops it.
    EXPECT_EQ(SourceInteger(SourceOf(spin), AL_LOOPING), AL_TRUE);

    // A faster spin either way reaches the running loop at once, capped.
    bank->UpdateSpin(-100.0f);
    // The sign of the rate is dropped, and 0.3 and 1.0 are the caps on gain and pitch. The values
    // are read from the source because changing the Sound alone would not alter a voice that is
    // already running.
    EXPECT_FLOAT_EQ(SourceReal(SourceOf(spin), AL_GAIN), 0.3f);
    EXPECT_FLOAT_EQ(SourceReal(SourceOf(spin), AL_PITCH), 1.0f);

    bank->UpdateSpin(2.0f);
    EXPECT_FALSE(spin->IsPlaying(-1));
    // SpinStarted tells that the loop has been started once, not that it is playing now, so it
    // stays true through the stop and the restart.
    EXPECT_TRUE(bank->SpinStarted());
    bank->UpdateSpin(4.0f);
    EXPECT_TRUE(spin->IsPlaying(-1));
}

TEST_F(SoundBankTest, StretchFadesInWhilePulledAndOutWhenHeld) {
    LoadBank();
    Sound* stretch = bank->Stretch();
    // 16 ms frames fade in by 0.032 a call; a fast pull is at the top pitch.
    SetStep(0.016f);
    float length = 0.0f;
    // Each call adds twice the step. Call 31 reaches 0.992 and call 32 would reach 1.024, so the
    // remaining calls check the cap at 1.
    for (int i = 1; i <= 40; ++i) {
        length += 0.5f;
        bank->UpdateStretch(length);
        ASSERT_TRUE(stretch->IsPlaying(-1));
        EXPECT_FLOAT_EQ(bank->StretchLevel(), std::min(0.032f * static_cast<float>(i), 1.0f)) << i;
        EXPECT_EQ(stretch->volume.x, bank->StretchLevel());
        EXPECT_EQ(stretch->pitch.x, 0.9f);
    }
    EXPECT_EQ(bank->StretchLength(), length);

    // Held still: the growth runs out at full volume...
    int calls = 0;
    // The limit of 100 calls ends the test with a failure, not a hang, if the growth never runs
    // out.
    while (bank->StretchGrowth() > 0.0f && calls < 100) {
        bank->UpdateStretch(length);
        ++calls;
        EXPECT_EQ(bank->StretchLevel(), 1.0f);
    }
    EXPECT_TRUE(stretch->IsPlaying(-1));
    // ... then the sound fades by 0.08 a call and stops.
    std::vector<float> fading;
    while (stretch->IsPlaying(-1) && fading.size() < 100) {
        bank->UpdateStretch(length);
        // A call that stops the sound is recorded as -1, to tell it from a quiet but playing one.
        fading.push_back(stretch->IsPlaying(-1) ? stretch->volume.x : -1.0f);
    }
    // 0.08 is five times the 16 ms step. From 1.0, twelve calls leave 0.04 and the thirteenth goes
    // below 0, where the sound is stopped.
    ASSERT_EQ(fading.size(), 13u);
    EXPECT_FLOAT_EQ(fading[0], 0.92f);
    EXPECT_NEAR(fading[11], 0.04f, 1e-5f);
    EXPECT_EQ(fading[12], -1.0f);
    EXPECT_EQ(bank->StretchLevel(), 0.0f);
    // Not playing, held: the level stays 0.
    bank->UpdateStretch(length);
    EXPECT_EQ(bank->StretchLevel(), 0.0f);
}

TEST_F(SoundBankTest, ASteadySlowPullRaisesTheStretchPitchTowardsItsTop) {
    LoadBank();
    Sound* stretch = bank->Stretch();
    // Short frames let the growth build up call by call.
    SetStep(0.001f);
    float length = 0.0f;
    float pitch = 0.0f;
    std::vector<float> pitches;
    for (int i = 0; i < 12; ++i) {
        // A pull of 0.03 a call starts at the lowest pitch, 0.6; the pulls of 0.5 in the fade test
        // were at 0.9 from their first call.
        length += 0.03f;
        bank->UpdateStretch(length);
        // The pitch may stay level but must not drop while the pull goes on at an even speed.
        EXPECT_GE(stretch->pitch.x, pitch);
        pitch = stretch->pitch.x;
        pitches.push_back(pitch);
    }
    EXPECT_FLOAT_EQ(pitches.front(), 0.6f);
    EXPECT_GT(pitches[1], pitches[0]);
    EXPECT_EQ(pitches.back(), 0.9f);

    // The launch stops it; the next pull counts from 0.
    bank->EndStretch();
    // EndStretch cuts the sound at once, without the fade that a held stretch gets.
    EXPECT_FALSE(stretch->IsPlaying(-1));
    EXPECT_EQ(bank->StretchLength(), 0.0f);
}

TEST_F(SoundBankTest, CelebrationsTurnLastToFirst) {
    LoadBank();
    std::vector<std::string> played;
    for (int i = 0; i < 5; ++i) {
        // The index steps down before it is used and wraps at 0. From 0 it visits 3, 2, 1, 0 and
        // 3, and it ends on 3.
        Sound* next = bank->NextCelebration();
        SoundEffects::Play(next);
        EXPECT_TRUE(next->IsPlaying(-1));
        // The mark proves that entry 0 came with its own pitch of 1.1, so playing a celebration
        // does not reset it.
        played.push_back(ResourceOf(next) + (next->pitch.x == 1.1f ? " high" : ""));
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Celebrate3", "Celebrate2", "Celebrate3", "Celebrate1 high",
                                                "Celebrate3"}));
    EXPECT_EQ(bank->CelebrationIndex(), 3);
}

TEST_F(SoundBankTest, AMenuOpenedAfterLoadPlaysMenuOpen) {
    // The steps of LoadBank by hand, because the menu has to open once while the bank exists but
    // is not loaded.
    OpenDevice();
    WriteBankSounds();
    LoadRootAndUser();
    bank = std::make_unique<SoundEffects>();
    // Before the bank is loaded menus open silently.
    Ref<OrbitalMenu> menu = new OrbitalMenu(0);
    const uint32_t seed = RandomSeed;
    menu->Open(false);
    // No opening sound means no pitch draw either.
    EXPECT_EQ(RandomSeed, seed);

    bank->Load();
    ASSERT_EQ(Menu::OpenSound(), bank->MenuOpen());
    menu->Open(false);
    EXPECT_TRUE(bank->MenuOpen()->IsPlaying(-1));
    // The pitch is drawn anew when the menu opens; the loaded value was 1.0, which lies outside
    // this range.
    EXPECT_GE(bank->MenuOpen()->pitch.x, 0.8f);
    EXPECT_LT(bank->MenuOpen()->pitch.x, 1.0f);

    // A bank that goes takes its sound back from the menus.
    bank.reset();
    EXPECT_EQ(Menu::OpenSound(), nullptr);
}

TEST_F(SoundBankTest, PausingTheGamePausesTheListedSoundsOnly) {
    LoadBank();
    bank->UpdateSpin(10.0f);
    // Celebrations are not in Sounds(), so this one has to play on through the pause and the stop
    // below, while Spin and Reload follow the list.
    Sound* celebration = bank->NextCelebration();
    SoundEffects::Play(celebration);
    SoundEffects::PlayPitched(bank->Reload(), 0.9f, 0.4f);

    bank->PauseSounds();
    EXPECT_TRUE(bank->Spin()->IsPaused(-1));
    EXPECT_TRUE(bank->Reload()->IsPaused(-1));
    EXPECT_TRUE(celebration->IsPlaying(-1));
    bank->ResumeSounds();
    EXPECT_TRUE(bank->Spin()->IsPlaying(-1));
    EXPECT_TRUE(bank->Reload()->IsPlaying(-1));

    bank->StopSounds();
    EXPECT_FALSE(bank->Spin()->IsPlaying(-1));
    EXPECT_FALSE(bank->Reload()->IsPlaying(-1));
    EXPECT_TRUE(celebration->IsPlaying(-1));
}

TEST_F(SoundBankTest, PlayersDrawAPitchOnlyForASoundThatExists) {
    LoadBank();
    const uint32_t seed = 77;
    RandomSeed = seed;
    SoundEffects::PlayPitched(nullptr, 0.9f, 0.4f);
    // The arguments after the sound are the volume, the lowest pitch and the spread that is
    // multiplied by the draw.
    SoundEffects::PlayPitchedAtVolume(nullptr, 1.0f, 0.3f, 0.2f);
    SoundEffects::Play(nullptr);
    EXPECT_EQ(RandomSeed, seed);

    // A spread of 0 needs no random number, so the pitch is exactly 0.425 and the seed stays.
    SoundEffects::PlayPitched(bank->Launch(), 0.425f, 0.0f);
    EXPECT_EQ(RandomSeed, seed);
    EXPECT_EQ(bank->Launch()->pitch.x, 0.425f);
    EXPECT_TRUE(bank->Launch()->IsPlaying(-1));

    SoundEffects::PlayPitchedAtVolume(bank->Splat(), 1.0f, 0.3f, 0.2f);
    // Seed 77 draws 301018, so the pitch is barely above its floor of 0.3.
    EXPECT_FLOAT_EQ(bank->Splat()->pitch.x, 0.3f + 0.2f * RealOf(seed));
    EXPECT_EQ(bank->Splat()->volume.x, 1.0f);
    EXPECT_EQ(PlayingVoices(bank->Splat()), 1);
}

TEST_F(SoundBankTest, WithoutSoundsNothingPlaysNothingDividesAndNothingIsDrawn) {
    // An unloaded bank: empty lists and null fields.
    OpenDevice();
    bank = std::make_unique<SoundEffects>();
    const uint32_t seed = 99;
    RandomSeed = seed;
    bank->PlayImpact(20.0f, 1.0f);
    // With no celebrations there is no count to wrap the index by, so null is returned before any
    // division and the index stays 0.
    EXPECT_EQ(bank->NextCelebration(), nullptr);
    EXPECT_EQ(RandomSeed, seed);
    EXPECT_EQ(bank->CelebrationIndex(), 0);
    bank->UpdateSpin(10.0f);
    bank->UpdateStretch(1.0f);
    bank->UpdateStretch(1.0f);
    bank->PauseSounds();
    EXPECT_EQ(bank->LastOtherImpact(), 0u);

    // A registry that cannot make a "Sound": each is reported, the fields
    // stay null, and every player goes on silently.
    Class nothing("Sound", sizeof(Object), Object::StaticClass(), &MakeNothing, nullptr);
    LogCapture log;
    bank->Load();
    // One report for each sound, so sixteen: the celebration that fills two entries is made only
    // once.
    EXPECT_EQ(log.Count("**ERR** SoundEffects::CreateSound unable to make "), 16);
    EXPECT_EQ(log.Count("**ERR** SoundEffects::CreateSound unable to make CannonLoad"), 1);
    EXPECT_EQ(bank->Spin(), nullptr);
    EXPECT_EQ(bank->Sounds().Count(), 0);
    EXPECT_EQ(Menu::OpenSound(), nullptr);
    // 5000 is well past the 50 ms gap from a last time of 0, so only the missing sounds can keep
    // these impacts silent.
    SetTime(5000);
    bank->PlayImpact(20.0f, 0.0f);
    bank->PlayImpact(20.0f, 1.0f);
    EXPECT_EQ(bank->NextCelebration(), nullptr);
    bank->UpdateSpin(10.0f);
    bank->UpdateStretch(3.0f);
    bank->EndStretch();
    bank->StopSounds();
    // An impact that finds no sound does not store its time.
    EXPECT_EQ(bank->LastCharacterImpact(), 0u);
    EXPECT_EQ(bank->LastOtherImpact(), 0u);
}

TEST(SoundBank, TheProcessHasOneBankMadeOnFirstUse) {
    SoundEffects& bank = SoundEffects::Get();
    EXPECT_EQ(&SoundEffects::Get(), &bank);
    // The results screens step the process's bank through its turn, so a
    // new bank tells where the turn starts.
    const SoundEffects fresh;
    EXPECT_EQ(fresh.CelebrationIndex(), 0);
}
