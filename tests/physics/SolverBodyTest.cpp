/*
 * Checks how a single solver body answers forces, scoots, set velocities, joints and moves of its
 * node. Cases that call Tick let the solver turn the stored motion into a new position and
 * velocity; the others read the body's fields straight after the call. The fixture's nodes array
 * holds the bodies' owners, so a loop that builds a body per case empties it before the next.
 * Waking shows in two places: the awake flag, and a quarter taken off restTime.
 */
#include "SolverTesting.h"

namespace {

class SolverBodyTest : public SolverTest {};

TEST_F(SolverBodyTest, TinyOrVerticalForcesChangeNothing) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    // The second force lies just under the cutoff, and the 1e-7 added after the loop just over it.
    // The third is large but acts along z, out of the plane the solver works in.
    for (const Vector& f : {Vector{0.0f, 0.0f, 0.0f}, Vector{4e-8f, 0.0f, 0.0f}, Vector{0.0f, 0.0f, 50.0f}}) {
        body->physicsFlags &= ~PhysicsFlag::kAwake;
        body->restTime = 1.0f;
        body->AddForce(f);
        EXPECT_EQ(body->force.x, 0.0f);
        EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kAwake | PhysicsFlag::kMotionPending));
        EXPECT_EQ(body->restTime, 1.0f);
    }
    body->AddForce({1e-7f, 0.0f, 0.0f});
    EXPECT_EQ(body->force.x, 1e-7f);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_EQ(body->restTime, 0.75f);
}

TEST_F(SolverBodyTest, AScootLeavesOnlyTheFallingVelocity) {
    struct Case {
        Vector velocity;
        float left;
    };
    // From rest the step leaves a fall of -0.75. An upward 5 is not carried over, so nothing is
    // left.
    for (const Case& c : {Case{{0.0f, 0.0f, 0.0f}, -0.75f}, Case{{0.0f, 5.0f, 0.0f}, 0.0f}}) {
        L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
        body->velocity = c.velocity;
        // The first entry moves the body 1 along x, and the last turns it 0.5 about z.
        const float motion[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
        body->AddMotion(motion);
        Tick(0.1f);
        // The scoot moved the body by its whole length in the step.
        EXPECT_NEAR(body->owner->WorldPosition().x, 1.0f, 1e-5f);
        EXPECT_EQ(body->velocity.x, 0.0f);
        EXPECT_FLOAT_EQ(body->velocity.y, c.left);
        EXPECT_EQ(body->spin.z, 0.0f);
        EXPECT_EQ(body->scoot.x, 0.0f);
        EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kMotionPending));
        nodes.SetCount(0);
    }
}

TEST_F(SolverBodyTest, ASetVelocityKeepsItsSpinThroughTheStep) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    body->physicsFlags |= PhysicsFlag::kAntiGrav;
    body->physicsFlags &= ~PhysicsFlag::kAwake;
    const float motion[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f};
    body->SetVelocity(motion, false);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    Tick(0.1f);
    EXPECT_EQ(body->spin.z, 2.0f);
}

TEST_F(SolverBodyTest, ABodyWithoutAMomentAboutZNeverTurns) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    body->physicsFlags |= PhysicsFlag::kAntiGrav;
    // A joint off the centre would turn it, too.
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(body->owner, nullptr, {1.0f, 0.0f, 0.0f});
    // The joint was anchored at (1, 0); moving its world end to (1, 1) leaves a gap of 1 upward,
    // so the body must rise although it cannot turn.
    joint->anchor[1] = {1.0f, 1.0f, 0.0f};
    // A zero moment has no finite inverse, so a plain division would spread infinities from the
    // spin into the position.
    body->mass.inertia = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    body->torque = 5.0f;
    for (int i = 0; i < 5; ++i) {
        Tick(0.1f);
    }
    EXPECT_EQ(body->spin.z, 0.0f);
    EXPECT_EQ(body->orientation.z, 0.0f);
    EXPECT_TRUE(std::isfinite(body->owner->WorldPosition().y));
    EXPECT_GT(body->owner->WorldPosition().y, 0.0f);
}

TEST_F(SolverBodyTest, PushesAndConstraintLists) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    Ref<Node> other = MakeNode("other");
    EXPECT_EQ(body->RefreshPush(other, false), nullptr);
    EXPECT_EQ(body->RefreshPush(other, true), nullptr);
    EXPECT_FALSE(body->IsPushing(other));

    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(body->owner, nullptr, ZeroVector);
    EXPECT_EQ(body->constraints.Count(), 1);
    body->physicsFlags &= ~PhysicsFlag::kAwake;
    // Letting go of the end takes the joint off the body's list, frees the emptied list's storage
    // and wakes the sleeping body, whose support may be gone.
    joint->SetEnd(0, nullptr);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_EQ(body->constraints.Capacity(), 0);
    joint->SetEnd(0, body->owner);
    EXPECT_EQ(body->constraints.Count(), 1);
}

TEST_F(SolverBodyTest, PlacingTheNodeAnewDropsTheMotion) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    body->velocity = {1.0f, 0.0f, 0.0f};
    body->force = {2.0f, 0.0f};
    body->restTime = 0.6f;
    body->physicsFlags &= ~PhysicsFlag::kAwake;
    // The two calls differ in their flag and in the node's place. Here the node has not moved: the
    // body wakes, restTime goes from 0.6 to 0.35 and the velocity stays. After the move to x = 3
    // the centre follows, and velocity and force are dropped.
    body->TransformChanged(body->owner, 1);
    EXPECT_EQ(body->velocity.x, 1.0f);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_FLOAT_EQ(body->restTime, 0.35f);
    body->owner->world.matrix.SetRow(3, {3.0f, 0.0f, 0.0f});
    body->TransformChanged(body->owner, 0);
    EXPECT_EQ(body->velocity.x, 0.0f);
    EXPECT_EQ(body->force.x, 0.0f);
    EXPECT_EQ(body->centre.x, 3.0f);
}

}  // namespace
