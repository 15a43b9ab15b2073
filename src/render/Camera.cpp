/*
 * Gives callers one shared current-camera reference and computes each inverse matrix on demand,
 * holding the result until MarkInversesStale zeroes its element 15.
 */
#include "render/Camera.h"

#include "object/ClassOrder.h"

Class* Camera::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Camera", sizeof(Camera), Compound::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

void Camera::Activate() {}

void Camera::Snap() {}

void Camera::SetTarget(Node*, bool) {}

Matrix Camera::ScreenTransform(float, float, float, Angle, Angle) {
    return IdentityMatrix;
}

Ref<Camera>& CurrentCamera() {
    static Ref<Camera> camera;
    return camera;
}

const Matrix& Camera::InverseView() {
    // An inverse whose own element 15 comes out as 0 is computed again at each call.
    if (inverseView.m[15] == 0.0f) {
        view.Inverse(inverseView);
    }
    return inverseView;
}

const Matrix& Camera::InverseProjection() {
    if (inverseProjection.m[15] == 0.0f) {
        projection.Inverse(inverseProjection);
    }
    return inverseProjection;
}
