/*
 * Drives an editor's selection, picking, edited-node placement, hiding and current-editor
 * bookkeeping without a real screen. The fixture gives each test a world holding nodes A, B and C,
 * an editor that records activations and refreshes, and a stub view installed as the global screen
 * view. Show ties a pixel column to a node; Pick then calls PickAt, and the ray comes back to the
 * stub, which finds the node by the x of the ray's origin. View, pointer device, world and current
 * editor are globals, so TearDown clears them after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../NodeTesting.h"
#include "core/CosineTable.h"
#include "editor/Editor.h"
#include "editor/PropertyEdits.h"
#include "object/ObjectWatch.h"
#include "scene/ListContainer.h"
#include "ui/ManualCamera.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

// The screen as the tests see it: pixel column x looks at the node put there,
// every ray starts at the origin and looks along the direction set.
class TestView : public PickView {
public:
    // The pixel is ignored, so a column reaches RayCast only through origin.x, which must be set
    // before PickAt runs.
    void ScreenToRay(int32_t, int32_t, RayQuery& query) override {
        query.origin = origin;
        query.direction = direction;
    }
    bool RayCast(RayQuery& query) override {
        // The cast truncates, which is exact for the whole-number columns used here: Pick(2, ...)
        // sets x to 2.0f and finds key 2.
        const auto found = at.find(static_cast<int32_t>(query.origin.x));
        if (found == at.end()) {
            return false;
        }
        // Each hit is one unit away whatever the node's position; a miss returns earlier and
        // leaves the query as the caller filled it.
        query.distance = 1.0f;
        query.hit = found->second;
        return true;
    }

    // Bare pointers: the scene has to keep these nodes alive while a test picks.
    std::map<int32_t, Node*> at;
    Vector origin = ZeroVector;
    Vector direction = {0.0f, 0.0f, -1.0f};
};

class ContextEditor : public Editor {
public:
    void Setup() override {}
    void ActivatePicked(Node* node) override { activated.push_back(node); }
    void Refresh() override { ++refreshes; }

    // The selection by name.
    std::vector<std::string> Selected() const {
        // Keeps the order of the selection, because the tests check which slot a removal refills.
        std::vector<std::string> names;
        for (const Ref<Node>& node : Selection()) {
            names.push_back(node->GetName().Text());
        }
        return names;
    }

    std::vector<Node*> activated;
    int refreshes = 0;
};

using Names = std::vector<std::string>;

class ToolContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        ScreenView() = &view;
        world = new ListContainer();
        editor = new ContextEditor();
        for (const char* name : {"A", "B", "C"}) {
            nodes.push_back(MakeNode(name, world));
        }
    }
    // The view is a fixture member and one test registers a Mouse on its stack, so globals left
    // set would point at dead objects in the next test.
    void TearDown() override {
        ScreenView() = nullptr;
        CurrentPointerDevice() = nullptr;
        CurrentWorld() = nullptr;
        Editor::SetCurrent(nullptr);
    }
    // Puts the node under pixel column x.
    void Show(int32_t x, Node* node) { view.at[x] = node; }
    // With add the pick joins the present selection instead of replacing it; with clear a miss
    // empties the selection.
    void Pick(int32_t x, int32_t mode, bool add, bool clear) {
        view.origin = {static_cast<float>(x), 0.0f, 0.0f};
        editor->PickAt(x, 0, mode, add, clear);
    }
    void SelectAll() {
        for (Node* node : nodes) {
            editor->Select(node, Editor::kAdd);
        }
    }

    TestView view;
    Ref<ListContainer> world;
    Ref<ContextEditor> editor;
    std::vector<Node*> nodes;
};

}  // namespace

TEST_F(ToolContextTest, StartsWithTheStatedDefaults) {
    // 9 is bits 1 and 8 together; the comparison is exact, so any further default flag fails here.
    EXPECT_EQ(editor->flags, 9u);
    EXPECT_EQ(editor->SnapSize.y, 0.5f);
    EXPECT_EQ(editor->SnapAngle, 22.5f);
    EXPECT_EQ(editor->EditPlane.y, 1.0f);
    EXPECT_EQ(editor->keyRequest.modifiers, 1);
    EXPECT_EQ(editor->keyRequest.loopMode, 2);
    EXPECT_EQ(editor->PickRecord().distance, RayQuery::kNoHit);
    EXPECT_EQ(editor->Undos().RemainingCapacity(), -1);
    ASSERT_NE(editor->GetCamera(), nullptr);
    EXPECT_EQ(editor->GetCamera()->edgeScroll, 0);
    EXPECT_EQ(editor->GetCamera()->momentum, 0);
    EXPECT_EQ(editor->GetClass(), Editor::StaticClass());
    EXPECT_TRUE(Editor::StaticClass()->name.EqualsText("Editor"));
    const Property selected = Property::ForObject(editor).Find(String::Wrap("Selected"));
    ASSERT_FALSE(selected.IsEmpty());
    EXPECT_EQ(selected.Type(), PropertyType::kObjectList);
    EXPECT_EQ(selected.info->flags, 0x11Cu);
    EXPECT_EQ(selected.info->referenced, Node::StaticClass());
    // This editor serves no accessors: the list reads as empty.
    editor->Select(nodes[0], Editor::kAdd);
    EXPECT_EQ(selected.Count(), 0);
}

// Removing swaps the last node into the gap.
TEST_F(ToolContextTest, DeselectingSwapsInTheLastAndHandsCurrentToIt) {
    SelectAll();
    editor->SetCurrentNode(nodes[0]);
    editor->Deselect(nodes[0]);
    // From A, B, C the last entry C moves into slot 0, and the current node becomes B, the entry
    // that is now last, not the one that moved.
    EXPECT_EQ(editor->Selected(), (Names{"C", "B"}));
    EXPECT_EQ(editor->CurrentNode(), nodes[1]);
    EXPECT_EQ(editor->referencePosition.x, nodes[1]->WorldPosition().x);

    Ref<ContextEditor> other = new ContextEditor();
    for (Node* node : nodes) {
        other->Select(node, Editor::kAdd);
    }
    other->SetCurrentNode(nodes[0]);
    // C is last, so nothing moves, and it is not current, so A stays current. Removing A and then
    // B empties the list and leaves no current node.
    other->Deselect(nodes[2]);
    EXPECT_EQ(other->Selected(), (Names{"A", "B"}));
    EXPECT_EQ(other->CurrentNode(), nodes[0]);
    other->Deselect(nodes[0]);
    other->Deselect(nodes[1]);
    EXPECT_EQ(other->Selected(), Names{});
    EXPECT_EQ(other->CurrentNode(), nullptr);
}

TEST_F(ToolContextTest, PickingSelectsReplacesOrAdds) {
    nodes[1]->local.SetRow(3, {4.0f, 5.0f, 6.0f});
    // Row 3 is the position. Without the recompute the world position would still be the old one
    // when the pick copies it to referencePosition.
    nodes[1]->RecomputeWorld();
    Show(1, nodes[0]);
    Show(2, nodes[1]);
    Pick(1, 0, false, false);
    Pick(2, 0, false, false);
    EXPECT_EQ(editor->Selected(), Names{"B"});
    EXPECT_EQ(editor->CurrentNode(), nodes[1]);
    EXPECT_EQ(editor->referencePosition.y, 5.0f);
    Pick(1, 0, true, false);
    EXPECT_EQ(editor->Selected(), (Names{"B", "A"}));
    EXPECT_EQ(editor->flags & ToolContext::kPickedSelected, 0u);
    // One refresh for each of the three picks so far.
    EXPECT_EQ(editor->refreshes, 3);
    // A part of a placed object picks the whole object.
    Show(3, MakeNode("Lid", nodes[2]));
    Pick(3, 0, false, false);
    EXPECT_EQ(editor->Selected(), Names{"C"});
}

TEST_F(ToolContextTest, AddPickingASelectedNodeDropsItButKeepsItCurrent) {
    SelectAll();
    Show(1, nodes[0]);
    Pick(1, 0, true, false);
    EXPECT_EQ(editor->Selected(), (Names{"C", "B"}));
    EXPECT_EQ(editor->CurrentNode(), nodes[0]);
    EXPECT_EQ(editor->flags & ToolContext::kPickedSelected, ToolContext::kPickedSelected);
    // The tap that follows deselects it, and the last selected node is current.
    editor->Deselect(nodes[0]);
    EXPECT_EQ(editor->CurrentNode(), nodes[1]);
    // A plain pick on a selected node leaves the selection.
    Show(2, nodes[2]);
    Pick(2, 0, false, false);
    EXPECT_EQ(editor->Selected(), (Names{"C", "B"}));
}

TEST_F(ToolContextTest, ADoublePressActivatesAndAMissClearsOnlyWhenAsked) {
    editor->Select(nodes[0], Editor::kAdd);
    Show(2, nodes[1]);
    // Activation comes in place of selecting: B goes to ActivatePicked, and A stays selected
    // although clear is true.
    Pick(2, ToolContext::kActivate, false, true);
    EXPECT_EQ(editor->activated, std::vector<Node*>{nodes[1]});
    EXPECT_EQ(editor->Selected(), Names{"A"});
    Pick(9, 0, false, false);
    EXPECT_EQ(editor->Selected(), Names{"A"});
    // A miss leaves no current node even when the selection is kept.
    EXPECT_EQ(editor->CurrentNode(), nullptr);
    Pick(9, 0, false, true);
    EXPECT_EQ(editor->Selected(), Names{});
}

TEST_F(ToolContextTest, SelectByModes) {
    editor->Select(nodes[0], Editor::kAdd);
    // Select does not look for duplicates, so the same node takes two slots.
    editor->Select(nodes[0], Editor::kAdd);
    EXPECT_EQ(editor->Selected(), (Names{"A", "A"}));
    // Mode 2 leaves the list alone. It is A, A, C after the next line, and the removal fills the
    // first A's slot with C, giving C, A: one entry goes, not both.
    editor->Select(nodes[1], 2);
    editor->Select(nodes[2], Editor::kAdd);
    editor->Select(nodes[0], Editor::kRemove);
    EXPECT_EQ(editor->Selected(), (Names{"C", "A"}));
    // The world is itself a node and becomes the third entry; the plain Object below is not one
    // and is passed over.
    editor->Select(world, Editor::kAdd);
    Ref<Object> plain = new Object();
    editor->Select(plain, Editor::kAdd);
    EXPECT_EQ(editor->Selected().size(), 3u);
    // Replacing empties the list before the object is considered, so a non-node leaves nothing
    // selected.
    editor->Select(plain, Editor::kReplace);
    EXPECT_EQ(editor->Selected(), Names{});
    // Unlike PickAt, Select does not call Refresh; callers that need one must ask for it.
    EXPECT_EQ(editor->refreshes, 0);
}

TEST_F(ToolContextTest, TheEditedNodeIsARealCopyNamedAnew) {
    CurrentWorld() = world.Get();
    editor->SetEditedNode(nodes[0]);
    Node* copy = editor->EditedNode();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, nodes[0]);
    EXPECT_FALSE(copy->OwnName().EqualsText("A"));
    EXPECT_TRUE(nodes[0]->OwnName().EqualsText("A"));
    EXPECT_EQ(nodes[0]->GetParent(), world.Get());
    // The copy placed, then replaced: it leaves the scene.
    copy->SetParent(world, ParentMode::kKeepLocal, nullptr);
    // The watch does not keep the copy alive. It reads null once the copy is destroyed, which
    // takes both leaving the world and the editor letting go of it.
    ObjectWatch placed(copy);
    editor->SetCurrentNode(copy);
    editor->SetEditedNode(nodes[1]);
    EXPECT_EQ(placed.Get(), nullptr);
    EXPECT_EQ(editor->CurrentNode(), nullptr);
    // Removing takes the edited node out of the scene, but the editor still holds it for the next
    // placement.
    editor->RemoveEditedNode();
    EXPECT_NE(editor->EditedNode(), nullptr);
}

TEST_F(ToolContextTest, PlacedNodesGoToTheStartRoomUnlessAContainerWasSet) {
    EXPECT_EQ(editor->TargetContainer(true), nullptr);
    CurrentWorld() = world.Get();
    // False only reports a container already settled on. True looks up the start room and
    // remembers it, so the same false call succeeds two lines later.
    EXPECT_EQ(editor->TargetContainer(false), nullptr);
    EXPECT_EQ(editor->TargetContainer(true), world->StartRoom());
    EXPECT_EQ(editor->TargetContainer(false), world->StartRoom());
    Ref<ListContainer> other = new ListContainer();
    // A is no container, so the one it sits in, the world, is taken; a container passed directly
    // is used itself.
    editor->SetTargetContainer(nodes[0]);
    EXPECT_EQ(editor->TargetContainer(false), world.Get());
    editor->SetTargetContainer(other);
    EXPECT_EQ(editor->TargetContainer(true), other.Get());
}

// t = n.(P - O) / (n.D), the edit depth left out; a ray along the plane
// places nothing.
TEST_F(ToolContextTest, TheEditedNodeIsPlacedWhereThePointerMeetsTheEditPlane) {
    Mouse pointer;
    CurrentPointerDevice() = &pointer;
    CurrentWorld() = world.Get();
    Ref<Node> prototype = MakeNode("Crate");
    prototype->local.SetRow(3, {0.0f, 2.0f, 0.0f});
    prototype->RecomputeWorld();
    editor->SetEditedNode(prototype);
    editor->editDepth = 5.0f;
    view.origin = {0.0f, 10.0f, 0.0f};
    // The default plane normal is +y, so n.D is 0 for this ray and the node stays without a
    // parent.
    view.direction = {1.0f, 0.0f, 0.0f};
    editor->PlaceEditedNode(true);
    Node* placed = editor->EditedNode();
    EXPECT_EQ(placed->GetParent(), nullptr);
    // The plane runs through the prototype's height: t = (2 - 10) / -1 = 8, which gives the point
    // (0 + 8, 10 - 8, 0). The direction is not unit length, so the recorded distance is t, and the
    // editDepth of 5 has no part in it.
    view.direction = {1.0f, -1.0f, 0.0f};
    editor->PlaceEditedNode(true);
    EXPECT_EQ(placed->GetParent(), world.Get());
    EXPECT_NEAR(placed->WorldPosition().x, 8.0f, 1e-5f);
    EXPECT_NEAR(placed->WorldPosition().y, 2.0f, 1e-5f);
    EXPECT_EQ(editor->CurrentNode(), placed);
    EXPECT_NEAR(editor->PickRecord().distance, 8.0f, 1e-5f);
}

TEST_F(ToolContextTest, HiddenNodesRemovedJoinTheDropBeforeThem) {
    for (int32_t hiddenCount : {2, 1}) {
        SCOPED_TRACE(hiddenCount);
        Ref<ContextEditor> context = new ContextEditor();
        Ref<Node> copy = MakeNode("Copy");
        auto* drop = new EditObject(Property::ForObject(copy).Find(String::Wrap("Parent")), Ref<Object>(world));
        // The record is carried out by hand before it is queued, and kAlone marks it as a step of
        // its own until the removals join it.
        drop->Do();
        drop->flags = Undoable::kAlone;
        context->Undos().Add(drop);
        Array<Node*> hide;
        for (int32_t i = 0; i < hiddenCount; ++i) {
            hide.Append(nodes[static_cast<size_t>(i)]);
        }
        context->HideNodes(hide);
        // Hiding the same nodes again must not count them twice.
        context->HideNodes(hide);
        EXPECT_EQ(context->HiddenCount(), hiddenCount);
        EXPECT_FALSE(nodes[0]->HasFlags(ComponentFlag::kVisible));
        // Removed nodes become visible again although they have left the scene, so an undo brings
        // them back in view.
        context->RemoveHidden();
        EXPECT_EQ(context->HiddenCount(), 0);
        EXPECT_TRUE(nodes[0]->HasFlags(ComponentFlag::kVisible));
        EXPECT_EQ(nodes[0]->GetParent(), nullptr);
        std::vector<int32_t> flags;
        for (const Undoable* r = context->Undos().UndoHead(); r; r = r->next) {
            // The queue's head is its newest record; inserting at the front turns the flags into
            // oldest first, with the drop leading.
            flags.insert(flags.begin(), r->flags);
        }
        EXPECT_EQ(flags, hiddenCount == 2 ? (std::vector<int32_t>{1, 4, 2}) : (std::vector<int32_t>{1, 6}));
        // One undo reverses the removals and the drop together, so a second finds nothing. It also
        // puts the nodes back in the world for the next round.
        EXPECT_TRUE(context->Undos().Undo());
        EXPECT_EQ(nodes[0]->GetParent(), world.Get());
        EXPECT_EQ(copy->GetParent(), nullptr);
        EXPECT_FALSE(context->Undos().Undo());
        context->RestoreHidden(true);
    }
}

// A hidden node that an undo took out of the scene, and whose record then
// went, is still there to be shown again; the list lets it go when emptied.
TEST_F(ToolContextTest, HiddenNodesAreHeldUntilShownAgain) {
    Node* fresh = new Node();
    ObjectWatch watch(fresh);
    auto* put = new EditObject(Property::ForObject(fresh).Find(String::Wrap("Parent")), Ref<Object>(world));
    put->Do();
    put->flags = Undoable::kAlone;
    editor->Undos().Add(put);
    Array<Node*> hide;
    hide.Append(fresh);
    editor->HideNodes(hide);
    editor->Undos().Undo();
    // The undo took the node from the world and this frees the record that referred to it, so the
    // hidden list is its last holder.
    editor->Undos().ClearList(UndoQueue::List::kRedo);
    ASSERT_NE(watch.Get(), nullptr);
    editor->RestoreHidden(false);
    EXPECT_EQ(watch.Get(), nullptr);
}

TEST_F(ToolContextTest, TheCurrentEditorIsCountedAndNamedEditor) {
    EXPECT_EQ(CurrentEditor(), nullptr);
    // No Ref is kept here, so the current-editor slot is the sole owner and replacing the editor
    // destroys it.
    ObjectWatch first(new ContextEditor());
    Editor::SetCurrent(static_cast<Editor*>(first.Get()));
    EXPECT_EQ(FindGlobal(String::Wrap("Editor")), first.Get());
    Ref<ContextEditor> second = new ContextEditor();
    Editor::SetCurrent(second);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(CurrentEditor(), second.Get());
    EXPECT_EQ(FindGlobal(String::Wrap("Editor")), second.Get());
    Editor::SetCurrent(nullptr);
    EXPECT_EQ(FindGlobal(String::Wrap("Editor")), nullptr);
    // Only the local Ref remains: clearing the slot gave back its count, and the global name holds
    // none.
    EXPECT_EQ(second->GetRefCount(), 1);
}
