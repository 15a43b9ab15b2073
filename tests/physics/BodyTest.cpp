/*
 * Tests rigid bodies through their named properties, through attachment to nodes and through
 * direct calls such as SetMode and Integrate. Adding a body to a node points that node and the
 * nodes below it at the body, and derives its mass, inertia and centre from the solid parts
 * already there; tests with a box therefore add it before the body. Removing, disabling or
 * destroying the body has to undo those pointers, and several tests check just that.
 */
#include <cmath>

#include "PhysicsTesting.h"
#include "scene/Constraint.h"

namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, ScootRequestsAddUpAndTurnKeepsTheLast) {
    Ref<RigidBody> body = new RigidBody();
    // Each write to Scoot is added to what is pending: x is 1 + 0.5 = 1.5 and y is 2 - 1 = 1.
    // Reading the property gives that sum, not the last value written. A write to Turn replaces
    // the one before, so z ends as 2 and not 3.
    Prop(body, "Scoot").SetVector({1.0f, 2.0f, 0.0f});
    Prop(body, "Scoot").SetVector({0.5f, -1.0f, 3.0f});
    Prop(body, "Turn").SetVector({0.0f, 0.0f, 1.0f});
    Prop(body, "Turn").SetVector({0.0f, 0.0f, 2.0f});
    EXPECT_EQ(body->scoot.x, 1.5f);
    EXPECT_EQ(body->scoot.y, 1.0f);
    EXPECT_EQ(body->scoot.z, 3.0f);
    EXPECT_EQ(body->turn.z, 2.0f);
    EXPECT_EQ(Prop(body, "Scoot").GetVector().x, 1.5f);
}

TEST_F(BodyTest, AxisLocksAreLettersThatStopAPartlyLockedBody) {
    struct Case {
        const char* written;
        const char* read;
        bool keepsMotion;
    };
    // The text reads back in the fixed order xyzijk, whatever order it was written in, and
    // characters outside those lowercase letters are dropped. Setting it clears velocity and spin
    // unless all six letters are present, even when no letter is recognised.
    const Case cases[] = {
        {"xy", "xy", false},
        {"zyx", "xyz", false},
        {"kjizyx", "xyzijk", true},
        {"XY", "", false},
        {"", "", false},
        {"y?k", "yk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        Ref<RigidBody> body = new RigidBody();
        // The motion must be set before the lock, since it is setting the property that clears it.
        body->velocity = {1.0f, 2.0f, 0.0f};
        body->spin = {0.0f, 0.0f, 3.0f};
        Prop(body, "AxisLock").SetText(String::Wrap(c.written));
        const String read = Prop(body, "AxisLock").GetText();
        EXPECT_TRUE(read.EqualsText(c.read));
        EXPECT_EQ(body->velocity.x, c.keepsMotion ? 1.0f : 0.0f);
        EXPECT_EQ(body->spin.z, c.keepsMotion ? 3.0f : 0.0f);
    }
}

TEST_F(BodyTest, AShapelessBodyIsASphereOfItsMass) {
    Ref<RigidBody> body = new RigidBody();
    Prop(body, "Mass").SetReal(2.0f);
    Ref<Node> node = MakeNode("ball");
    node->AddComponent(body, true);
    EXPECT_EQ(node->physics, body.Get());
    EXPECT_FLOAT_EQ(body->mass.mass, 2.0f);
    EXPECT_FLOAT_EQ(body->mass.inverseMass, 0.5f);
    // Without a shape the body counts as a sphere of radius 0.5: 2/5 x 2 x 0.25 = 0.2, whose
    // inverse is 5.
    EXPECT_FLOAT_EQ(body->mass.inertia(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(body->mass.inverseInertia(2, 2), 5.0f);
    EXPECT_FLOAT_EQ(Prop(body, "Mass").GetReal(), 2.0f);

    // Mass 0 is immovable and reads 0.
    Prop(body, "Mass").SetReal(0.0f);
    // The stored mass is a special value, not 0, and the property turns it back into 0 on reading.
    // Code that uses the mass field directly has to allow for it; the inverse mass is plainly 0.
    EXPECT_EQ(body->mass.mass, MassProperties::kImmovable);
    EXPECT_EQ(body->mass.inverseMass, 0.0f);
    EXPECT_EQ(Prop(body, "Mass").GetReal(), 0.0f);
    node->RemoveComponent(body);
    EXPECT_EQ(node->physics, nullptr);
}

TEST_F(BodyTest, TheMassComesFromTheSolidPartsAndTheInertiaScale) {
    struct Case {
        float scale;
        float factor;
    };
    // An inertia scale of 0 counts as 1, so the first two cases agree.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{2.0f, 2.0f}}) {
        SCOPED_TRACE(c.scale);
        Ref<RigidBody> body = new RigidBody();
        body->inertia = c.scale;
        Prop(body, "Mass").SetReal(96.0f);
        Ref<Node> node = MakeNode("crate");
        node->AddComponent(new TestBox({2.0f, 4.0f, 6.0f}, ZeroVector), true);
        node->AddComponent(body, true);
        // The box of mass 48 scaled to 96.
        EXPECT_FLOAT_EQ(body->mass.mass, 96.0f);
        // For a box the inertia about x is m/12 times the sum of the squared y and z sizes: 96/12
        // x (16 + 36) = 416. About z it is 96/12 x (4 + 16) = 160. A scale of 2 doubles both but
        // leaves the mass at 96.
        EXPECT_FLOAT_EQ(body->mass.inertia(0, 0), 416.0f * c.factor);
        EXPECT_FLOAT_EQ(body->mass.inertia(2, 2), 160.0f * c.factor);
        EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kCoGOffset));
        node->RemoveComponent(body);
    }
}

