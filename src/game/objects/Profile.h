#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "geometry/Polygon.h"

class Curve;
struct Matrix;

// The limits of a facade's outlines, in world units.
struct FacadeBounds {
    float top;
    float bottom;
    float left;
    float right;
};

// The sides of the bounds, numbered counterclockwise from the bottom. Along
// each side a parameter t grows counterclockwise, 0 at the corner it starts
// from and 1 at the corner that ends it.
namespace BoundsEdge {
constexpr int32_t kNone = -1;
constexpr int32_t kBottom = 0;
constexpr int32_t kRight = 1;
constexpr int32_t kTop = 2;
constexpr int32_t kLeft = 3;
}  // namespace BoundsEdge

// Where a ray from p along d leaves the bounds (z 0); p itself (z 0) for a
// zero direction or when the bounds lie behind it.
Vector RayExit(const FacadeBounds& bounds, const Vector& p, const Vector& d);

// The closest points of segments a0-a1 and b0-b1. Of parallel segments (that
// are not single points) A's first point and the point of B nearest it, or,
// when that falls past an end of B, the end and the point of A nearest it.
void ClosestPointsOfSegments(const Vector2& a0, const Vector2& a1, const Vector2& b0, const Vector2& b1,
                             Vector2& onA, Vector2& onB);

// The box around an outline's points.
struct OutlineBox {
    Vector2 low;
    Vector2 high;

    // Whether every point in one box lies beyond joining distance of every
    // point in the other: no pair of outlines inside them can join.
    bool FarFrom(const OutlineBox& other) const;
    // Grows to take in the other box.
    void Include(const OutlineBox& other);
};

// One outline of a facade, on its way from a designer's curve to a filled,
// triangulated polygon: an open polyline whose two ends carry anchors where
// they meet the bounds, merged with the outlines it comes near, then closed
// along the bounds (or, when its ends meet, cut out of the whole bounds as a
// loop). Answers the Polygon class: no file ever names one.
class Profile : public Polygon {
public:
    // Squared distance below which outlines join, and ends close a loop.
    static constexpr float kJoinSquared = 0.25f;
    // Squared distance within which a point is a near duplicate.
    static constexpr float kDuplicateSquared = 1e-4f;
    // How far from a side a point still lies on it.
    static constexpr float kEdgeMargin = 0.1f;

    Profile() = default;
    // The points and anchors; the copy has no triangles.
    Profile(const Profile& other);
    Profile& operator=(const Profile&) = delete;
    ~Profile() override = default;

    // The curve's points between its two end handles, in world space by the
    // matrix (a row vector times it), the ends clipped to the bounds and
    // anchored on them. False, with no outline, for fewer than 4 points, a
    // point that is not finite, or no point of the curve's inner ones inside
    // the bounds before its last.
    bool FromCurve(const Curve& curve, const Matrix& world, const FacadeBounds& bounds);
    // When the other outline comes within 0.5 of this one, this one becomes
    // the longer route through the closest approach, with the other's anchor
    // at the end it took over, and the answer is true: the other is then to
    // be dropped. Otherwise nothing changes.
    bool Join(Profile& other);
    // Closes the outline into a polygon: along the bounds counterclockwise
    // from the end anchor back to the start anchor, or, when the outline
    // returns to its start, as a loop cut out of the whole bounds through a
    // slit to the start anchor. A loop is triangulated here; an open outline
    // is left to the caller to triangulate.
    void Close(const FacadeBounds& bounds);

    // The box around the points; empty (low above high) without any.
    OutlineBox Box() const;

    // The side a point lies on (within the margin, bottom and top before the
    // left and right) and its parameter along it; BoundsEdge::kNone when on
    // none.
    static int32_t EdgeOf(const FacadeBounds& bounds, const Vector& p, float& t);
    // The corner that ends a side.
    static Vector2 CornerAfter(const FacadeBounds& bounds, int32_t edge);

    // Where the outline's start and end meet the bounds (z always 0).
    Vector StartAnchor = ZeroVector;
    Vector EndAnchor = ZeroVector;

private:
    void CloseOpen(const FacadeBounds& bounds);
    // head: the head segment's end index; tail: the tail segment's k.
    void CloseLoop(const FacadeBounds& bounds, int32_t head, int32_t tail, const Vector2& onHead,
                   const Vector2& onTail);
};

// Profiles held by value in one block of records, in the order the facade
// finds them. Growing copies every profile into a larger block (points and
// anchors: the copies have no triangles); removing one moves the later ones
// down by one.
class ProfileList {
public:
    ProfileList() = default;
    ProfileList(const ProfileList&) = delete;
    ProfileList& operator=(const ProfileList&) = delete;
    ~ProfileList();

    int32_t Count() const { return count; }
    Profile& operator[](int32_t i) { return records[i]; }
    const Profile& operator[](int32_t i) const { return records[i]; }

    // A new, empty profile at the end.
    Profile& Append();
    void RemoveAt(int32_t i);
    void Clear();

private:
    Profile* records = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
