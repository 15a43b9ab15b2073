#include "scene/MassProperties.h"

#include <cmath>

void MassProperties::Clear() {
    *this = MassProperties();
}

void MassProperties::Add(const MassProperties& other) {
    const float total = mass + other.mass;
    if (!(total > 5e-8f)) {
        return;
    }
    centre = (centre * mass + other.centre * other.mass) * (1.0f / total);
    mass = total;
    for (int i = 0; i < 9; ++i) {
        inertia.m[i] += other.inertia.m[i];
    }
}

void MassProperties::Offset(const Vector& by) {
    inertia(1, 0) = inertia(0, 1);
    inertia(2, 0) = inertia(0, 2);
    inertia(2, 1) = inertia(1, 2);
    centre = centre + by;
    inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    const Matrix3& t = inertia;
    const float det = t(0, 0) * (t(1, 1) * t(2, 2) - t(1, 2) * t(2, 1)) -
                      t(0, 1) * (t(1, 0) * t(2, 2) - t(1, 2) * t(2, 0)) +
                      t(0, 2) * (t(1, 0) * t(2, 1) - t(1, 1) * t(2, 0));
    // A point mass (or none) has no tensor to invert.
    if (std::fabs(det) > 0.0f) {
        inertia.Inverse(inverseInertia);
    } else {
        inverseInertia = MassProperties().inverseInertia;
    }
}

void MassProperties::Rotate(const Matrix&) {}