TEST_F(BodyTest, CentreOfMassModes) {
    Ref<RigidBody> body = new RigidBody();
    Prop(body, "Mass").SetReal(1.0f);
    Ref<Node> node = MakeNode("lopsided");
    // Row 3 holds the node's position. The body's centre is in world space, so the node at x = 10
    // and the box at 2 give 12.
    node->world.matrix.SetRow(3, {10.0f, 0.0f, 0.0f});
    node->AddComponent(new TestBox({1.0f, 1.0f, 1.0f}, {2.0f, 0.0f, 0.0f}), true);
    node->AddComponent(body, true);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kCoGOffset));
    EXPECT_FLOAT_EQ(body->centre.x, 12.0f);
    EXPECT_EQ(Prop(body, "CoG").GetInt(), 0);

    // Manual puts the centre back on the node's origin and ignores the box: the inertia is the
    // default sphere's, 2/5 x 1 x 0.25 = 0.1, where the unit box would give 1/6.
    Prop(body, "CoG").SetInt(RigidBody::kManual);
    EXPECT_EQ(Prop(body, "CoG").GetInt(), 1);
    EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kCoGOffset));
    EXPECT_EQ(body->mass.centre.x, 0.0f);
    EXPECT_FLOAT_EQ(body->mass.inertia(1, 1), 0.1f);

    // From Manual to Pivot nothing changes.
    body->mass.inertia(1, 1) = 7.0f;
    Prop(body, "CoG").SetInt(RigidBody::kPivot);
    EXPECT_EQ(body->mass.inertia(1, 1), 7.0f);

    // Returning to Automatic does recalculate, and the box's offset is found again.
    Prop(body, "CoG").SetInt(RigidBody::kAutomatic);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kCoGOffset));
    node->RemoveComponent(body);
}

