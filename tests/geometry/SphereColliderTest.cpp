// Spheres against spheres, boxes and capsules.
#include <gtest/gtest.h>

#include <cmath>

#include "CollisionTesting.h"
#include "geometry/Box.h"
#include "geometry/CollisionTables.h"
#include "geometry/Sphere.h"

namespace {

struct SpherePairs : ::testing::Test {
    RecordingCollider flat{&CollisionTable2d()};
    RecordingCollider deep{&CollisionTable3d()};
};

TEST_F(SpherePairs, CoincidentTouchingAndApartInZ) {
    Sphere* a = Solid(new Sphere(0.5f, false));
    Sphere* b = Solid(new Sphere(0.25f, false));
    Ref<Node> na = PlacedNode(a, {1.0f, 2.0f, 0.0f});
    Ref<Node> nb = PlacedNode(b, {1.0f, 2.0f, 0.0f});
    for (RecordingCollider* c : {&flat, &deep}) {
        c->Pair(na, a, nb, b);
        ASSERT_EQ(c->contacts.size(), 1u);
        EXPECT_EQ(c->contacts[0].normal.LengthSquared(), 0.0f);
        EXPECT_FLOAT_EQ(c->contacts[0].depth, 0.75f);
    }
    // Exactly touching: nothing in either form.
    PlaceWorld(nb, {1.75f, 2.0f, 0.0f}, 0.0f);
    flat.Pair(na, a, nb, b);
    deep.Pair(na, a, nb, b);
    EXPECT_EQ(flat.contacts.size(), 1u);
    EXPECT_EQ(deep.contacts.size(), 1u);
    // Overlapping in x-y but apart in z: only the flat form collides.
    PlaceWorld(nb, {1.5f, 2.0f, 3.0f}, 0.0f);
    flat.Pair(na, a, nb, b);
    deep.Pair(na, a, nb, b);
    ASSERT_EQ(flat.contacts.size(), 2u);
    EXPECT_EQ(deep.contacts.size(), 1u);
    const auto& c = flat.contacts[1];
    EXPECT_FLOAT_EQ(c.normal.x, -0.5f);
    EXPECT_FLOAT_EQ(c.depth, 0.25f);
    EXPECT_EQ(c.point.z, 0.0f);
    // The point lies the second radius's share of the way from the second centre.
    EXPECT_FLOAT_EQ(c.point.x, 1.5f - 0.5f / 3.0f);
}

TEST_F(SpherePairs, AgainstABox) {
    Sphere* ball = Solid(new Sphere(0.5f, false));
    Box* box = Solid(new Box(2.0f, 2.0f, 2.0f, false));
    Ref<Node> nb = PlacedNode(box, {0.0f, 0.0f, 0.0f}, 0.5f);
    // A centre inside: pushed out from the box centre by the whole radius.
    Ref<Node> inside = PlacedNode(ball, {0.0f, 0.2f, 0.0f});
    for (RecordingCollider* c : {&flat, &deep}) {
        c->Pair(inside, ball, nb, box);
        ASSERT_EQ(c->contacts.size(), 1u);
        EXPECT_FLOAT_EQ(c->contacts[0].depth, 0.5f);
        EXPECT_NEAR(c->contacts[0].normal.x, 0.0f, 1e-6f);
        EXPECT_NEAR(c->contacts[0].normal.y, 1.0f, 1e-4f);
    }
    // Beside a corner in the box's frame: the normal points from the corner
    // towards the centre with length r.
    PlaceWorld(nb, ZeroVector, 0.0f);
    Ref<Node> corner = PlacedNode(ball, {1.2f, 1.2f, 0.0f});
    flat.Pair(corner, ball, nb, box);
    ASSERT_EQ(flat.contacts.size(), 2u);
    const auto& c = flat.contacts[1];
    EXPECT_NEAR(std::sqrt(c.normal.LengthSquared()), 0.5f, 1e-6f);
    EXPECT_NEAR(c.normal.x, c.normal.y, 1e-6f);
    EXPECT_GT(c.normal.x, 0.0f);
    EXPECT_NEAR(c.depth, 0.5f - std::sqrt(0.08f), 1e-6f);
    // The box moving: the transposed cell turns the normal towards the box.
    flat.Pair(nb, box, corner, ball);
    ASSERT_EQ(flat.contacts.size(), 3u);
    EXPECT_EQ(flat.contacts[2].a, nb.Get());
    EXPECT_LT(flat.contacts[2].normal.x, 0.0f);
}

TEST_F(SpherePairs, AgainstACapsuleEndAndSide) {
    Sphere* ball = Solid(new Sphere(0.5f, false));
    Capsule* capsule = Solid(new Capsule(0.5f, 2.0f, false));
    Ref<Node> nc = PlacedNode(capsule, ZeroVector);
    Ref<Node> above = PlacedNode(ball, {0.3f, 1.0f + 0.8f, 0.0f});
    deep.Pair(above, ball, nc, capsule);
    ASSERT_EQ(deep.contacts.size(), 1u);
    EXPECT_NEAR(deep.contacts[0].normal.x, 0.3f, 1e-6f);
    EXPECT_NEAR(deep.contacts[0].normal.y, 0.8f, 1e-6f);
    Ref<Node> beside = PlacedNode(ball, {0.8f, 0.5f, 0.0f});
    deep.Pair(beside, ball, nc, capsule);
    ASSERT_EQ(deep.contacts.size(), 2u);
    EXPECT_EQ(deep.contacts[1].normal.y, 0.0f);
    EXPECT_NEAR(deep.contacts[1].depth, 0.2f, 1e-6f);
    EXPECT_NEAR(deep.contacts[1].point.x, 0.4f, 1e-6f);
}

}  // namespace
