/*
 * Finds where two segments cross by solving their line equations with a determinant, and derives
 * angles and perpendicular axes from vector components. No state is kept between calls.
 */
#include "core/Vector.h"

#include <cmath>

bool Vector2::IntersectSegments(const Vector2& a0, const Vector2& a1, const Vector2& b0, const Vector2& b1,
                                Vector2& point, float& t, float& u) {
    point = ZeroVector2;
    t = 0.0f;
    u = 0.0f;
    const float ax = a1.x - a0.x;
    const float ay = a1.y - a0.y;
    const float bx = b1.x - b0.x;
    const float by = b1.y - b0.y;
    const float den = by * ax - bx * ay;
    if (std::fabs(den) < 1e-6) {
        return false;
    }
    const float dx = a0.x - b0.x;
    const float dy = a0.y - b0.y;
    // Segment (0,0)-(2,0) against (1,-1)-(1,1) gives den 4, t = 2/4 and u = 2/4, so the point is
    // (1,0).
    t = (bx * dy - by * dx) / den;
    u = (ax * dy - ay * dx) / den;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) {
        return false;
    }
    point.x = a0.x + t * ax;
    point.y = a0.y + t * ay;
    return true;
}

float Vector::AngleBetween(const Vector& other) const {
    const float p = LengthSquared() * other.LengthSquared();
    if (static_cast<double>(p) <= 5e-8) {
        return p;
    }
    const float c = Dot(other) / std::sqrt(p);
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    if (c >= 1.0f) {
        return 0.0f;
    }
    if (c <= -1.0f) {
        return 3.1415927f;
    }
    return std::acos(c);
}

void Vector::PerpendicularBasis(Vector& p, Vector& q) const {
    const Vector n = *this;
    // For a unit normal this keeps the squared length under the root at about 0.5 or more, so k
    // stays finite.
    if (n.z < -0.70710677f || n.z > 0.70710677f) {
        const float a = n.y * n.y + n.z * n.z;
        const float k = 1.0f / std::sqrt(a);
        p = {0.0f, -n.z * k, n.y * k};
        q = {a * k, -n.x * p.z, n.x * p.y};
    } else {
        const float a = n.x * n.x + n.y * n.y;
        const float k = 1.0f / std::sqrt(a);
        p = {-n.y * k, n.x * k, 0.0f};
        q = {-n.z * p.y, n.z * p.x, a * k};
    }
    q.Normalise();
}
