/*
 * Builds small keyed node animations, writes them as text or bytes, reads them back and compares
 * keys, durations and layout. Walk() supplies the three-key animation that most tests begin from.
 * Several tests then edit its written text by exact substring, so they depend on how the writer
 * spells and orders its elements. The others work on live objects: copies sharing key storage,
 * changes of layout, the search for the closest point of a path, the attached event stream and the
 * debug dump. A LogCapture is declared ahead of the call whose messages it has to count.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "../geometry/ShapeTesting.h"
#include "../LogCapture.h"
#include "../NodeTesting.h"
#include "animation/NodeAnimation.h"
#include "core/Matrix.h"
#include "scene/Node.h"

namespace {

// Position and rotation keys: 0, 100 and 150 ms, key i at (i, 2i, 0).
Ref<NodeAnimation> Walk() {
    Ref<NodeAnimation> a = new NodeAnimation();
    a->id = Signal("Run");
    a->SetChannels(3, NodeAnimation::kPosition | NodeAnimation::kRotation, nullptr);
    // Durations are steps between keys, not running times: 0, then 0 + 100, then 100 + 50 gives
    // key times 0, 100 and 150.
    const int32_t durations[] = {0, 100, 50};
    for (int32_t i = 0; i < 3; ++i) {
        const float k = static_cast<float>(i);
        a->keys.SetDuration(i, durations[i]);
        a->SetPosition(i, {k, 2.0f * k, 0.0f});
        // These quaternions are not of unit length; key 2 is (0, 0, 0.2, 1). Tests compare the
        // stored components directly, so a reader or layout change that normalised them would
        // fail.
        a->SetRotation(i, {0.0f, 0.0f, 0.1f * k, 1.0f});
    }
    a->keys.loop = 2;
    return a;
}

std::string Text(Object* object) {
    return CogText(object);
}

}  // namespace

TEST(NodeAnimations, KeysRoundTripThroughTheFile) {
    Ref<NodeAnimation> a = Walk();
    const std::string text = Text(a.Get());
    EXPECT_NE(text.find("Position,Rotation"), std::string::npos) << text;
    // Seven reals per row: three of position followed by four of rotation.
    EXPECT_NE(text.find("<KeyFrame length=\"7\">"), std::string::npos) << text;
    // The same checks run on the text and on the binary form; comparing form with text picks the
    // matching reader.
    for (const std::string& form : {text, JugBytes(a.Get())}) {
        Ref<NodeAnimation> back = ObjectCast<NodeAnimation>((form == text ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back);
        // A key is a 4-byte duration followed by its values: 4 + 3 * 4 + 4 * 4 = 32 bytes.
        EXPECT_EQ(back->keys.Stride(), 32);
        ASSERT_EQ(back->keys.KeyCount(), 3);
        EXPECT_EQ(back->keys.loop, 2);
        EXPECT_EQ(back->id, a->id);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back->keys.Duration(i), a->keys.Duration(i));
            EXPECT_EQ(back->PositionAt(i).y, a->PositionAt(i).y);
            EXPECT_EQ(back->RotationAt(i).z, a->RotationAt(i).z);
        }
        EXPECT_FALSE(back->Differs(*a));
    }
}

TEST(NodeAnimations, WithoutKeysNoCurvesAreWritten) {
    Ref<NodeAnimation> a = new NodeAnimation();
    EXPECT_EQ(Text(a.Get()).find("AnimCurves"), std::string::npos);
}

// Only the channel names are swapped, so the rows still carry seven reals while the layout has
// room for none. With scale as its one channel a key is just its 4-byte duration.
TEST(NodeAnimations, ScaleAloneHoldsDurationsOnly) {
    std::string text = Text(Walk().Get());
    const size_t at = text.find("Position,Rotation");
    text.replace(at, 17, "Scale");
    Ref<NodeAnimation> back = ObjectCast<NodeAnimation>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->KeyChannels(), NodeAnimation::kScale);
    EXPECT_EQ(back->keys.Stride(), 4);
}

TEST(NodeAnimations, ExtraFramesAndRealsAreDropped) {
    std::string text = Text(Walk().Get());
    // Two keys in the sampler, three frames of seven reals each.
    const size_t at = text.find("<Sampler length=\"3\">");
    ASSERT_NE(at, std::string::npos) << text;
    // The sampler decides how many keys there are. Cutting it to two leaves the third row of
    // values without a key, and that row must not add one.
    text.replace(at, 20, "<Sampler length=\"2\">");
    const size_t time = text.find("<Time length=\"3\">0,100,50</Time>");
    ASSERT_NE(time, std::string::npos) << text;
    text.replace(time, 33, "<Time length=\"2\">0,100</Time>");
    Ref<NodeAnimation> back = ObjectCast<NodeAnimation>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keys.KeyCount(), 2);
    // Key 1 still reads its own row, (1, 2, 0), so dropping the surplus does not shift the rows
    // that remain.
    EXPECT_EQ(back->PositionAt(1).y, 2.0f);
}

TEST(NodeAnimations, AKeyThatIsNotFiniteIsRefusedAndTheOthersRead) {
    std::string text = Text(Walk().Get());
    // The second key's x, 1, becomes a number no float holds.
    const size_t at = text.find("<KeyFrame length=\"7\">1,");
    ASSERT_NE(at, std::string::npos) << text;
    // Only the second key's row starts with 1, as the first starts with 0 and the third with 2, so
    // the search lands on the intended row. The 23 characters replaced are the opening tag and the
    // "1," after it.
    text.replace(at, 23, "<KeyFrame length=\"7\">1e999,");
    LogCapture log;
    Ref<NodeAnimation> back = ObjectCast<NodeAnimation>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    EXPECT_EQ(log.Count("**ERR** NodeAnimation::Read skipping an element whose values are not all finite"), 1);
    ASSERT_EQ(back->keys.KeyCount(), 3);
    EXPECT_EQ(back->PositionAt(1).x, 0.0f);
    // This y was a finite 2 in the text but reads 0, because the row is skipped whole rather than
    // value by value. The key itself stays, so the count is still 3 and the third row still lands
    // on key 2.
    EXPECT_EQ(back->PositionAt(1).y, 0.0f);
    EXPECT_EQ(back->PositionAt(2).y, 4.0f);
    EXPECT_EQ(back->RotationAt(2).z, 0.2f);
}

TEST(NodeAnimations, APlacementThatIsNotFiniteIsRefused) {
    LogCapture log;
    Ref<Node> node = ObjectCast<Node>(
        ReadCog("<Node><Position>1e999,2,3</Position><Rotation>0,0,1e999,1</Rotation></Node>").Get());
    ASSERT_TRUE(node);
    // Position and rotation are refused separately, one report each. The finite numbers beside the
    // bad one do not save their element.
    EXPECT_EQ(log.Count("its value is not finite"), 2);
    EXPECT_EQ(node->WorldPosition().x, 0.0f);
    // The first matrix entry is 1, as in the identity, so no part of the bad rotation reached the
    // matrix.
    EXPECT_EQ(node->WorldMatrix().m[0], 1.0f);
}

// A turn with no finite angle, as a damaged key samples to, moves nothing.
TEST(NodeAnimations, ARotationThatIsNotANumberGivesNoMotion) {
    Ref<Node> node = new Node();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Quaternion target = {nan, nan, nan, nan};
    const Vector turn = node->RotationDelta(target);
    // Comparing with 0 also catches a NaN that leaks through, since NaN equals nothing.
    EXPECT_EQ(turn.x, 0.0f);
    EXPECT_EQ(turn.y, 0.0f);
    EXPECT_EQ(turn.z, 0.0f);
}

TEST(NodeAnimations, TheSamplerIsWrittenAsItReadsBack) {
    // Evenly spaced keys could be stored as a rate, but a rate does not give back every duration:
    // 10 per second reads as 99 ms, as the sampler timing test below shows. An even 100 must
    // therefore survive in a form that reads back exactly.
    for (int32_t each : {30, 40, 100}) {
        Ref<NodeAnimation> a = Walk();
        a->keys.SetDurations(each);
        Ref<NodeAnimation> back = ObjectCast<NodeAnimation>(ReadCog(Text(a.Get())).Get());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->keys.Duration(2), each);
    }
}

TEST(NodeAnimations, TheClosestPointOfThePath) {
    Ref<NodeAnimation> a = new NodeAnimation();
    a->SetChannels(2, NodeAnimation::kPosition, nullptr);
    a->keys.SetDuration(0, 0);
    a->keys.SetDuration(1, 1000);
    a->SetPosition(1, {10.0f, 0.0f, 0.0f});
    Ref<Node> node = MakeNode("Walker");
    // The first three numbers are the move and the last three the turn, so the node goes to (4, 3,
    // 0).
    const float to[6] = {4.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    node->Move(to, 1.0f, nullptr);
    Matrix at = IdentityMatrix;
    int32_t time = -1;
    LogCapture log;
    // The path runs along x to 10 in 1000 ms. Dropping (4, 3, 0) onto it gives (4, 0, 0), and 4 /
    // 10 of 1000 ms is the expected time of 400. The point comes back in row 3 of the matrix.
    ASSERT_TRUE(a->FindClosestPoint(node.Get(), at, time));
    EXPECT_FLOAT_EQ(at(3, 0), 4.0f);
    EXPECT_FLOAT_EQ(at(3, 1), 0.0f);
    EXPECT_EQ(time, 400);
    EXPECT_EQ(log.Count("++LOG++ Closest point on "), 1);

    // A single key spans no stretch of path, and rotation keys hold no positions, so both searches
    // report failure.
    a->SetChannels(1, NodeAnimation::kPosition, nullptr);
    EXPECT_FALSE(a->FindClosestPoint(node.Get(), at, time));
    a->SetChannels(2, NodeAnimation::kRotation, nullptr);
    EXPECT_FALSE(a->FindClosestPoint(node.Get(), at, time));
}

TEST(NodeAnimations, CopiesShareKeysUntilOneWrites) {
    Ref<NodeAnimation> a = Walk();
    Ref<NodeAnimation> copy = ObjectCast<NodeAnimation>(NodeAnimation::CreateCopy(a.Get()));
    EXPECT_EQ(copy->keys.keys.GetBuffer(), a->keys.keys.GetBuffer());
    EXPECT_FALSE(copy->Differs(*a));
    // The result tells whether a split took place: true while the buffer was shared, false once
    // the copy already has its own.
    EXPECT_TRUE(copy->MakeOwnKeys());
    EXPECT_FALSE(copy->MakeOwnKeys());
    copy->SetPosition(1, {9.0f, 9.0f, 9.0f});
    EXPECT_EQ(a->PositionAt(1).x, 1.0f);
    EXPECT_TRUE(copy->Differs(*a));
}

TEST(NodeAnimations, DiffersSeesSmallTranslations) {
    Ref<NodeAnimation> a = Walk();
    Ref<NodeAnimation> copy = ObjectCast<NodeAnimation>(NodeAnimation::CreateCopy(a.Get()));
    copy->translation.x += 1e-8f;
    // The comparison has a tolerance: a shift of 1e-8 in one component passes as equal, while 1e-7
    // counts as a difference.
    EXPECT_FALSE(copy->Differs(*a));
    copy->translation.x = 1e-7f;
    EXPECT_TRUE(copy->Differs(*a));
}

TEST(NodeAnimations, SetChannelsKeepsWhatBothLayoutsHold) {
    Ref<NodeAnimation> a = Walk();
    Matrix source = IdentityMatrix;
    source.SetRow(3, {5.0f, 6.0f, 7.0f});
    a->SetChannels(3, NodeAnimation::kRotation, &source);
    // Without positions a key is 4 + 4 * 4 = 20 bytes, and the rotations move to their new offset
    // with their values intact.
    EXPECT_EQ(a->keys.Stride(), 20);
    EXPECT_FLOAT_EQ(a->RotationAt(2).z, 0.2f);
    a->SetChannels(2, NodeAnimation::kRotation | NodeAnimation::kPosition, &source);
    EXPECT_EQ(a->keys.Stride(), 32);
    EXPECT_EQ(a->keys.KeyCount(), 2);
    EXPECT_EQ(a->keys.Duration(1), 100);
    // The rotation-only layout discarded the positions, so the returning channel is filled from
    // row 3 of the source matrix, (5, 6, 7). Key 1 therefore reads 6 and not its former 2, while
    // its rotation and duration carry over.
    EXPECT_EQ(a->PositionAt(1).y, 6.0f);
    EXPECT_FLOAT_EQ(a->RotationAt(1).z, 0.1f);
}

TEST(NodeAnimations, TheSamplerTimesTheKeysByRateOrByDefault) {
    const std::string text = Text(Walk().Get());
    const size_t time = text.find("<Time length=\"3\">0,100,50</Time>");
    ASSERT_NE(time, std::string::npos) << text;
    struct Case {
        const char* timing;
        int32_t expected;
    };
    // A rate gives each key the same duration; 10 per second comes out as 99, not 100. With no
    // timing at all, or a rate of zero or below, keys fall back to 1 ms, so no division by the
    // rate is left to go wrong.
    const Case cases[] = {{"<FPS>10</FPS>", 99}, {"<FPS>25</FPS>", 40}, {"", 1}, {"<FPS>0</FPS>", 1},
                          {"<FPS>-5</FPS>", 1}};
    for (const Case& c : cases) {
        std::string changed = text;
        changed.replace(time, 33, c.timing);
        Ref<NodeAnimation> back = ObjectCast<NodeAnimation>(ReadCog(changed).Get());
        ASSERT_TRUE(back) << c.timing;
        ASSERT_EQ(back->keys.KeyCount(), 3) << c.timing;
        EXPECT_EQ(back->keys.Duration(0), c.expected) << c.timing;
        EXPECT_EQ(back->keys.Duration(2), c.expected) << c.timing;
        EXPECT_EQ(back->PositionAt(2).y, 4.0f) << c.timing;
    }
}

TEST(NodeAnimations, EventsTravelAsTimesAndEvents) {
    Ref<NodeAnimation> a = Walk();
    a->Events().Resize(2);
    a->Events().SetTime(0, 20);
    a->Events().SetTime(1, 50);
    // Slot 0 keeps a time but no event. It must come back as null in its own slot, so that the
    // event of slot 1 is not moved down.
    Ref<Component> event = new Node();
    a->Events().SetEvent(1, event.Get());
    a->Events().keys.loop = 1;
    // The stream's length is kept apart from its last event: 80 against 50.
    a->Events().duration = 80;
    const std::string text = Text(a.Get());
    for (const std::string& form : {text, JugBytes(a.Get())}) {
        Ref<NodeAnimation> back = ObjectCast<NodeAnimation>((form == text ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back) << text;
        const EventStream& events = back->Events();
        ASSERT_EQ(events.Count(), 2) << text;
        EXPECT_EQ(events.TimeAt(1), 50);
        EXPECT_EQ(events.EventAt(0), nullptr);
        EXPECT_TRUE(ObjectCast<Component>(events.EventAt(1))) << (events.EventAt(1) ? Text(events.EventAt(1)->GetClass()->name) : std::string("null"));
        EXPECT_EQ(events.keys.loop, 1);
        EXPECT_EQ(events.duration, 80);
        EXPECT_EQ(back->keys.KeyCount(), 3);
    }
}

TEST(NodeAnimations, AHeldEventStreamOutlivesItsAnimation) {
    // A reader's object table holds the stream it read into, and may drop it
    // after the animation (a file giving both the same id).
    Ref<NodeAnimation> a = Walk();
    a->Events().Resize(1);
    a->Events().SetTime(0, 20);
    // The extra reference is counted on the stream itself, so clearing the animation below must
    // leave the stream and its times intact.
    Ref<EventStream> held = &a->Events();
    a = nullptr;
    EXPECT_EQ(held->Count(), 1);
    EXPECT_EQ(held->TimeAt(0), 20);
}

TEST(NodeAnimations, DumpListsEveryKeyWithItsValues) {
    Ref<NodeAnimation> a = Walk();
    LogCapture log;
    a->Dump();
    EXPECT_EQ(log.Count("--DBG-- NodeAnimation Run { "), 1);
    EXPECT_EQ(log.Count("--DBG--    Key "), 3);
    EXPECT_EQ(log.Count("   Key 1 @ time 100 @"), 1);
    EXPECT_EQ(log.Count("--DBG--       Position "), 3);
    EXPECT_EQ(log.Count("--DBG--       Rotation "), 3);
    EXPECT_EQ(log.Count("--DBG--    }"), 3);
    // A key of positions only shows no rotation.
    a->SetChannels(3, NodeAnimation::kPosition, nullptr);
    // A fresh capture is needed because the first one already holds three rotation lines from the
    // earlier dump.
    LogCapture positions;
    a->Dump();
    EXPECT_EQ(positions.Count("Rotation"), 0);
    EXPECT_EQ(positions.Count("Position"), 3);
}
