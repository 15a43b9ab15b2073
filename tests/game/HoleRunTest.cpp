/*
 * Drives a HoleRun update by update and checks what it tallies and scores. Tests set the
 * character's spin in radians per second and call Update with milliseconds; the run sums the
 * products and banks whole half turns when the direction reverses. Finish then works out a score
 * that depends on the type of the hole record. Demolition holes need RecordBodies before anything
 * moves, since Finish compares against the places stored then. The last tests pass a run through
 * its saved text.
 */
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CourseTesting.h"
#include "HoleTesting.h"
#include "TumblequinceTesting.h"
#include "game/HoleInfo.h"
#include "game/HoleRun.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "scene/Physics.h"

namespace {

// A game with its default character standing in a hole of its own and an
// empty tee; the run points at a hole record of the type.
class HoleRunTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        WriteCharacters({});
        game->FindCharacters();
        hole = new Hole();
        game->hole = hole.Get();
        // Update counts turns only while the character is inside the current hole, so it has to
        // hang under this one.
        character()->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
        record = new HoleInfo();
        run().holeRecord = record.Get();
    }

    HoleRun& run() { return game->CurrentRun(); }
    WobbleTot* character() { return game->Character(); }
    void Spin(float radiansPerSecond) { character()->physics->spin.z = radiansPerSecond; }

    Ref<Hole> hole;
    Ref<HoleInfo> record;
};

}  // namespace

TEST(HoleRunNames, StuntNamesCountHalfTurnsInWords) {
    // The sign picks Front or Back and the magnitude is halved: 7 is three wholes and a half. The
    // last case is the smallest int32_t, whose magnitude does not fit the type; it is written as a
    // difference because 2147483648 does not fit an int either.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "Zero"},
        {-1, "Front Half"},
        {2, "Back Full"},
        {4, "Back Double"},
        {6, "Back Triple"},
        {8, "Back Quad"},
        {-3, "Front One and a Half"},
        {3, "Back One and a Half"},
        {7, "Back Three and a Half"},
        {10, "Back Five"},
        {-12, "Front Six"},
        // The number words' own: twenty is "Twenty Zero".
        {40, "Back Twenty Zero"},
        {-2147483647 - 1, "Front 1073741824"},
    };
    for (const auto& [halfTurns, name] : cases) {
        EXPECT_EQ(Text(HoleRun::StuntName(halfTurns)), name) << halfTurns;
    }
}

TEST_F(HoleRunTest, OnlyWholeHalfTurnsBetweenReversalsCount) {
    ASSERT_NE(character()->physics, nullptr);
    // 1.6 turns one way, then a reversal: three half turns, the rest dropped.
    Spin(10.053f);
    // The run adds 10.053 * 1000 = 10053 thousandths of a radian. A half turn is about 3141.6 of
    // them, so 3.2 half turns are pending, and nothing is counted before the direction changes.
    run().Update(character(), 1000);
    EXPECT_EQ(run().positiveHalfTurns, 0);
    Spin(-0.5f);
    // The change of sign banks 3, drops the remaining 0.2 and starts the sum over with -0.5 * 10 =
    // -5.
    run().Update(character(), 10);
    EXPECT_EQ(run().positiveHalfTurns, 3);
    EXPECT_FLOAT_EQ(run().spin, -5.0f);
    // 0.4 turns back before reversing again: nothing.
    Spin(-2.508f);
    // The sum is now -5 - 2508 = -2513, or 0.8 of a half turn, which comes to 0 at the next
    // reversal.
    run().Update(character(), 1000);
    Spin(1.0f);
    run().Update(character(), 10);
    EXPECT_EQ(run().negativeHalfTurns, 0);
    // A longer turn the other way counts there.
    Spin(-7.0f);
    // The 10 pending the other way banks nothing, then -7000 builds up: 2.2 half turns, so 2 at
    // the reversal.
    run().Update(character(), 1000);
    Spin(1.0f);
    run().Update(character(), 10);
    EXPECT_EQ(run().negativeHalfTurns, 2);
    EXPECT_EQ(run().positiveHalfTurns, 3);
}

