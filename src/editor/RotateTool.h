#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Array.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "editor/Tool.h"

class EditTransform;

// "Rotate" ('e'): turns the current node about the edit plane's normal, by
// the angle a finger sweeps around it on the screen or by the pointer's
// movement, and the rest of the selection with it as one rigid group (or
// each about its own origin, with the context's kTurnEachInPlace). A drag is
// one undo step of one record per selected node.
class RotateTool : public Tool {
public:
    explicit RotateTool(ToolContext* context_);

    void EndEdit() override;

    int32_t KeyDown(int32_t key, int32_t value) override;
    int32_t KeyUp(int32_t key, int32_t value) override;
    int32_t MouseMove(int32_t x, int32_t y) override;
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice* device) override;

    // Turns by the angle swept about the current node's position, in the edit
    // plane, from the drag's start point to the point.
    void DragTo(int32_t x, int32_t y);
    // Turns the reference angles by the pixel movement at the degrees per
    // pixel: about the normal, or with twoAxes about the two screen axes.
    void RotateBy(int32_t dx, int32_t dy, float degreesPerPixel, bool twoAxes);
    // Turns the current node to the angles, and the selection with it.
    void ApplyRotation(EulerAngles angles);

    int32_t DragRecordCount() const { return records.Count(); }

    int32_t dragStart[2] = {0, 0};
    Quaternion startOrientation = IdentityQuaternion;

private:
    // Not owning: the undo queue holds them while the drag runs.
    Array<EditTransform*> records;
};

// The angles turned further by the angle about the unit axis.
EulerAngles RotateAbout(const EulerAngles& angles, Angle angle, const Vector& axis);
