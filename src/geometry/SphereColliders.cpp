// The pair routines with a sphere first: against a sphere, a box, and a
// capsule or cylinder. Each finds at most one point.
#include <cmath>

#include "geometry/Box.h"
#include "geometry/BoxDistance.h"
#include "geometry/ShapeFrames.h"
#include "geometry/Sphere.h"
#include "scene/DiscreteCollider.h"

namespace {

// Below this squared excess the centre counts as inside the box.
constexpr float kInside = 5e-8f;

}  // namespace

void DiscreteCollider::CollideSphereSphere2d(Node* firstNode, Shape* firstShape, Node* secondNode,
                                             Shape* secondShape) {
    const Sphere* a = static_cast<const Sphere*>(firstShape);
    const Sphere* b = static_cast<const Sphere*>(secondShape);
    const Vector c1 = ToWorld(firstNode, a->centre);
    const Vector c2 = ToWorld(secondNode, b->centre);
    // The offset runs from the second centre to the first and z is ignored, so the spheres are
    // tested as circles in world x-y.
    const float dx = c1.x - c2.x;
    const float dy = c1.y - c2.y;
    const float s = a->sphereRadius + b->sphereRadius;
    const float squared = dx * dx + dy * dy;
    // Spheres that just touch report nothing, and neither does a NaN distance. Passing this test
    // also means s is not 0, so the division below is sound.
    if (!(s * s > squared)) {
        return;
    }
    // Splits the line between the centres in proportion to the radii. With radii 1 and 3 and
    // centres 3 apart, s = 4 and k = 0.75: the point lies 2.25 from the second centre and the
    // depth is 1. The normal handed over keeps the length of the offset, and is zero when the
    // centres coincide.
    const float k = b->sphereRadius / s;
    Report({c2.x + k * dx, c2.y + k * dy, 0.0f}, {dx, dy, 0.0f}, s - std::sqrt(squared), firstShape, secondShape);
}

void DiscreteCollider::CollideSphereSphere(Node* firstNode, Shape* firstShape, Node* secondNode,
                                           Shape* secondShape) {
    const Sphere* a = static_cast<const Sphere*>(firstShape);
    const Sphere* b = static_cast<const Sphere*>(secondShape);
    const Vector c1 = ToWorld(firstNode, a->centre);
    const Vector c2 = ToWorld(secondNode, b->centre);
    const Vector d = c1 - c2;
    const float s = a->sphereRadius + b->sphereRadius;
    if (!(s * s > d.LengthSquared())) {
        return;
    }
    // The same split as in the flat routine, with z kept; again d is passed on without being
    // normalised.
    Report(c2 + d * (b->sphereRadius / s), d, s - std::sqrt(d.LengthSquared()), firstShape, secondShape);
}

namespace {

// The sphere against the box in the box node's frame, with or without its z
// axis; false when apart.
bool SphereBox(const Vector& p, float r, const Box& box, bool withZ, Vector& point, Vector& normal, float& depth) {
    const Vector q = p - box.centre;
    // Holds how far the centre lies beyond the box along each axis. Without z that axis adds
    // nothing, so a sphere far above or below the box can still touch it.
    const Vector e = {BoxExcess(q.x, box.half.x), BoxExcess(q.y, box.half.y), withZ ? BoxExcess(q.z, box.half.z) : 0.0f};
    const float squared = e.LengthSquared();
    if (r * r <= squared) {
        return false;
    }
    // Must precede the division by dist below, which would be by 0 or nearly so for a centre
    // within the box.
    if (squared < kInside) {
        // However deep, the centre is pushed out by the whole radius along
        // the way from the box centre.
        normal = Normalised(q);
        point = p - normal * r;
        depth = r;
        return true;
    }
    const float dist = std::sqrt(squared);
    // The normal gets length r, not 1, so taking it from p gives the sphere's deepest point. For
    // half width 1, a centre at x = 1.5 and r = 1: e.x = 0.5, normal.x = 1, point.x = 0.5 and
    // depth 0.5.
    normal = e * (r / dist);
    point = withZ ? p - normal : Vector{p.x - normal.x, p.y - normal.y, p.z};
    depth = r - dist;
    return true;
}

}  // namespace

void DiscreteCollider::CollideSphereBox2d(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    CollideSphereBoxIn(false, firstNode, firstShape, secondNode, secondShape);
}

void DiscreteCollider::CollideSphereBox(Node* firstNode, Shape* firstShape, Node* secondNode, Shape* secondShape) {
    CollideSphereBoxIn(true, firstNode, firstShape, secondNode, secondShape);
}

void DiscreteCollider::CollideSphereBoxIn(bool withZ, Node* firstNode, Shape* firstShape, Node* secondNode,
                                          Shape* secondShape) {
    const Sphere* sphere = static_cast<const Sphere*>(firstShape);
    // Taking the centre through world space into the box node's space lets the box be handled as
    // axis-aligned; the point and normal are turned back before they are reported. Both are filled
    // only when SphereBox returns true.
    const Vector p = ToLocal(secondNode, ToWorld(firstNode, sphere->centre));
    Vector point, normal;
    float depth = 0.0f;
    if (SphereBox(p, sphere->sphereRadius, *static_cast<const Box*>(secondShape), withZ, point, normal, depth)) {
        Report(ToWorld(secondNode, point), TurnToWorld(secondNode, normal), depth, firstShape, secondShape);
    }
}

void DiscreteCollider::CollideSphereCapsule(Node* firstNode, Shape* firstShape, Node* secondNode,
                                            Shape* secondShape) {
    const Sphere* sphere = static_cast<const Sphere*>(firstShape);
    const Capsule* capsule = static_cast<const Capsule*>(secondShape);
    const Vector p = ToLocal(secondNode, ToWorld(firstNode, sphere->centre));
    const Vector d = p - capsule->centre;
    const float e = capsule->segment;
    const float rs = sphere->sphereRadius;
    const float s = rs + capsule->sphereRadius;
    const float u = rs / s;
    Vector point, normal;
    float depth = 0.0f;
    // Picks the nearest part of the capsule's axis. With e = 1, a centre at d.y = 1.5 is measured
    // from the upper end, and one at 0.4 from the axis at its own height.
    if (d.y >= e || d.y <= -e) {
        const Vector end = capsule->centre + Vector{0.0f, d.y >= e ? e : -e, 0.0f};
        const Vector v = p - end;
        const float squared = v.LengthSquared();
        depth = s - std::sqrt(squared);
        // The small margin drops contacts that barely touch. The depth is checked as well, because
        // it comes from a rounded square root, and the negations turn away NaN.
        if (!(s * s > squared + 5e-8f) || !(depth > 0.0f)) {
            return;
        }
        point = end + v * u;
        normal = v;
    } else {
        // Beside the straight part the nearest axis point shares the centre's y, so only x and z
        // count and the normal has no y part.
        const float squared = d.x * d.x + d.z * d.z;
        depth = s - std::sqrt(squared);
        if (!(s * s > squared + 5e-8f) || !(depth > 0.0f)) {
            return;
        }
        point = {capsule->centre.x + u * d.x, p.y, capsule->centre.z + u * d.z};
        normal = {d.x, 0.0f, d.z};
    }
    Report(ToWorld(secondNode, point), TurnToWorld(secondNode, normal), depth, firstShape, secondShape);
}
