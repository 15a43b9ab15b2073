/*
 * Checks that a hole can be put back to a captured moment again and again. Collect lists the
 * hole's movable nodes, Capture stores their state in a byte buffer and Restore reads it back, so
 * the calls have to come in that order. Clear(false) drops the capture and keeps the list, while
 * Clear(true) empties both. The fixture collects four free blocks and leaves capturing to each
 * test; Shoot disturbs the blocks and StateOf takes a picture that can be compared before and
 * after. The last test covers values that a placed copy shares with its library item.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HoleTesting.h"
#include "LogCapture.h"
#include "game/HoleSnapshot.h"
#include "game/objects/Bubble.h"
#include "scene/Physics.h"

using Names = std::vector<std::string>;

namespace {

// These are the three movement axes and not the whole of kLocks: in the selection test Cog with
// these locks is captured, while Pinned with kLocks is not.
constexpr uint32_t kXyzLocks = PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ;

// What a retry must put back: every listed node's world placement, its
// parent and its body's motion.
struct State {
    std::vector<float> values;
    // Compared by address and never followed. A detached node adds null, so a block that lost its
    // parent differs from one still in the hole.
    std::vector<const Node*> parents;
    // Equal up to the rounding of a placement through its quaternion.
    bool operator==(const State& other) const {
        if (values.size() != other.values.size() || parents != other.parents) {
            return false;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            if (std::fabs(values[i] - other.values[i]) > 1e-5f) {
                return false;
            }
        }
        return true;
    }
};

State StateOf(const std::vector<Ref<Node>>& nodes) {
    State state;
    for (const Ref<Node>& node : nodes) {
        const Matrix& m = node->WorldMatrix();
        state.values.insert(state.values.end(), m.m, m.m + 16);
        if (const Physics* body = node->physics) {
            for (const Vector& v : {body->velocity, body->spin}) {
                state.values.insert(state.values.end(), {v.x, v.y, v.z});
            }
        }
        state.parents.push_back(node->GetParent());
    }
    return state;
}

// A shot: every node moves and turns, bodies take up speed.
void Shoot(const std::vector<Ref<Node>>& nodes, float step) {
    for (const Ref<Node>& node : nodes) {
        // The world position is written back as a local one below, which gives the same place as
        // long as the parent has no placement of its own.
        const Vector at = node->WorldPosition();
        // A unit quaternion about z holds the sine and cosine of half the angle, so the node turns
        // by 2 * step: 0.5 gives one radian.
        const Quaternion turn = {0.0f, 0.0f, std::sin(step), std::cos(step)};
        node->PlaceLocal(&turn, {at.x + step, at.y - 2.0f * step, 0.0f});
        if (Physics* body = node->physics) {
            body->velocity = {step, 3.0f * step, 0.0f};
            body->spin = {0.0f, 0.0f, -step};
        }
    }
}

// A hole of free bodies at distinct places, copies of one library block as
// hole files place them, and a fixed body.
class SnapshotHole : public ::testing::Test {
protected:
    void SetUp() override {
        hole = new Hole();
        item = BodyNode("Block", {0.0f, 0.0f, 0.0f});
        for (int i = 0; i < 4; ++i) {
            const std::string name = "Block" + std::to_string(i);
            // The places are (1, 1), (2, 3), (3, 5) and (4, 7), which later checks compare against
            // as plain numbers.
            bodies.push_back(BodyNode(name.c_str(), {1.0f + i, 2.0f * i + 1.0f, 0.0f}, 0, hole));
            bodies.back()->SetHistory(new History(item, String::Wrap("Blocks")));
        }
        // A child of the hole that cannot move, so the snapshot lists four objects for five
        // children.
        fixed = BodyNode("Floor", {0.0f, -5.0f, 0.0f}, PhysicsFlag::kLocks, hole);
        snapshot.Collect(hole);
    }

    Ref<Hole> hole;
    Ref<Node> item;
    std::vector<Ref<Node>> bodies;
    Ref<Node> fixed;
    HoleSnapshot snapshot{nullptr};
};

}  // namespace

TEST(HoleSnapshotSelection, FreeBodiesAndBubblesAreCapturedAndFixedOnesAndLockedGearsAreNot) {
    struct Case {
        const char* name;
        uint32_t flags;
        float mass;
        bool captured;
    };
    // A gear is left out only when its name has Gear with a capital and all three movement axes
    // are locked: Cog misses the name, gear3 the capital and Gear2 one lock. Slider shows that one
    // free axis is enough for a body to count.
    const Case cases[] = {
        {"Gear1", kXyzLocks, 1.0f, false},
        {"Cog", kXyzLocks, 1.0f, true},
        {"Gear2", PhysicsFlag::kLockX | PhysicsFlag::kLockY, 1.0f, true},
        {"gear3", kXyzLocks, 1.0f, true},
        {"Anvil", 0, MassProperties::kImmovable, false},
        {"Pinned", PhysicsFlag::kLocks, 1.0f, false},
        {"Slider", PhysicsFlag::kLocks & ~PhysicsFlag::kLockX, 1.0f, true},
    };
    const Ref<Hole> hole = new Hole();
    Names expected;
    for (const Case& c : cases) {
        const Ref<Node> node = BodyNode(c.name, {1.0f, 1.0f, 0.0f}, c.flags, hole);
        Property::ForObject(node->physics).Resolve(String::Wrap("Mass")).SetReal(c.mass);
        EXPECT_EQ(HoleSnapshot::IsMovable(node), c.captured) << c.name;
        if (c.captured) {
            expected.push_back(c.name);
        }
    }
    NamedNode("Scenery", {}, hole);
    const Ref<Node> bubble = new Bubble();
    bubble->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    expected.push_back("Bubble");

    HoleSnapshot snapshot(nullptr);
    snapshot.Collect(hole);
    // A second pass must not add the nodes again, or every name would appear twice in the
    // comparison.
    snapshot.Collect(hole);
    Names captured;
    for (const Ref<Object>& object : snapshot.objects) {
        captured.push_back(object->GetName().Text());
    }
    EXPECT_EQ(captured, expected);
}

TEST(HoleSnapshotSelection, AHoleWithNothingMovableCapturesAndRestoresNothing) {
    const Ref<Hole> hole = new Hole();
    const Ref<Node> rock = NamedNode("Rock", {3.0f, 4.0f, 0.0f}, hole);
    BodyNode("Floor", {0.0f, 0.0f, 0.0f}, PhysicsFlag::kLocks, hole);
    HoleSnapshot snapshot(nullptr);
    snapshot.Collect(hole);
    snapshot.Capture();
    EXPECT_TRUE(snapshot.objects.IsEmpty());
    EXPECT_FALSE(snapshot.HasCapture());
    rock->PlaceLocal(nullptr, {9.0f, 9.0f, 0.0f});
    // Rock has no body and was never listed, so it stays where it was moved.
    snapshot.Restore();
    EXPECT_EQ(Xyz(rock->WorldPosition()), Xyz({9.0f, 9.0f, 0.0f}));
}

TEST_F(SnapshotHole, RetriesPutTheHoleBackAsItWasEachTime) {
    ASSERT_EQ(snapshot.objects.Count(), 4);
    snapshot.Capture();
    ASSERT_TRUE(snapshot.HasCapture());
    const State start = StateOf(bodies);

    Shoot(bodies, 0.5f);
    // Guards the next comparison: if the shot had changed nothing, a restore that did nothing
    // would pass as well.
    ASSERT_FALSE(StateOf(bodies) == start);
    snapshot.Restore();
    EXPECT_TRUE(StateOf(bodies) == start);

    // The bytes and the table survive a restore.
    Shoot(bodies, -1.25f);
    hole->ComponentChanged(hole, ChangeReason::kBodyMoved);
    snapshot.Restore();
    EXPECT_TRUE(StateOf(bodies) == start);
    EXPECT_EQ(Xyz(bodies[2]->WorldPosition()), Xyz({3.0f, 5.0f, 0.0f}));
    // The hole's sphere is the one its kids give where they are put back.
    const float radius = hole->radius;
    const Vector centre = hole->boundsCentre;
    hole->ComputeVolume();
    EXPECT_EQ(hole->radius, radius);
    EXPECT_EQ(Xyz(hole->boundsCentre), Xyz(centre));
}

TEST_F(SnapshotHole, ABodyThatLeftTheHoleComesBackUnderIt) {
    snapshot.Capture();
    const State start = StateOf(bodies);
    Shoot(bodies, 0.75f);
    // A block that removed itself, one another node took in.
    bodies[1]->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    const Ref<Node> taker = NamedNode("Taker", {20.0f, 0.0f, 0.0f}, hole);
    // This block is still in the hole's tree but no longer its direct child, so restoring has to
    // move it back just like the detached one.
    bodies[3]->SetParent(taker, ParentMode::kKeepLocal, nullptr);

    snapshot.Restore();
    EXPECT_EQ(bodies[1]->GetParent(), hole.Get());
    EXPECT_EQ(bodies[3]->GetParent(), hole.Get());
    EXPECT_TRUE(StateOf(bodies) == start);
    EXPECT_EQ(hole->KidCount(), 6);
}

TEST_F(SnapshotHole, AfterAClearWithoutReleaseARestoreDoesNothingUntilTheNextCapture) {
    snapshot.Capture();
    const State start = StateOf(bodies);
    // The objects stay listed, so the later Capture works without another Collect, but until then
    // Restore has nothing to read.
    snapshot.Clear(false);
    EXPECT_EQ(snapshot.objects.Count(), 4);
    EXPECT_FALSE(snapshot.objectTable);
    Shoot(bodies, 1.0f);
    const State moved = StateOf(bodies);
    snapshot.Restore();
    EXPECT_TRUE(StateOf(bodies) == moved);

    // Takes the moved places as the new base, so the restore after it returns there and not to the
    // first start.
    snapshot.Capture();
    Shoot(bodies, 2.0f);
    snapshot.Restore();
    EXPECT_TRUE(StateOf(bodies) == moved);
    EXPECT_FALSE(StateOf(bodies) == start);

    snapshot.Clear(true);
    EXPECT_TRUE(snapshot.objects.IsEmpty());
    EXPECT_FALSE(snapshot.HasCapture());
}

TEST_F(SnapshotHole, CapturesReuseOneByteBuffer) {
    snapshot.Capture();
    const ByteBuffer* first = snapshot.bytes.Data();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 3; ++i) {
        Shoot(bodies, 0.25f * i);
        snapshot.Clear(true);
        // Clear(true) emptied the list, so the nodes must be collected again or Capture would have
        // nothing to store. The buffer's address has to survive this whole round, which keeps a
        // retry from needing a new one.
        snapshot.Collect(hole);
        snapshot.Capture();
        snapshot.Restore();
        EXPECT_EQ(snapshot.bytes.Data(), first);
    }
}

TEST_F(SnapshotHole, AnExcludedListIsReportedOncePerCaptureAndExcludesNothing) {
    snapshot.excluded.Append(Ref<Object>(bodies[0].Get()));
    LogCapture log;
    snapshot.Capture();
    snapshot.Capture();
    // One message for each of the two captures. The excluded block is still captured, and the
    // restore below puts it back with the others.
    EXPECT_EQ(log.Count("**ERR** EXCLUDE SUPPORT NEEDS TO BE UPDATED!"), 2);
    const State start = StateOf(bodies);
    Shoot(bodies, 0.5f);
    snapshot.Restore();
    EXPECT_TRUE(StateOf(bodies) == start);
}

TEST_F(SnapshotHole, AReaderRestoresOneListedObjectAtATime) {
    snapshot.Capture();
    Shoot(bodies, 0.5f);
    {
        HoleSnapshotReader reader(&snapshot);
        // Indexes follow the snapshot's list of four objects, so 3 is the last valid one; -1 and 4
        // fall outside and change nothing.
        reader.RestoreObject(3);
        reader.RestoreObject(-1);
        reader.RestoreObject(4);
    }
    EXPECT_EQ(Xyz(bodies[3]->WorldPosition()), Xyz({4.0f, 7.0f, 0.0f}));
    EXPECT_EQ(Xyz(bodies[2]->WorldPosition()), Xyz({3.5f, 4.0f, 0.0f}));

    // Nothing to read before a capture.
    HoleSnapshot empty(nullptr);
    empty.objects.Append(Ref<Object>(bodies[0].Get()));
    HoleSnapshotReader none(&empty);
    // The object is listed but nothing was captured, so it stays where the shot left it, at (1 +
    // 0.5, 1 - 1).
    none.RestoreObject(0);
    EXPECT_EQ(Xyz(bodies[0]->WorldPosition()), Xyz({1.5f, 0.0f, 0.0f}));
}

TEST(HoleSnapshotReset, WhatChangedAfterTheCaptureAndTheRecordDoesNotHoldReturnsToTheLibraryItem) {
    // A library block with a box and a body, and a copy of it placed in a
    // hole: its record holds its name and its place, nothing of its parts.
    const auto block = [](const char* name) {
        const Ref<Node> node = NamedNode(name);
        node->AddComponent(new Box(1.0f, 1.0f, 1.0f, false), true);
        L2dRigidBody* body = new L2dRigidBody();
        node->AddComponent(body, true);
        Property::ForObject(body).Resolve(String::Wrap("Mass")).SetReal(1.0f);
        return node;
    };
    // Item and copy come from the same builder and start with equal values, so what the record
    // leaves out can be taken from the item and still match the copy.
    const Ref<Node> item = block("Block");
    const Ref<Hole> hole = new Hole();
    const Ref<Node> node = block("Block7");
    node->SetHistory(new History(item, String::Wrap("Blocks")));
    node->PlaceLocal(nullptr, {4.0f, 2.0f, 0.0f});
    node->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    Box* box = static_cast<Box*>(node->GetComponent(Box::StaticClass()));
    Physics* body = node->physics;
    ASSERT_TRUE(box && body);
    // Radius and mass are noted before any change. The radius depends on the box's width and the
    // inverse mass on the mass, so both must be right again after each restore.
    const float radius = box->radius;
    const MassProperties mass = body->mass;
    HoleSnapshot snapshot(nullptr);
    snapshot.Collect(hole);
    snapshot.Capture();

    // Each retry meets the same changes: the restores after the first know
    // what the record holds, and leave only that to it.
    for (int retry = 0; retry < 3; ++retry) {
        const Property boxed = Property::ForObject(box);
        const Property bodied = Property::ForObject(body);
        boxed.Resolve(String::Wrap("Width")).SetReal(3.0f);
        boxed.Resolve(String::Wrap("Sensor")).SetInt(1);
        bodied.Resolve(String::Wrap("Mass")).SetReal(5.0f);
        bodied.Resolve(String::Wrap("AxisLock")).SetText(String::Wrap("z"));
        Property::ForObject(node).Resolve(String::Wrap("Invisible")).SetInt(1);
        node->SetName(String::Wrap("Moved"));
        const Quaternion turn = {0.0f, 0.0f, 0.6f, 0.8f};
        node->PlaceLocal(&turn, {9.0f, 9.0f, 0.0f});
        body->velocity = {1.0f, 2.0f, 0.0f};
        // At rest long enough to sleep.
        static_cast<L2dRigidBody*>(body)->restTime = 1.0f;
        // The restore has to set this flag again and zero restTime as well, or a block put back in
        // the air could stay asleep there.
        body->physicsFlags &= ~PhysicsFlag::kAwake;

        snapshot.Restore();
        EXPECT_EQ(box->half.x, 0.5f) << retry;
        EXPECT_FALSE(box->HasFlags(ComponentFlag::kSensor)) << retry;
        EXPECT_EQ(box->radius, radius) << retry;
        EXPECT_EQ(body->mass.mass, mass.mass) << retry;
        EXPECT_EQ(body->mass.inverseMass, mass.inverseMass) << retry;
        EXPECT_EQ(body->physicsFlags & PhysicsFlag::kLocks, 0u) << retry;
        EXPECT_TRUE(node->HasFlags(ComponentFlag::kVisible)) << retry;
        // Name and place are what the record does hold, so they must come from it and not from the
        // item, whose name is Block.
        EXPECT_TRUE(node->GetName().EqualsText("Block7")) << retry;
        EXPECT_EQ(Xyz(node->WorldPosition()), Xyz({4.0f, 2.0f, 0.0f})) << retry;
        const Quaternion rotation = node->WorldRotation();
        // A quaternion and its negative describe the same rotation, so either sign is accepted; a
        // size of 1 means no turn at all.
        EXPECT_EQ(std::fabs(rotation.w), 1.0f) << retry;
        EXPECT_EQ(Xyz(body->velocity), Xyz({0.0f, 0.0f, 0.0f})) << retry;
        EXPECT_TRUE(body->physicsFlags & PhysicsFlag::kAwake) << retry;
        EXPECT_EQ(static_cast<L2dRigidBody*>(body)->restTime, 0.0f) << retry;
    }
}
