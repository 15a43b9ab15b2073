// The collision pass and the reporting rule, through a recording collider.
#include <gtest/gtest.h>

#include "CollisionTesting.h"
#include "geometry/Box.h"
#include "geometry/CollisionTables.h"
#include "geometry/Curve.h"
#include "geometry/Polygon.h"
#include "geometry/Sphere.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"

namespace {

// Puts nodes with one shape each into a small world, gives some of them bodies, runs the collision
// pass over those bodies and looks at what the collider recorded. The collider's lists are only
// appended to, so a test that runs the pass twice counts the hits of both runs together.
class ColliderPass : public ::testing::Test {
protected:
    ColliderPass() : world(new ListContainer()) {}

    // A kid of the world holding the shape, Solid unless told otherwise.
    Node* Kid(Shape* shape, const Vector& at, float radius, uint32_t take = ComponentFlag::kSolid) {
        Node* node = new Node();
        node->local.SetRow(3, at);
        world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        if (shape) {
            // Shape and node get the same bits. The sensor test passes other bits than Solid to
            // change how a hit is reported.
            shape->flags |= take;
            node->AddComponent(shape, true);
        }
        node->flags |= take;
        // Given by hand and not worked out from the shape. The sweep test also depends on it,
        // since the back-off is a share of this radius.
        node->radius = radius;
        return node;
    }
    // Gives the node physics and queues it for Run. Bodies reach Collide in the order of these
    // calls, and that order decides which of two meeting bodies becomes node A.
    Physics* Body(Node* node, float mass = 1.0f) {
        Ref<Physics> body = new Physics();
        body->owner = node;
        body->mass.mass = mass;
        node->SetPhysics(body, nullptr, node);
        bodies.push_back(body);
        return body;
    }
    // A step of zero calls the form of Collide that takes no time step. A positive step is handed
    // on, which is what lets fast bodies be swept.
    void Run(float step = 0.0f) {
        std::vector<Physics*> list;
        for (const Ref<Physics>& body : bodies) {
            list.push_back(body.Get());
        }
        if (step > 0.0f) {
            collider.Collide(list.data(), static_cast<int32_t>(list.size()), step);
        } else {
            collider.Collide(list.data(), static_cast<int32_t>(list.size()));
        }
    }

