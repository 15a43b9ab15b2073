/*
 * Keeps the pick, selection, placement and undo state that the editing tools work on. A pick casts
 * a ray through the screen and leaves its hit in the pick record, which is the current node; the
 * selection is a separate list, so a node can be current without being selected. Placing takes a
 * cloned edited node along the pointer's ray to the edit plane and into the target container, and
 * the nodes hidden meanwhile are then shown again or removed within the undo step before.
 */
#include "editor/ToolContext.h"

#include <cmath>

#include "editor/NodePlacement.h"
#include "editor/PropertyEdits.h"
#include "editor/Tool.h"
#include "scene/Container.h"
#include "scene/Node.h"
#include "ui/ManualCamera.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

// Below this |n.D| the pointer's ray runs along the edit plane.
constexpr float kAlongPlane = 5e-8f;

}  // namespace

// A capacity of -1 starts the count below 0 and each added step lowers it further, so the queue's
// check for exactly 0 does not log its error.
ToolContext::ToolContext() : undo(-1), camera(new ManualCamera()) {
    keyRequest.modifiers = 1;
    keyRequest.loopMode = 2;
    camera->edgeScroll = 0;
    camera->momentum = 0;
}

ToolContext::~ToolContext() = default;

void ToolContext::Refresh() {}

void ToolContext::SwitchTool(Tool* next) {
    Tool* former = currentTool;
    // Set before the callbacks, so the former tool already sees its successor as current while it
    // deactivates. Passing the current tool again skips Deactivate but runs Activate once more.
    currentTool = next;
    if (former && former != next) {
        former->Deactivate(next);
    }
    if (next) {
        next->Activate();
    }
}

void ToolContext::ForgetTool(const Tool* gone) {
    if (currentTool == gone) {
        currentTool = nullptr;
    }
}

bool ToolContext::Undo() {
    if (currentTool) {
        currentTool->EndEdit();
    }
    return undo.Undo();
}

bool ToolContext::Redo() {
    if (currentTool) {
        currentTool->EndEdit();
    }
    return undo.Redo();
}

void ToolContext::ClearUndoList(UndoQueue::List list) {
    if (currentTool) {
        currentTool->EndEdit();
    }
    undo.ClearList(list);
}

void ToolContext::EditStarted() {}

void ToolContext::EditFinished() {}

void ToolContext::CastPickRay(int32_t x, int32_t y) {
    PickView* view = ScreenView();
    if (!view) {
        // Nothing to look through: nothing is hit.
        pick.query.ResetHit();
        pick.SetHit(nullptr);
        return;
    }
    pick.Pick(*view, x, y, false, false);
}

void ToolContext::TakeReferenceFrom(Node* node) {
    referencePosition = node->WorldPosition();
    referenceAngles.FromMatrix(node->WorldMatrix());
    // FromMatrix reads the middle angle in its own sense, the negation of
    // what ToMatrix turns by: the rotate tool builds its matrices from these
    // angles, and the node must stand where it is until it is turned.
    referenceAngles.y = static_cast<Angle>(-referenceAngles.y);
}

void ToolContext::ResetPick() {
    pick.query.ResetHit();
    pick.query.radius = 0.0f;
    pick.SetHit(nullptr);
}

void ToolContext::PickAt(int32_t x, int32_t y, int32_t mode, bool add, bool clearOnMiss) {
    CastPickRay(x, y);
    // The cast has already replaced the current node, so a miss leaves none even when the
    // selection is kept. The Ref holds the hit while the selection's own references are dropped
    // below.
    const Ref<Node> hit = CurrentNode();
    if (!hit) {
        if (clearOnMiss) {
            ClearSelection();
        }
    } else if (mode == kActivate) {
        ActivatePicked(hit);
    } else if (selection.Find(hit) < 0) {
        if (!add) {
            ClearSelection();
        }
        flags &= ~kPickedSelected;
        selection.Append(hit);
        TakeReferenceFrom(hit);
    } else {
        // Without add the whole selection stays, so pressing one of several selected nodes does
        // not reduce it to that node.
        flags |= kPickedSelected;
        if (add) {
            RemoveFromSelection(hit);
        }
    }
    Refresh();
}

void ToolContext::SetCurrentNode(Node* node) {
    pick.SetHit(node);
    if (node) {
        TakeReferenceFrom(node);
    }
}

void ToolContext::RemoveFromSelection(Node* node) {
    const int32_t at = selection.Find(node);
    if (at < 0) {
        return;
    }
    const int32_t last = selection.Count() - 1;
    if (at != last) {
        selection[at] = selection[last];
    }
    selection.SetCount(last);
    if (last == 0) {
        selection.Clear();
    }
}

