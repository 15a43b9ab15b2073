#include <gtest/gtest.h>

#include "ToolTesting.h"
#include "core/CosineTable.h"
#include "editor/ScootTool.h"

namespace {

using Names = std::vector<std::string>;

class ScootToolTest : public ::testing::Test, public ToolFixture {
protected:
    void SetUp() override {
        PlaceThreeBlocks(&tool);
    }
    void SelectAll() {
        for (Node* node : {a, b, c}) {
            editor->Select(node, Editor::kAdd);
        }
    }
    // As a mouse presented as a touch screen presses: the button, then the
    // finger, which takes the current node's position as the reference.
    void Press(int32_t x, int32_t y = 0) {
        Point(x, y, 1);
        pointer->flags &= ~Mouse::kDragged;
        tool.KeyDown(KeyCode::kMouseButton, 0);
        tool.TouchDown(&finger.touch, 0, &finger);
    }
    void DragTo(int32_t x, int32_t y = 0) {
        Point(x, y, pointer->flags & Mouse::kButtons);
        if (pointer->flags & Mouse::kButtons) {
            pointer->flags |= Mouse::kDragged;
        }
        tool.MouseMove(x, y);
    }
    void Release() {
        Point(pointer->x, pointer->y, 0);
        tool.KeyUp(KeyCode::kMouseButton, 0);
    }
    float X(Node* node) const { return node->WorldPosition().x; }

    ScootTool tool{editor.Get()};
    TestTouches finger;
};

}  // namespace

TEST_F(ScootToolTest, StartsAsTheMoveTool) {
    EXPECT_EQ(tool.GetName().Text(), std::string("Scoot"));
    EXPECT_EQ(tool.shortcut, 'w');
    EXPECT_EQ(tool.mode, ScootTool::kInPlane);
    ExpectAt(tool.vector, Vector{0.0f, 0.0f, 1.0f});
    EXPECT_EQ(editor->CurrentTool(), &tool);
}

