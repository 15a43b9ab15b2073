#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "ui/Widget.h"

class Box;

// Resizes a box lying in the plane z = 0 by eight handles drawn over the
// scene: the middles of its four edges and its four corners. Dragging an
// edge moves that edge alone, the opposite one staying where it was;
// dragging a corner moves its two edges. The box is read in world
// coordinates: its node's transform is not applied. What a drag changes is
// the derived class's: it hands out the box to change, makes each change
// visible and closes the edit when the finger lifts.
class Box2dManip : public Widget {
public:
    // Handles: the edge middles, then the corners.
    static constexpr int32_t kNoHandle = 0;
    static constexpr int32_t kTop = 1;
    static constexpr int32_t kBottom = 2;
    static constexpr int32_t kLeft = 3;
    static constexpr int32_t kRight = 4;
    static constexpr int32_t kTopLeft = 5;
    static constexpr int32_t kTopRight = 6;
    static constexpr int32_t kBottomLeft = 7;
    static constexpr int32_t kBottomRight = 8;

    Box2dManip();
    ~Box2dManip() override;

    using Widget::TouchDown;
    using Widget::TouchMove;
    using Widget::TouchUp;

    // The handles as brackets at the corners and marks at the edge middles,
    // in world space; the dragged handle again in the active colour.
    // Nothing without a box or a painter.
    void Draw(WidgetRenderer* renderer) override;
    // The first finger takes the handle strictly closest to it within the
    // handle size, corners before edge middles; false when none is that
    // close, or while disabled, or without a box.
    bool TouchDown(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // Applies the whole offset in the plane z = 0 since the touch began to
    // the edit box; a step whose rays run along the plane changes nothing.
    bool TouchMove(const TouchPoint* old, const int32_t point[2], int32_t index, InputDevice* device) override;
    // The first finger's release ends the edit; another finger's leaves the
    // drag running.
    bool TouchUp(const TouchPoint* touch, int32_t index, InputDevice* device) override;
    // A drag ends where it stands, as after its release.
    void CancelHeld(InputDevice* device) override;

    // The box to change in this drag step, in the state it had when the drag
    // began: every step adds the whole offset since the press.
    virtual Box* GetEditBox() = 0;
    // The edit box changed: it becomes the visible one.
    virtual void ApplyEdit() = 0;
    // The dragging finger lifted.
    virtual void EndEdit() = 0;

    // Not counted: the derived class keeps it alive.
    void SetBox(Box* shown) { box = shown; }
    Box* GetBox() const { return box; }
    // The handle being dragged, kNoHandle when none.
    int32_t Handle() const { return handle; }
    // Forgets the handle being dragged without ending an edit: the box to
    // drag was replaced under the finger.
    void DropHandle() { handle = kNoHandle; }

    // Pick radius of a handle in pixels.
    float handleSize = 24.0f;
    // 0xRRGGBBAA, as the line drawing takes them.
    uint32_t activeColour = 0xFFFF0099u;
    uint32_t frameColour = 0xFF000044u;

private:
    // The 24 points of the handles' segments.
    void BuildPoints();

    Box* box = nullptr;
    int32_t handle = kNoHandle;
    Vector points[24] = {};
};
