#pragma once

// Two- and three-float value types. Dot products, sums and scalings are short
// enough that callers write them inline; the helpers below are only for the
// places where a named operation reads better. The cross product and
// Normalise sit in every collision test's inner loop, so they are inline too.

#include <cmath>

struct Vector2 {
    float x;
    float y;

    // Whether segment a0-a1 meets segment b0-b1, ends included. point, t and
    // u are always written: zero, 0 and 0 when the segments are parallel or
    // degenerate; t and u stay as computed (point zero) when they miss.
    static bool IntersectSegments(const Vector2& a0, const Vector2& a1, const Vector2& b0, const Vector2& b1,
                                  Vector2& point, float& t, float& u);
};

struct Vector {
    float x;
    float y;
    float z;

    float Dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    float LengthSquared() const { return x * x + y * y + z * z; }

    // out = this x other; out may be either operand.
    void Cross(const Vector& other, Vector& out) const {
        const Vector c = {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
        out = c;
    }
    // Radians in [0, pi]. When either vector is (nearly) zero the answer is
    // the tiny product of their squared lengths, not an angle.
    float AngleBetween(const Vector& other) const;
    // For a unit normal: two unit directions perpendicular to it and to each
    // other, with q = normal x p.
    void PerpendicularBasis(Vector& p, Vector& q) const;
    // Makes the vector a direction of length within [0.9999, 1]: lengths
    // already in that band are kept, (nearly) zero vectors become up.
    inline void Normalise();
};

inline Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(const Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

inline constexpr Vector2 ZeroVector2 = {0.0f, 0.0f};
inline constexpr Vector ZeroVector = {0.0f, 0.0f, 0.0f};
inline constexpr Vector UpVector = {0.0f, 1.0f, 0.0f};

inline void Vector::Normalise() {
    const float s = LengthSquared();
    // The thresholds are compared in double precision on purpose: the band
    // edges must not move with float rounding of the constants.
    if (static_cast<double>(s) < 5e-8) {
        *this = UpVector;
        return;
    }
    if (static_cast<double>(s) >= 0.99980001 && s <= 1.0f) {
        return;
    }
    const float k = static_cast<float>(0.99995 / std::sqrt(static_cast<double>(s)));
    x *= k;
    y *= k;
    z *= k;
}
