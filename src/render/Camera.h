#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"
#include "scene/Compound.h"

// The viewer of the scene: its view and projection matrices with their
// inverses (stale while element (3, 3) is 0, computed on demand), the factor
// applied to projected y and its world position.
class Camera : public Compound {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    const Matrix& InverseView();
    const Matrix& InverseProjection();
    // After a change of either matrix.
    void MarkInversesStale() {
        inverseView.m[15] = 0.0f;
        inverseProjection.m[15] = 0.0f;
    }

    Matrix view = IdentityMatrix;
    Matrix projection = IdentityMatrix;
    Matrix inverseView = IdentityMatrix;
    Matrix inverseProjection = IdentityMatrix;
    float verticalFactor = 1.0f;
    Vector position = ZeroVector;
};
