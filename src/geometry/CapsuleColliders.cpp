// The pair routines with a capsule (or a cylinder, which collides as one)
// first: against a capsule and against a box. Each finds at most one point.
#include <cmath>

#include "geometry/Box.h"
#include "geometry/BoxDistance.h"
#include "geometry/ShapeFrames.h"
#include "geometry/Sphere.h"
#include "scene/DiscreteCollider.h"

namespace {

struct Segment {
    Vector p0;
    Vector p1;
};

// The axis in world space: from centre + s Y to centre - s Y, Y the node's
// own y axis (its scale lengthens the axis).
Segment WorldAxis(const Node* node, const Capsule& capsule) {
    const Vector c = ToWorld(node, capsule.centre);
    const Vector y = node->WorldMatrix().Row(1) * capsule.segment;
    return {c + y, c - y};
}

// u need not be of unit length, but the result is not held to the segment, so callers check first
// that the point projects between the ends. For u (0, 4, 0) and a point (1, 2, 0) from the start,
// the factor is 8 / 16 = 0.5.
Vector ProjectOnto(const Vector& from, const Vector& u, const Vector& point) {
    return from + u * (u.Dot(point - from) / u.LengthSquared());
}

// The closest points of two segments, X on the first and Y on the second,
// by the first of the end and projection cases that holds.
void ClosestPoints(const Segment& a, const Segment& b, Vector& x, Vector& y) {
    const Vector& p0 = a.p0;
    const Vector& p1 = a.p1;
    const Vector& q0 = b.p0;
    const Vector& q1 = b.p1;
    const Vector u1 = p1 - p0;
    const Vector u2 = q1 - q0;
    // The first test says that p0 is the nearest of the first segment to q0, the second that q0 is
    // the nearest of the other to p0. When each end is nearest to the other, the pair is the
    // closest there is. The next three cases do the same for the other ends.
    if (u1.Dot(q0 - p0) <= 0.0f && u2.Dot(q0 - p0) >= 0.0f) {
        x = p0, y = q0;
        return;
    }
    if (u1.Dot(q1 - p0) <= 0.0f && u2.Dot(q1 - p0) <= 0.0f) {
        x = p0, y = q1;
        return;
    }
    if (u1.Dot(q0 - p1) >= 0.0f && u2.Dot(q0 - p1) >= 0.0f) {
        x = p1, y = q0;
        return;
    }
    if (u1.Dot(q1 - p1) >= 0.0f && u2.Dot(q1 - p1) <= 0.0f) {
        x = p1, y = q1;
        return;
    }
    if (u1.Dot(q0 - p0) >= 0.0f && u1.Dot(q0 - p1) <= 0.0f) {
        x = ProjectOnto(p0, u1, q0);
        // x is only a trial until this holds; otherwise a later case overwrites it. That also
        // covers a first segment of zero length, where the projection is 0 / 0: the comparison
        // fails and the cases for p0 and p1 go on.
        if (u2.Dot(q0 - x) >= 0.0f) {
            y = q0;
            return;
        }
    }
    if (u1.Dot(q1 - p0) >= 0.0f && u1.Dot(q1 - p1) <= 0.0f) {
        x = ProjectOnto(p0, u1, q1);
        if (u2.Dot(q1 - x) <= 0.0f) {
            y = q1;
            return;
        }
    }
    if (u2.Dot(q0 - p0) <= 0.0f && u2.Dot(q1 - p0) >= 0.0f) {
        y = ProjectOnto(q0, u2, p0);
        if (u1.Dot(y - p0) <= 0.0f) {
            x = p0;
            return;
        }
    }
    if (u2.Dot(q0 - p1) <= 0.0f && u2.Dot(q1 - p1) >= 0.0f) {
        y = ProjectOnto(q0, u2, p1);
        if (u1.Dot(y - p1) >= 0.0f) {
            x = p1;
            return;
        }
    }
    const float v = u1.Dot(u2);
    const float a2 = u1.Dot(q0 - p0);
    const float b2 = u2.Dot(q0 - p0);
    const float l1 = u1.LengthSquared();
    const float l2 = u2.LengthSquared();
    const float w = l1 * l2 - v * v;
    // w is 0 for parallel segments and would be a divisor below. Otherwise both points lie inside
    // their segments, the ends having been ruled out, so the solution needs no clamping.
    if (w <= 0.0f) {
        x = p0, y = q0;
        return;
    }
    x = p0 + u1 * ((a2 * l2 - b2 * v) / w);
    y = q0 + u2 * ((a2 * v - b2 * l1) / w);
}

}  // namespace

void DiscreteCollider::CollideCapsuleCapsule(Node* firstNode, Shape* firstShape, Node* secondNode,
                                             Shape* secondShape) {
    const Capsule* a = static_cast<const Capsule*>(firstShape);
    const Capsule* b = static_cast<const Capsule*>(secondShape);
    Vector x, y;
    ClosestPoints(WorldAxis(firstNode, *a), WorldAxis(secondNode, *b), x, y);
    const Vector delta = x - y;
    const float r1 = a->sphereRadius;
    const float r2 = b->sphereRadius;
    const float s = r1 + r2;
    const float squared = delta.LengthSquared();
    // Passing this test also means that s is not zero, which the division by s needs.
    if (!(s * s > squared + 5e-8f)) {
        return;
    }
    // Splits the gap in the ratio of the radii. With r1 1, r2 3 and the axes 2 apart, s is 4, the
    // point lies 1.5 from y and the depth is 2.
    Report(y + delta * (r2 / s), Normalised(delta), s - std::sqrt(squared), firstShape, secondShape);
}

void DiscreteCollider::CollideCapsuleBox(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    const Capsule* capsule = static_cast<const Capsule*>(firstShape);
    const Box* box = static_cast<const Box*>(secondShape);
    const float s = capsule->segment;
    const Vector lower = capsule->centre - Vector{0.0f, s, 0.0f};
    // Moves the capsule's axis into the box node's space with the box centre at zero; the centre
    // is added back before the point returns to world space.
    const Vector start = ToLocal(secondNode, ToWorld(firstNode, lower)) - box->centre;
    const Vector direction = TurnToLocal(secondNode, TurnToWorld(firstNode, {0.0f, 2.0f * s, 0.0f}));
    float t = 0.0f;
    SquaredDistanceSegmentToBox(start, direction, ZeroVector, box->half, t);
    const Vector p = start + direction * t;
    const Vector e = BoxExcess(p, box->half);
    const float r = capsule->sphereRadius;
    const float squared = e.LengthSquared();
    if (r * r <= squared) {
        return;
    }
    Vector normal = e;
    float depth = r - squared;
    // Divides only when the axis is clearly outside the box. With r 1 and e (0.6, 0, 0) the depth
    // is 0.4.
    if (squared > 5e-8f) {
        const float length = std::sqrt(squared);
        normal = e * (1.0f / length);
        depth = r - length;
    }
    const Vector point = p - normal * r + box->centre;
    Report(ToWorld(secondNode, point), TurnToWorld(secondNode, normal), depth, firstShape, secondShape);
}
