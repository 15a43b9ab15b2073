/*
 * Turns screen points into picked nodes and drag moves. One query outlives each call: a pick
 * leaves its ray, hit and distance there, and HitPoint rebuilds the touched point from them for
 * the next step or drag. Keep writes the watch and the query's hit together, and Refresh clears
 * the query's hit once the watched node is gone. The drags shift the query's origin by the move
 * they return, so the hit point travels along; they need a pick that hit something first.
 */
#include "scene/Picking.h"

#include <cfloat>
#include <cmath>

#include "scene/Container.h"
#include "scene/Node.h"

namespace {

constexpr float kSameOrigin = 5e-8f;

bool SameOrigin(const Vector& a, const Vector& b) {
    return std::fabs(a.x - b.x) < kSameOrigin && std::fabs(a.y - b.y) < kSameOrigin &&
           std::fabs(a.z - b.z) < kSameOrigin;
}

bool IsFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

Node* TopBelowContainer(Node* node) {
    // Null comes back as null, and a node without a parent as itself. For a chain container, A, B,
    // C, starting at C the walk stops at A.
    while (node && node->GetParent() && !node->GetParent()->IsA(Container::StaticClass())) {
        node = node->GetParent();
    }
    return node;
}

Node* Picker::Refresh() {
    Node* held = last.Get();
    if (query.hit != held) {
        // The node went: nothing of its hit is left to read.
        query.hit = held;
        query.hitShape = nullptr;
    }
    return held;
}

Node* Picker::Keep(Node* node) {
    last.Set(node);
    query.hit = node;
    return node;
}

Node* Picker::CastAndClimb(PickView& view, bool noClimb) {
    query.ResetHit();
    view.RayCast(query);
    if (!query.hit || noClimb) {
        return Keep(query.hit);
    }
    return Keep(TopBelowContainer(query.hit));
}

Node* Picker::Pick(PickView& view, int32_t x, int32_t y, bool tryLast, bool noClimb) {
    view.ScreenToRay(x, y, query);
    Node* previous = Refresh();
    if (tryLast && previous) {
        query.ResetHit();
        previous->RayCast(query, query);
        if (query.distance != RayQuery::kNoHit) {
            // The node picked before is hit again, whichever of its parts
            // holds the shape: it stays the pick.
            return Keep(previous);
        }
    }
    return CastAndClimb(view, noClimb);
}

Node* Picker::PickNext(PickView& view, int32_t x, int32_t y) {
    RayQuery ray;
    view.ScreenToRay(x, y, ray);
    if (Refresh() && SameOrigin(ray.origin, query.origin) && query.distance <= FLT_MAX) {
        // The cast restarts at the old hit point and keeps the node struck without climbing. When
        // nothing lies behind, the pick becomes empty and the code below casts afresh from the
        // screen point.
        query.origin = HitPoint();
        query.ResetHit();
        view.RayCast(query);
        Keep(query.hit);
    }
    if (query.hit) {
        return query.hit;
    }
    view.ScreenToRay(x, y, query);
    return CastAndClimb(view, false);
}

void PickView::WorldToScreen(int32_t pixel[2], const Vector&) const {
    pixel[0] = 0;
    pixel[1] = 0;
}

Vector Picker::DragInPlane(PickView& view, int32_t x, int32_t y, const Vector& normal) {
    const Vector h = HitPoint();
    RayQuery ray;
    view.ScreenToRay(x, y, ray);
    const float along = normal.Dot(ray.direction);
    // The normal need not have unit length, as its scale cancels in the quotient. A zero divisor
    // gives an infinity or NaN, which the test below discards before the query is touched.
    const Vector p = ray.origin + ray.direction * (normal.Dot(h - ray.origin) / along);
    const Vector move = p - h;
    // A ray along the plane never meets it: there is no place to move to.
    if (along == 0.0f || !IsFinite(move)) {
        return ZeroVector;
    }
    query.origin = query.origin + move;
    return move;
}

Vector Picker::DragAlongAxis(PickView& view, int32_t x, int32_t y, const Vector& axis) {
    const Vector h = HitPoint();
    RayQuery ray;
    view.ScreenToRay(x, y, ray);
    const Vector& d = ray.direction;
    const float length = d.Dot(d);
    // The point of the ray nearest to h. With h (2,0,0), a ray from (5,0,10) along (0,0,-2) and
    // axis (1,0,0), the quotient is 20 / 4 = 5, q is (5,0,0) and the move (3,0,0). The axis must
    // have unit length: one of length 2 would make the move four times as long.
    const Vector q = ray.origin + d * (d.Dot(h - ray.origin) / length);
    const Vector move = axis * axis.Dot(q - h);
    if (length == 0.0f || !IsFinite(move)) {
        return ZeroVector;
    }
    query.origin = query.origin + move;
    return move;
}
