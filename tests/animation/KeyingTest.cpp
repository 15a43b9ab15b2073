/*
 * Stores a node's pose as animation keys and checks the result. Each test builds a request with
 * the animation's id, the key time and the end, poses the node, has NodeAnimator key it, then
 * reads back the keys and the result bits that say what was made. The shared helper depends on
 * order: it takes the reference transform before the pose. Keying puts the node back afterwards,
 * so a test can key several times from one rest position.
 */
#include <gtest/gtest.h>

#include "../NodeTesting.h"
#include "animation/NodeAnimator.h"
#include "core/CosineTable.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "physics/RigidBody.h"
#include "scene/Physics.h"

namespace {

// The same bits ask for channels and, in the result of KeyTransform, name those newly added.
constexpr int32_t kBoth = NodeAnimation::kPosition | NodeAnimation::kRotation;

class Keying : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        // The clock is engine-wide, so TearDown puts its time back for the tests that follow.
        saved = EngineClock()->Time;
        node = MakeNode("Actor");
        node->local.SetRow(3, {1.0f, 2.0f, 3.0f});
        node->RecomputeWorld();
    }
    void TearDown() override {
        node = nullptr;
        EngineClock()->Time = saved;
    }
    KeyRequest Request(int32_t time, int32_t end, AnimationType type = AnimationType::kRelative) {
        KeyRequest r;
        r.id = Signal("Open");
        r.channels = 1;
        r.modifiers = 0;
        r.type = type;
        r.time = time;
        r.end = end;
        r.loopMode = 0;
        return r;
    }
    // Poses the node at the position and keys it.
    int32_t Key(const KeyRequest& r, const Vector& at, int32_t channels) {
        // Must come before the move: a relative key stores the pose as measured from this
        // reference.
        const Matrix reference = NodeAnimator::ReferenceTransform(node.Get(), r);
        node->local.SetRow(3, at);
        node->RecomputeWorld();
        return NodeAnimator::KeyTransform(node.Get(), r, channels, reference);
    }
    NodeAnimator* Animator() {
        return static_cast<NodeAnimator*>(node->GetComponent(NodeAnimator::StaticClass()));
    }
    NodeAnimation* Animation() { return static_cast<NodeAnimation*>(Animator()->GetAnimation(0)); }

    int32_t saved = 0;
    Ref<Node> node;
};

}  // namespace

TEST_F(Keying, TheFirstKeyMakesTheAnimatorTheAnimationAndRestPoses) {
    const int32_t result = Key(Request(500, 2000), {4.0f, 2.0f, 3.0f}, kBoth);
    const bool body = node->physics != nullptr;
    // A body is made whenever the registry can make one.
    const Ref<Object> probe = RigidBody::StaticClass()->CreateInstance();
    EXPECT_EQ(body, probe.Get() != nullptr);
    EXPECT_EQ(result, KeyResult::kAnimatorMade | (body ? KeyResult::kBodyMade : 0) | KeyResult::kAnimationMade |
                          kBoth | KeyResult::kKeyInserted);
    if (body) {
        EXPECT_NE(node->physics->physicsFlags & PhysicsFlag::kAntiGrav, 0u);
    }
    ASSERT_TRUE(Animator());
    NodeAnimation* a = Animation();
    EXPECT_EQ(a->id, Signal("Open"));
    EXPECT_EQ(a->KeyChannels(), kBoth);
    // One key gives three: a start, the key at 500 and an end at 2000. Each stores the time since
    // the one before, hence 500 and 2000 - 500 = 1500.
    ASSERT_EQ(a->keys.KeyCount(), 3);
    EXPECT_EQ(a->keys.Duration(1), 500);
    EXPECT_EQ(a->keys.Duration(2), 1500);
    // Relative: the ends rest at no motion, the key holds the move.
    EXPECT_EQ(a->PositionAt(0).x, 0.0f);
    EXPECT_EQ(a->PositionAt(2).x, 0.0f);
    // The posed x of 4 less the node's own x of 1.
    EXPECT_FLOAT_EQ(a->PositionAt(1).x, 3.0f);
    EXPECT_EQ(a->RotationAt(0).w, 1.0f);
    // The node is put back where keying began, and the animation plays.
    EXPECT_FLOAT_EQ(node->LocalMatrix().Row(3).x, 1.0f);
    EXPECT_TRUE(Animator()->IsPlaying(Signal("Open")));
}

