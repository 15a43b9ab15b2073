/*
 * Keeps mass, inertia tensor and their inverses in step for a body or one of its parts. The solid
 * setters first work out the mass from size and density, then the moments from that mass, and last
 * the inverses, so the order inside them matters. Records of parts are then combined with Add. An
 * inverse of zero is the way to say that something cannot be accelerated or turned, and it is used
 * for very small and very large masses alike.
 */
#include "scene/MassProperties.h"

#include <cmath>

namespace {

// Masses at or below this have no usable inverse; compared in double so the
// bound is exactly 5e-8.
constexpr double kLeastMass = 5e-8;
// Masses and mass scales are never divided by less than this.
constexpr float kLeastScaleMass = 0.001f;
// The radius below which a sphere keeps the inertia of this radius.
constexpr float kLeastSphereRadius = 0.5f;
constexpr float kPi = 3.1415927f;
constexpr float kFourPi = 12.566371f;
constexpr float kFourThirdsPi = 4.1887903f;

}  // namespace

MassProperties::MassProperties(float sphereMass) {
    if (sphereMass <= 0.0f) {
        *this = Immovable();
        return;
    }
    mass = sphereMass;
    // The factor is that of a solid sphere, 0.4 x r x r with r = 0.5, which gives 0.1; a mass of
    // 10 gets moments of 1.
    SetDiagonal(0.1f * sphereMass, 0.1f * sphereMass, 0.1f * sphereMass);
    UpdateInverseMass();
    UpdateInverseInertia();
}

const MassProperties& MassProperties::Immovable() {
    static const MassProperties immovable = [] {
        MassProperties record;
        record.mass = kImmovable;
        record.SetDiagonal(1e9f, 1e9f, 1e9f);
        // The determinant is 1e27, which still fits a float, so the inverse diagonal comes out as
        // 1e-9 and not zero. The inverse mass stays at its default of 0.
        record.UpdateInverseInertia();
        return record;
    }();
    return immovable;
}

void MassProperties::Clear() {
    *this = MassProperties();
}

void MassProperties::SetMass(float newMass) {
    float numerator = newMass;
    if (newMass <= 0.0f) {
        numerator = kImmovable;
    } else if (numerator <= kLeastScaleMass) {
        numerator = kLeastScaleMass;
    }
    // Both sides of the ratio have a floor, so a cleared record divides by 0.001 and not by 0.
    // Going from mass 2 to 6 scales the tensor by 3; going from 2 to 0.0005 scales it by 0.001 /
    // 2, though 0.0005 is what gets stored as the mass.
    const float oldMass = mass <= kLeastScaleMass ? kLeastScaleMass : mass;
    const float scale = numerator / oldMass;
    for (float& element : inertia.m) {
        element *= scale;
    }
    mass = newMass <= 0.0f ? kImmovable : newMass;
    const bool usable = newMass <= 0.0f || static_cast<double>(newMass) > kLeastMass;
    inverseMass = usable && mass < kImmovable ? 1.0f / mass : 0.0f;
    UpdateInverseInertia();
}

void MassProperties::SetBox(float width, float height, float depth, float density) {
    mass = width * height * depth * density;
    const float w2 = width * width;
    const float h2 = height * height;
    const float d2 = depth * depth;
    // Each moment takes the two sides across its axis. A 2 x 4 x 6 box of density 1 has mass 48
    // and moments 208, 160 and 80.
    SetDiagonal(mass * (h2 + d2) / 12.0f, mass * (d2 + w2) / 12.0f, mass * (w2 + h2) / 12.0f);
    UpdateInverseMass();
    UpdateInverseInertia();
}

void MassProperties::SetCylinder(float radius, float length, float density) {
    const float r2 = radius * radius;
    mass = kPi * r2 * length * density;
    const float across = mass * (length * length / 12.0f + r2 / 4.0f);
    SetDiagonal(mass * r2 / 2.0f, across, across);
    UpdateInverseMass();
    UpdateInverseInertia();
}

