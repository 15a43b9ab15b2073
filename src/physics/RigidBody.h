#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "scene/Physics.h"

// A body with a mass built from its owner's solid shapes (or a sphere of
// radius 0.5 without them), scaled by its "Mass" and "Inertia", and a world
// centre of mass. The solver's body derives from it.
class RigidBody : public Physics {
public:
    // Where the centre of mass comes from ("CoG"): read back as 0 for
    // Automatic and 1 otherwise, so Pivot and Manual behave alike.
    enum CentreMode : int32_t { kAutomatic = 0, kPivot = 1, kManual = 2 };

    RigidBody() = default;
    RigidBody(const RigidBody& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // False when the component is not a node (the body has no owner then).
    bool Attach(Compound* owner) override;
    // Rebuilds the mass for changes that add, remove or move solid parts.
    bool UpdateMassProperties(Node* node, Component* component, int32_t kind) override;
    void SetWorldCentre(const Vector& at) override { centre = at; }

    // The mass properties anew from the owner's shapes, the mass and the
    // inertia scale; the world centre of mass follows.
    void RebuildMassProperties();
    float GetMass() const;
    void SetCentreMode(int32_t mode);

    // The centre of mass in world space.
    Vector centre = ZeroVector;
    // Scale of the computed inertia tensor; 0 and 1 leave it.
    float inertia = 0.0f;
};
