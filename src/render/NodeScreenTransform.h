#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Matrix.h"

// The matrix that shows an object at a screen point (in pixels) in front of
// the current camera: the camera's screen placement for that point, distance
// and angles, times the holder's placement, with the x axis narrowed to 0.9
// (3-D icons draw through it). Without a current camera the result is the
// holder's placement, narrowed the same way.
void NodeScreenTransform(const Matrix& holder, int32_t x, int32_t y, float distance, Angle pitch, Angle yaw,
                         Matrix& result);
