/*
 * Checks the helpers that pull a dragged node into line: rounding a value to a grid, measuring a
 * node's box, and moving a point so that the node's edge meets a neighbour's. The neighbour search
 * puts the node at the point, walks the camera's room for nodes within reach, and shifts the point
 * by the smallest offset found. The tests therefore build a room, call the search from a known
 * point and compare the shifted point. Most positions are chosen so that the gap between two unit
 * blocks can be read off directly: centres 1.4 apart leave a gap of 0.4.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ToolTesting.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "editor/Snapping.h"
#include "scene/Camera.h"
#include "scene/ListContainer.h"
#include "scene/VoxelContainer.h"

namespace {

// Counts the nodes a walk offers.
class Counter : public ProximityVisitor {
public:
    // Returning false lets the walk go on to the next node, so seen ends up holding the nodes in
    // visiting order.
    bool VisitNode(Node* node) override {
        seen.push_back(node);
        return false;
    }
    bool VisitContainer(Container*) override { return true; }
    std::vector<Node*> seen;
};

class SnappingTest : public ::testing::Test, public ToolFixture {
protected:
    // The moved node at the origin, snapped from there.
    Vector Snap(bool* found = nullptr) {
        // The search reads the point as its start and writes the result back into it, so each call
        // begins again at the origin.
        Vector point = ZeroVector;
        const bool hit = SnapToNeighbours(*editor, moved, point);
        if (found) {
            *found = hit;
        }
        return point;
    }

    // It has no parent and so is not among the room's kids, where the search would meet it as its
    // own neighbour.
    Ref<Node> moved = MakeBlockNode("Moved", nullptr, ZeroVector);
};

}  // namespace

TEST(SnapToGridTest, RoundsHalfAwayFromZeroAndLeavesAMissingGridAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value, step, snapped;
    } cases[] = {
        {0.74f, 0.5f, 0.5f}, {0.75f, 0.5f, 1.0f}, {-0.75f, 0.5f, -1.0f}, {0.0f, 0.5f, 0.0f},
        {-0.2f, 0.5f, 0.0f}, {3.0f, 0.0f, 3.0f},  {3.0f, inf, 3.0f},     {3.0f, nan, 3.0f},
    };
    // 0.74 / 0.5 is 1.48 and rounds to one step, 0.75 / 0.5 is 1.5 and goes up to two. A step of
    // zero, infinity or NaN hands the value back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(SnapToGrid(c.value, c.step), c.snapped) << c.value << " by " << c.step;
    }
    // The table cannot catch a negative zero, because -0.0f compares equal to 0.0f. Rounding -0.4
    // steps could leave one, so the sign bit is checked separately.
    EXPECT_FALSE(std::signbit(SnapToGrid(-0.2f, 0.5f)));
}

TEST(MeasureNodeTest, ShapesDeclareTheBox) {
    // This test runs without the fixture, so it prepares the cosine table itself before an angle
    // is turned into a matrix.
    InitCosineTable();
    Ref<Node> bare = MakeNode("Bare");
    Vector half, centre;
    // A node without a shape still measures as a unit box around its origin.
    MeasureNode(bare, half, centre, true);
    ExpectAt(half, Vector{0.5f, 0.5f, 0.5f});
    ExpectAt(centre, ZeroVector);

    Ref<Node> slabbed = MakeNode("Slabbed");
    TestSlab* slab = new TestSlab();
    slab->width = 2.0f;
    slab->height = 1.0f;
    slabbed->AddComponent(slab, true);
    MeasureNode(slabbed, half, centre, false);
    ExpectAt(half, Vector{1.0f, 0.5f, 1.0f});

    // The box holds the origin, whatever the shape's centre.
    Ref<Node> off = MakeNode("Off");
    TestBlock* block = new TestBlock();
    block->width = block->height = block->depth = 2.0f;
    block->centre = {3.0f, 0.0f, 0.0f};
    off->AddComponent(block, true);
    // The block spans x from 2 to 4. Stretched to take in the origin, the box runs from 0 to 4,
    // which gives half size 2 and centre 2; y and z already straddle zero and keep half size 1.
    MeasureNode(off, half, centre, false);
    ExpectAt(half, Vector{2.0f, 1.0f, 1.0f});
    ExpectAt(centre, Vector{2.0f, 0.0f, 0.0f});

    Ref<Node> ball = MakeNode("Ball");
    TestBall* shape = new TestBall();
    shape->radius = 0.25f;
    ball->AddComponent(shape, true);
    MeasureNode(ball, half, centre, false);
    ExpectAt(half, Vector{0.25f, 0.25f, 0.25f});

    // A quarter turn about z swaps the world x and y extents.
    Ref<Node> turned = MakeBlockNode("Turned", nullptr, ZeroVector, {4.0f, 2.0f, 1.0f});
    EulerAngles quarter = {0, 0, 16384};
    quarter.ToMatrix(turned->local);
    // ToMatrix wrote only the local matrix, so the world matrix has to be recomputed before the
    // node is measured. The half sizes 2, 1 and 0.5 then come out as 1, 2 and 0.5.
    turned->RecomputeWorld();
    MeasureNode(turned, half, centre, true);
    EXPECT_NEAR(half.x, 1.0f, 1e-3f);
    EXPECT_NEAR(half.y, 2.0f, 1e-3f);
    EXPECT_NEAR(half.z, 0.5f, 1e-3f);
}

TEST_F(SnappingTest, AnEdgeWithinTheToleranceSnapsAndOneBeyondDoesNot) {
    // Facing edges lie half a unit from each centre, so 1.4 leaves a gap of 0.4, inside the
    // tolerance, and 1.6 a gap of 0.6, outside it. The sign of the shift follows the side the
    // neighbour is on.
    const struct {
        float at;
        bool found;
        float snapped;
    } cases[] = {{1.4f, true, 0.4f}, {1.6f, false, 0.0f}, {-1.4f, true, -0.4f}};
    for (const auto& c : cases) {
        Ref<Node> other = MakeBlockNode("Other", room, {c.at, 0.0f, 0.0f});
        bool found = false;
        const Vector point = Snap(&found);
        EXPECT_EQ(found, c.found) << c.at;
        EXPECT_NEAR(point.x, c.snapped, 1e-6f) << c.at;
        EXPECT_EQ(point.y, 0.0f);
        // Taking the block out of the room leaves the next case with only its own neighbour.
        other->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    // The node was put at the point before the search.
    Vector point = {0.0f, 7.0f, 0.0f};
    SnapToNeighbours(*editor, moved, point);
    EXPECT_EQ(moved->WorldPosition().y, 7.0f);
}

TEST_F(SnappingTest, TheSmallestTotalWinsAndTheFirstVisitedOnATie) {
    MakeBlockNode("Far", room, {1.4f, 0.0f, 0.0f});
    MakeBlockNode("Near", room, {0.0f, 1.3f, 0.0f});
    // Near offers 0.3 and Far 0.4. The winner supplies the whole shift: x stays 0 and is not
    // filled in from Far.
    EXPECT_NEAR(Snap().y, 0.3f, 1e-6f);
    EXPECT_EQ(Snap().x, 0.0f);

    room->RemoveAllKids();
    Node* right = MakeBlockNode("Right", room, {1.3f, 0.0f, 0.0f});
    Node* up = MakeBlockNode("Up", room, {0.0f, 1.3f, 0.0f});
    // Both blocks now offer 0.3. The counter walks the same room to learn which is met first, so
    // the test does not depend on the order in which the container keeps its kids.
    Counter order;
    order.radius = 100.0f;
    room->Accept(order);
    ASSERT_EQ(order.seen.size(), 2u);
    const Vector point = Snap();
    if (order.seen[0] == right) {
        EXPECT_NEAR(point.x, 0.3f, 1e-6f);
        EXPECT_EQ(point.y, 0.0f);
    } else {
        EXPECT_EQ(order.seen[0], up);
        EXPECT_NEAR(point.y, 0.3f, 1e-6f);
    }
}

TEST_F(SnappingTest, SelectedNodesAndNodesOutOfReachAreNoTargets) {
    Node* near = MakeBlockNode("Near", room, {0.0f, 1.3f, 0.0f});
    MakeBlockNode("Far", room, {1.4f, 0.0f, 0.0f});
    editor->Select(near, Editor::kAdd);
    // Near would win with 0.3 if it counted; 0.4 shows that being selected excluded it.
    EXPECT_NEAR(Snap().x, 0.4f, 1e-6f);
    editor->ClearSelection();
    // A neighbour whose sphere does not reach is never measured.
    near->radius = 0.0f;
    Ref<Node> lone = MakeBlockNode("Lone", nullptr, ZeroVector);
    // With radii 0.1 and 0, the spheres of Lone and Near cannot span the 1.3 between them. Near's
    // better offer is thus never seen, and Far's 0.4 wins again.
    lone->radius = 0.1f;
    Vector point = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(SnapToNeighbours(*editor, lone, point));
    EXPECT_NEAR(point.x, 0.4f, 1e-6f);
    // Without a room there is nothing to snap to.
    CurrentCamera()->SetRoom(nullptr);
    bool found = true;
    ExpectAt(Snap(&found), ZeroVector);
    EXPECT_FALSE(found);
}

TEST_F(SnappingTest, AVoxelRoomOffersOnlyTheNodesNearTheSphere) {
    Ref<VoxelContainer> voxels = new VoxelContainer();
    for (int32_t i = 0; i < 40; ++i) {
        for (int32_t j = 0; j < 40; ++j) {
            MakeBlockNode("Tile", voxels, {3.0f * static_cast<float>(i), 3.0f * static_cast<float>(j), 0.0f});
        }
    }
    // A sphere this large is kept in the grid's overflow list instead of its cells. The grid is
    // built only after every kid has been added, so that it covers them all.
    Node* big = MakeBlockNode("Big", voxels, {200.0f, 0.0f, 0.0f});
    big->radius = 20.0f;
    voxels->BuildGrid();
    ASSERT_EQ(voxels->Grid().overflow.Count(), 1);
    CurrentCamera()->SetRoom(voxels);

    Counter near;
    near.radius = 3.5f;
    near.worldCentre = {30.0f, 30.0f, 0.0f};
    voxels->AcceptInSphere(near, near.worldCentre, near.radius);
    // The room holds 1601 nodes, so the bound shows that the walk skipped most of them. It may
    // still offer some that do not reach.
    EXPECT_LT(near.seen.size(), 60u);
    // Every node whose sphere reaches is among them.
    int reaching = 0;
    for (int32_t i = 0; i < voxels->GetKids().Count(); ++i) {
        Node* kid = voxels->GetKids()[i];
        const float reach = near.radius + kid->radius;
        if ((kid->WorldPosition() - near.worldCentre).LengthSquared() < reach * reach) {
            ++reaching;
            EXPECT_NE(std::find(near.seen.begin(), near.seen.end(), kid), near.seen.end());
        }
    }
    // These are the tile at (30, 30) and the eight around it. The diagonal ones are 4.24 away and
    // just reach, while the next ring starts at 6.
    EXPECT_EQ(reaching, 9);

    // The snap there is the one a plain list finds.
    Vector point = {31.4f, 30.0f, 0.0f};
    // The tile at x = 30 is 1.4 away and pulls the point back by 0.4 to 31. The one at 33 leaves a
    // gap of 0.6, beyond the tolerance.
    EXPECT_TRUE(SnapToNeighbours(*editor, moved, point));
    EXPECT_NEAR(point.x, 31.0f, 1e-5f);
    EXPECT_NEAR(point.y, 30.0f, 1e-5f);
}
