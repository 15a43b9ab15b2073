/*
 * Drives the rotate tool through a test editor and checks the resulting node angles, positions,
 * undo records and reference angles. Input arrives in three ways: as mouse events, as a one-finger
 * sweep, or by calling RotateBy and ApplyRotation directly. Each test first selects nodes, because
 * the last one made current is the pivot the others turn about. Results are read back from the
 * world matrices, so a turn counts only once it has reached the node. Angles are integers with
 * 16384 to a quarter turn, and the tolerances on them are in those units.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolTesting.h"
#include "core/Matrix.h"
#include "editor/RotateTool.h"
#include "editor/Snapping.h"
#include "scene/Physics.h"

namespace {

using Names = std::vector<std::string>;

// ToolFixture is a base class, so its editor already exists when the tool member is constructed
// from it. The three blocks a, b and c stand at x = 1, 2 and 3, which is pixel 10, 20 and 30.
class RotateToolTest : public ::testing::Test, public ToolFixture {
protected:
    void SetUp() override {
        PlaceThreeBlocks(&tool);
    }
    // Selects the nodes and makes the last one current.
    void Select(std::initializer_list<Node*> nodes) {
        // Nodes are added to whatever is already selected, so a test that selects again in a loop
        // has to clear the selection first.
        for (Node* node : nodes) {
            editor->Select(node, Editor::kAdd);
            editor->SetCurrentNode(node);
        }
    }
    static EulerAngles AnglesOf(const Node* node) {
        EulerAngles angles = {0, 0, 0};
        angles.FromMatrix(node->WorldMatrix());
        return angles;
    }
    // A one-finger drag from the start pixel to the end pixel.
    void Sweep(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        TouchPoint& touch = finger.touch;
        touch.startX = touch.x = x0;
        touch.startY = touch.y = y0;
        // The touch still holds the start pixel while TouchMove receives the end pixel as
        // arguments. Only afterwards is the touch moved on, so that TouchUp sees the finger where
        // it was lifted.
        tool.TouchDown(&touch, 0, &finger);
        tool.TouchMove(&touch, x1, y1, 0, &finger);
        touch.x = x1;
        touch.y = y1;
        tool.TouchUp(&touch, 0, &finger);
    }

    RotateTool tool{editor.Get()};
    TestTouches finger;
};

}  // namespace

TEST_F(RotateToolTest, StartsAsTheRotateTool) {
    EXPECT_EQ(tool.GetName().Text(), std::string("Rotate"));
    EXPECT_EQ(tool.shortcut, 'e');
    EXPECT_EQ(tool.startOrientation.w, 1.0f);
}

TEST_F(RotateToolTest, ANodeWithAMiddleAngleStandsStillUntilTurned) {
    // Turned by all three angles, the middle one too, in either sense.
    for (const Angle middle : {Angle(0x0C00), Angle(-0x0C00)}) {
        SCOPED_TRACE(middle);
        const EulerAngles placed = {0x1000, middle, 0x0400};
        Matrix world = c->WorldMatrix();
        placed.ToMatrix(world);
        c->world.matrix = world;
        c->local.m[15] = 0.0f;
        c->world.inverse.m[15] = 0.0f;
        c->TransformChanged(c, 0);
        editor->ClearSelection();
        Select({c});
        Matrix rebuilt = world;
        // Selecting c filled the reference angles from its matrix. Turning them back into a matrix
        // must give the same placement, otherwise the first step of a drag would make the node
        // jump.
        editor->referenceAngles.ToMatrix(rebuilt);
        for (int32_t i = 0; i < 12; ++i) {
            EXPECT_NEAR(rebuilt.m[i], world.m[i], 1e-3f) << i;
        }
        // The rotate tool's first step from these angles changes nothing.
        tool.ApplyRotation(editor->referenceAngles);
        for (int32_t i = 0; i < 12; ++i) {
            EXPECT_NEAR(c->WorldMatrix().m[i], world.m[i], 1e-3f) << i;
        }
        EXPECT_TRUE(UndoFlags().empty());
    }
}

// The expected value is -15 / 360 * 65536 = -2730.67, cut to -2730. The reference angle must match
// exactly, while the angle read back from the matrix may be off by a few units.
TEST_F(RotateToolTest, AboutAnAxisNormalOnlyThatAngleChanges) {
    Select({c});
    // The mouse turns -1500 degrees across the screen: 10 of 1000 pixels
    // are -15 degrees.
    Point(30, 0, 1);
    tool.KeyDown(KeyCode::kMouseButton, 0);
    Point(40, 0, 1);
    EXPECT_EQ(tool.MouseMove(40, 0), 1);
    const EulerAngles turned = AnglesOf(c);
    EXPECT_EQ(turned.x, 0);
    EXPECT_EQ(turned.y, 0);
    EXPECT_NEAR(turned.z, -2730, 10);
    EXPECT_EQ(editor->referenceAngles.z, -2730);
    ExpectAt(c->WorldPosition(), Vector{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(UndoFlags(), std::vector<int32_t>{3});
}

// The normal (0.6, 0.8, 0) has length 1 and lies along no axis, so the turn cannot be made by
// changing a single angle. A vector along the normal must come out unchanged.
TEST_F(RotateToolTest, AboutAnyOtherNormalItTurnsAboutTheNormal) {
    editor->EditPlane = {0.6f, 0.8f, 0.0f};
    Select({c});
    tool.RotateBy(20, 0, 1.0f, false);
    const Matrix& m = c->WorldMatrix();
    Vector n;
    m.Rotate(editor->EditPlane, n);
    EXPECT_NEAR(n.x, 0.6f, 1e-3f);
    EXPECT_NEAR(n.y, 0.8f, 1e-3f);
    EXPECT_NEAR(n.z, 0.0f, 1e-3f);
    // A unit vector across the normal turns by the 20 degrees.
    const Vector across = {0.0f, 0.0f, 1.0f};
    Vector turned;
    m.Rotate(across, turned);
    // The arc cosine gives the size of the turn but not its sense, so 20 and -20 degrees would
    // both pass here.
    EXPECT_NEAR(std::acos(across.Dot(turned)) * 180.0f / 3.1415927f, 20.0f, 0.3f);
}

TEST_F(RotateToolTest, AQuarterSweepTurnsAQuarterWhateverTheDistance) {
    // Clearing the flags turns grid snapping off, so the swept angle arrives unrounded.
    editor->flags = 0;
    Select({c});
    for (const int32_t d : {5, 10, 50}) {
        // c is at pixel (30, 0). The finger goes from d pixels beside it to d pixels off along the
        // other axis, a quarter circle around the node for any d.
        Sweep(30 + d, 0, 30, d);
        EXPECT_NEAR(AnglesOf(c).z, 16384, 2) << d;
        EXPECT_EQ(AnglesOf(c).x, 0);
        ExpectAt(c->WorldPosition(), Vector{3.0f, 0.0f, 0.0f});
        // Undo brings c back to angle 0, so the next distance starts from the same place instead
        // of adding a further quarter.
        EXPECT_TRUE(editor->Undo());
        EXPECT_EQ(AnglesOf(c).z, 0);
    }
    // The other way round is the other sense.
    Sweep(30, 10, 40, 0);
    EXPECT_NEAR(AnglesOf(c).z, -16384, 2);
}

// Both passes turn every node by the same angle and differ only in position. When orbiting, the
// offset from c, (-2, 0, 0) for a and (-1, 0, 0) for b, is rotated by c's matrix and added to c's
// position; in place, the positions stay.
TEST_F(RotateToolTest, TheOthersOrbitTheCurrentNodeOrTurnInPlace) {
    for (const bool inPlace : {false, true}) {
        editor->flags = inPlace ? ToolContext::kTurnEachInPlace : 0;
        editor->ClearSelection();
        Select({a, b, c});
        tool.RotateBy(-100, 0, 0.9f, false);  // a quarter turn
        const Matrix& r = c->WorldMatrix();
        for (Node* node : {a, b}) {
            EXPECT_NEAR(AnglesOf(node).z, AnglesOf(c).z, 2);
            const Vector before = {node == a ? 1.0f : 2.0f, 0.0f, 0.0f};
            Vector orbit;
            r.Rotate(before - Vector{3.0f, 0.0f, 0.0f}, orbit);
            ExpectAt(node->WorldPosition(), inPlace ? before : Vector{3.0f, 0.0f, 0.0f} + orbit);
        }
        // RotateBy was called without a press or a release, so the edit is closed by hand before
        // it is undone.
        tool.EndEdit();
        EXPECT_TRUE(editor->Undo());
        ExpectAt(a->WorldPosition(), Vector{1.0f, 0.0f, 0.0f});
        EXPECT_EQ(AnglesOf(a).z, 0);
    }
}

TEST_F(RotateToolTest, SnappedAnglesAreWholeStepsOfSnapAngle) {
    const struct {
        float degrees;
        Angle units;
    } cases[] = {{22.5f, 4096}, {30.0f, 4096}, {90.0f, 16384}, {85.0f, 16384}, {180.0f, 32767}, {-22.5f, -4095},
                 {-10.0f, 0}};
    // 30 degrees is 1.33 steps of 22.5 and goes down to one step, 85 is 3.78 steps and goes up to
    // four. 180 degrees would be 32768, one more than a 16-bit angle holds, hence 32767.
    for (const auto& c : cases) {
        EXPECT_EQ(SnapAngleToGrid(DegreesToAngle(c.degrees), 22.5f), c.units) << c.degrees;
    }
    editor->flags = ToolContext::kGridSnap;
    Select({c});
    tool.ApplyRotation({0, 0, DegreesToAngle(50.0f)});
    // 50 degrees is 2.22 steps, so the node shows two steps, 45 degrees or 8192 units.
    EXPECT_NEAR(AnglesOf(c).z, 8192, 2);
    // The unsnapped angles are kept, so small steps add up.
    EXPECT_EQ(editor->referenceAngles.z, DegreesToAngle(50.0f));
}

TEST_F(RotateToolTest, AStepThatChangesNothingMakesNoRecords) {
    Select({a, c});
    tool.RotateBy(0, 0, 1.0f, false);
    EXPECT_TRUE(UndoFlags().empty());
    EXPECT_FALSE(tool.IsEditing());
    EXPECT_EQ(editor->started, 0);
    // The first real step makes them, first record from the last node.
    tool.RotateBy(10, 0, 1.0f, false);
    tool.RotateBy(10, 0, 1.0f, false);
    // Two nodes give two records, listed newest first, and the second step reuses them. The oldest
    // record carries 1 and the newest 2, which is why a single record elsewhere shows 3.
    EXPECT_EQ(UndoFlags(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(editor->started, 1);
    EXPECT_NEAR(AnglesOf(a).z, DegreesToAngle(20.0f), 10);
}

// Mended: with a current node and nothing selected, the drag makes no
// records and turns nothing else; the edited node still turns by itself.
TEST_F(RotateToolTest, AnEmptySelectionTurnsOnlyTheEditedNode) {
    // c is made current but never selected, so the steps find nothing to turn.
    editor->SetCurrentNode(c);
    tool.RotateBy(10, 0, 1.0f, false);
    tool.RotateBy(10, 0, 1.0f, false);
    EXPECT_TRUE(UndoFlags().empty());
    EXPECT_FALSE(tool.IsEditing());
    for (Node* node : {a, b, c}) {
        EXPECT_EQ(AnglesOf(node).z, 0);
    }

    Ref<Node> prototype = MakeBlockNode("Tile", nullptr, ZeroVector);
    editor->SetEditedNode(prototype);
    // Pixel 50 puts the edited node at x = 5, the position it must still have after the turn.
    Point(50, 0, 0);
    editor->PlaceEditedNode(true);
    Node* edited = editor->EditedNode();
    ASSERT_EQ(editor->CurrentNode(), edited);
    Ref<Physics> body = new Physics();
    // The body is attached just for this one turn, so its orientation shows what RotateBy passed
    // on to it. The editor's own orientation must follow the same quaternion.
    edited->physics = body.Get();
    tool.RotateBy(-60, 0, 1.0f, false);
    edited->physics = nullptr;
    EXPECT_NEAR(AnglesOf(edited).z, DegreesToAngle(-60.0f), 10);
    ExpectAt(edited->WorldPosition(), Vector{5.0f, 0.0f, 0.0f});
    EXPECT_TRUE(UndoFlags().empty());
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix(q, edited->WorldMatrix());
    EXPECT_NEAR(body->orientation.z, q.z, 1e-5f);
    EXPECT_NEAR(body->orientation.w, q.w, 1e-5f);
    EXPECT_NEAR(editor->orientation.z, q.z, 1e-5f);
}
