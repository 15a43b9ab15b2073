#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"

// The mass record of a body or of one of its parts: mass, inertia tensor
// about the centre of mass, their inverses, and the centre of mass in the
// body's frame. Plain data copied by value; a cleared record (all zero)
// stands for a body without mass properties yet.
struct MassProperties {
    // A body of this mass does not move.
    static constexpr float kImmovable = 1e10f;

    float mass = 0.0f;
    // 1 / mass when 5e-8 < mass < 1e10, otherwise 0.
    float inverseMass = 0.0f;
    Matrix3 inertia = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    // Kept matching the tensor; all zero when the tensor has no finite
    // inverse (the body does not turn).
    Matrix3 inverseInertia = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    Vector centre = ZeroVector;

    // The cleared record.
    MassProperties() = default;
    // A sphere of radius 0.5 with the given mass (inertia 0.1 x mass on the
    // diagonal); a mass of 0 or less gives the immovable record.
    explicit MassProperties(float sphereMass);

    // Mass 1e10, inertia 1e9 on the diagonal, its inverse, centre zero. Built
    // on first use.
    static const MassProperties& Immovable();

    // Every field zero.
    void Clear();
    // A new mass for the same shape: the tensor is scaled by the new mass
    // over the old (both raised to 0.001 when smaller); 0 or less makes the
    // record immovable. The centre is kept.
    void SetMass(float newMass);
    // Solids centred on the record's origin; only the mass, the inverse mass,
    // the tensor's diagonal and the inverse tensor are written, so callers
    // pass a cleared record. Cylinders and capsules lie along x.
    void SetBox(float width, float height, float depth, float density);
    void SetCylinder(float radius, float length, float density);
    void SetCapsule(float radius, float length, float density);
    // The mass of the sphere's true size, the inertia of a radius of at least
    // 0.5: small spheres would otherwise spin without bound.
    void SetSphere(float radius, float density);
    // Clears the record first; a mass of 0 or less gives an immovable sphere.
    void SetSphereMass(float radius, float sphereMass);
    // Adds the masses, takes the mass-weighted mean of the centres and sums
    // the tensors (no parallel-axis term); nothing when the total mass is
    // not above 5e-8.
    void Add(const MassProperties& other);
    // Makes the tensor symmetric (lower triangle from the upper), moves the
    // centre by the vector and recomputes the inverses; no parallel-axis
    // term. Nothing at all for a zero vector.
    void Offset(const Vector& by);
    // Every tensor element times the factor; the inverse follows.
    void ScaleInertia(float factor);
    // The record is kept as it is: parts on a turned node add their tensors
    // as if it were not turned.
    void Rotate(const Matrix& m);

private:
    // 1 / mass when 5e-8 < mass < 1e10, otherwise 0.
    void UpdateInverseMass();
    void UpdateInverseInertia();
    void SetDiagonal(float x, float y, float z);
};
