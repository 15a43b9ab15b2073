/*
 * Plays keyed properties on a small test component and checks, tick by tick, the values the
 * animator writes back. A test gives a property a value and adds a key, which records what the
 * property holds at that moment, then plays the id, steps the clock and compares the field. The
 * engine clock is shared with the rest of the process, so the fixture saves it and puts it back.
 * Later tests write the component with its animator to a file form, read it back and inspect the
 * keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "../LogCapture.h"
#include "../geometry/ShapeTesting.h"
#include "animation/PropertyAnimator.h"
#include "core/Colour.h"
#include "core/CosineTable.h"
#include "core/Quaternion.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "scene/Compound.h"

namespace {

// A holder of one property of each kind the animator meets, and one whose
// owner is told of every write.
class Dial : public Compound {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Counts a write to Notified and stops there, so that field keeps what a test put in it.
    // Writes to other properties go on to the base class.
    void SetProperty(const Property& handle, const void* value) override {
        if (handle.Is(Find("Notified"))) {
            ++notices;
            return;
        }
        Compound::SetProperty(handle, value);
    }
    // Looks a property up by its registered name, in either letter case, and gives null when none
    // matches. At passes the result straight on, so it must be given a registered name.
    static PropertyInfo* Find(const char* name) {
        for (PropertyInfo* info : StaticClass()->children) {
            if (info->name.EqualsTextNoCase(name)) {
                return info;
            }
        }
        return nullptr;
    }
    Property At(const char* name) { return Property::ForInfo(this, Find(name)); }

    float real = 0.0f;
    Vector position = {0.0f, 0.0f, 0.0f};
    Quaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t packed = 0;
    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    float notified = 0.0f;
    int32_t notices = 0;
};

Class* Dial::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Dial", sizeof(Dial), Compound::StaticClass(), &CreateInstanceOf<Dial>,
                        &CopyInstanceOf<Dial>);
    // GetClass and Find both come through here, so the properties are added under this guard:
    // added on each call, they would pile up as duplicates.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Real", T::kReal, 0, MemberOffset(&Dial::real), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&Dial::position), &record);
        // Registered as Turn although the field is called rotation; the tests look it up by the
        // registered name.
        new PropertyInfo("Turn", T::kQuaternion, 0, MemberOffset(&Dial::rotation), &record);
        new PropertyInfo("Packed", T::kPackedColour, 0, MemberOffset(&Dial::packed), &record);
        new PropertyInfo("Colour", T::kColour, 0, MemberOffset(&Dial::colour), &record);
        new PropertyInfo("Count", T::kInteger, 0, MemberOffset(&Dial::count), &record);
        new PropertyInfo("Notified", T::kReal, PropertyFlag::kNotify, MemberOffset(&Dial::notified), &record);
    }
    return &record;
}

class PropertyAnimation_ : public ::testing::Test {
protected:
    void SetUp() override {
        // Quaternion interpolation takes its sines from this table, so it has to be filled before
        // a Turn curve plays.
        InitCosineTable();
        saved = {EngineClock()->Time, EngineClock()->TimeStep};
        // With keys at 0 and 100 and speed 1, a step of 25 goes from the first key to the last in
        // four ticks.
        EngineClock()->TimeStep = 25;
        dial = new Dial();
        animator = new PropertyAnimator();
    }
    void TearDown() override {
        animator = nullptr;
        dial = nullptr;
        EngineClock()->Time = saved.Time;
        EngineClock()->TimeStep = saved.TimeStep;
    }
    // Keys the property at each time with the value the setter gives it.
    template <class Set>
    PropertyCurve* Key(const char* id, const char* property, std::initializer_list<int32_t> times, Set set) {
        // Calls with the same id add to one animation, so a test can key several properties to
        // play together. The setter receives the index of the key, not its time, and has to run
        // before AddKey, which reads the property's current value. Afterwards the property still
        // holds the last key's value.
        PropertyAnimation* a = animator->FindOrAddAnimation(Signal(id));
        PropertyCurve* curve = a->FindOrAddChannel(dial->At(property));
        int32_t i = 0;
        for (int32_t t : times) {
            set(i++);
            curve->AddKey(static_cast<float>(t));
        }
        return curve;
    }
    // The clock moves first, because the animator advances by the change in Time: a ModifyNode
    // call at an unchanged Time moves nothing.
    void Tick() {
        EngineClock()->Time += EngineClock()->TimeStep;
        animator->ModifyNode(nullptr);
    }

    struct SavedClock {
        int32_t Time;
        int32_t TimeStep;
    } saved = {0, 1};
    Ref<Dial> dial;
    Ref<PropertyAnimator> animator;
};

}  // namespace

TEST_F(PropertyAnimation_, ARealRunsFromItsFirstKeyAtTheFrameStep) {
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = 10.0f * static_cast<float>(i); });
    // A value outside the keyed range 0 to 10, so a write at the first key's value could not be
    // mistaken for no write at all.
    dial->real = -1.0f;
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    EXPECT_EQ(animator->CurrentId(), Signal("Run"));
    // The tick of the Play call changes nothing.
    animator->ModifyNode(nullptr);
    EXPECT_EQ(dial->real, -1.0f);
    // The keys hold 0 and 10, so 25 of 100 gives 10 x 0.25 = 2.5, and the fourth tick lands on the
    // last key.
    const float expected[] = {2.5f, 5.0f, 7.5f, 10.0f};
    for (float value : expected) {
        Tick();
        EXPECT_FLOAT_EQ(dial->real, value);
    }
    // Reaching the last key ends the animation, which leaves the empty Signal as the current id.
    EXPECT_EQ(animator->CurrentId(), Signal());
    // An ended sampler writes nothing more.
    dial->real = 3.0f;
    Tick();
    EXPECT_EQ(dial->real, 3.0f);
    // No longer current: the same Id starts again from key 0.
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    EXPECT_FLOAT_EQ(dial->real, 2.5f);
}

TEST_F(PropertyAnimation_, EachTypeInterpolatesInItsOwnWay) {
    // The midpoint is taken byte by byte: each goes from 0 to 255, and 127.5 rounds up to 128, or
    // 0x80. Halving the 32-bit number as a whole would not give 0x80808080.
    Key("Run", "Packed", {0, 100}, [&](int32_t i) { dial->packed = i == 0 ? 0u : 0xFFFFFFFFu; });
    Key("Run", "Position", {0, 100}, [&](int32_t i) {
        dial->position = Vector{2.0f, 4.0f, 8.0f} * static_cast<float>(i);
    });
    Key("Run", "Turn", {0, 100}, [&](int32_t i) {
        // With w last, these are no turn and a half turn about z. Averaging the components would
        // give 0.5 for z and w, while the expected 0.7071 is the sine and cosine of 45 degrees.
        dial->rotation = i == 0 ? Quaternion{0.0f, 0.0f, 0.0f, 1.0f} : Quaternion{0.0f, 0.0f, 1.0f, 0.0f};
    });
    Key("Run", "Colour", {0, 100}, [&](int32_t i) {
        const float k = static_cast<float>(i);
        dial->colour = Colour{k, 0.5f * k, 0.0f, 1.0f};
    });
    // One tick of 50 lands exactly half way between the keys.
    EngineClock()->TimeStep = 50;
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    // Four properties were keyed under one id, so playing it starts a sampler for each of their
    // curves.
    EXPECT_EQ(animator->SamplerCount(), 4);
    Tick();
    EXPECT_EQ(dial->packed, 0x80808080u);
    EXPECT_FLOAT_EQ(dial->position.x, 1.0f);
    EXPECT_FLOAT_EQ(dial->position.z, 4.0f);
    // Half way round a half turn about z: a quarter turn (sines from the
    // engine's table).
    EXPECT_NEAR(dial->rotation.z, 0.7071068f, 1e-4f);
    EXPECT_NEAR(dial->rotation.w, 0.7071068f, 1e-4f);
    EXPECT_FLOAT_EQ(dial->colour.r, 0.5f);
    EXPECT_FLOAT_EQ(dial->colour.g, 0.25f);
}

TEST_F(PropertyAnimation_, AnIntegerIsNeverAnimatedAndItsKeyIsLogged) {
    LogCapture log;
    Key("Run", "Count", {0, 100}, [&](int32_t i) { dial->count = 7 * i; });
    // One line for each of the two AddKey calls. The keys are refused, yet Play still succeeds and
    // the ticks leave the count alone.
    EXPECT_EQ(log.Count("**ERR** PropertyAnimator::SetKey does not implement "), 2);
    EXPECT_EQ(log.Count("Count's type"), 2);
    dial->count = 3;
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    Tick();
    EXPECT_EQ(dial->count, 3);
}

TEST_F(PropertyAnimation_, AnUnsupportedChannelIsWrittenOnceWithOneLine) {
    Key("Run", "Count", {0, 100}, [&](int32_t i) { dial->count = 7 * i; });
    dial->AddComponent(animator.Get(), true);
    // Captured after the keys are made, so the lines logged by SetKey stay out of the count and
    // those of Serialise remain.
    LogCapture log;
    const std::string text = CogText(dial.Get());
    EXPECT_EQ(log.Count("**ERR** PropertyAnimator::Serialise does not support "), 1);
    size_t channels = 0;
    // The final s keeps single Channel elements out of the count, and a closing tag does not match
    // because of its slash.
    for (size_t at = text.find("<Channels"); at != std::string::npos; at = text.find("<Channels", at + 1)) {
        ++channels;
    }
    EXPECT_EQ(channels, 1u) << text;
}

TEST_F(PropertyAnimation_, WritesNotifyTheOwnerAndTravelAlongConnections) {
    Key("Run", "Notified", {0, 100}, [&](int32_t i) { dial->notified = 100.0f * static_cast<float>(i); });
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = 4.0f * static_cast<float>(i); });
    Ref<Dial> other = new Dial();
    // The other dial has no curve of its own, so its value can arrive only through this
    // connection: 4 x 0.25 = 1 after the first tick, 2 after the second.
    Connect(dial->At("Real"), other->At("Real"));
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    // Starts the count at the ticks, one notice expected for each.
    dial->notices = 0;
    Tick();
    EXPECT_EQ(dial->notices, 1);
    EXPECT_FLOAT_EQ(other->real, 1.0f);
    Tick();
    EXPECT_EQ(dial->notices, 2);
    EXPECT_FLOAT_EQ(other->real, 2.0f);
}

TEST_F(PropertyAnimation_, PlayOfTheCurrentIdOnlyChangesSpeed) {
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = 10.0f * static_cast<float>(i); });
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    EXPECT_TRUE(animator->Play(Signal("Run"), 2.0f, nullptr));
    Tick();
    // 2.5 from the first tick plus 25 x 2 = 50 time units at the new speed makes 75 of 100. A
    // restart at speed 2 would have given 5.
    EXPECT_FLOAT_EQ(dial->real, 7.5f);
}

TEST_F(PropertyAnimation_, AnUnknownIdLeavesTheEarlierPlaying) {
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = 10.0f * static_cast<float>(i); });
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    EXPECT_FALSE(animator->Play(Signal("Jump"), 1.0f, nullptr));
    // The failed Play gives up the current id but not the running samplers, so this tick still
    // carries Run from 2.5 to 5.
    Tick();
    EXPECT_FLOAT_EQ(dial->real, 5.0f);
    // "Run" is no longer current: it starts over.
    EXPECT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    EXPECT_FLOAT_EQ(dial->real, 2.5f);
}

TEST_F(PropertyAnimation_, TwoModifyCallsInOneTickAdvanceOnce) {
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = 10.0f * static_cast<float>(i); });
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    // Time is moved by hand because Tick would already make one of the two calls under test.
    // Advancing on both would give 5 instead of 2.5.
    EngineClock()->Time += 25;
    EXPECT_TRUE(animator->ModifyNode(nullptr));
    EXPECT_TRUE(animator->ModifyMesh(nullptr));
    EXPECT_FLOAT_EQ(dial->real, 2.5f);
}

TEST_F(PropertyAnimation_, AddKeyAtAnExistingTimeAddsNone) {
    PropertyCurve* curve = Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = static_cast<float>(i); });
    dial->real = 9.0f;
    // The key already at 100 is returned with its value replaced by the property's present 9, so
    // the count stays at 2.
    uint8_t* key = curve->AddKey(100.0f);
    EXPECT_EQ(curve->KeyCount(), 2);
    EXPECT_EQ(key, curve->Key(1));
    float stored = 0.0f;
    // The value starts 4 bytes into the key; copying the bytes out avoids reading a float through
    // a byte pointer.
    std::memcpy(&stored, key + 4, 4);
    EXPECT_EQ(stored, 9.0f);
    // The same property again finds its curve; another gets one of its own.
    PropertyAnimation* a = animator->FindOrAddAnimation(Signal("Run"));
    EXPECT_EQ(a->FindOrAddChannel(dial->At("Real")), curve);
    EXPECT_NE(a->FindOrAddChannel(dial->At("Position")), curve);
    EXPECT_EQ(a->CurveCount(), 2);
    EXPECT_EQ(animator->FindOrAddAnimation(Signal("Run")), a);
}

TEST_F(PropertyAnimation_, AChannelWhoseObjectIsGoneIsSkipped) {
    Ref<Dial> other = new Dial();
    PropertyAnimation* a = animator->FindOrAddAnimation(Signal("Run"));
    PropertyCurve* curve = a->FindOrAddChannel(other->At("Real"));
    // One curve now drives two objects, and each AddKey records a value for both of them.
    curve->AddChannel(dial->At("Real"));
    other->real = 0.0f;
    dial->real = 0.0f;
    curve->AddKey(0.0f);
    other->real = 8.0f;
    dial->real = 4.0f;
    curve->AddKey(100.0f);
    other = nullptr;
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick();
    // The remaining channel must keep its own values: 4 x 0.25 = 1. Taking those of the lost
    // channel would give 8 x 0.25 = 2.
    EXPECT_FLOAT_EQ(dial->real, 1.0f);
}

TEST_F(PropertyAnimation_, ACopyHasNoAnimations) {
    Key("Run", "Real", {0, 100}, [&](int32_t i) { dial->real = static_cast<float>(i); });
    Ref<PropertyAnimator> copy = static_cast<PropertyAnimator*>(PropertyAnimator::CreateCopy(animator.Get()));
    EXPECT_EQ(copy->AnimationCount(), 0);
    EXPECT_EQ(copy->flags, animator->flags);
}

TEST_F(PropertyAnimation_, AVectorCurveRoundTripsThroughTheFile) {
    Key("Idle", "Position", {0, 50, 150}, [&](int32_t i) {
        const float k = static_cast<float>(i + 1);
        dial->position = Vector{k, 2.0f * k, -k};
    });
    dial->AddComponent(animator.Get(), true);
    const std::string text = CogText(dial.Get());
    // Three keys of three floats make the 9 values of the single channel.
    EXPECT_NE(text.find("<Channel length=\"9\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<KeyFrames length=\"1\">"), std::string::npos) << text;
    // The same checks run on the text form and the binary form; comparing with the text picks the
    // matching reader.
    for (const std::string& form : {text, JugBytes(dial.Get())}) {
        Ref<Dial> back = ObjectCast<Dial>((form == text ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back);
        PropertyAnimator* read = static_cast<PropertyAnimator*>(back->FindComponent(PropertyAnimator::StaticClass()));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->AnimationCount(), 1);
        PropertyAnimation* a = read->GetPropertyAnimation(0);
        EXPECT_EQ(a->id, Signal("Idle"));
        ASSERT_EQ(a->CurveCount(), 1);
        PropertyCurve* curve = a->GetPropertyCurve(0);
        ASSERT_EQ(curve->ChannelCount(), 1);
        // The channel has to be bound to the dial just read, not to the one that was saved.
        EXPECT_TRUE(curve->channels[0].Drives(back->At("Position")));
        ASSERT_EQ(curve->KeyCount(), 3);
        // The time from key 1 to key 2: 150 - 50 = 100.
        EXPECT_EQ(curve->Duration(2), 100);
        for (int32_t i = 0; i < 3; ++i) {
            const float k = static_cast<float>(i + 1);
            Vector v;
            std::memcpy(&v, curve->Key(i) + 4, sizeof(v));
            EXPECT_EQ(v.x, k);
            EXPECT_EQ(v.y, 2.0f * k);
            EXPECT_EQ(v.z, -k);
        }
    }
}

TEST_F(PropertyAnimation_, ExtraChannelsAndValuesInAFileAreDropped) {
    Key("Idle", "Real", {0, 100}, [&](int32_t i) { dial->real = static_cast<float>(i + 1); });
    dial->AddComponent(animator.Get(), true);
    std::string text = CogText(dial.Get());
    const size_t at = text.find("<KeyFrames length=\"1\">");
    ASSERT_NE(at, std::string::npos) << text;
    // Searching from the KeyFrames element skips the channel elements written before it, so just
    // the key values are replaced.
    const size_t channel = text.find("<Channel", at);
    const size_t end = text.find("</KeyFrames>", at);
    // A second channel the curve does not have, and more values than keys.
    text.replace(channel, end - channel,
                 "<Channel length=\"5\">7,8,9,10,11</Channel><Channel length=\"2\">1,2</Channel>");
    Ref<Dial> back = ObjectCast<Dial>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    PropertyAnimator* read = static_cast<PropertyAnimator*>(back->FindComponent(PropertyAnimator::StaticClass()));
    ASSERT_TRUE(read);
    PropertyCurve* curve = read->GetPropertyAnimation(0)->GetPropertyCurve(0);
    ASSERT_EQ(curve->KeyCount(), 2);
    float v = 0.0f;
    std::memcpy(&v, curve->Key(1) + 4, 4);
    // The second of the five values reaches key 1. The saved value was 2 and the extra channel
    // also offers 2, so 8 shows that neither was used.
    EXPECT_EQ(v, 8.0f);
}
