/*
 * Moves the context's current node and selection by dragging. The touch and mouse handlers turn
 * pixels into a world offset through Drag, add it to the context's reference position and hand the
 * sum to MoveTo, which snaps it, tries it on the node and passes the total movement to RecordMove.
 * RecordMove keeps one transform record per selected node and rewrites them until EndEdit clears
 * the list. The edited node can also take a separate path, DragEditedNode, which places it without
 * records.
 */
#include "editor/ScootTool.h"

#include <cmath>

#include "editor/Editor.h"
#include "editor/NodePlacement.h"
#include "editor/Snapping.h"
#include "editor/ToolContext.h"
#include "editor/TransformEdits.h"
#include "scene/Node.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

// Positions closer than this on every axis count as unmoved.
constexpr float kUnmoved = 5e-8f;

bool Near(const Vector& a, const Vector& b) {
    return std::fabs(a.x - b.x) < kUnmoved && std::fabs(a.y - b.y) < kUnmoved && std::fabs(a.z - b.z) < kUnmoved;
}

int32_t PointerFlags() {
    const Mouse* pointer = CurrentPointerDevice();
    return pointer ? pointer->flags : 0;
}

// The current editor hears of the move and may adjust the node; the node
// tells its parts again afterwards.
void TellMoved(Node* node) {
    if (Editor* editor = CurrentEditor()) {
        editor->NodeMoved(node);
    }
}

Matrix WorldWithTranslation(const Node* node, const Vector& position) {
    Matrix world = node->WorldMatrix();
    world.SetRow(3, position);
    return world;
}

}  // namespace

Matrix LocalFor(Node* node, const Matrix& world) {
    Node* parent = node->GetParent();
    if (!parent) {
        return world;
    }
    Matrix local;
    // The reverse of local times parent world: with the parent only shifted to x = 10, a world x
    // of 13 gives a local x of 3.
    world.MultiplyAffine(parent->InverseWorld(), local);
    return local;
}

ScootTool::ScootTool(ToolContext* context_)
    : Tool(context_), vector(context_->EditPlane), planeOffset(context_->editPlaneOffset) {
    name = String::Wrap("Scoot");
    shortcut = 'w';
}

void ScootTool::EndEdit() {
    Tool::EndEdit();
    // A list left full would make RecordMove rewrite the finished drag's records when the next
    // selection has the same size.
    records.SetCount(0);
}

int32_t ScootTool::KeyUp(int32_t key, int32_t value) {
    if (key == KeyCode::kMouseButton) {
        EndEdit();
    }
    return Tool::KeyUp(key, value);
}

int32_t ScootTool::TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) {
    if (index == 0) {
        EndEdit();
    }
    return Tool::TouchUp(touch, index, device);
}

int32_t ScootTool::TouchDown(TouchPoint*, int32_t, InputDevice*) {
    if (Node* current = context->CurrentNode()) {
        context->referencePosition = current->WorldPosition();
    }
    return 0;
}

int32_t ScootTool::TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t, InputDevice* device) {
    Node* current = context->CurrentNode();
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    PickView* view = ScreenView();
    if (!current || !touch || !screen || screen->TouchCount() != 1) {
        return 0;
    }
    if (view) {
        // The drag starts from where the node is seen, the pick's hit
        // distance kept.
        int32_t pixel[2] = {0, 0};
        view->WorldToScreen(pixel, current->WorldPosition());
        view->ScreenToRay(pixel[0], pixel[1], ContextPicker().query);
        // Only the finger's movement is added to the node's pixel, so the node does not jump to
        // the finger: with the node at (400, 300), a finger going from (410, 305) to (416, 301)
        // gives (406, 296).
        pixel[0] += x - touch->x;
        pixel[1] += y - touch->y;
        context->referencePosition = context->referencePosition + Drag(pixel[0], pixel[1], vector, mode == kAlongVector);
    }
    MoveTo(context->referencePosition);
    return 1;
}

int32_t ScootTool::MouseMove(int32_t x, int32_t y) {
    const int32_t flags = PointerFlags();
    const bool primary = (flags & 1) != 0;
    const bool secondary = (flags & 2) != 0;
    Node* current = context->CurrentNode();
    Node* edited = context->EditedNode();
    if (edited && edited == current && primary) {
        DragEditedNode(x, y, false);
        Editor* editor = CurrentEditor();
        // With no current editor DropCopy is called on each such move; an editor can hold it back.
        if (!editor || editor->CanDropCopy(edited)) {
            DropCopy(false);
        }
    } else if (ModifierHeld() && primary) {
        Sweep(x, y, false);
    } else if (current && (primary || current == edited)) {
        // The secondary button, not the mode, chooses the axis here.
        context->referencePosition = context->referencePosition + Drag(x, y, vector, secondary);
        MoveTo(context->referencePosition);
    }
    return 1;
}

