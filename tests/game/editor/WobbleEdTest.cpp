/*
 * Checks the editor object itself: what construction and Setup leave behind, which widgets each
 * mode puts up, how showing and hiding borrow the screen, where the toolbar lands, and how the
 * selection is reached as a property. The tests differ in how far they take the editor first: some
 * read it as constructed, one calls only Setup, and others call Open() to have it shown in editing
 * mode. Order matters in several of them, because the editor remembers what it found when it was
 * shown and gives back only that when it is hidden.
 */
#include "EditorOverlayTesting.h"
#include "animation/NodeAnimator.h"
#include "core/ScreenSize.h"
#include "editor/ScootTool.h"
#include "object/Class.h"
#include "object/Connection.h"
#include "render/ClearPasses.h"
#include "scene/Camera.h"
#include "ui/InputDevice.h"
#include "PropertyTesting.h"

namespace {

// Finds the "Selected" list on the object, then builds a property for one element from the list's
// element type and the index. The index is not checked here, so callers can ask for places past
// the end.
Property SelectedElement(WobbleEd& editor, int32_t index) {
    Editor& asEditor = editor;
    const Property list = Property::ForObject(&asEditor).Find(String::Wrap("Selected"));
    return Property(&asEditor, list.info->Element(), index);
}

}  // namespace

class WobbleEdTest : public EditorOverlayTest {};

TEST_F(WobbleEdTest, ConstructionMakesTheCurrentEditorShowingNothing) {
    EXPECT_EQ(ed->Mode(), WobbleEd::kNoMode);
    EXPECT_EQ(CurrentEditor(), static_cast<Editor*>(ed.Get()));
    // The qualified name reads the flags of the ToolContext base, whatever other flags the
    // editor's classes have.
    EXPECT_EQ(ed->ToolContext::flags, ToolContext::kStartMark);
    EXPECT_EQ(ed->EditPlane.x, 0.0f);
    EXPECT_EQ(ed->EditPlane.y, 0.0f);
    EXPECT_EQ(ed->EditPlane.z, 1.0f);
    EXPECT_EQ(ed->editPlaneOffset, 0.0f);
    EXPECT_EQ(ed->keyRequest.type, AnimationType::kAbsolute);
    EXPECT_EQ(ed->EditCamera().edgeScroll, 0);
    EXPECT_EQ(ed->EditCamera().momentum, 1);
    // Frame colours differ by zone and are listed in zone order, while the active colour is the
    // same for all four.
    const uint32_t frames[WobbleEd::kZoneCount] = {0xff000044u, 0x0000ff44u, 0xff00ff44u, 0xffff0044u};
    for (int32_t zone = 0; zone < WobbleEd::kZoneCount; ++zone) {
        EXPECT_EQ(ed->ZoneHandles(zone).frameColour, frames[zone]) << zone;
        EXPECT_EQ(ed->ZoneHandles(zone).activeColour, 0xffff0099u) << zone;
    }
    EXPECT_EQ(ed->Count(), 0);
    EXPECT_FALSE(Overlay::IsShown(ed.Get()));
    EXPECT_TRUE(ed->Tools().IsEmpty());

    const Class* record = Class::Find(String::Wrap("WobbleEd"), true);
    ASSERT_EQ(record, WobbleEd::StaticClass());
    EXPECT_EQ(record->GetParent(), Editor::StaticClass());
    // The class can be looked up by name but not created through its record.
    EXPECT_FALSE(record->CanCreate());
    Editor& asEditor = *ed;
    EXPECT_EQ(Member(&asEditor, "SnapAngle").GetReal(), 22.5f);
    EXPECT_FALSE(Member(&asEditor, "Map").IsEmpty());
}

