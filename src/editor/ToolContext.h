#pragma once

#include <cstdint>

#include "animation/NodeAnimator.h"
#include "core/Angle.h"
#include "core/Array.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "editor/UndoQueue.h"
#include "object/Object.h"
#include "scene/Picking.h"

class Container;
class ManualCamera;
class Node;
class Tool;

// The editing state the tools share: the selected nodes and the current one
// (the node the last pick hit), the point and angles a drag moves, snapping,
// the edit plane, the undo queue, a node being placed from a palette (the
// edited node) with the nodes hidden while it is placed, and a camera
// director of its own whose room is where placed nodes go.
//
// It registers no class of its own.
class ToolContext : public Object {
public:
    // Positions snap to SnapSize and angles to SnapAngle.
    static constexpr uint32_t kGridSnap = 0x1;
    // Positions snap to neighbouring nodes.
    static constexpr uint32_t kNeighbourSnap = 0x2;
    // Set at start; nothing reads it.
    static constexpr uint32_t kStartMark = 0x8;
    // The last pick hit a node that was already selected (both bits, always
    // together).
    static constexpr uint32_t kPickedSelected = 0x30;
    // The rotate tool turns each selected node about its own origin.
    static constexpr uint32_t kTurnEachInPlace = 0x200;

    // Modes of PickAt: 2 is a double press, which activates the node.
    static constexpr int32_t kActivate = 2;

    ToolContext();
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;
    ~ToolContext() override;

    virtual void SetTool(Tool* tool) = 0;
    // Makes the tool current: the old one is deactivated in its favour, then
    // it is activated. The current tool is the one whose edit an undo ends.
    void SwitchTool(Tool* tool);
    Tool* CurrentTool() const { return currentTool; }
    // Forgets the tool, should it be the current one; a tool that goes says
    // so.
    void ForgetTool(const Tool* gone);
    // A node picked with mode 2.
    virtual void ActivatePicked(Node* node) = 0;
    // Casts the pick ray through the screen point: the nearest node hit,
    // climbed to the whole object below its container, becomes the current
    // node (none on a miss).
    virtual void CastPickRay(int32_t x, int32_t y);
    // Picks at the point: a miss clears the selection when asked; mode 2
    // activates the node; a node not selected becomes selected (alone unless
    // add) and current; a selected one marks kPickedSelected, and with add
    // leaves the selection while staying current.
    virtual void PickAt(int32_t x, int32_t y, int32_t mode, bool add, bool clearOnMiss);
    // The selection or the current node changed.
    virtual void Refresh();
    // A tool begins, or stops, changing the selection.
    virtual void EditStarted();
    virtual void EditFinished();

    Node* CurrentNode() const { return pick.Hit(); }
    // Makes the node current, taking the reference position and angles from
    // it; none only clears the current node.
    void SetCurrentNode(Node* node);
    const Array<Ref<Node>>& Selection() const { return selection; }
    // Takes the node out of the selection; the current node that leaves
    // hands over to the last node selected.
    void Deselect(Node* node);
    void ClearSelection();

    // Takes a copy of the node, named anew, as the node to place; the
    // previous one leaves the scene.
    void SetEditedNode(const Ref<Node>& node);
    Node* EditedNode() const { return editedNode.Get(); }
    // Takes the edited node out of the scene; it stays the edited node.
    void RemoveEditedNode();
    // Puts an edited node that has no parent where the pointer's ray meets
    // the edit plane through it, turned by the orientation, into the target
    // container.
    void PlaceEditedNode(bool makeCurrent);

    // A container becomes where placed nodes go.
    void SetTargetContainer(Node* node);
    // Where placed nodes go; with find and none set, the current world's
    // start room, which is then kept.
    Container* TargetContainer(bool find);

    // Stops drawing the nodes while the edited node is placed.
    void HideNodes(const Array<Node*>& nodes);
    // Draws the hidden nodes again and forgets them; with remove, takes each
    // out of the scene by an undoable edit that joins the step before.
    void RestoreHidden(bool remove);
    void RemoveHidden() { RestoreHidden(true); }
    int32_t HiddenCount() const { return hidden.Count(); }

    // Adding goes through the queue itself; taking back, making again and
    // clearing go through the context, which first ends the current tool's
    // edit, so that no tool holds records the queue has moved or deleted.
    // The next drag step starts a new edit.
    UndoQueue& Undos() { return undo; }
    bool Undo();
    bool Redo();
    void ClearUndoList(UndoQueue::List list);
    ManualCamera* GetCamera() const { return camera.Get(); }
    // The last cast through the screen.
    const RayQuery& PickRecord() const { return pick.query; }

    uint32_t flags = kGridSnap | kStartMark;
    Vector SnapSize = {0.5f, 0.5f, 0.5f};
    float SnapAngle = 22.5f;
    // The point the tools drag: the current node's world position whenever a
    // node becomes current.
    Vector referencePosition = ZeroVector;
    // The current node's world orientation, and the angles the rotate tool
    // applies.
    EulerAngles referenceAngles = {0, 0, 0};
    // Stored, read by nothing.
    int32_t spareWords[3] = {1, 0, 0x20006};
    // While its Id is set the tools record keyed transform edits.
    KeyRequest keyRequest;
    // The edited node's world position at the last drop of a copy, and its
    // offset from the reference position then.
    Vector dropAnchor = ZeroVector;
    Vector dropOffset = ZeroVector;
    // Stored, read by nothing.
    float spareFloats[3] = {1.0f, 1.0f, 1.0f};
    // The normal of the edit plane n.P + editPlaneOffset = 0.
    Vector EditPlane = {0.0f, 1.0f, 0.0f};
    float editPlaneOffset = 0.0f;
    // n . (position of the node last moved).
    float editDepth = 0.0f;
    // The current node's world orientation after the last turn; the edited
    // node is placed with it.
    Quaternion orientation = IdentityQuaternion;

protected:
    friend class Tool;

    // Takes the node's world position and orientation as the reference.
    void TakeReferenceFrom(Node* node);
    // Forgets the last cast: no hit (so no current node), the nearest
    // distance and the indices back to none.
    void ResetPick();
    // The node's removal from the selection: the last element is dropped, any
    // other is replaced by the last. The current node stays.
    void RemoveFromSelection(Node* node);

    Array<Ref<Node>> selection;

private:
    Picker pick;
    Ref<Node> editedNode;
    // Held, so that a hidden node that left the scene and lost its other
    // holders meanwhile is still there to be shown again.
    Array<Ref<Node>> hidden;
    UndoQueue undo;
    Ref<ManualCamera> camera;
    // Not counted: the context's owner keeps its tools.
    Tool* currentTool = nullptr;
};