Vector ScootTool::Drag(int32_t x, int32_t y, const Vector& direction, bool alongAxis) {
    PickView* view = ScreenView();
    if (!view) {
        // No view means no movement, so the caller's reference position stays as it was.
        return ZeroVector;
    }
    Picker& pick = ContextPicker();
    return alongAxis ? pick.DragAlongAxis(*view, x, y, direction) : pick.DragInPlane(*view, x, y, direction);
}

void ScootTool::MoveTo(Vector target) {
    Node* node = context->CurrentNode();
    if (!node) {
        return;
    }
    const Vector& n = context->EditPlane;
    const Vector saved = node->WorldPosition();
    // A neighbour snap that succeeds rules out the grid. The target is a copy, so the context's
    // reference position stays unsnapped and small movements still add up.
    const bool neighbour = (context->flags & ToolContext::kNeighbourSnap) && SnapToNeighbours(*context, node, target);
    if (!neighbour && (context->flags & ToolContext::kGridSnap)) {
        target = {SnapToGrid(target.x, context->SnapSize.x), SnapToGrid(target.y, context->SnapSize.y),
                  SnapToGrid(target.z, context->SnapSize.z)};
    }
    PlaceWorldAt(node, target);
    TellMoved(node);
    node->TransformChanged(node, 1);
    // Read back instead of taken from the target, because the editor may have shifted the node in
    // NodeMoved.
    const Vector moved = node->WorldPosition();
    if (Near(moved, saved) || node == context->EditedNode()) {
        // Nothing to record: unmoved, or the edited node, which stays put.
        context->editDepth = n.Dot(moved);
        return;
    }
    // The placement was only a trial. The node goes back so that new records start from its old
    // position; with an empty selection it stays there.
    PlaceWorldAt(node, saved);
    if (!IsEditing()) {
        BeginEdit();
        dragStart = saved;
    }
    // The delta spans the whole drag because RecordMove undoes existing records first: a drag
    // begun at x = 0 that now goes from 3 to 5 passes 5, not 2.
    RecordMove(moved - dragStart);
    context->editDepth = n.Dot(node->WorldPosition());
}

void ScootTool::RecordMove(const Vector& delta) {
    const Array<Ref<Node>>& selection = context->Selection();
    const int32_t count = selection.Count();
    if (count > 0 && records.Count() == count) {
        for (int32_t i = 0; i < count; ++i) {
            EditTransform* record = records[i];
            Node* node = record->Target();
            // Undo must come before the new matrix is computed, or the delta would be added to an
            // already moved position.
            record->Undo();
            if (node) {
                // Undone, the node stands where the drag found it.
                record->SetStored(LocalFor(node, WorldWithTranslation(node, node->WorldPosition() + delta)));
            }
            record->Do();
            TellMoved(node);
        }
        return;
    }
    records.SetCount(count);
    for (int32_t i = 0; i < count; ++i) {
        Node* node = selection[i].Get();
        const Matrix local = LocalFor(node, WorldWithTranslation(node, node->WorldPosition() + delta));
        EditTransform* record =
            Keying() ? new AnimateTransform(node, context->keyRequest, local) : new EditTransform(node, local);
        record->Do();
        int32_t marks = 0;
        // Records are queued in index order, so index 0 opens the undo group and the last index
        // closes it; a single node gets both marks.
        if (i == 0) {
            marks |= Undoable::kFirstInGroup;
        }
        if (i == count - 1) {
            marks |= Undoable::kLastInGroup;
        }
        record->flags = marks;
        context->Undos().Add(record);
        records[i] = record;
        TellMoved(node);
    }
}

void ScootTool::DragEditedNode(int32_t x, int32_t y, bool updateDepth) {
    Node* node = context->CurrentNode();
    if (!node) {
        return;
    }
    const Vector& n = context->EditPlane;
    context->referencePosition = context->referencePosition + Drag(x, y, n, (PointerFlags() & 2) != 0);
    Vector target = context->referencePosition + context->dropOffset;
    const bool neighbour = (context->flags & ToolContext::kNeighbourSnap) && SnapToNeighbours(*context, node, target);
    if (!neighbour && (context->flags & ToolContext::kGridSnap)) {
        // The grid is anchored at the last dropped copy.
        const Vector& anchor = context->dropAnchor;
        // With the anchor at x = 3 and a snap size of 10 the grid lines are 3, 13, 23; a target of
        // 14 has the offset 11, which snaps to 10 and lands at 13.
        target = {anchor.x + SnapToGrid(target.x - anchor.x, context->SnapSize.x),
                  anchor.y + SnapToGrid(target.y - anchor.y, context->SnapSize.y),
                  anchor.z + SnapToGrid(target.z - anchor.z, context->SnapSize.z)};
    }
    PlaceWorldAt(node, target);
    // MouseMove passes false, so the edit depth stays as it is while the edited node is dragged.
    if (updateDepth) {
        context->editDepth = n.Dot(node->WorldPosition());
    }
}