TEST_F(HoleRunTest, ASpinFlungToInfinityHoldsTheCountAtItsEnd) {
    Spin(std::numeric_limits<float>::infinity());
    // The sum becomes infinite. Converting that to an integer is undefined in C++, so the count
    // has to be held at the largest int32_t instead.
    run().Update(character(), 16);
    Spin(-1.0f);
    run().Update(character(), 16);
    EXPECT_EQ(run().positiveHalfTurns, std::numeric_limits<int32_t>::max());
    // A spin gone to NaN counts nothing.
    Spin(std::numeric_limits<float>::quiet_NaN());
    run().Update(character(), 16);
    run().Finish(true);
    EXPECT_EQ(run().negativeHalfTurns, 0);
    EXPECT_EQ(run().positiveHalfTurns, std::numeric_limits<int32_t>::max());
}

TEST_F(HoleRunTest, AnUnreversedSpinCountsOnlyWhenACompletedPlayFinishes) {
    Spin(6.5f);
    run().Update(character(), 1000);
    // An abandoned play leaves the pending 6500 and the time alone, so the same run can still
    // finish as completed, where 6500 / 3141.6 gives 2.
    run().Finish(false);
    EXPECT_EQ(run().positiveHalfTurns, 0);
    EXPECT_FLOAT_EQ(run().spin, 6500.0f);
    EXPECT_EQ(run().time, 0);
    run().Finish(true);
    EXPECT_EQ(run().positiveHalfTurns, 2);
    EXPECT_EQ(run().spin, 0.0f);
    EXPECT_EQ(run().time, 1000);
}

TEST_F(HoleRunTest, FlightTimeRunsWhileTheTeeIsEmptyAndTheHoleTimerAlways) {
    Tee* tee = game->GetTee();
    tee->Load(character());
    Spin(4.0f);
    run().Update(character(), 100);
    EXPECT_EQ(run().flightTime, 0);
    EXPECT_EQ(run().spin, 0.0f);
    EXPECT_EQ(run().holeTimer, 100);
    tee->Unload();
    character()->SetParent(hole.Get(), ParentMode::kKeepWorld, nullptr);
    run().Update(character(), 50);
    EXPECT_EQ(run().flightTime, 50);
    EXPECT_FLOAT_EQ(run().spin, 200.0f);
    EXPECT_EQ(run().holeTimer, 150);
    // Out of the current hole the character flies on but its turns are not
    // counted.
    const Ref<Node> elsewhere = new Node();
    character()->SetParent(elsewhere.Get(), ParentMode::kKeepWorld, nullptr);
    run().Update(character(), 50);
    EXPECT_EQ(run().flightTime, 100);
    EXPECT_FLOAT_EQ(run().spin, 200.0f);
    // A completed default hole scores the last shot's flight in seconds.
    run().Finish(true);
    // Flight ran for 50 + 50 = 100 ms, scored as 0.1. The time is the hole timer's 200, which
    // includes the 100 spent on the tee.
    EXPECT_FLOAT_EQ(run().score, 0.1f);
    EXPECT_EQ(run().time, 200);
}

TEST_F(HoleRunTest, ADistanceHoleScoresHowFarTheCharacterEndsBehindTheTee) {
    record->type = HoleType::kDistance;
    game->GetTee()->PlaceLocal(nullptr, {5.0f, 0.0f, 0.0f});
    character()->PlaceLocal(nullptr, {2.0f, 1.0f, 0.0f});
    // Only x counts: 5 - 2 = 3, where the height difference would have made it about 3.16. Beyond
    // the tee, at x = 7, the result would be -2 and is held at 0.
    run().Finish(true);
    EXPECT_FLOAT_EQ(run().score, 3.0f);
    character()->PlaceLocal(nullptr, {7.0f, 1.0f, 0.0f});
    run().Finish(true);
    EXPECT_EQ(run().score, 0.0f);
}

