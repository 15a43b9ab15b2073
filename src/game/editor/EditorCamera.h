#pragma once

#include <cstdint>

#include "ui/ManualCamera.h"

// The course editor's camera director: one finger pans with momentum, two
// pinch, and it never turns. While the camera key (227) is held the first
// finger zooms instead: a drag to the right closes in by a tenth of a unit
// per pixel, never nearer than 1.
class EditorCamera : public ManualCamera {
public:
    // The nearest the one-finger zoom comes.
    static constexpr float kNearest = 1.0f;
    // Units of distance per pixel of the one-finger zoom.
    static constexpr float kZoomPerPixel = 0.1f;

    EditorCamera() = default;

    // Turning speeds set by keys are dropped before the manual directing.
    bool Direct(Camera* camera, bool superseded) override;
    int32_t TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) override;
    int32_t TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) override;

    // Whether the camera key is held on the keyboard device.
    static bool ZoomKeyHeld();
};
