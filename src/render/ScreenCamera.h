#pragma once

#include "scene/Camera.h"

class Viewport;

// The camera the program draws with: it hands its projection, view and
// viewport to the current screen painter (the System). It registers under
// the name "Camera" after the scene's camera, so data and the default camera
// make this one.
class ScreenCamera : public Camera {
public:
    ScreenCamera() = default;
    ScreenCamera(const ScreenCamera& other) = default;
    ~ScreenCamera() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

protected:
    void HandOverProjection(const Matrix& matrix) override;
    void HandOverView(const Matrix& matrix) override;
    void HandOverViewport(Viewport& viewport) override;
};
