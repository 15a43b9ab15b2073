#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "scene/Camera.h"

// A rectangle of the screen in pixels with a depth range, the camera that
// draws into it and the display orientation of the device.
class Viewport : public Object {
public:
    Viewport() = default;
    ~Viewport() override = default;

    // None allowed.
    void SetCamera(Camera* newCamera) { camera = newCamera; }
    void SetOrientation(Angle angle) { orientation = angle; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depthNear = 0.0f;
    float depthFar = 1.0f;
    Ref<Camera> camera;
    Angle orientation = 0;
};