TEST_F(HoleRunTest, RecordedBodiesSkipWhatCannotMove) {
    // The character has a body of its own, so it leaves the hole to stay out of the list.
    character()->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
    NamedNode("Scenery", {1.0f, 0.0f, 0.0f}, hole.Get());
    BodyNode("Crate", {2.0f, 0.0f, 0.0f}, 0, hole.Get());
    BodyNode("Pinned", {3.0f, 0.0f, 0.0f}, PhysicsFlag::kLocks, hole.Get());
    const Ref<Node> anchor = BodyNode("Anchor", {4.0f, 0.0f, 0.0f}, 0, hole.Get());
    anchor->physics->mass.mass = MassProperties::kImmovable;
    // Skipping this one takes both the Gear name and locks on all three movement axes; GearLoose
    // and Slider below each miss one of the two.
    BodyNode("GearBig", {5.0f, 0.0f, 0.0f}, PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ,
             hole.Get());
    // A gear that may travel, and another body held in place, both count.
    BodyNode("GearLoose", {6.0f, 0.0f, 0.0f}, PhysicsFlag::kLockX | PhysicsFlag::kLockY, hole.Get());
    BodyNode("Slider", {7.0f, 0.0f, 0.0f}, PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ,
             hole.Get());
    run().RecordBodies();
    std::vector<std::string> names;
    for (const HoleRun::MovedBody& moved : run().movedBodies) {
        names.push_back(Text(moved.body->OwnName()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Crate", "GearLoose", "Slider"}));
    EXPECT_FLOAT_EQ(run().movedBodies[0].start.x, 2.0f);
    // Recording again starts the list over.
    run().RecordBodies();
    EXPECT_EQ(run().movedBodies.Count(), 3);
}

TEST_F(HoleRunTest, ADemolitionHoleCountsTheRecordedBodiesThatMovedFarEnough) {
    record->type = HoleType::kDemolition;
    character()->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
    const Ref<Node> far = BodyNode("Far", {0.0f, 0.0f, 0.0f}, 0, hole.Get());
    const Ref<Node> near = BodyNode("Near", {3.0f, 0.0f, 0.0f}, 0, hole.Get());
    const Ref<Node> deep = BodyNode("Deep", {6.0f, 0.0f, 0.0f}, 0, hole.Get());
    run().RecordBodies();
    run().Finish(true);
    EXPECT_EQ(run().score, 0.0f);
    // Added after the recording, so it has no stored start and cannot score, however far it goes.
    const Ref<Node> late = BodyNode("Late", {9.0f, 0.0f, 0.0f}, 0, hole.Get());
    far->PlaceLocal(nullptr, {0.15f, 0.15f, 0.0f});
    near->PlaceLocal(nullptr, {3.1f, 0.1f, 0.0f});
    // Depth counts: the distance is taken in three dimensions.
    deep->PlaceLocal(nullptr, {6.1f, 0.1f, 0.2f});
    late->PlaceLocal(nullptr, {20.0f, 0.0f, 0.0f});
    // Far moved about 0.21 and Deep about 0.24, both enough; Near with about 0.14 is not. Without
    // its depth of 0.2 Deep would also come to 0.14, and the score would be 1.
    run().Finish(true);
    EXPECT_EQ(run().score, 2.0f);
}

TEST_F(HoleRunTest, ASavedRunReadsItsIntegersByNameAndPassesTheRest) {
    run().score = 1.5f;
    const Ref<XMLObjectStream> stream = ReadingText(
        "<SaveGame>\n\t<score>7</score>\n\t<Extra><Inner>1</Inner></Extra>\n\t<TIME>1234</TIME>\n"
        "\t<Shot>4</Shot>\n\t<holetimer>999</holetimer>\n</SaveGame>\n");
    ASSERT_EQ(Text(stream->NextElement()), "SaveGame");
    stream->EnterElement();
    // The caller enters the element before Read and leaves it afterwards. Names match in any case,
    // as score, TIME and holetimer show, and the nested Extra is stepped over whole.
    run().Read(stream.Get());
    stream->LeaveElement();
    EXPECT_EQ(run().score, 7.0f);
    EXPECT_EQ(run().time, 1234);
    EXPECT_EQ(run().shot, 4);
    EXPECT_EQ(run().holeTimer, 999);
}

TEST_F(HoleRunTest, ARunWritesItsScoreOnlyWhenSetAndItsCountsAlways) {
    std::ostringstream out;
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    run().shot = 0;
    run().Write(stream.Get());
    run().score = 2.5f;
    run().holeTimer = 40;
    run().Write(stream.Get());
    stream->Close();
    stream->SetOutput(nullptr, 0);
    const std::string text = out.str();
    // Equal first and last positions mean at most one Score element across both writes; the next
    // check shows there is one, from the second write.
    EXPECT_EQ(text.find("<Score>"), text.rfind("<Score>")) << text;
    EXPECT_NE(text.find("<Score>2.5"), std::string::npos) << text;
    EXPECT_NE(text.find("<Shot>0</Shot>"), std::string::npos) << text;
    EXPECT_NE(text.find("<HoleTimer>0</HoleTimer>"), std::string::npos) << text;
    EXPECT_NE(text.find("<HoleTimer>40</HoleTimer>"), std::string::npos) << text;
}