TEST_F(WobbleEdTest, SetupMakesFourToolsTheTimelineAndNoOutlineWithoutABackEnd) {
    ed->Setup();
    const Array<Ref<Tool>>& tools = ed->Tools();
    // An assertion that stops the test, because the lines below index up to 3. The order is part
    // of the contract: the shortcuts and the casts both go by position.
    ASSERT_EQ(tools.Count(), 4);
    const char shortcuts[4] = {'w', 'e', 'x', 'y'};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tools[i]->shortcut, shortcuts[i]) << i;
    }
    EXPECT_EQ(Text(tools[1]->GetName()), "Rotate");
    // The casts are unchecked and rely on Setup placing the two scoot tools third and fourth. Both
    // move along a vector, one along x and one along y.
    const auto* alongX = static_cast<const ScootTool*>(tools[2].Get());
    const auto* alongY = static_cast<const ScootTool*>(tools[3].Get());
    EXPECT_EQ(alongX->mode, ScootTool::kAlongVector);
    EXPECT_EQ(alongX->vector.x, 1.0f);
    EXPECT_EQ(alongX->vector.y, 0.0f);
    EXPECT_EQ(alongY->mode, ScootTool::kAlongVector);
    EXPECT_EQ(alongY->vector.y, 1.0f);
    EXPECT_EQ(alongY->vector.x, 0.0f);
    EXPECT_EQ(ed->CurrentTool(), tools[0].Get());
    ASSERT_NE(ed->GetTimeline(), nullptr);
    EXPECT_EQ(ed->GetTimeline()->GetFont(), overlay->smallFont.Get());
    // The drawing class of the name lives in the back end, absent here.
    EXPECT_EQ(ed->highlight.Get(), nullptr);
}

// Compares the widgets in order, so a mode that puts up the right ones in another order fails too.
// The last row is a mode without widgets of its own, which has to leave the editor empty.
TEST_F(WobbleEdTest, EachModePutsUpItsWidgetsInOrder) {
    Open();
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Ref<NodeAnimator> first = new NodeAnimator();
    Ref<NodeAnimator> second = new NodeAnimator();
    a->AddComponent(first.Get(), true);
    b->AddComponent(second.Get(), true);
    ed->Select(a, Editor::kAdd);
    ed->Select(b, Editor::kAdd);

    const Widget* button = ed->ModeButton();
    const Widget* undo = ed->UndoButton();
    const Widget* redo = ed->RedoButton();
    struct Case {
        int32_t mode;
        std::vector<const Widget*> widgets;
        int32_t plays;
    };
    const Case cases[] = {
        {WobbleEd::kEditing,
         {button, &ed->PlainRow(), undo, redo, &ed->ZoneHandles(0), &ed->ZoneHandles(1), &ed->ZoneHandles(2),
          &ed->ZoneHandles(3)},
         0},
        {WobbleEd::kAnimating, {button, ed->GetTimeline(), undo, redo}, 0},
        {WobbleEd::kMenu, {button, &ed->EditMenu()}, 1},
        {5, {}, 0},
    };
    for (const Case& c : cases) {
        // Mode 7 is in no row, so every row starts with a real change of mode. The sound count is
        // zeroed after it, leaving only what the row's own mode plays.
        ed->SetMode(7);
        sound->plays = 0;
        ed->SetMode(c.mode);
        EXPECT_EQ(Shown(), c.widgets) << c.mode;
        EXPECT_EQ(sound->plays, c.plays) << c.mode;
        // The same mode again changes nothing.
        ed->SetMode(c.mode);
        EXPECT_EQ(Shown(), c.widgets) << c.mode;
        EXPECT_EQ(sound->plays, c.plays) << c.mode;
    }

    ed->SetMode(WobbleEd::kAnimating);
    const Array<Animator*>& animators = ed->GetTimeline()->animators;
    ASSERT_EQ(animators.Count(), 2);
    // The timeline lists animators in the reverse of the selection order: B was selected last and
    // its animator comes first.
    EXPECT_EQ(animators[0], second.Get());
    EXPECT_EQ(animators[1], first.Get());

    // Leaving the animation mode ends the keying.
    ed->keyRequest.id = Signal("Idle");
    ed->SetMode(WobbleEd::kMenu);
    EXPECT_EQ(ed->keyRequest.id.index, 0);
}

