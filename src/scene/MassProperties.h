#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"

// The mass record of a body or of one of its parts: mass, centre of mass,
// inertia tensor and their inverses.
struct MassProperties {
    // A body of this mass does not move.
    static constexpr float kImmovable = 1e10f;

    float mass = 0.0f;
    Vector centre = ZeroVector;
    Matrix3 inertia = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    float inverseMass = 0.0f;
    Matrix3 inverseInertia = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};

    // Every field zero.
    void Clear();
    // Adds the masses, takes the mass-weighted mean of the centres and sums
    // the tensors (no parallel-axis term); nothing when the total mass is
    // not above 5e-8.
    void Add(const MassProperties& other);
    // Makes the tensor symmetric (lower triangle from the upper), moves the
    // centre by the vector and recomputes the inverses.
    void Offset(const Vector& by);
    // The record is kept as it is.
    void Rotate(const Matrix& m);
};