    // Declared before the collider, so the substance source is installed before the collider is
    // built and removed after it is gone.
    SubstanceHook hook;
    Ref<ListContainer> world;
    std::vector<Ref<Physics>> bodies;
    RecordingCollider collider{&CollisionTable2d()};
};

// Both nodes are in the body list and in the world, so the pair could be found from either side,
// yet one contact must come out.
TEST_F(ColliderPass, TwoActiveBodiesMeetOnceAndGetTheirFlagsBack) {
    Node* a = Kid(new Sphere(0.5f, false), {0.0f, 0.0f, 0.0f}, 0.5f);
    Node* b = Kid(new Sphere(0.5f, false), {0.8f, 0.0f, 0.0f}, 0.5f);
    Body(a);
    Body(b);
    const uint32_t before = a->flags & (ComponentFlag::kSolid | ComponentFlag::kSensor);
    Run();
    ASSERT_EQ(collider.contacts.size(), 1u);
    // The later body in the array goes first and is node A.
    EXPECT_EQ(collider.contacts[0].a, b);
    EXPECT_EQ(collider.contacts[0].b, a);
    EXPECT_GT(collider.contacts[0].normal.x, 0.0f);
    // The radii add up to 1.0 and the centres are 0.8 apart, which leaves 0.2.
    EXPECT_NEAR(collider.contacts[0].depth, 0.2f, 1e-6f);
    EXPECT_EQ(a->flags & (ComponentFlag::kSolid | ComponentFlag::kSensor), before);
    EXPECT_TRUE(b->flags & ComponentFlag::kSolid);
}

TEST_F(ColliderPass, AnImmovableBodyAgainstANodeWithoutPhysicsGivesNothing) {
    Node* a = Kid(new Sphere(0.5f, false), ZeroVector, 0.5f);
    Kid(new Sphere(0.5f, false), {0.5f, 0.0f, 0.0f}, 0.5f);
    // The spheres overlap by 0.5, so the empty result comes from the mass and not from the
    // distance.
    Body(a, MassProperties::kImmovable);
    Run();
    EXPECT_TRUE(collider.contacts.empty());
    // A movable one meets it.
    bodies[0]->mass.mass = 1.0f;
    // The first run recorded nothing, so the single contact counted next belongs to this run.
    Run();
    EXPECT_EQ(collider.contacts.size(), 1u);
}

TEST_F(ColliderPass, TheTransposedCellReportsTheMovingNodeWithTheNormalTowardsIt) {
    // A box moving against a sphere: only [Sphere][Box] is filled.
    Node* box = Kid(new Box(1.0f, 1.0f, 1.0f, false), ZeroVector, 1.0f);
    Node* ball = Kid(new Sphere(0.5f, false), {0.0f, 0.8f, 0.0f}, 0.5f);
    Body(box);
    Run();
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_EQ(collider.contacts[0].a, box);
    EXPECT_EQ(collider.contacts[0].b, ball);
    // The normal points from node B to node A. The box lies below the ball, so y is negative even
    // though the routine was called with the sphere first.
    EXPECT_LT(collider.contacts[0].normal.y, 0.0f);
    // The box reaches up to 0.5 and the ball down to 0.8 - 0.5 = 0.3.
    EXPECT_NEAR(collider.contacts[0].depth, 0.2f, 1e-6f);
}

TEST_F(ColliderPass, ACapsuleMovingAgainstACylinderRunsTheCylinderCellTurnedRound) {
    // Only [Cylinder][Capsule] is filled: the cylinder comes first, swapped.
    Node* capsule = Kid(new Capsule(0.5f, 1.0f, false), {0.8f, 0.0f, 0.0f}, 1.0f);
    Node* cylinder = Kid(new Cylinder(0.5f, 2.0f, false), ZeroVector, 1.0f);
    Body(capsule);
    Run();
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_EQ(collider.contacts[0].a, capsule);
    EXPECT_EQ(collider.contacts[0].b, cylinder);
    EXPECT_GT(collider.contacts[0].normal.x, 0.99f);
    // Both radii are 0.5 and the axes are 0.8 apart: 0.5 + 0.5 - 0.8 = 0.2.
    EXPECT_NEAR(collider.contacts[0].depth, 0.2f, 1e-5f);
}

TEST_F(ColliderPass, MaterialsFollowTheNodesAndNoneGivesTheZeroSubstance) {
    // Any Object serves as a material here, because the hook answers with the object's own address
    // and the test just compares addresses.
    Ref<Object> stone = new Box();
    Sphere* moving = new Sphere(0.5f, false);
    Box* fixed = new Box(1.0f, 1.0f, 1.0f, false);
    fixed->SetMaterial(stone, 0);
    Node* ball = Kid(moving, {0.0f, 0.8f, 0.0f}, 0.5f);
    Kid(fixed, ZeroVector, 1.0f);
    Body(ball);
    Run();
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_EQ(collider.contacts[0].materialA, kZeroSubstance);
    EXPECT_EQ(collider.contacts[0].materialB, reinterpret_cast<const Substance*>(stone.Get()));
}

TEST_F(ColliderPass, SolidAgainstSolidAndSensorIsAContactAndAgainstASensorAnIntersection) {
    Sphere* probe = new Sphere(0.5f, false);
    Node* mover = Kid(new Sphere(0.5f, false), ZeroVector, 0.5f);
    // The two neighbours sit 0.6 to either side of the mover, so both overlap it by 0.4 and differ
    // in their flags alone. The Solid bit wins over the Sensor bit: this node must give a contact
    // and no intersection.
    Node* both = Kid(new Sphere(0.5f, false), {0.6f, 0.0f, 0.0f}, 0.5f,
                     ComponentFlag::kSolid | ComponentFlag::kSensor);
    Node* sensor = Kid(probe, {-0.6f, 0.0f, 0.0f}, 0.5f, ComponentFlag::kSensor);
    Body(mover);
    Run();
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_EQ(collider.contacts[0].b, both);
    ASSERT_EQ(collider.intersections.size(), 1u);
    EXPECT_EQ(collider.intersections[0].solidNode, mover);
    EXPECT_EQ(collider.intersections[0].sensorNode, sensor);
    EXPECT_EQ(collider.intersections[0].sensor, probe);
}

TEST_F(ColliderPass, PolygonsAndShapesOutsideTheTableMeetNothingElse) {
    Polygon* square = new Polygon();
    for (const Vector2& p : {Vector2{-1.0f, -1.0f}, Vector2{-1.0f, 1.0f}, Vector2{1.0f, 1.0f}, Vector2{1.0f, -1.0f}}) {
        square->AddPoint(p);
    }
    Node* mover = Kid(new Sphere(0.5f, false), ZeroVector, 0.5f);
    // Square and curve are placed right on the mover with generous radii, so distance can't be why
    // nothing is reported; the table has no routine for either against a sphere.
    Kid(square, {0.2f, 0.0f, 0.0f}, 2.0f);
    Kid(new Curve(), {0.1f, 0.0f, 0.0f}, 2.0f);
    Body(mover);
    Run();
    EXPECT_TRUE(collider.contacts.empty());
    EXPECT_TRUE(collider.intersections.empty());
}

TEST_F(ColliderPass, AFastBodyIsSweptToStopShortOfWhatItWouldHit) {
    Node* ball = Kid(new Sphere(0.5f, false), ZeroVector, 0.5f);
    Kid(new Box(1.0f, 1.0f, 1.0f, false), {5.0f, 0.0f, 0.0f}, 0.87f);
    Physics* body = Body(ball);
    body->velocity = {100.0f, 0.0f, 0.0f};
    // At speed 100 the step covers 10 units, far past the box and far more than the radius of 0.5,
    // so the body is swept.
    Run(0.1f);
    // The ray meets the face x = 4.5, then backs off 0.45 of the radius.
    EXPECT_NEAR(ball->WorldPosition().x, 4.5f - 0.225f, 1e-4f);
    // Collided where it was moved to.
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_NEAR(collider.contacts[0].depth, 0.5f - 0.225f, 1e-4f);
    // Slower than its radius per step: not swept.
    body->velocity = {1.0f, 0.0f, 0.0f};
    const float x = ball->WorldPosition().x;
    // Now the step covers 0.1, less than the radius. The position is compared exactly because the
    // pass must leave the node where it is.
    Run(0.1f);
    EXPECT_EQ(ball->WorldPosition().x, x);
}

}  // namespace