TEST_F(BodyTest, NoCollisionParksAndRestoresTheOwnersCollisionFlags) {
    Ref<RigidBody> body = new RigidBody();
    Ref<Node> node = MakeNode("tee");
    node->AddComponent(body, true);
    node->flags |= ComponentFlag::kSolid | ComponentFlag::kSensor;
    // Taken after both flags are raised, so the last comparison shows that each of them came back.
    const uint32_t before = node->flags;
    body->SetMode(0x140);
    EXPECT_EQ(node->flags & (ComponentFlag::kSolid | ComponentFlag::kSensor), 0u);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kHeld));
    body->SetMode(0);
    EXPECT_EQ(node->flags & (ComponentFlag::kSolid | ComponentFlag::kSensor),
              before & (ComponentFlag::kSolid | ComponentFlag::kSensor));
    EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kModeBits));
    node->RemoveComponent(body);

    // Without an owner the bits change and nothing is parked.
    Ref<RigidBody> loose = new RigidBody();
    // These bits fill the whole mode mask, and the enabled flag lies outside it and survives the
    // change.
    loose->SetMode(0x1C0);
    EXPECT_EQ(loose->physicsFlags & PhysicsFlag::kModeBits, PhysicsFlag::kModeBits);
    EXPECT_TRUE(loose->HasPhysicsFlags(PhysicsFlag::kEnabled));
}

TEST_F(BodyTest, AttachingToAPartThatIsNotANodeAttachesNothing) {
    Ref<Compound> holder = new Compound();
    Ref<Physics> plain = new RigidBody();
    // The qualified call bypasses the override and runs the base version, which returns true
    // although no owner is set. True from the base therefore doesn't mean attached, while the
    // rigid body's own version reports false.
    EXPECT_TRUE(plain->Physics::Attach(holder));
    EXPECT_EQ(plain->owner, nullptr);
    Ref<RigidBody> rigid = new RigidBody();
    EXPECT_FALSE(rigid->Attach(holder));
    EXPECT_EQ(rigid->owner, nullptr);
}

TEST_F(BodyTest, IntegratingMovesTheOwnerAndTurnsTheBody) {
    Ref<RigidBody> body = new RigidBody();
    Prop(body, "Mass").SetReal(1.0f);
    Ref<Node> node = MakeNode("mover");
    node->AddComponent(body, true);

    // The first three numbers are the velocity and the last three the spin in radians, both per
    // unit of time: half a unit at 2 and -4 moves the node by 1 and -2. Without spin the
    // orientation stays exactly as it was.
    const float straight[6] = {2.0f, -4.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    body->Integrate(straight, 0.5f);
    EXPECT_FLOAT_EQ(node->WorldPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(node->WorldPosition().y, -2.0f);
    EXPECT_EQ(body->orientation.w, 1.0f);
    EXPECT_FLOAT_EQ(body->centre.x, 1.0f);

    // A quarter turn about z: points turn clockwise, x onto -y.
    const float pi = 3.14159265f;
    const float turning[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, pi / 2.0f};
    body->Integrate(turning, 1.0f);
    // Half the angle turned, as a quaternion needs. The table takes a whole-number angle, here
    // 8191.75 rounded to 8192.
    const float a = pi / 4.0f;
    const float c = TableCos(static_cast<int32_t>(a * 10430.06f + 0.5f));
    // The sine of the half angle divided by it, times half the spin, gives about 0.707 here.
    // Because the cosine comes from a table and the sine doesn't, the pair is brought to unit
    // length before comparing.
    const float s = std::sin(a) / a * 0.5f * pi / 2.0f;
    const float length = std::sqrt(s * s + c * c);
    EXPECT_FLOAT_EQ(body->orientation.z, s / length);
    EXPECT_FLOAT_EQ(body->orientation.w, c / length);
    Vector x = ZeroVector;
    body->rotation.Transform({1.0f, 0.0f, 0.0f}, x);
    EXPECT_NEAR(x.x, 0.0f, 1e-3f);
    EXPECT_NEAR(x.y, -1.0f, 1e-3f);
    node->RemoveComponent(body);
}

TEST_F(BodyTest, AnOffsetCentreOfMassTravelsWithTheVelocity) {
    Ref<RigidBody> body = new RigidBody();
    Prop(body, "Mass").SetReal(1.0f);
    Ref<Node> node = MakeNode("lopsided");
    node->AddComponent(new TestBox({1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}), true);
    node->AddComponent(body, true);
    // Without the offset the origin would merely travel with the velocity to x = 1.5, and the
    // checks below would mean nothing.
    ASSERT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kCoGOffset));
    const float pi = 3.14159265f;
    // A quarter turn in half a second.
    const float motion[6] = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, pi};
    body->Integrate(motion, 0.5f);
    // The centre moves by dt x v; the origin swings around it, clockwise, to
    // stand above the centre.
    EXPECT_NEAR(body->centre.x, 2.5f, 2e-3f);
    // The centre starts at x = 1 and moves 0.5 x 3 = 1.5. The origin lies one unit to its left,
    // and a clockwise quarter turn carries that arm from -x to +y, hence (2.5, 1).
    EXPECT_NEAR(body->centre.y, 0.0f, 2e-3f);
    EXPECT_NEAR(node->WorldPosition().x, 2.5f, 2e-3f);
    EXPECT_NEAR(node->WorldPosition().y, 1.0f, 2e-3f);
    node->RemoveComponent(body);
}

