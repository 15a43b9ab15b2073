#pragma once

#include <cstdint>

#include "core/RayQuery.h"
#include "core/Vector.h"
#include "scene/NodeWatch.h"

class Node;

// What picking looks through: the ray under a screen point, and the cast
// into everything the view shows. The system's viewport and its camera are
// one such view.
class PickView {
public:
    virtual ~PickView() = default;
    // Fills the query's origin and direction for the pixel (the direction
    // not normalised); touches nothing else.
    virtual void ScreenToRay(int32_t x, int32_t y, RayQuery& query) = 0;
    // True when anything was hit; the nearest hit is left in the query.
    virtual bool RayCast(RayQuery& query) = 0;
    // The pixel where the world point is seen; (0, 0) for a view that
    // cannot tell.
    virtual void WorldToScreen(int32_t pixel[2], const Vector& point) const;
};

// What the user touched, and how the touched point follows the finger. The
// query keeps the last pick between touches, so that the hit of one touch
// is where the next drag starts; the picked node is remembered through a
// watch, so a node destroyed between touches is never touched again.
class Picker {
public:
    // Casts the ray through the point and leaves the picked node in the
    // query: with tryLast the node picked before is tried first and kept
    // when it is hit again; otherwise the nearest hit, climbed (unless
    // noClimb) to the topmost node below the nearest container.
    Node* Pick(PickView& view, int32_t x, int32_t y, bool tryLast, bool noClimb);
    // Steps through objects lying behind each other: the same ray as the
    // last pick casts again from the point hit.
    Node* PickNext(PickView& view, int32_t x, int32_t y);
    // The move that keeps the hit point under the new screen point along the
    // axis (the component of its offset to the new ray along the axis);
    // the query's origin moves with it.
    Vector DragAlongAxis(PickView& view, int32_t x, int32_t y, const Vector& axis);
    // The move that puts the hit point where the new ray meets the plane
    // through it with the normal; nothing moves when the ray runs along
    // the plane.
    Vector DragInPlane(PickView& view, int32_t x, int32_t y, const Vector& normal);

    // The node picked last, or null (none, or gone since).
    Node* Hit() const { return last.Get(); }
    // Makes the node the pick, as a cast that hit it would.
    void SetHit(Node* node) { Keep(node); }

    RayQuery query;

private:
    // The query's hit as the watch knows it.
    Node* Refresh();
    // Casts afresh from the query's ray and climbs.
    Node* CastAndClimb(PickView& view, bool noClimb);
    Node* Keep(Node* node);
    // The point the last pick hit.
    Vector HitPoint() const { return query.origin + query.direction * query.distance; }

    NodeWatch last;
};

// The topmost node above the node (itself included) whose parent is a
// container, or the root when no container lies above.
Node* TopBelowContainer(Node* node);
