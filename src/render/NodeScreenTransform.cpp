#include "render/NodeScreenTransform.h"

#include "core/ScreenSize.h"
#include "scene/Camera.h"

void NodeScreenTransform(const Matrix& holder, int32_t x, int32_t y, float distance, Angle pitch, Angle yaw,
                         Matrix& result) {
    Matrix screen = IdentityMatrix;
    if (Camera* camera = CurrentCamera()) {
        // A screen of no size yet puts the point at its origin rather than
        // dividing by zero.
        const float fx = ScreenSize.width > 0 ? static_cast<float>(x) / static_cast<float>(ScreenSize.width) : 0.0f;
        const float fy = ScreenSize.height > 0 ? static_cast<float>(y) / static_cast<float>(ScreenSize.height) : 0.0f;
        screen = camera->ScreenTransform(fx, fy, distance, pitch, yaw);
    }
    screen.MultiplyAffine(holder, result);
    for (int i = 0; i < 3; ++i) {
        result.m[i] *= 0.9f;
    }
}