TEST_F(WobbleEdTest, RefreshSwapsTheRowsAndTheZoneHandlesFollowTheSelection) {
    Open();
    Node* a = AddNode("A");
    sound->plays = 0;
    ed->Select(a, Editor::kAdd);
    ed->Refresh();
    EXPECT_GE(ed->IndexOf(&ed->SelectionRow()), 0);
    // A negative index means the widget is not among the editor's children, so the two rows are
    // never up together.
    EXPECT_LT(ed->IndexOf(&ed->PlainRow()), 0);
    for (int32_t zone = 0; zone < WobbleEd::kZoneCount; ++zone) {
        EXPECT_TRUE(ed->ZoneHandles(zone).IsDimmed()) << zone;
    }
    ed->Refresh();
    // A repeated refresh must not add the row twice. The 8 are the mode button, one row, undo,
    // redo and the four zone handles.
    EXPECT_EQ(ed->Count(), 8);

    ed->ClearSelection();
    ed->Refresh();
    EXPECT_GE(ed->IndexOf(&ed->PlainRow()), 0);
    EXPECT_LT(ed->IndexOf(&ed->SelectionRow()), 0);
    for (int32_t zone = 0; zone < WobbleEd::kZoneCount; ++zone) {
        EXPECT_FALSE(ed->ZoneHandles(zone).IsDimmed()) << zone;
    }
    // The rows open silently.
    EXPECT_EQ(sound->plays, 0);

    // Animating, the timeline follows the selection.
    ed->SetMode(WobbleEd::kAnimating);
    Ref<NodeAnimator> animator = new NodeAnimator();
    // Attached while the node is unselected, so the timeline can only learn of it through the
    // selection and the refresh that follow.
    a->AddComponent(animator.Get(), true);
    ed->Select(a, Editor::kAdd);
    ed->Refresh();
    ASSERT_EQ(ed->GetTimeline()->animators.Count(), 1);
    EXPECT_EQ(ed->GetTimeline()->animators[0], animator.Get());
}

TEST_F(WobbleEdTest, ShowingTakesTheScreenAndHidingGivesItBack) {
    Ref<ClearBuffer> clear = new ClearBuffer();
    // Starts without the colour bit, so showing the editor has to add it and hiding has to take it
    // away again.
    clear->clearFlags = ClearFlag::kDepth;
    ASSERT_TRUE(Connect(Member(platform.Get(), "Render"), Member(clear.Get(), "In")));
    Overlay::Show(overlay.Get());
    game->camera->SetRoom(nullptr);
    // A marker value: it survives an Open() that does not match the camera, and has to change once
    // ShowEditor(true) does match it.
    ed->EditCamera().desiredDistance = 3.0f;

    sound->plays = 0;
    Open();
    EXPECT_EQ(clear->clearFlags, ClearFlag::kDepth | ClearFlag::kColour);
    EXPECT_TRUE(ed->IsAttachedTo(keyboard.Get()));
    EXPECT_TRUE(Overlay::IsShown(ed.Get()));
    EXPECT_FALSE(Overlay::IsShown(overlay.Get()));
    EXPECT_EQ(ed->Mode(), WobbleEd::kEditing);
    EXPECT_EQ(ed->EditCamera().GetCamera(), game->camera.Get());
    EXPECT_EQ(ed->EditCamera().GetRoom(), static_cast<Node*>(hole.Get()));
    // Not matched: the director keeps its own view.
    EXPECT_EQ(ed->EditCamera().desiredDistance, 3.0f);
    EXPECT_EQ(sound->plays, 0);

    // Paused on purpose, to show that hiding the editor sets the game running again.
    game->SetPaused(true);
    ed->HideEditor();
    EXPECT_EQ(clear->clearFlags, ClearFlag::kDepth);
    EXPECT_FALSE(ed->IsAttachedTo(keyboard.Get()));
    EXPECT_FALSE(Overlay::IsShown(ed.Get()));
    EXPECT_TRUE(Overlay::IsShown(overlay.Get()));
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(ed->EditCamera().GetCamera(), nullptr);
    EXPECT_EQ(ed->EditCamera().GetRoom(), nullptr);

    // Matched, the director takes over the camera's view.
    ed->ShowEditor(true);
    EXPECT_NE(ed->EditCamera().desiredDistance, 3.0f);
    ed->HideEditor();
    // The wire from the platform is undone by hand before the local clear pass goes out of scope.
    Disconnect(Member(platform.Get(), "Render"), Member(clear.Get(), "In"));
}

TEST_F(WobbleEdTest, HidingPutsBackOnlyAClearBitThatShowingRead) {
    Open();
    // Wired only after the editor was shown, so showing never read its flags. Hiding must
    // therefore leave the colour bit alone, although it is the bit it would otherwise restore.
    Ref<ClearBuffer> clear = new ClearBuffer();
    clear->clearFlags = ClearFlag::kColour | ClearFlag::kDepth;
    ASSERT_TRUE(Connect(Member(platform.Get(), "Render"), Member(clear.Get(), "In")));
    ed->HideEditor();
    EXPECT_EQ(clear->clearFlags, ClearFlag::kColour | ClearFlag::kDepth);
    Disconnect(Member(platform.Get(), "Render"), Member(clear.Get(), "In"));
}

