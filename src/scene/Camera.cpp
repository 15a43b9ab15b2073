#include "scene/Camera.h"

#include "object/ClassOrder.h"

Class* Camera::StaticClass() {
    return ClassRecordOf<Camera>("Camera", Compound::StaticClass(), nullptr, nullptr);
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