void ToolContext::Deselect(Node* node) {
    // The test for null keeps a null argument from matching an empty pick.
    const bool wasCurrent = node && node == CurrentNode();
    RemoveFromSelection(node);
    if (wasCurrent) {
        // Removal moves the last element into the gap, so last here is by position: when A leaves
        // [A, B, C] the list is [C, B] and B becomes current.
        SetCurrentNode(selection.IsEmpty() ? nullptr : selection.Last().Get());
    }
}

void ToolContext::ClearSelection() {
    selection.Clear();
}

void ToolContext::SetEditedNode(const Ref<Node>& node) {
    // The current node is given up before the old copy leaves the scene, so the pick does not go
    // on naming it.
    if (editedNode && editedNode == CurrentNode()) {
        SetCurrentNode(nullptr);
    }
    if (editedNode) {
        editedNode->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    editedNode = node;
    if (editedNode) {
        // A real copy: the node handed in stays as it was.
        editedNode = static_cast<Node*>(node->Clone(1));
        if (editedNode) {
            editedNode->MakeUniqueName();
        }
    }
}

void ToolContext::RemoveEditedNode() {
    if (!editedNode) {
        return;
    }
    if (editedNode == CurrentNode()) {
        SetCurrentNode(nullptr);
    }
    editedNode->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
}

void ToolContext::PlaceEditedNode(bool makeCurrent) {
    Node* node = editedNode.Get();
    PickView* view = ScreenView();
    const Mouse* pointer = CurrentPointerDevice();
    if (!node || node->GetParent() || !view || !pointer) {
        return;
    }
    RayQuery& ray = pick.query;
    view->ScreenToRay(pointer->x, pointer->y, ray);
    const Vector& n = EditPlane;
    const float along = n.Dot(ray.direction);
    // Written as a negated comparison so that a NaN is turned away too, before the division.
    if (!(std::fabs(along) >= kAlongPlane)) {
        return;
    }
    // With normal (0, 1, 0), the node at height 0 and a ray from (0, 10, 0) along (0.6, -0.8, 0),
    // this is -10 / -0.8 = 12.5, and the point is (7.5, 0, 0).
    const float t = n.Dot(node->WorldPosition() - ray.origin) / along;
    const Vector point = ray.origin + ray.direction * t;
    if (!std::isfinite(t) || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
        return;
    }
    ray.distance = t;
    referencePosition = point;
    Matrix world = node->WorldMatrix();
    world.SetRow(3, point);
    orientation.ToRotationScale(world, node->world.scale);
    PlaceWorld(node, world);
    if (Container* into = TargetContainer(true)) {
        node->SetParent(into, ParentMode::kKeepLocal, nullptr);
    }
    if (makeCurrent) {
        SetCurrentNode(node);
    }
}

void ToolContext::SetTargetContainer(Node* node) {
    if (Container* container = ObjectCast<Container>(node)) {
        camera->SetRoom(container);
    }
}

Container* ToolContext::TargetContainer(bool find) {
    Container* container = ObjectCast<Container>(camera->GetRoom());
    if (!container && find && CurrentWorld()) {
        container = CurrentWorld()->StartRoom();
        if (container) {
            camera->SetRoom(container);
        }
    }
    return container;
}

void ToolContext::HideNodes(const Array<Node*>& nodes) {
    for (int32_t i = nodes.Count() - 1; i >= 0; --i) {
        Node* node = nodes[i];
        // Nodes already listed are passed over, duplicates within the argument included, so each
        // one is later shown, and perhaps removed, just once.
        if (!node || hidden.Find(node) >= 0) {
            continue;
        }
        node->flags &= ~ComponentFlag::kVisible;
        hidden.Append(node);
    }
}

// The removals join the step made just before them (the drop of a copy of
// the edited node): the first record made joins it, the last one closes it.
void ToolContext::RestoreHidden(bool remove) {
    const int32_t count = hidden.Count();
    for (int32_t i = count - 1; i >= 0; --i) {
        Node* node = hidden[i].Get();
        // Made visible before the removal, so that undoing the removal brings back a node that is
        // drawn.
        node->flags |= ComponentFlag::kVisible;
        if (!remove) {
            continue;
        }
        const Property parent = Property::ForObject(node).Find(String::Wrap("Parent"));
        EditObject* edit = new EditObject(parent, Ref<Object>());
        edit->Do();
        // Three hidden nodes give the marks kJoinPrevious, 0 and kLastInGroup; a single one gets
        // both marks. Adding the first takes kLastInGroup off the record below, so one undo runs
        // through the removals and on into the step they joined.
        int32_t marks = 0;
        if (i == count - 1) {
            marks |= Undoable::kJoinPrevious;
        }
        if (i == 0) {
            marks |= Undoable::kLastInGroup;
        }
        edit->flags = marks;
        undo.Add(edit);
    }
    hidden.Clear();
}
