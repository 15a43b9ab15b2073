#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "editor/Tool.h"

class EditTransform;
class Node;

// "Scoot" ('w'): moves the selection with the current node, in the plane
// through the pick point (mode 0, the vector its normal) or along the vector
// (mode 1), snapping the current node's position as the context asks. A
// drag is one undo step of one record per selected node; dragging the
// edited node paints copies of it instead.
class ScootTool : public Tool {
public:
    static constexpr int32_t kInPlane = 0;
    static constexpr int32_t kAlongVector = 1;

    explicit ScootTool(ToolContext* context_);

    void EndEdit() override;

    int32_t KeyUp(int32_t key, int32_t value) override;
    int32_t MouseMove(int32_t x, int32_t y) override;
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;

    // Moves the current node to the target (snapped), and the rest of the
    // selection by as much, as the drag's records.
    void MoveTo(Vector target);
    // Drags the edited node by the pointer, keeping the drop offset and
    // snapping to the grid anchored at the last dropped copy.
    void DragEditedNode(int32_t x, int32_t y, bool updateDepth);

    int32_t DragRecordCount() const { return records.Count(); }

    Vector vector;
    float planeOffset;
    int32_t mode = kInPlane;
    Vector dragStart = ZeroVector;

private:
    // The pick's move for the pointer at the point, along the axis or in the
    // plane with the normal; none without a view.
    Vector Drag(int32_t x, int32_t y, const Vector& direction, bool alongAxis);
    // Records the move of every selected node by delta from where it stood
    // when the drag began.
    void RecordMove(const Vector& delta);

    // Not owning: the undo queue holds them while the drag runs.
    Array<EditTransform*> records;
};

// The local matrix that puts the node at the world matrix under its parent.
Matrix LocalFor(Node* node, const Matrix& world);