TEST_F(ScootToolTest, ADragOfThreeNodesIsOneStepOfThreeRecords) {
    SelectAll();
    Press(30);
    EXPECT_EQ(editor->CurrentNode(), c);
    for (int32_t x = 31; x <= 40; ++x) {
        DragTo(x);
    }
    EXPECT_EQ(editor->started, 1);
    EXPECT_EQ(tool.DragRecordCount(), 3);
    // Newest first: C, B, A.
    EXPECT_EQ(UndoFlags(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_NEAR(X(a), 2.0f, 1e-5f);
    EXPECT_NEAR(X(b), 3.0f, 1e-5f);
    EXPECT_NEAR(X(c), 4.0f, 1e-5f);
    EXPECT_EQ(editor->Selected(), (Names{"A", "B", "C"}));
    Release();
    EXPECT_EQ(editor->finished, 1);
    EXPECT_EQ(tool.DragRecordCount(), 0);
    EXPECT_TRUE(editor->Undo());
    EXPECT_NEAR(X(a), 1.0f, 1e-5f);
    EXPECT_NEAR(X(b), 2.0f, 1e-5f);
    EXPECT_NEAR(X(c), 3.0f, 1e-5f);
    EXPECT_FALSE(editor->Undo());
    // The next drag makes records of its own.
    Press(30);
    DragTo(35);
    EXPECT_EQ(editor->started, 2);
    EXPECT_EQ(UndoFlags().size(), 3u);
}

TEST_F(ScootToolTest, AMoveThatSnapsBackMakesNoRecord) {
    editor->flags = ToolContext::kGridSnap;
    editor->Select(c, Editor::kAdd);
    Press(30);
    DragTo(31);
    EXPECT_TRUE(UndoFlags().empty());
    EXPECT_EQ(editor->started, 0);
    EXPECT_EQ(X(c), 3.0f);
    DragTo(33);
    EXPECT_EQ(UndoFlags(), std::vector<int32_t>{3});
    EXPECT_EQ(X(c), 3.5f);
    // Snapping to a neighbour instead: C's edge 0.4 from B's lines up.
    editor->flags = ToolContext::kNeighbourSnap | ToolContext::kGridSnap;
    DragTo(34);
    EXPECT_NEAR(X(c), 3.0f, 1e-5f);
}

TEST_F(ScootToolTest, EachAxisSnapsToItsOwnGridSize) {
    editor->flags = ToolContext::kGridSnap;
    editor->SnapSize = {0.5f, 0.25f, 1.0f};
    editor->Select(c, Editor::kAdd);
    Press(30);
    // To (3.7, 0.3): x on halves, y on quarters.
    DragTo(37, 3);
    ExpectAt(c->WorldPosition(), Vector{3.5f, 0.25f, 0.0f});
    DragTo(38, 4);
    ExpectAt(c->WorldPosition(), Vector{4.0f, 0.5f, 0.0f});
}

TEST_F(ScootToolTest, TheEditDepthFollowsTheMovedNode) {
    Node* high = MakeBlockNode("High", room, {5.0f, 0.0f, 2.0f});
    view.pickable.push_back(high);
    Press(50);
    ASSERT_EQ(editor->CurrentNode(), high);
    DragTo(52, 4);
    ExpectAt(high->WorldPosition(), Vector{5.2f, 0.4f, 2.0f});
    EXPECT_EQ(editor->editDepth, 2.0f);
    editor->editDepth = 0.0f;
    DragTo(52, 4);
    EXPECT_EQ(editor->editDepth, 2.0f);
}

TEST_F(ScootToolTest, AxisModeFollowsTheVectorAndTouchesDragFromTheNode) {
    TestTouches touches;
    editor->Select(b, Editor::kAdd);
    Press(20);
    tool.mode = ScootTool::kAlongVector;
    tool.vector = {1.0f, 0.0f, 0.0f};
    TouchPoint& touch = touches.touch;
    touch.x = 20;
    touch.y = 0;
    tool.TouchDown(&touch, 0, &touches);
    EXPECT_EQ(tool.TouchMove(&touch, 25, 5, 0, &touches), 1);
    ExpectAt(b->WorldPosition(), Vector{2.5f, 0.0f, 0.0f});
    tool.mode = ScootTool::kInPlane;
    tool.vector = {0.0f, 0.0f, 1.0f};
    touch.x = 25;
    touch.y = 5;
    tool.TouchMove(&touch, 30, 10, 0, &touches);
    ExpectAt(b->WorldPosition(), Vector{3.0f, 0.5f, 0.0f});
    // Two fingers are not a drag.
    touches.count = 2;
    EXPECT_EQ(tool.TouchMove(&touch, 40, 10, 0, &touches), 0);
    touches.count = 1;
    tool.TouchUp(&touch, 0, &touches);
    EXPECT_EQ(editor->finished, 1);
    EXPECT_EQ(UndoFlags(), std::vector<int32_t>{3});
    // The mouse ignores the mode: the secondary button chooses the axis.
    tool.mode = ScootTool::kAlongVector;
    tool.vector = {1.0f, 0.0f, 0.0f};
    Press(30, 5);
    Point(35, 10, 3);
    tool.MouseMove(35, 10);
    ExpectAt(b->WorldPosition(), Vector{3.5f, 0.5f, 0.0f});
}

TEST_F(ScootToolTest, DraggingTheEditedNodePaintsCopies) {
    editor->flags = ToolContext::kGridSnap;
    Ref<Node> hidden = MakeBlockNode("Hidden", room, {9.0f, 9.0f, 0.0f});
    Ref<Node> prototype = MakeBlockNode("Tile", nullptr, ZeroVector);
    editor->SetEditedNode(prototype);
    Point(3, 3, 0);
    editor->PlaceEditedNode(true);
    Node* edited = editor->EditedNode();
    ASSERT_EQ(edited->GetParent(), room.Get());
    Array<Node*> hide;
    hide.Append(hidden.Get());
    editor->HideNodes(hide);
    const int32_t kids = room->GetKids().Count();

    // The press drops a copy; the hidden node's removal joins its step.
    Press(3, 3);
    EXPECT_EQ(room->GetKids().Count(), kids);
    EXPECT_EQ(hidden->GetParent(), nullptr);
    ExpectAt(editor->dropAnchor, Vector{0.3f, 0.3f, 0.0f});
    // Each step of the drag drops another, snapped to the grid anchored at
    // the first drop, each its own undo step.
    DragTo(10, 3);
    ExpectAt(edited->WorldPosition(), Vector{0.8f, 0.3f, 0.0f});
    DragTo(16, 3);
    ExpectAt(edited->WorldPosition(), Vector{1.8f, 0.3f, 0.0f});
    EXPECT_EQ(room->GetKids().Count(), kids + 2);
    EXPECT_EQ(tool.DragRecordCount(), 0);
    EXPECT_TRUE(editor->Undo());
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(room->GetKids().Count(), kids);
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(room->GetKids().Count(), kids);
    EXPECT_EQ(hidden->GetParent(), room.Get());
    EXPECT_FALSE(editor->Undo());

    // An editor that says no gets no copies.
    editor->dropCopies = false;
    DragTo(30, 3);
    EXPECT_EQ(UndoFlags().size(), 0u);
}

TEST_F(ScootToolTest, WithoutACurrentEditorNothingIsToldAndCopiesAreDropped) {
    Editor::SetCurrent(nullptr);
    editor->Select(a, Editor::kAdd);
    Press(10);
    DragTo(15);
    EXPECT_NEAR(X(a), 1.5f, 1e-5f);
    EXPECT_TRUE(editor->moved.empty());
    Release();
    Ref<Node> prototype = MakeBlockNode("Tile", nullptr, ZeroVector);
    editor->SetEditedNode(prototype);
    Point(50, 50, 0);
    editor->PlaceEditedNode(true);
    Press(50, 50);
    DragTo(60, 50);
    EXPECT_EQ(UndoFlags(), (std::vector<int32_t>{3, 3, 3}));
}

// Mended: the context ends a running drag's edit before an undo, a redo or a
// clearing, so the tool never touches records the queue moved or deleted.
TEST_F(ScootToolTest, AnUndoInTheMiddleOfADragEndsItsEdit) {
    SelectAll();
    Press(30);
    DragTo(32);
    DragTo(34);
    EXPECT_TRUE(editor->Undo());
    EXPECT_EQ(editor->finished, 1);
    EXPECT_FALSE(tool.IsEditing());
    EXPECT_EQ(tool.DragRecordCount(), 0);
    EXPECT_NEAR(X(a), 1.0f, 1e-5f);
    // The next step starts a new edit with new records.
    DragTo(36);
    EXPECT_EQ(editor->started, 2);
    EXPECT_EQ(UndoFlags(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_NEAR(X(a), 1.6f, 1e-5f);
    EXPECT_NEAR(X(c), 3.6f, 1e-5f);
    editor->ClearUndoList(UndoQueue::List::kUndo);
    EXPECT_EQ(editor->finished, 2);
    DragTo(38);
    EXPECT_EQ(UndoFlags(), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_TRUE(editor->Undo());
    EXPECT_NEAR(X(a), 1.6f, 1e-5f);
    EXPECT_TRUE(editor->Redo());
    EXPECT_NEAR(X(a), 1.8f, 1e-5f);
}

// Mended: records hold the local matrix that puts the node where the tool
// showed it, under a moved and turned parent too.
TEST_F(ScootToolTest, AChildOfATurnedParentLandsWhereShown) {
    Node* parent = MakeBlockNode("Parent", room, {10.0f, 0.0f, 0.0f});
    EulerAngles quarter = {0, 0, 16384};
    quarter.ToMatrix(parent->local);
    parent->RecomputeWorld();
    Node* kid = MakeBlockNode("Kid", parent, {1.0f, 0.0f, 0.0f});
    const Vector start = kid->WorldPosition();
    EXPECT_NEAR(start.x, 10.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(start.y), 1.0f, 1e-4f);
    view.pickable = {kid};
    editor->Select(kid, Editor::kAdd);
    int32_t pixel[2];
    view.WorldToScreen(pixel, start);
    Press(pixel[0], pixel[1]);
    DragTo(pixel[0] + 10, pixel[1]);
    ExpectAt(kid->WorldPosition(), start + Vector{1.0f, 0.0f, 0.0f});
    DragTo(pixel[0] + 10, pixel[1] + 20);
    ExpectAt(kid->WorldPosition(), start + Vector{1.0f, 2.0f, 0.0f});
    Release();
    EXPECT_TRUE(editor->Undo());
    ExpectAt(kid->WorldPosition(), start);
    EXPECT_TRUE(editor->Redo());
    ExpectAt(kid->WorldPosition(), start + Vector{1.0f, 2.0f, 0.0f});
}

TEST_F(ScootToolTest, ACancelledDragEndsWhereItStandsAndAClickCancelledKeepsTheSelection) {
    SelectAll();
    Press(30);
    for (int32_t x = 31; x <= 40; ++x) {
        DragTo(x);
    }
    tool.CancelHeld(&finger);
    EXPECT_EQ(editor->finished, 1);
    EXPECT_EQ(tool.DragRecordCount(), 0);
    EXPECT_FALSE(tool.IsEditing());
    EXPECT_NEAR(X(c), 4.0f, 1e-5f);
    // One step, as after a release.
    EXPECT_TRUE(editor->Undo());
    EXPECT_NEAR(X(c), 3.0f, 1e-5f);
    EXPECT_FALSE(editor->Undo());

    // A click on one node of the three, whose release would keep only it.
    pointer->flags = 0;
    Press(30);
    tool.CancelHeld(&finger);
    EXPECT_EQ(editor->Selected(), (Names{"A", "B", "C"}));
}
