#pragma once

#include "ui/ThirdPersonCamera.h"

// Turns steadily around its Target: 10000 angle units a second.
class OrbitCam : public ThirdPersonCamera {
public:
    OrbitCam() = default;
    OrbitCam(const OrbitCam& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The turn goes on even while another director controls the camera.
    bool Direct(Camera* camera, bool superseded) override;
};
