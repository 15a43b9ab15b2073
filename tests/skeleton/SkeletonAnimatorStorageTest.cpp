/*
 * Tests how animators are written and read back, with their animations, curves, targets and keys.
 * The tests of the parameterised fixture run once for each of two formats, one of bytes and one of
 * text, and compare the animator read with the one written. The others start from text put
 * together by helpers that nest: CurveText makes a curve, AnimationText wraps curves and
 * ReadAnimator wraps the whole and parses it. This lets a test give lengths, orders and words that
 * a writer would not produce.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AnimatorTesting.h"
#include "object/ObjectStream.h"
#include "persist/XMLObjectStream.h"

namespace {

constexpr int32_t kP = NodeAnimation::kPosition;
constexpr int32_t kR = NodeAnimation::kRotation;

class AnimatorFiles : public ::testing::TestWithParam<bool> {
protected:
    Ref<SkeletonAnimator> RoundTrip(SkeletonAnimator* animator) {
        // True takes the way through bytes, false the way through text.
        Ref<Object> read = GetParam() ? ReadJug(JugBytes(animator)) : ReadCog(CogText(animator));
        return ObjectCast<SkeletonAnimator>(read.Get());
    }
    const BoneCurve* Curve(SkeletonAnimator* animator, int32_t a, int32_t c) {
        return static_cast<SkeletonAnimation*>(animator->GetAnimation(a))->GetBoneCurve(c);
    }
    std::string Target(SkeletonAnimator* animator, int32_t a, int32_t c, int32_t t) {
        // A slot means something only together with its own animator's table, and reading may
        // number the slots anew, so tests compare the names found through the table.
        const int32_t slot = Curve(animator, a, c)->targets[t];
        return Text(BoneNameText(animator->TargetTable()[slot]));
    }

    BoneNamesScope names;
    ClockScope clock;
    Ref<SkeletonAnimator> animator = new SkeletonAnimator();
};

// Reads the text of an animator element.
Ref<SkeletonAnimator> ReadAnimator(const std::string& body) {
    Ref<Object> read = ReadCog("<SkeletonAnimator>" + body + "</SkeletonAnimator>");
    return ObjectCast<SkeletonAnimator>(read.Get());
}

// The rest goes after the target, in the order given; whether the sampler or the frames come first
// decides if the keys get values.
std::string CurveText(const char* targets, const char* channels, const std::string& rest) {
    return std::string("<AnimCurve><Target><Targets length=\"1\">") + targets + "</Targets><Channels>" + channels +
           "</Channels></Target>" + rest + "</AnimCurve>";
}

// The count is stated apart from the curves so that a test can announce more than it supplies.
std::string AnimationText(const std::string& properties, const std::string& curves, int count) {
    return "<SkeletonAnimation>" + properties + "<AnimCurves length=\"" + std::to_string(count) + "\">" + curves +
           "</AnimCurves></SkeletonAnimation>";
}

}  // namespace

TEST_P(AnimatorFiles, AnimationsComeBackWithTheirTargetsAndKeys) {
    SkeletonAnimation* a = AddAnimation(animator.Get(), "Run", 0);
    a->SetChannelsText(String::Wrap("Arms"));
    a->priority = 3;
    // Each key holds, for each target in turn, 3 floats of position and 4 of rotation: 2 * 7 = 14
    // floats, or 56 bytes.
    BoneCurve& both = AddCurve(animator.Get(), a, {"arm", "3"}, kP | kR,
                               {{1, 2, 3, 0, 0, 0, 1, 4, 5, 6, 0, 0, 1, 0}, {7, 8, 9, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0}});
    // Set before the next AddCurve, since appending to the list may move its curves and leave this
    // reference dangling.
    both.curve.loop = 1;
    AddCurve(animator.Get(), a, {"arm"}, kR, {{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}}, 30);
    // A bone number: written as its digits, read back as a name.
    Array<int32_t> numbered;
    // A number that is not negative stands for a bone's index, where names have negative ids.
    numbered.Append(animator->TargetSlot(3));
    a->OwnCurves()[0].targets = numbered;
    numbered.Append(animator->TargetSlot(BoneNameId(String::Wrap("arm"))));
    // Bone 3 and then the arm: the list has to end up with two targets again, because the keys
    // were laid out for two.
    a->OwnCurves()[0].targets = numbered;

    Ref<SkeletonAnimator> read = RoundTrip(animator.Get());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->AnimationCount(), 1);
    const SkeletonAnimation* back = static_cast<SkeletonAnimation*>(read->GetAnimation(0));
    EXPECT_EQ(back->id, Signal("Run"));
    EXPECT_EQ(back->priority, 3);
    EXPECT_EQ(back->channels, a->channels);
    ASSERT_EQ(back->CurveCount(), 2);
    EXPECT_EQ(Target(read.Get(), 0, 0, 0), "3");
    // Below 0 means a name: the digits came back as the name \"3\" and no longer as bone number 3.
    EXPECT_LT(read->TargetTable()[Curve(read.Get(), 0, 0)->targets[0]], 0);
    EXPECT_EQ(Target(read.Get(), 0, 0, 1), "arm");
    // Both curves name the arm through one entry.
    EXPECT_EQ(Curve(read.Get(), 0, 0)->targets[1], Curve(read.Get(), 0, 1)->targets[0]);
    // One entry for \"3\" and one for the arm, although the curves have three targets between
    // them.
    EXPECT_EQ(read->TargetTable().Count(), 2);
    const BoneCurve* first = Curve(read.Get(), 0, 0);
    EXPECT_EQ(first->channels, kP | kR);
    EXPECT_EQ(first->curve.loop, 1);
    ASSERT_EQ(first->curve.KeyCount(), 2);
    EXPECT_EQ(first->curve.Duration(1), 100);
    // The duration's 4 bytes and the 56 of values are compared bit for bit.
    EXPECT_EQ(std::memcmp(first->curve.Key(1), a->GetBoneCurve(0)->curve.Key(1), 4 + 56), 0);
    EXPECT_EQ(Curve(read.Get(), 0, 1)->curve.Duration(2), 30);
}

TEST_P(AnimatorFiles, AnEmptyAnimatorStillAppliesItsModifiers) {
    const std::string text = CogText(animator.Get());
    // The list is written even when it has no entries, so a reader still comes to it and does the
    // work that follows the animations.
    EXPECT_NE(text.find("<Animations>"), std::string::npos) << text;
    Ref<SkeletonAnimator> read = RoundTrip(animator.Get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->AnimationCount(), 0);
    // Reading into an animator with a default re-applies its mask.
    Ref<SkeletonAnimator> holder = ReadAnimator(
        "<Animations length=\"1\">" + AnimationText("<Id>Default</Id><Channels>Legs</Channels>",
                                                CurveText("arm", "Rotation", ""), 1) + "</Animations>");
    ASSERT_TRUE(holder);
    EXPECT_NE(holder->DefaultChannels(), 0u);
    // Reading alone has left one record; the test itself starts nothing.
    EXPECT_EQ(holder->RecordCount(), 1);
}

// Bool gives false and true, so each test above runs as text and as bytes.
INSTANTIATE_TEST_SUITE_P(CogAndJug, AnimatorFiles, ::testing::Bool());

class AnimatorText : public ::testing::Test {
protected:
    BoneNamesScope names;
    ClockScope clock;
};

TEST_F(AnimatorText, AgainstAPrototypeNoAnimationsAreWritten) {
    Ref<SkeletonAnimator> animator = new SkeletonAnimator();
    AddAnimation(animator.Get(), "Run", 1);
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    // The prototype has no animations and so differs from the animator, which shows that the list
    // is left out for having a prototype and not for being equal.
    Ref<SkeletonAnimator> prototype = new SkeletonAnimator();
    animator->Serialise(stream.Get(), prototype.Get(), nullptr);
    // The stream is closed before the text is looked at, so that all output has arrived, and then
    // let go of the local buffer.
    stream->Close();
    stream->SetOutput(nullptr, 0);
    EXPECT_EQ(out.str().find("Animations"), std::string::npos) << out.str();
}

TEST_F(AnimatorText, ChannelsAreWrittenInBitOrder) {
    Ref<SkeletonAnimator> read = ReadAnimator(
        "<Animations length=\"1\">" +
        AnimationText("", CurveText("arm", "rotation position bogus", "<Sampler length=\"1\"><Loop>0</Loop></Sampler>"), 1) + "</Animations>");
    ASSERT_TRUE(read);
    const BoneCurve* curve = static_cast<SkeletonAnimation*>(read->GetAnimation(0))->GetBoneCurve(0);
    // Channel words are read in whatever order and case they come, and the unknown one is passed
    // over without losing the others.
    EXPECT_EQ(curve->channels, kP | kR);
    // Duration, position and rotation: 4 + 12 + 16 = 32 bytes.
    EXPECT_EQ(curve->curve.Stride(), 32);
    const std::string text = CogText(read.Get());
    EXPECT_NE(text.find("<Channels>Position,Rotation</Channels>"), std::string::npos) << text;
}

TEST_F(AnimatorText, NodeMotionComesFromTheNodeNameOrTheBaseTransform) {
    // A target called node, in whatever case, carries the node's motion itself. The translation
    // then marks no other curve, so the arm's stays plain.
    const std::string node = AnimationText("<Translation>0,0,1</Translation>",
                                       CurveText("nODE", "Position", "") + CurveText("arm", "Position", ""), 2);
    // No curve names the node here, but the base translation is not zero, so the first position
    // curve has to move both the node and its bone.
    const std::string moving = AnimationText("<Translation>0,1,0</Translation>",
                                         CurveText("arm", "Position", "") + CurveText("leg", "Position", ""), 2);
    const std::string still = AnimationText("", CurveText("arm", "Position", ""), 1);
    Ref<SkeletonAnimator> read =
        ReadAnimator("<Animations length=\"3\">" + node + moving + still + "</Animations>");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->AnimationCount(), 3);
    auto channels = [&](int32_t a, int32_t c) {
        return static_cast<SkeletonAnimation*>(read->GetAnimation(a))->GetBoneCurve(c)->channels;
    };
    EXPECT_EQ(channels(0, 0), kP | BoneCurve::kNodeMotion);
    EXPECT_EQ(channels(0, 1), kP);
    EXPECT_EQ(channels(1, 0), kP | BoneCurve::kNodeMotion | BoneCurve::kBoneMotion);
    EXPECT_EQ(channels(1, 1), kP);
    EXPECT_EQ(channels(2, 0), kP);
    // Bit 0 of the animation's own channels follows the same finding: set where the base transform
    // gives motion, clear for the animation without one.
    EXPECT_EQ(read->GetAnimation(1)->channels & 1, 1);
    EXPECT_EQ(read->GetAnimation(2)->channels & 1, 0);
    EXPECT_EQ(static_cast<SkeletonAnimation*>(read->GetAnimation(1))->KeyChannels(), channels(1, 0));
}

TEST_F(AnimatorText, KeysExistOnlyAfterTheSamplerAndHoldOnlyTheirValues) {
    // The first frame has a real too many for a position, and the third is one more than the two
    // keys the later sampler makes.
    const std::string frames =
        "<KeyFrames length=\"3\"><KeyFrame length=\"4\">1,2,3,4</KeyFrame><KeyFrame length=\"3\">5,6,7</KeyFrame>"
        "<KeyFrame length=\"3\">8,8,8</KeyFrame></KeyFrames>";
    // At this point the curve has no keys to take the values, so they are dropped and the sampler
    // then makes a key of zeros.
    const std::string before = CurveText("arm", "Position", frames + "<Sampler length=\"1\"><Loop>0</Loop></Sampler>");
    const std::string after = CurveText("arm", "Position", "<Sampler length=\"2\"><Loop>0</Loop></Sampler>" + frames);
    const std::string none = CurveText("arm", "Position", frames);
    // Both lengths claim two thousand million entries; the reader must go by the elements that
    // really follow, and finds one animation with three curves.
    Ref<SkeletonAnimator> read = ReadAnimator("<Animations length=\"2000000000\">" +
                                              AnimationText("", before + after + none, 2000000000) + "</Animations>");
    ASSERT_TRUE(read);
    const SkeletonAnimation* a = static_cast<SkeletonAnimation*>(read->GetAnimation(0));
    ASSERT_EQ(a->CurveCount(), 3);
    const float* key0 = reinterpret_cast<const float*>(a->GetBoneCurve(0)->curve.Key(0) + 4);
    EXPECT_EQ(key0[0], 0.0f);
    const BoneCurve* filled = a->GetBoneCurve(1);
    ASSERT_EQ(filled->curve.KeyCount(), 2);
    const float* k0 = reinterpret_cast<const float*>(filled->curve.Key(0) + 4);
    const float* k1 = reinterpret_cast<const float*>(filled->curve.Key(1) + 4);
    EXPECT_EQ(k0[2], 3.0f);
    EXPECT_EQ(k1[0], 5.0f);
    // The fourth real of the first frame did not spill into the next key.
    EXPECT_EQ(filled->curve.Duration(1), 1);
    // Frames alone make no keys; only a sampler does.
    EXPECT_EQ(a->GetBoneCurve(2)->curve.KeyCount(), 0);
}
