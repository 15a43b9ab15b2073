/*
 * Adds a one-finger zoom to the manual camera: while the key is held, TouchDown notes the distance
 * and TouchMove sets the new one from it; other touches go to ManualCamera.
 */
#include "game/editor/EditorCamera.h"

#include <algorithm>

#include "ui/InputHandler.h"
#include "ui/Joystick.h"

bool EditorCamera::ZoomKeyHeld() {
    const Keyboard* keyboard = CurrentKeyboardDevice();
    return keyboard && keyboard->IsHeld(KeyCode::kCamera);
}

bool EditorCamera::Direct(Camera* camera, bool superseded) {
    yawRate = 0.0f;
    return ManualCamera::Direct(camera, superseded);
}

int32_t EditorCamera::TouchDown(TouchPoint* touch, int32_t index, InputDevice* device) {
    if (index == 0 && ZoomKeyHeld()) {
        pinchDistance = desiredDistance;
        return 1;
    }
    return ManualCamera::TouchDown(touch, index, device);
}

int32_t EditorCamera::TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) {
    if (touch && index == 0 && ZoomKeyHeld()) {
        const float travel = static_cast<float>(x - touch->startX);
        // Measured from the start of the touch: from 20, 50 pixels right give 15, and 300 would
        // give -10, held at 1.
        const float distance = std::max(kNearest, pinchDistance - kZoomPerPixel * travel);
        desiredDistance = distance;
        currentDistance = distance;
        return 1;
    }
    return ManualCamera::TouchMove(touch, x, y, index, device);
}
