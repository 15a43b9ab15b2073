// The triangle octree, its feature marks, and shapes against meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "../LogCapture.h"
#include "CollisionTesting.h"
#include "MeshColliderTesting.h"
#include "core/RayQuery.h"
#include "geometry/Box.h"
#include "geometry/CollisionTables.h"
#include "geometry/MeshCollider.h"
#include "geometry/Sphere.h"
#include "scene/Message.h"

namespace {

constexpr uint32_t kEdges = TriangleRecord::kEdge0 | TriangleRecord::kEdge1 | TriangleRecord::kEdge2;
constexpr uint32_t kVertices = TriangleRecord::kVertex0 | TriangleRecord::kVertex1 | TriangleRecord::kVertex2;

int32_t Bits(uint32_t v) {
    int32_t n = 0;
    for (; v; v &= v - 1) {
        ++n;
    }
    return n;
}

TEST(MeshOctree, DepthGrowsWithTheLogarithmOfTheTriangles) {
    EXPECT_EQ(MeshCollider::DepthFor(0), 3);
    EXPECT_EQ(MeshCollider::DepthFor(1023), 3);
    EXPECT_EQ(MeshCollider::DepthFor(1024), 4);
    EXPECT_EQ(MeshCollider::DepthFor(4095), 4);
    EXPECT_EQ(MeshCollider::DepthFor(4096), 5);
}

TEST(MeshOctree, AClosedBoxIsOneLeafWithEachEdgeTestedOnce) {
    Ref<Mesh> cube = CubeMesh(1.0f);
    const MeshCollider& tree = *cube->Octree();
    EXPECT_EQ(tree.maxDepth, 3);
    EXPECT_EQ(tree.split, 0);
    EXPECT_EQ(tree.Root().count, 12);
    // Every edge is shared: the 12 of the cube fold convexly and are left
    // out of exactly one of their triangles; the 6 face diagonals lie flat
    // and are tested in both.
    int32_t leftOut = 0;
    for (int32_t i = 0; i < tree.TriangleCount(); ++i) {
        leftOut += Bits(tree.Triangle(i).flags & kEdges);
    }
    EXPECT_EQ(leftOut, 12);
}

TEST(MeshOctree, AFlatGridLeavesOnlyItsRimOutAndUsesUpperOctants) {
    Ref<Mesh> floor = FloorMesh(8, -4.0f, -4.0f);
    const MeshCollider& tree = *floor->Octree();
    int32_t rimEdges = 0;
    int32_t leftOutVertices = 0;
    for (int32_t i = 0; i < tree.TriangleCount(); ++i) {
        const TriangleRecord& t = tree.Triangle(i);
        rimEdges += Bits(t.flags & kEdges);
        leftOutVertices += Bits(t.flags & kVertices);
    }
    EXPECT_EQ(rimEdges, 4 * 8);
    // Only the two corners that one triangle holds alone lie on no flat edge.
    EXPECT_EQ(leftOutVertices, 2);
    // Flat in y: split at the bottom, only upper-y octants.
    EXPECT_EQ(tree.middle.y, 0.0f);
    EXPECT_EQ(tree.childMask, 0xCC);
    for (int k = 0; k < 8; ++k) {
        if (tree.children[k]) {
            EXPECT_TRUE(k & 2) << k;
        }
    }
}

TEST(MeshOctree, ATriangleThroughTheSplitPointIsSharedAndTestedOncePerSphere) {
    // 40 triangles force a split; one crosses the root centre.
    Ref<Mesh> floor = FloorMesh(4, -2.0f, -2.0f);
    const MeshCollider& small = *floor->Octree();
    EXPECT_EQ(small.split, 0);
    Ref<Mesh> big = FloorMesh(5, -2.5f, -2.5f);
    const MeshCollider& tree = *big->Octree();
    ASSERT_EQ(tree.split, 1);
    int32_t shared = 0;
    for (int32_t i = 0; i < tree.TriangleCount(); ++i) {
        shared += (tree.Triangle(i).flags & TriangleRecord::kShared) ? 1 : 0;
    }
    EXPECT_GT(shared, 0);
    // The middle square straddles all four quarters.
    SubstanceHook hook;
    RecordingCollider collider(&CollisionTable2d());
    Sphere* ball = new Sphere(0.5f, false);
    ball->flags |= ComponentFlag::kSolid;
    big->flags |= ComponentFlag::kSolid;
    Ref<Node> ballNode = PlacedNode(ball, {0.0f, 0.4f, 0.0f});
    Ref<Node> floorNode = PlacedNode(big, ZeroVector);
    collider.Pair(ballNode, ball, floorNode, big);
    // Though stored in every quarter the walk reaches, each of the two
    // triangles reports once.
    ASSERT_EQ(collider.contacts.size(), 2u);
    for (const auto& c : collider.contacts) {
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    }
}

// Two triangles, 20 by 20, in y = 0, solid.
Ref<Mesh> LargeFloor() {
    Ref<Mesh> large = new SingleIndexMesh();
    FillMesh(*large, Format::kPosition, {{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}, {10, 0, 10}}, {{0, 1, 2, 2, 1, 3}});
    large->flags |= ComponentFlag::kSolid;
    return large;
}

struct ShapesOnMeshes : ::testing::Test {
    ShapesOnMeshes() {
        floor->flags |= ComponentFlag::kSolid;
        floorNode = PlacedNode(floor, ZeroVector);
    }
    SubstanceHook hook;
    RecordingCollider collider{&CollisionTable2d()};
    Ref<Mesh> floor = FloorMesh(4, -2.0f, -2.0f);
    Ref<Node> floorNode;
};

TEST_F(ShapesOnMeshes, ASphereTouchesEachTriangleOnceAndNothingFromBehind) {
    Sphere* ball = Solid(new Sphere(0.5f, false));
    // Over the middle of one triangle.
    Ref<Node> over = PlacedNode(ball, {-0.7f, 0.45f, -0.7f});
    collider.Pair(over, ball, floorNode, floor);
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_NEAR(collider.contacts[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(collider.contacts[0].depth, 0.05f, 1e-5f);
    EXPECT_NEAR(collider.contacts[0].point.y, 0.0f, 1e-6f);
    EXPECT_EQ(collider.contacts[0].a, over.Get());
    EXPECT_EQ(collider.contacts[0].materialB, kZeroSubstance);
    // On the diagonal two triangles share: two contacts, the same normal.
    collider.contacts.clear();
    PlaceWorld(over, {-0.5f, 0.45f, -0.5f}, 0.0f);
    collider.Pair(over, ball, floorNode, floor);
    ASSERT_EQ(collider.contacts.size(), 2u);
    EXPECT_NEAR(collider.contacts[1].normal.y, 1.0f, 1e-5f);
    // Just behind: nothing.
    collider.contacts.clear();
    PlaceWorld(over, {-0.7f, -0.01f, -0.7f}, 0.0f);
    collider.Pair(over, ball, floorNode, floor);
    EXPECT_TRUE(collider.contacts.empty());
}

TEST_F(ShapesOnMeshes, ACapsuleLyingGetsTwoContactsStandingOneAndNoPushFromTheRim) {
    Capsule* capsule = Solid(new Capsule(0.5f, 1.0f, false));
    Ref<Mesh> large = LargeFloor();
    Ref<Node> largeNode = PlacedNode(large, ZeroVector);
    // Lying along x over one triangle, sunk 0.1.
    Ref<Node> lying = PlacedNode(capsule, {-3.0f, 0.4f, -3.0f}, 1.5707964f);
    collider.Pair(lying, capsule, largeNode, large);
    ASSERT_GE(collider.contacts.size(), 2u);
    for (const auto& c : collider.contacts) {
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(c.depth, 0.1f, 1e-4f);
    }
    collider.contacts.clear();
    Ref<Node> standing = PlacedNode(capsule, {-3.0f, 0.5f + 0.4f, -3.0f});
    collider.Pair(standing, capsule, largeNode, large);
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_NEAR(collider.contacts[0].depth, 0.1f, 1e-4f);
    EXPECT_NEAR(collider.contacts[0].point.y, -0.1f, 1e-4f);
    // Hanging over the rim: the rim's edges and vertices are left out, so
    // only the face pushes it, straight up.
    collider.contacts.clear();
    PlaceWorld(standing, {9.9f, 0.5f + 0.4f, -3.0f}, 0.0f);
    collider.Pair(standing, capsule, largeNode, large);
    ASSERT_EQ(collider.contacts.size(), 1u);
    EXPECT_NEAR(collider.contacts[0].normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(collider.contacts[0].normal.y, 1.0f, 1e-4f);
}

TEST_F(ShapesOnMeshes, ABoxOnLargeTrianglesGetsUpToFourPointsEach) {
    Ref<Mesh> large = LargeFloor();
    Ref<Node> largeNode = PlacedNode(large, ZeroVector);
    Box* box = Solid(new Box(1.0f, 1.0f, 1.0f, false));
    // Off the diagonal: wholly over one triangle.
    Ref<Node> resting = PlacedNode(box, {-3.0f, 0.45f, -3.0f});
    collider.Pair(resting, box, largeNode, large);
    ASSERT_EQ(collider.contacts.size(), 4u);
    for (const auto& c : collider.contacts) {
        EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
        EXPECT_NEAR(c.normal.y, 1.0f, 1e-5f);
        // The box's lower face, clipped to the triangle.
        EXPECT_NEAR(c.point.y, -0.05f, 1e-5f);
    }
    // A sensor mesh: each point an intersection.
    collider.contacts.clear();
    large->flags = (large->flags & ~ComponentFlag::kSolid) | ComponentFlag::kSensor;
    collider.Pair(resting, box, largeNode, large);
    EXPECT_TRUE(collider.contacts.empty());
    ASSERT_EQ(collider.intersections.size(), 4u);
    EXPECT_EQ(collider.intersections[0].sensor, large.Get());
    EXPECT_EQ(collider.intersections[0].solidNode, resting.Get());
}

TEST(MeshOctreeRays, OptionTwoBuildsTheOctreeWhichFindsTheNearTriangle) {
    // Two sections: the first far along the ray, the second near.
    Ref<Mesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition,
             {{0, 0, -5}, {1, 0, -5}, {0, 1, -5}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}},
             {{0, 1, 2}, {3, 4, 5}});
    RayQuery query;
    query.origin = {0.2f, 0.2f, 0.0f};
    query.direction = {0.0f, 0.0f, -1.0f};
    EXPECT_TRUE(mesh->RayCast(query, query));
    EXPECT_NEAR(query.distance, 5.0f, 1e-5f);
    EXPECT_EQ(mesh->ExistingOctree(), nullptr);
    query.ResetHit();
    query.options = 2;
    EXPECT_TRUE(mesh->RayCast(query, query));
    EXPECT_NEAR(query.distance, 1.0f, 1e-5f);
    EXPECT_NE(mesh->ExistingOctree(), nullptr);
    // Every later cast walks it, whatever the options; a miss stays a miss.
    query.ResetHit();
    query.options = 0;
    EXPECT_TRUE(mesh->RayCast(query, query));
    EXPECT_NEAR(query.distance, 1.0f, 1e-5f);
    query.ResetHit();
    query.origin = {2.0f, 2.0f, 0.0f};
    EXPECT_FALSE(mesh->RayCast(query, query));
}

TEST(MeshOctreeRays, AGridAnswersAsEveryTriangleWould) {
    Ref<Mesh> floor = FloorMesh(12, -6.0f, -6.0f);
    floor->Octree();
    for (float x = -6.5f; x < 7.0f; x += 0.37f) {
        RayQuery query;
        query.origin = {x, 3.0f, x * 0.5f};
        query.direction = {0.1f, -1.0f, 0.05f};
        const bool inside = x + 0.3f >= -6.0f && x + 0.3f <= 6.0f && x * 0.5f + 0.15f >= -6.0f &&
                            x * 0.5f + 0.15f <= 6.0f;
        EXPECT_EQ(floor->RayCast(query, query), inside) << x;
        if (inside) {
            EXPECT_NEAR(query.distance, 3.0f, 1e-4f);
        }
    }
}

TEST(MeshOctreeMessages, ASolidMeshBuildsItsOctreeOnMessage23) {
    Ref<Mesh> floor = FloorMesh(2, 0.0f, 0.0f);
    UberMessage message(Mesh::kPrepareCollision, nullptr, nullptr);
    floor->Receive(&message);
    EXPECT_EQ(floor->ExistingOctree(), nullptr);
    floor->flags |= ComponentFlag::kSolid;
    floor->Receive(&message);
    EXPECT_NE(floor->ExistingOctree(), nullptr);
}

TEST(MeshOctreeSafety, ReplacingTheVertexBufferLeavesTheColliderOnTheFormerPositions) {
    SubstanceHook hook;
    Ref<Mesh> floor = FloorMesh(2, -1.0f, -1.0f);
    floor->flags |= ComponentFlag::kSolid;
    floor->Octree();
    // A new count replaces the buffer the records point into.
    floor->SetVertexFormat(Format::kPosition, 200);
    SetVertexElement(*floor, Format::kPositionElement, 0, {50.0f, 50.0f, 50.0f});
    RecordingCollider collider(&CollisionTable2d());
    Sphere* ball = new Sphere(0.5f, false);
    ball->flags |= ComponentFlag::kSolid;
    Ref<Node> ballNode = PlacedNode(ball, {-0.7f, 0.45f, -0.7f});
    Ref<Node> floorNode = PlacedNode(floor, ZeroVector);
    collider.Pair(ballNode, ball, floorNode, floor);
    EXPECT_EQ(collider.contacts.size(), 1u);
}

TEST(MeshOctreeSafety, TrianglesPastTheVerticesAreLeftOutWithOneLine) {
    Ref<Mesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The indices are edited after the commit, without a new one.
    uint16_t* indices = mesh->EditIndexData(Format::kIndex16);
    indices[1] = 7;
    LogCapture log;
    const MeshCollider& tree = *mesh->Octree();
    EXPECT_EQ(tree.TriangleCount(), 0);
    EXPECT_EQ(log.Count("**ERR** Mesh::BuildOctree left out 1 triangles"), 1);
}

}  // namespace
