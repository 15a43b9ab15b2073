#pragma once

#include <cstdint>

#include "ui/ThirdPersonCamera.h"

// Turns to look across the curve its Target is held to, a limited step a
// frame.
class CurveCam : public ThirdPersonCamera {
public:
    // The largest turn toward the curve's side, in angle units per unit of u.
    static constexpr int32_t kMaxTurn = 2000;

    CurveCam() = default;
    CurveCam(const CurveCam& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    bool Direct(Camera* camera, bool superseded) override;

private:
    // Aims the desired yaw toward the side of the Target's curve.
    void TurnToCurve();
};