void MassProperties::SetCapsule(float radius, float length, float density) {
    const float r2 = radius * radius;
    const float l2 = length * length;
    const float cylinder = kPi * r2 * length * density;
    const float ends = kFourThirdsPi * r2 * radius * density;
    mass = cylinder + ends;
    // The two half balls have their centres 3/8 of the radius beyond the cylinder's ends. Moving
    // their moment out there gives the radius x length and length squared terms; at length 0 only
    // 0.4 x r x r, a whole ball, remains.
    const float across = ends * (0.375f * radius * length + 0.4f * r2 + 0.25f * l2) + cylinder * (l2 / 12.0f + r2 / 4.0f);
    SetDiagonal((0.4f * ends + 0.5f * cylinder) * r2, across, across);
    UpdateInverseMass();
    UpdateInverseInertia();
}

void MassProperties::SetSphere(float radius, float density) {
    SetSphereMass(radius, kFourPi * radius * radius * radius * density / 3.0f);
}

void MassProperties::SetSphereMass(float radius, float sphereMass) {
    Clear();
    mass = sphereMass <= 0.0f ? kImmovable : sphereMass;
    const float r = radius < kLeastSphereRadius ? kLeastSphereRadius : radius;
    const float moment = 0.4f * mass * r * r;
    SetDiagonal(moment, moment, moment);
    const bool usable = sphereMass <= 0.0f || static_cast<double>(sphereMass) > kLeastMass;
    inverseMass = usable && mass < kImmovable ? 1.0f / mass : 0.0f;
    UpdateInverseInertia();
}

void MassProperties::Add(const MassProperties& other) {
    const float total = mass + other.mass;
    // Written as a negated test so that a total that is not a number also leaves the record alone.
    if (!(static_cast<double>(total) > kLeastMass)) {
        return;
    }
    // The mean needs the mass from before the addition, so it is taken ahead of the next
    // assignment. Mass 2 at x = 0 with mass 6 at x = 4 gives x = 3.
    centre = (other.centre * other.mass + centre * mass) * (1.0f / total);
    mass = total;
    for (int i = 0; i < 9; ++i) {
        inertia.m[i] += other.inertia.m[i];
    }
    inverseMass = total < kImmovable ? 1.0f / total : 0.0f;
    UpdateInverseInertia();
}

void MassProperties::Offset(const Vector& by) {
    if (by.x == 0.0f && by.y == 0.0f && by.z == 0.0f) {
        return;
    }
    inertia(1, 0) = inertia(0, 1);
    inertia(2, 0) = inertia(0, 2);
    inertia(2, 1) = inertia(1, 2);
    centre = centre + by;
    UpdateInverseMass();
    UpdateInverseInertia();
}

void MassProperties::Rotate(const Matrix&) {}

void MassProperties::ScaleInertia(float factor) {
    for (float& element : inertia.m) {
        element *= factor;
    }
    UpdateInverseInertia();
}

void MassProperties::UpdateInverseMass() {
    inverseMass = static_cast<double>(mass) > kLeastMass && mass < kImmovable ? 1.0f / mass : 0.0f;
}

// Falls through to the zero fill when any test fails. Equal moments of 1e13 overflow the
// determinant and moments of 1e-16 underflow it to 0; both end as a body that does not turn.
void MassProperties::UpdateInverseInertia() {
    const float* a = inertia.m;
    // The determinant along the first column, as the inverse itself takes it.
    const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) + a[3] * (a[2] * a[7] - a[1] * a[8]) +
                      a[6] * (a[1] * a[5] - a[2] * a[4]);
    // A point mass, a cleared record or an overflowing tensor has no inverse:
    // the body then does not turn rather than turning by infinities.
    if (det != 0.0f && std::isfinite(det)) {
        inertia.Inverse(inverseInertia);
        bool finite = true;
        for (const float element : inverseInertia.m) {
            finite = finite && std::isfinite(element);
        }
        if (finite) {
            return;
        }
    }
    for (float& element : inverseInertia.m) {
        element = 0.0f;
    }
}

void MassProperties::SetDiagonal(float x, float y, float z) {
    inertia(0, 0) = x;
    inertia(1, 1) = y;
    inertia(2, 2) = z;
}