TEST_F(WobbleEdTest, TheClearPassIsFoundThroughPassesWiredInALoop) {
    Ref<ClearBuffer> clear = new ClearBuffer();
    Ref<RenderPass> first = new PassRenderer();
    Ref<RenderPass> second = new PassRenderer();
    ASSERT_TRUE(Connect(Member(platform.Get(), "Render"), Member(first.Get(), "In")));
    ASSERT_TRUE(Connect(Member(first.Get(), "Out"), Member(second.Get(), "In")));
    ASSERT_TRUE(Connect(Member(second.Get(), "Out"), Member(first.Get(), "In")));
    // The two passes feed each other, so the search has to notice passes it has already visited:
    // it must end with null here and not run round the loop for ever.
    EXPECT_EQ(WobbleEd::FindScreenClear(), nullptr);
    // The second pass now leads both back into the loop and on to the clear pass, so the search
    // has to follow every wire of an output.
    ASSERT_TRUE(Connect(Member(second.Get(), "Out"), Member(clear.Get(), "In")));
    EXPECT_EQ(WobbleEd::FindScreenClear(), clear.Get());
    Disconnect(Member(second.Get(), "Out"), Member(clear.Get(), "In"));
    Disconnect(Member(second.Get(), "Out"), Member(first.Get(), "In"));
    Disconnect(Member(first.Get(), "Out"), Member(second.Get(), "In"));
    Disconnect(Member(platform.Get(), "Render"), Member(first.Get(), "In"));
}

TEST_F(WobbleEdTest, TheToolbarIsLaidOutForTheScreen) {
    // Nothing to place before the controls exist.
    ed->LayoutToolbar();
    // Set before Open(), and the places below follow from it: on a height of 600 the mode button
    // stands 122 above the bottom and the rows 51, while the timeline ends at 528 + 61 = 589.
    platform->SetScreenSize(1024, 600, 0);
    Open();
    ed->LayoutToolbar();
    EXPECT_EQ(ed->ModeButton()->X(), 0);
    EXPECT_EQ(ed->ModeButton()->Y(), 478);
    EXPECT_EQ(ed->PlainRow().X(), 0);
    EXPECT_EQ(ed->PlainRow().Y(), 549);
    EXPECT_EQ(ed->SelectionRow().Y(), 549);
    const AnimationTimeline* timeline = ed->GetTimeline();
    EXPECT_EQ(timeline->X(), 0);
    EXPECT_EQ(timeline->Y(), 528);
    EXPECT_EQ(timeline->width, 1024);
    EXPECT_EQ(timeline->height, 61);
    const Icon* undo = ed->UndoButton();
    const Icon* redo = ed->RedoButton();
    // Without a real size the sums below would hold for empty icons and prove little.
    ASSERT_GT(undo->Width(), 0);
    EXPECT_EQ(undo->X(), 1024 - undo->Width() / 2);
    EXPECT_EQ(undo->Y(), undo->Height() / 2 + 4);
    EXPECT_EQ(redo->X(), 1024 - redo->Width() / 2);
    // With both icons 40 high, for example, undo would stand at 40 / 2 + 4 = 24 and redo at 40 +
    // 20 + 2 = 62.
    EXPECT_EQ(redo->Y(), undo->Height() + redo->Height() / 2 + 2);
}

TEST_F(WobbleEdTest, SelectedReadsAndWritesTheSelection) {
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    struct Case {
        int32_t index;
        bool writeNode;
        std::vector<std::string> after;
    };
    // From A and B each time: writing past the end appends without leaving a gap, null at 0
    // removes A, null past the end does nothing, and a node at 1 replaces B.
    const Case cases[] = {
        {5, true, {"A", "B", "C"}},
        {0, false, {"B"}},
        {9, false, {"A", "B"}},
        {1, true, {"A", "C"}},
    };
    for (const Case& k : cases) {
        ed->ClearSelection();
        ed->Select(a, Editor::kAdd);
        ed->Select(b, Editor::kAdd);
        SelectedElement(*ed, k.index).SetObject(k.writeNode ? c : nullptr);
        EXPECT_EQ(SelectedNames(), k.after) << k.index;
        Editor& asEditor = *ed;
        EXPECT_EQ(Member(&asEditor, "Selected").Count(), static_cast<int32_t>(k.after.size())) << k.index;
        // Reading past the end gives null and must not lengthen the list.
        EXPECT_EQ(SelectedElement(*ed, 9).GetObject(), nullptr);
    }
    // Relies on the last row, which leaves A and C selected, so element 1 is C.
    EXPECT_EQ(SelectedElement(*ed, 1).GetObject(), c);
}
