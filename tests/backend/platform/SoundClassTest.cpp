/*
 * Checks the OpenAL sound classes: how names and abstract records create them, which values they
 * hold after creation, Setup, property writes and reading from XML, what a copy shares, and what
 * Play does with and without a sound system. Creation leaves volume and pitch at zero and Setup
 * raises them to one, so the expected ranges depend on whether Setup has run. The last test alone
 * uses the audio fixture, which needs its sound file written and its modules loaded before a sound
 * is made.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AudioTesting.h"
#include "audio/SoundScape.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "XMLTesting.h"

namespace {

// Counts the operations that data must or must not reach.
class SpySound : public OpenALSound {
public:
    void SetResource(const String& name) override {
        ++resourceCalls;
        lastName = name;
        // Passing the call on lets the resource field be set as usual, so a test can check the
        // count and the stored name together.
        OpenALSound::SetResource(name);
    }
    void SetVolume(float min, float max) override {
        ++volumeCalls;
        OpenALSound::SetVolume(min, max);
    }
    int resourceCalls = 0;
    int volumeCalls = 0;
    String lastName;
};

// The returned Ref keeps the object after the temporary stream has gone at the end of the
// statement.
Ref<Object> ReadRoot(const std::string& text) {
    return ReadingStream(text)->ReadObject(Property::Empty());
}

// Exact comparison works here because the values used, such as 0.25 and 0.75, have exact float
// forms.
void ExpectRange(const Vector2& range, float min, float max) {
    EXPECT_EQ(range.x, min);
    EXPECT_EQ(range.y, max);
}

}  // namespace

TEST(SoundClasses, NamesMakeTheOpenALClassesUnderTheAbstractRecords) {
    struct Case {
        const char* name;
        Class* backEnd;
        Class* abstract;
    };
    for (const Case& c : {Case{"Sound", OpenALSound::StaticClass(), Sound::StaticClass()},
                          Case{"Sound3d", OpenALSound3d::StaticClass(), Sound3d::StaticClass()}}) {
        SCOPED_TRACE(c.name);
        Ref<Object> byName = Class::CreateByName(String::Wrap(c.name));
        ASSERT_TRUE(byName);
        // The name leads to the derived back-end class, not to the abstract record that is its
        // parent.
        EXPECT_EQ(byName->GetClass(), c.backEnd);
        EXPECT_EQ(c.backEnd->GetParent(), c.abstract);
        // The abstract record makes the back end's object too.
        Ref<Object> byRecord = c.abstract->CreateInstance();
        ASSERT_TRUE(byRecord);
        EXPECT_EQ(byRecord->GetClass(), c.backEnd);
        EXPECT_STREQ(byRecord->GetClass()->Category(), "Audio");
    }
    EXPECT_EQ(Class::CreateByName(String::Wrap("OpenAL")), nullptr);
    EXPECT_EQ(Class::CreateByName(String::Wrap("SoundSystem")), nullptr);

    // Made, every value is zero but the orientation.
    Ref<Object> made = Class::CreateByName(String::Wrap("Sound3d"));
    // This cast is unchecked and relies on "Sound3d" making the back end's class, which the loop
    // above has verified.
    auto* sound = static_cast<OpenALSound3d*>(made.Get());
    ExpectRange(sound->volume, 0.0f, 0.0f);
    ExpectRange(sound->pitch, 0.0f, 0.0f);
    EXPECT_EQ(sound->orientation.w, 1.0f);
    EXPECT_EQ(sound->distance, 0.0f);
}

TEST(SoundClasses, SetupGivesFullRangesAndNothingElse) {
    Ref<Object> made = Class::CreateByName(String::Wrap("Sound"));
    auto* sound = static_cast<OpenALSound*>(made.Get());
    sound->Setup(nullptr);
    ExpectRange(sound->volume, 1.0f, 1.0f);
    ExpectRange(sound->pitch, 1.0f, 1.0f);
    EXPECT_FALSE(sound->IsMultiPlay());
    EXPECT_EQ(sound->looping, 0);
    EXPECT_EQ(sound->priority, 0);
    EXPECT_TRUE(sound->resource.IsEmpty());
}

TEST(SoundClasses, ResourceGoesThroughSetResourceAndVolumeIsStoredInPlace) {
    Ref<SpySound> sound = new SpySound();
    // Writing the property ends in the virtual SetResource, so an override sees the name exactly
    // once.
    At(sound, "Resource").SetText(String::Wrap("Sounds/Beep.wav"));
    EXPECT_EQ(sound->resourceCalls, 1);
    EXPECT_TRUE(sound->lastName.EqualsText("Sounds/Beep.wav"));
    EXPECT_TRUE(sound->resource.EqualsText("Sounds/Beep.wav"));

    // This write goes straight to the field: the range becomes 0.25 to 0.75 while the spy's count
    // stays 0. Code put into a SetVolume override therefore does not run for values set through
    // the property.
    At(sound, "Volume").SetVector2({0.25f, 0.75f});
    At(sound, "MultiPlay").SetInt(1);
    EXPECT_EQ(sound->volumeCalls, 0);
    ExpectRange(sound->volume, 0.25f, 0.75f);
    EXPECT_TRUE(sound->IsMultiPlay());
}

// Reading makes the object and sets the listed property without running Setup, so both ranges stay
// at 0 to 0. A file has to state the ranges it wants.
TEST(SoundClasses, ReadFromAFileWithOnlyAResourceKeepsZeroRanges) {
    Ref<Object> root = ReadRoot("<Sound id=\"0\">\n\t<Resource>Beep</Resource>\n</Sound>\n");
    auto* sound = dynamic_cast<OpenALSound*>(root.Get());
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->resource.EqualsText("Beep"));
    ExpectRange(sound->volume, 0.0f, 0.0f);
    ExpectRange(sound->pitch, 0.0f, 0.0f);
}

TEST(SoundClasses, CopiesShareTheResourceButNoSources) {
    Ref<Object> made = Class::CreateByName(String::Wrap("Sound3d"));
    auto* sound = static_cast<OpenALSound3d*>(made.Get());
    sound->Setup(nullptr);
    // These values differ from what creation and Setup give, so finding them in the copy proves
    // that they were copied.
    sound->priority = 4;
    sound->position = {1.0f, 2.0f, 3.0f};
    sound->SetResource(String::Wrap("Beep"));
    Ref<Object> copy = sound->Clone(CopyFlag::kReal);
    auto* copied = dynamic_cast<OpenALSound3d*>(copy.Get());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, sound);
    EXPECT_EQ(copied->priority, 4);
    EXPECT_EQ(copied->position.z, 3.0f);
    // Equal buffer pointers show that both sounds share one string; comparing the text would also
    // pass for a duplicate.
    EXPECT_EQ(copied->resource.GetBuffer(), sound->resource.GetBuffer());
    EXPECT_EQ(copied->SingleSource(), 0u);
    EXPECT_EQ(copied->VoiceCount(), 0);
}

TEST(SoundClasses, WithoutASoundSystemASoundPlaysNothing) {
    // The results below hold only while there is no current sound system, so the test stops here
    // if another one has left its own behind.
    ASSERT_EQ(OpenAL::Current().Get(), nullptr);
    Ref<Object> made = Class::CreateByName(String::Wrap("Sound"));
    auto* sound = static_cast<OpenALSound*>(made.Get());
    sound->SetResource(String::Wrap("Beep"));
    EXPECT_EQ(sound->Buffer(), nullptr);
    EXPECT_EQ(sound->Play(), 0);
    EXPECT_EQ(sound->SingleSource(), 0u);
    EXPECT_FALSE(sound->IsPlaying(-1));
    EXPECT_FALSE(sound->IsPaused(-1));
}

TEST(SoundScapes, NewSoundsAreSetUpAndListedOnlyWhenAsked) {
    // Declared before the two Refs, the scape is destroyed after them.
    SoundScape scape;
    Ref<Sound> listed = scape.NewSound(String::Wrap("Beep"), 0.5f, 1, Sound::kMultiPlay, 1);
    Ref<Sound> unlisted = scape.NewSound(String::Wrap("Boop"), 0.25f, 0, 0, 0);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(listed->GetClass(), OpenALSound::StaticClass());
    EXPECT_TRUE(listed->resource.EqualsText("Beep"));
    // The single volume argument fills both ends of the range, 0.5 to 0.5, while pitch has the 1
    // to 1 that Setup gives.
    ExpectRange(listed->volume, 0.5f, 0.5f);
    ExpectRange(listed->pitch, 1.0f, 1.0f);
    EXPECT_TRUE(listed->IsMultiPlay());
    EXPECT_EQ(listed->looping, 1);
    // Two sounds exist but one is listed: Boop, made with zeros for its last three arguments, is
    // left out.
    ASSERT_EQ(scape.Sounds().Count(), 1);
    EXPECT_EQ(scape.Sounds()[0], listed.Get());
    // The list holds no reference.
    EXPECT_EQ(listed->GetRefCount(), 1);
}

TEST_F(AudioTest, PlayIsAnInputThatPassesTheCallOn) {
    WriteSound("Beep.wav", SoundFiles::Wav(1, 8000, 16000));
    LoadModules();
    Ref<OpenALSound> first = MakeSound("Sound", "Beep");
    Ref<OpenALSound> second = MakeSound("Sound", "Beep");
    ASSERT_TRUE(Connect(At(first, "Play"), At(second, "Play")));
    // One Invoke starts both sounds: the first plays, and the connection carries the call to the
    // second, which nothing here invokes directly.
    At(first, "Play").Invoke(0);
    EXPECT_TRUE(first->IsPlaying(-1));
    EXPECT_TRUE(second->IsPlaying(-1));
}
