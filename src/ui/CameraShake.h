#pragma once

#include "core/Vector.h"
#include "scene/Cinematographer.h"
#include "scene/NodeWatch.h"
#include "ui/DirectorCamera.h"

// The additive shake: an overlay director that adds a damped spring's
// displacement to the camera's look-at point. Its "In" gives the camera's
// running shake (or, when there is none, this one) an impulse from Position,
// across the view axis and weaker with distance; once the motion has died
// down the shake leaves the camera.
class CameraShake : public Cinematographer {
public:
    CameraShake();
    // The flags, Position and Force; no target, camera or motion.
    CameraShake(const CameraShake& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "Target" is kept only when it is a node: Position is read in its frame.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    bool Direct(Camera* camera, bool superseded) override;

    // The "In" input: an impulse of Force from Position on the current
    // camera's shake, this one joining the camera when it has none.
    void In();
    // Pushes the shake away from the source point, across the view axis.
    void AddImpulse(const Vector& point, float force);
    // Leaves the camera; answers whether it was on one.
    bool Detach();

    Node* GetShakeTarget() const { return target.Get(); }
    Camera* GetCamera() const { return camera.Get(); }
    const Vector& Displacement() const { return displacement; }

    Vector Position = ZeroVector;
    float Force = 0.0f;
    Vector velocity = ZeroVector;

private:
    NodeWatch target;
    DirectorCamera camera;
    Vector displacement = ZeroVector;
};