TEST_F(Keying, KeyingAgainOverwritesOnlyTheChannelsAsked) {
    KeyRequest r = Request(500, 2000, AnimationType::kAbsolute);
    Key(r, {4.0f, 2.0f, 3.0f}, kBoth);
    NodeAnimation* a = Animation();
    const Quaternion before = a->RotationAt(1);
    // The node now stands turned a quarter about z, so a rotation key written by mistake would
    // show in z.
    node->SetLocalTransform({0.0f, 0.0f, 0.7071068f, 0.7071068f}, 0);
    const int32_t again = Key(r, {6.0f, 2.0f, 3.0f}, NodeAnimation::kPosition);
    // Nothing was made, no channel added and no key inserted, so no bit is set.
    EXPECT_EQ(again, 0);
    EXPECT_EQ(a->keys.KeyCount(), 3);
    EXPECT_FLOAT_EQ(a->PositionAt(1).x, 6.0f);
    EXPECT_EQ(a->RotationAt(1).z, before.z);
}

TEST_F(Keying, RotationAddedToAPositionAnimationRelaysEveryKey) {
    for (AnimationType type : {AnimationType::kAbsolute, AnimationType::kRelative}) {
        // A new node for each type, as Animation() reads the first animation and must not find the
        // one from the previous pass.
        node = MakeNode("Actor");
        node->SetLocalTransform({0.0f, 0.0f, 0.7071068f, 0.7071068f}, 0);
        KeyRequest r = Request(500, 2000, type);
        Key(r, {4.0f, 2.0f, 3.0f}, NodeAnimation::kPosition);
        NodeAnimation* a = Animation();
        ASSERT_EQ(a->keys.Stride(), 16);
        const int32_t result = Key(r, {4.0f, 2.0f, 3.0f}, NodeAnimation::kRotation);
        EXPECT_EQ(result & kBoth, NodeAnimation::kRotation);
        // Rotation widens each key by a four-float quaternion, 16 + 16 = 32 bytes, so the key data
        // has to be laid out anew.
        EXPECT_EQ(a->keys.Stride(), 32);
        ASSERT_EQ(a->keys.KeyCount(), 3);
        // The end keys keep their positions and take the reference's
        // rotation (Absolute) or none.
        const float z = type == AnimationType::kAbsolute ? 0.7071068f : 0.0f;
        EXPECT_NEAR(a->RotationAt(2).z, z, 1e-5f);
    }
}

TEST_F(Keying, AClosedLoopMakesTheFirstKeyTheLast) {
    KeyRequest r = Request(500, 2000, AnimationType::kAbsolute);
    Key(r, {4.0f, 2.0f, 3.0f}, kBoth);
    // A key at the end time of a closed loop is written to both ends, so that the last pose leads
    // into the first. The middle key stays, which leaves three.
    r.time = 2000;
    r.loopMode = 2;
    Key(r, {7.0f, 2.0f, 3.0f}, kBoth);
    NodeAnimation* a = Animation();
    ASSERT_EQ(a->keys.KeyCount(), 3);
    EXPECT_FLOAT_EQ(a->PositionAt(0).x, 7.0f);
    EXPECT_FLOAT_EQ(a->PositionAt(2).x, 7.0f);
    EXPECT_EQ(a->keys.loop, 3);
}

TEST_F(Keying, AMoveShiftsAbsoluteKeysOnly) {
    Key(Request(500, 2000, AnimationType::kAbsolute), {4.0f, 2.0f, 3.0f}, kBoth);
    KeyRequest relative = Request(500, 2000);
    relative.id = Signal("Push");
    Key(relative, {4.0f, 2.0f, 3.0f}, kBoth);
    NodeAnimator* animator = Animator();
    ASSERT_EQ(animator->AnimationCount(), 2);
    NodeAnimation* absolute = static_cast<NodeAnimation*>(animator->GetAnimation(0));
    NodeAnimation* other = static_cast<NodeAnimation*>(animator->GetAnimation(1));
    const Vector a1 = absolute->PositionAt(1);
    const Vector r1 = other->PositionAt(1);
    const Matrix old = node->LocalMatrix();
    Matrix moved = old;
    moved.SetRow(3, old.Row(3) + Vector{1.0f, 0.0f, 0.0f});
    NodeAnimator::ShiftAbsoluteKeys(node.Get(), moved, old);
    for (int32_t k = 0; k < 3; ++k) {
        // The end keys held the node's x of 1 and the middle one a1.x, 4. Each absolute key gains
        // the move of 1, giving 2, 5 and 2.
        EXPECT_FLOAT_EQ(absolute->PositionAt(k).x - (k == 1 ? a1.x : 1.0f), 1.0f);
    }
    EXPECT_EQ(other->PositionAt(1).x, r1.x);
    // Undoing a key leaves it.
    NodeAnimator::UnkeyTransform();
    EXPECT_EQ(absolute->keys.KeyCount(), 3);
}
