#pragma once

#include "core/Angle.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Compound.h"

class Node;

// The viewer of the scene: its view and projection matrices with their
// inverses (stale while element (3, 3) is 0, computed on demand), the factor
// applied to projected y and its world position.
class Camera : public Compound {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Becomes the camera that draws the scene. Nothing here.
    virtual void Activate();
    // Takes the view its directors want at once. Nothing here.
    virtual void Snap();
    // Gives the directors a node to follow (none allowed): with all set every
    // director, otherwise the first that takes it. Nothing here.
    virtual void SetTarget(Node* node, bool all);
    // The placement that shows an object at a screen point (fractions of the
    // screen, 0 left or top) in front of the camera, turned by the two
    // angles. A camera without a projection of its own answers the identity.
    virtual Matrix ScreenTransform(float fx, float fy, float scale, Angle pitch, Angle yaw);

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

// The camera that draws the scene; null when none is active.
Ref<Camera>& CurrentCamera();