TEST_F(BodyTest, ACopyStartsUnattachedAndAwakeWithoutMotion) {
    Ref<RigidBody> body = new RigidBody();
    // The awake flag is left out on purpose of this assignment, so finding it in the copy shows
    // that copying sets it.
    body->physicsFlags = PhysicsFlag::kEnabled | PhysicsFlag::kBlock;
    body->velocity = {1.0f, 0.0f, 0.0f};
    body->mass = MassProperties(3.0f);
    Ref<RigidBody> copy = new RigidBody(*body);
    EXPECT_EQ(copy->physicsFlags, PhysicsFlag::kEnabled | PhysicsFlag::kBlock | PhysicsFlag::kAwake);
    EXPECT_EQ(copy->velocity.x, 0.0f);
    EXPECT_EQ(copy->mass.mass, 3.0f);
    EXPECT_EQ(copy->owner, nullptr);
}

// A kid that outlives its body's owner ends with no physics.
TEST_F(BodyTest, ABodyLeavesNoNodePointingAtIt) {
    // Declared outside the block so that it outlives the owner and the body; a pointer left in it
    // would then refer to a destroyed body.
    Ref<Node> kid;
    {
        Ref<Node> owner = MakeNode("owner");
        kid = MakeNode("kid", owner);
        Ref<RigidBody> body = new RigidBody();
        owner->AddComponent(body, true);
        EXPECT_EQ(kid->physics, body.Get());
    }
    EXPECT_EQ(kid->physics, nullptr);

    // A body bound by hand dies with its nodes unbound.
    Ref<Node> node = MakeNode("bound");
    Ref<Node> below = MakeNode("below", node);
    {
        Ref<RigidBody> body = new RigidBody();
        // Setting the owner and the pointers directly bypasses AddComponent, so the node doesn't
        // list the body as a component and the body goes when the block ends.
        body->owner = node;
        node->SetPhysics(body, nullptr, node);
        EXPECT_EQ(below->physics, body.Get());
    }
    EXPECT_EQ(node->physics, nullptr);
    EXPECT_EQ(below->physics, nullptr);
}

TEST_F(BodyTest, UpdateWithoutAWorldDoesNothing) {
    Ref<RigidBody> body = new RigidBody();
    // The body has never been on a node, and the update still has to report success.
    EXPECT_TRUE(body->Update());
}

TEST_F(BodyTest, DisablingHandsTheTreeToTheParentsBody) {
    Ref<Node> parent = MakeNode("parent");
    Ref<RigidBody> outer = new RigidBody();
    parent->AddComponent(outer, true);
    Node* kid = MakeNode("kid", parent);
    Ref<RigidBody> inner = new RigidBody();
    kid->AddComponent(inner, true);
    EXPECT_EQ(kid->physics, inner.Get());
    inner->Disable();
    // The kid falls back to the nearest body above it rather than to none, and enabling the inner
    // body takes the kid back.
    EXPECT_EQ(kid->physics, outer.Get());
    EXPECT_FALSE(inner->HasPhysicsFlags(PhysicsFlag::kEnabled));
    inner->Enable();
    EXPECT_EQ(kid->physics, inner.Get());
    kid->RemoveComponent(inner);
    parent->RemoveComponent(outer);
}

}  // namespace
