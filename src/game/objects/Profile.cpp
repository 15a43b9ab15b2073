/*
 * Turns a curve into an outline clipped to the facade's bounds, merges outlines that come near
 * each other, and closes the result into a polygon. FromCurve fills the points and both anchors,
 * Join splices two open outlines at their closest approach, and Close then picks a loop or a walk
 * along the bounds. Join must come before Close, since closing adds corners and anchors to the
 * same points. Join and Close share one segment distance routine and one record of the best pair
 * found. The list below stores profiles by value and moves them by copying, which drops their
 * triangles.
 */
#include "game/objects/Profile.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/Matrix.h"
#include "geometry/Curve.h"

namespace {

// A direction component or a coordinate difference this small is zero.
constexpr double kZero = 5e-8;
// A segment shorter than this is a single point.
constexpr float kPointLength = 5e-8f;
// How far the nudge moves the two sides of a loop's slit apart.
constexpr float kSlitNudge = 0.01f;
// Outlines this near join, and an outline's ends this near close it.
constexpr float kJoinDistance = 0.5f;

Vector2 Minus(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}

float Dot(const Vector2& a, const Vector2& b) {
    return a.x * b.x + a.y * b.y;
}

float DistanceSquared(const Vector2& a, const Vector2& b) {
    const Vector2 d = Minus(a, b);
    return Dot(d, d);
}

float Distance(const Vector2& a, const Vector2& b) {
    return std::sqrt(DistanceSquared(a, b));
}

Vector2 Along(const Vector2& from, const Vector2& d, float s) {
    return {from.x + d.x * s, from.y + d.y * s};
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

Vector ToVector(const Vector2& p) {
    return {p.x, p.y, 0.0f};
}

Vector2 Flat(const Vector& p) {
    return {p.x, p.y};
}

// Points exactly on a side count as inside, so a curve that ends on the bounds is not clipped
// there.
bool Inside(const FacadeBounds& bounds, const Vector2& p) {
    return p.x >= bounds.left && p.x <= bounds.right && p.y >= bounds.bottom && p.y <= bounds.top;
}

// The length of the polyline from point first to point last.
float PathLength(const Array<Vector2>& points, int32_t first, int32_t last) {
    // Gives 0 when last is not after first. Join relies on that when the meeting segment is the
    // outline's last, and Close when the head and tail segments touch or overlap.
    float sum = 0.0f;
    for (int32_t m = first; m < last; ++m) {
        sum += Distance(points[m], points[m + 1]);
    }
    return sum;
}

// Appends the point unless it nearly repeats the last one.
void AppendDistinct(Array<Vector2>& points, const Vector2& p) {
    // The limit is a squared distance, so 1e-4 means points within 0.01 are dropped. The empty
    // test must come first, because Last needs a point to return.
    if (points.IsEmpty() || DistanceSquared(points.Last(), p) > Profile::kDuplicateSquared) {
        points.Append(p);
    }
}

// Whether an anchor is the point (the anchor's z, always 0, included).
bool SamePoint(const Vector& anchor, const Vector2& p) {
    // The differences are widened to double because the limit is a double constant.
    return std::fabs(static_cast<double>(anchor.x - p.x)) < kZero &&
           std::fabs(static_cast<double>(anchor.y - p.y)) < kZero && std::fabs(static_cast<double>(anchor.z)) < kZero;
}

// The closest approach below the best so far among pairs of segments, the
// earlier pair winning ties.
struct Approach {
    // Starting at the joining limit makes it the threshold too: a pair exactly 0.5 apart is not
    // below 0.25 and leaves first at -1, which Found reports as nothing near.
    float best = Profile::kJoinSquared;
    int32_t first = -1;
    int32_t second = -1;
    Vector2 onFirst = {0.0f, 0.0f};
    Vector2 onSecond = {0.0f, 0.0f};

    void Try(const Vector2& a0, const Vector2& a1, const Vector2& b0, const Vector2& b1, int32_t i, int32_t k) {
        Vector2 onA;
        Vector2 onB;
        ClosestPointsOfSegments(a0, a1, b0, b1, onA, onB);
        Consider(onA, onB, i, k);
    }
    void Consider(const Vector2& onA, const Vector2& onB, int32_t i, int32_t k) {
        const float d = DistanceSquared(onA, onB);
        // The strict comparison keeps the earlier pair on a tie, so the result depends on the
        // order in which the callers offer pairs.
        if (d < best) {
            best = d;
            first = i;
            second = k;
            onFirst = onA;
            onSecond = onB;
        }
    }
    bool Found() const { return first >= 0; }
};

}  // namespace

// Only the side ahead in each axis is considered, and the nearer crossing wins. With right 10, top
// 5, p (2, 1) and d (4, 1), the right side is reached at t = 2 and the top at t = 4, so the exit
// is (10, 3). d need not be of unit length.
Vector RayExit(const FacadeBounds& bounds, const Vector& p, const Vector& d) {
    // Infinity stands for no crossing. Components too small to divide by leave it in place, and
    // the range test at the end then gives back p.
    float t = INFINITY;
    if (static_cast<double>(d.x) > kZero) {
        t = (bounds.right - p.x) / d.x;
    } else if (static_cast<double>(d.x) < -kZero) {
        t = (bounds.left - p.x) / d.x;
    }
    if (static_cast<double>(d.y) > kZero) {
        t = std::fmin(t, (bounds.top - p.y) / d.y);
    } else if (static_cast<double>(d.y) < -kZero) {
        t = std::fmin(t, (bounds.bottom - p.y) / d.y);
    }
    if (t >= 0.0f && t <= FLT_MAX) {
        return {p.x + t * d.x, p.y + t * d.y, 0.0f};
    }
    return {p.x, p.y, 0.0f};
}

// Finds the best s on A's line, then the matching t on B's, and when t leaves 0..1 clamps it and
// solves s again for that end. For A (0,0)-(4,0) and B (5,1)-(5,3), s clamps from 1.25 to 1 and t
// comes out at -0.5; t becomes 0, s stays 1, and the answer is (4,0) and (5,1).
void ClosestPointsOfSegments(const Vector2& a0, const Vector2& a1, const Vector2& b0, const Vector2& b1,
                             Vector2& onA, Vector2& onB) {
    const Vector2 d1 = Minus(a1, a0);
    const Vector2 d2 = Minus(b1, b0);
    const Vector2 r = Minus(a0, b0);
    const float a = Dot(d1, d1);
    const float e = Dot(d2, d2);
    const float f = Dot(d2, r);
    // a and e are squared lengths, so the limit is squared as well. Segments at or below it must
    // not reach the divisions by a or e.
    const float point = kPointLength * kPointLength;
    float s = 0.0f;
    float t = 0.0f;
    if (a <= point && e <= point) {
        // Two points.
    } else if (a <= point) {
        t = Clamp01(f / e);
    } else {
        const float c = Dot(d1, r);
        if (e <= point) {
            s = Clamp01(-c / a);
        } else {
            const float b = Dot(d1, d2);
            const float denominator = a * e - b * b;
            // Parallel segments have no single closest pair: A's first point
            // stands for A, and the end cases below still find where the two
            // come nearest when they lie end to end.
            if (static_cast<double>(denominator) > kZero * static_cast<double>(a) * static_cast<double>(e)) {
                // The test above is scaled by both squared lengths, so it depends on the angle
                // between the segments and not on their size. When it fails, s stays 0.
                s = Clamp01((b * f - c * e) / denominator);
            }
            t = (b * s + f) / e;
            // An s found for a t outside the segment no longer fits once t is clamped. For A
            // (0,0)-(1,0) and B (1.2,0)-(3,0), s starts at 0 and t is negative; solving again
            // moves s to 1 and finds the true gap of 0.2.
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp01((b - c) / a);
            }
        }
    }
    onA = Along(a0, d1, s);
    onB = Along(b0, d2, t);
}

bool OutlineBox::FarFrom(const OutlineBox& other) const {
    // A little more than the joining distance, so that the borderline cases
    // are measured.
    constexpr float kApart = 0.501f;
    // A gap along one axis is enough. Boxes 0.5005 apart are still measured, and Join then turns
    // them down. An empty box, with its infinite limits, is far from any other.
    return other.low.x - high.x > kApart || low.x - other.high.x > kApart || other.low.y - high.y > kApart ||
           low.y - other.high.y > kApart;
}

// Taking in an empty box changes nothing, since its low is plus infinity and its high minus
// infinity.
void OutlineBox::Include(const OutlineBox& other) {
    low = {low.x < other.low.x ? low.x : other.low.x, low.y < other.low.y ? low.y : other.low.y};
    high = {high.x > other.high.x ? high.x : other.high.x, high.y > other.high.y ? high.y : other.high.y};
}

// The base is default constructed and not copied, so only the points and the anchors come across.
Profile::Profile(const Profile& other) : Polygon(), StartAnchor(other.StartAnchor), EndAnchor(other.EndAnchor) {
    CopyOutline(other);
}

OutlineBox Profile::Box() const {
    // The limits start inverted so that the first point sets both. The tests below are separate
    // ifs for the same reason: one point may be lowest and highest at once.
    OutlineBox box = {{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Vector2& p : outline) {
        if (p.x < box.low.x) {
            box.low.x = p.x;
        }
        if (p.x > box.high.x) {
            box.high.x = p.x;
        }
        if (p.y < box.low.y) {
            box.low.y = p.y;
        }
        if (p.y > box.high.y) {
            box.high.y = p.y;
        }
    }
    return box;
}

// The order of the tests settles the corners: the bottom right corner is on the bottom with t = 1,
// not on the right with t = 0. Points beyond a side count as on it too, so t can fall slightly
// outside 0..1.
int32_t Profile::EdgeOf(const FacadeBounds& bounds, const Vector& p, float& t) {
    if (p.y <= bounds.bottom + kEdgeMargin) {
        t = (p.x - bounds.left) / (bounds.right - bounds.left);
        return BoundsEdge::kBottom;
    }
    if (p.y >= bounds.top - kEdgeMargin) {
        t = (p.x - bounds.right) / (bounds.left - bounds.right);
        return BoundsEdge::kTop;
    }
    if (p.x <= bounds.left + kEdgeMargin) {
        t = (p.y - bounds.top) / (bounds.bottom - bounds.top);
        return BoundsEdge::kLeft;
    }
    if (p.x >= bounds.right - kEdgeMargin) {
        t = (p.y - bounds.bottom) / (bounds.top - bounds.bottom);
        return BoundsEdge::kRight;
    }
    t = 0.0f;
    return BoundsEdge::kNone;
}

// Any value other than bottom, right or top is treated as the left side, so callers must rule out
// kNone first.
Vector2 Profile::CornerAfter(const FacadeBounds& bounds, int32_t edge) {
    switch (edge) {
        case BoundsEdge::kBottom:
            return {bounds.right, bounds.bottom};
        case BoundsEdge::kRight:
            return {bounds.right, bounds.top};
        case BoundsEdge::kTop:
            return {bounds.left, bounds.top};
        default:
            return {bounds.left, bounds.bottom};
    }
}

bool Profile::FromCurve(const Curve& curve, const Matrix& world, const FacadeBounds& bounds) {
    // Cleared before any check, so each early return below leaves no outline and no triangles.
    ClearOutline();
    triangles.Resize(0);
    const int32_t n = curve.PointCount();
    if (n < 4) {
        return false;
    }
    Array<Vector2> p;
    // Resize and Reserve take bytes here, not a number of elements; leaving out the sizeof would
    // make the array too small.
    p.Resize(n * static_cast<int32_t>(sizeof(Vector2)));
    for (int32_t k = 0; k < n; ++k) {
        Vector placed;
        world.Transform(curve.Point(k), placed);
        // A damaged file's point would spread through every later sum.
        if (!std::isfinite(placed.x) || !std::isfinite(placed.y)) {
            return false;
        }
        p[k] = {placed.x, placed.y};
    }
    // The first and last points are handles: they only give the ends their
    // direction to the bounds.
    int32_t i = 1;
    while (i < n && !Inside(bounds, p[i])) {
        ++i;
    }
    // The search may stop on the last handle or run past it; either way no inner point lies in the
    // bounds.
    if (i >= n - 1) {
        return false;
    }
    int32_t j = n - 2;
    // Needs no lower limit: p[i] is inside and i is at most n - 2, so the search stops at i at the
    // latest.
    while (!Inside(bounds, p[j])) {
        --j;
    }
    Vector2 start;
    int32_t from = i;
    // When the first inner point is inside, it starts the outline and its anchor lies where the
    // ray away from the handle leaves the bounds. Otherwise the curve enters between p[i - 1] and
    // p[i], and the outline starts at that crossing, which is also the anchor.
    if (i == 1) {
        start = p[1];
        StartAnchor = RayExit(bounds, ToVector(p[1]), ToVector(Minus(p[1], p[0])));
        // p[1] is already the start, so the copying begins after it. The end does the same with n
        // - 3.
        from = 2;
    } else {
        StartAnchor = RayExit(bounds, ToVector(p[i]), ToVector(Minus(p[i - 1], p[i])));
        start = Flat(StartAnchor);
    }
    Vector2 end;
    int32_t to = j;
    if (j == n - 2) {
        end = p[n - 2];
        EndAnchor = RayExit(bounds, ToVector(p[n - 2]), ToVector(Minus(p[n - 2], p[n - 1])));
        to = n - 3;
    } else {
        EndAnchor = RayExit(bounds, ToVector(p[j]), ToVector(Minus(p[j + 1], p[j])));
        end = Flat(EndAnchor);
    }
    // Room for the points from..to plus the start and the end. With 4 points all inside, from is 2
    // and to is 1: the loop adds none and two points remain.
    outline.Reserve((to - from + 3) * static_cast<int32_t>(sizeof(Vector2)));
    AddPoint(start);
    for (int32_t k = from; k <= to; ++k) {
        // Only the ends are clipped; a point between them that strays outside the bounds is kept.
        AddPoint(p[k]);
    }
    AddPoint(end);
    return PointCount() > 1;
}

// Compares every segment of one outline with every segment of the other. An outline of fewer than
// two points has no segments and so never joins.
bool Profile::Join(Profile& other) {
    const int32_t na = PointCount();
    const int32_t nb = other.PointCount();
    const Array<Vector2>& a = outline;
    const Array<Vector2>& b = other.outline;
    Approach approach;
    for (int32_t j = 0; j + 1 < na; ++j) {
        for (int32_t k = 0; k + 1 < nb; ++k) {
            approach.Try(a[j], a[j + 1], b[k], b[k + 1], j, k);
        }
    }
    if (!approach.Found()) {
        return false;
    }
    const int32_t j = approach.first;
    const int32_t k = approach.second;
    const Vector2 pa = approach.onFirst;
    const Vector2 pb = approach.onSecond;
    // The four lengths are measured before either outline is cut, as the cut removes the points
    // they are summed from.
    const float headA = PathLength(a, 0, j) + Distance(a[j], pa);
    const float tailA = Distance(pa, a[j + 1]) + PathLength(a, j + 1, na - 1);
    const float headB = PathLength(b, 0, k) + Distance(b[k], pb);
    const float tailB = Distance(pb, b[k + 1]) + PathLength(b, k + 1, nb - 1);
    // Both candidates run a head into a tail, so neither outline is ever reversed. If this one is
    // met at 8 of its 10 units and the other at 1 of its 6, the choice is 8 + 5 against 1 + 2, and
    // this head with the other's tail wins. A tie takes the other branch.
    if (headA + tailB > headB + tailA) {
        // This outline's head, then the other's tail.
        const Vector2 next = b[k + 1];
        outline.Resize((j + 1) * static_cast<int32_t>(sizeof(Vector2)));
        // Where the outlines cross, both closest points coincide, and either may sit on an
        // existing point; the distinct append keeps such repeats out.
        AppendDistinct(outline, pa);
        AppendDistinct(outline, pb);
        AppendDistinct(outline, next);
        for (int32_t m = k + 2; m < nb; ++m) {
            outline.Append(b[m]);
        }
        EndAnchor = other.EndAnchor;
    } else {
        // The other's head, then this outline's tail, built in the other's
        // points, which this outline takes over.
        Array<Vector2>& route = other.outline;
        route.Resize((k + 1) * static_cast<int32_t>(sizeof(Vector2)));
        AppendDistinct(route, pb);
        AppendDistinct(route, pa);
        AppendDistinct(route, a[j + 1]);
        for (int32_t m = j + 2; m < na; ++m) {
            route.Append(a[m]);
        }
        // Only now may this outline's points be replaced, as the loop above still reads its tail
        // through a. The other profile's points are used up by the move.
        outline = std::move(route);
        StartAnchor = other.StartAnchor;
    }
    // Triangles made for the old points no longer fit the spliced outline.
    triangles.Resize(0);
    return true;
}

void Profile::Close(const FacadeBounds& bounds) {
    const int32_t n = PointCount();
    if (n == 0) {
        return;
    }
    // Does the tail come back near the head?
    Approach approach;
    // Only the first and last thirds are searched, so a near pass in the middle does not count as
    // a return to the start. With 9 points, m is 3: head segments use points 0 to 3 and tail
    // segments points 5 to 8.
    const int32_t m = n < 3 ? 1 : n / 3;
    for (int32_t i = 1; i <= m && i < n; ++i) {
        for (int32_t k = 0; k < m && n - 2 - k >= 0; ++k) {
            const int32_t inner = n - 2 - k;
            Vector2 onHead;
            Vector2 onTail;
            ClosestPointsOfSegments(outline[i - 1], outline[i], outline[n - 1 - k], outline[inner], onHead, onTail);
            // Head and tail are near only through the short stretch of
            // outline between them (the bridge a join leaves between two
            // outlines in line): nothing turns back, so it is no loop.
            const float way = Distance(onHead, outline[i]) + PathLength(outline, i, inner) +
                              Distance(outline[inner], onTail);
            if (way > kJoinDistance) {
                approach.Consider(onHead, onTail, i, k);
            }
        }
    }
    // With three points the head and tail segments share the middle one, and with two they are the
    // same segment, so such outlines are closed along the bounds.
    if (approach.Found() && n > 3) {
        CloseLoop(bounds, approach.first, approach.second, approach.onFirst, approach.onSecond);
    } else {
        CloseOpen(bounds);
    }
}

void Profile::CloseOpen(const FacadeBounds& bounds) {
    const Vector2 first = outline[0];
    const Vector2 last = outline.Last();
    const Vector2 along = Minus(last, first);
    const Vector2 anchors = {EndAnchor.x - StartAnchor.x, EndAnchor.y - StartAnchor.y};
    // A negative product means the anchors are ordered against the outline's direction. The walk
    // below leaves from the end anchor, so it must be the one that belongs to the last point.
    if (Dot(along, anchors) < 0.0f) {
        std::swap(StartAnchor, EndAnchor);
    }
    // An end clipped to the bounds already is its anchor, and adding it again would repeat the
    // point.
    if (!SamePoint(EndAnchor, outline.Last())) {
        AddPoint(Flat(EndAnchor));
    }
    float tStart = 0.0f;
    float tEnd = 0.0f;
    const int32_t startEdge = EdgeOf(bounds, StartAnchor, tStart);
    const int32_t endEdge = EdgeOf(bounds, EndAnchor, tEnd);
    // Back along the bounds, counterclockwise from the end to the start.
    if (startEdge != BoundsEdge::kNone && endEdge != BoundsEdge::kNone && (startEdge != endEdge || tEnd >= tStart)) {
        int32_t edge = endEdge;
        do {
            // The corner is added before the test, so ends on the same side with tEnd >= tStart go
            // round all four corners. From the right side to the left, the walk adds the top right
            // and top left corners. On one side with tEnd 0.2 and tStart 0.7 the start lies
            // straight ahead and no corner is added.
            AddPoint(CornerAfter(bounds, edge));
            edge = (edge + 1) & 3;
        } while (edge != startEdge);
    }
    if (!SamePoint(StartAnchor, outline[0])) {
        AddPoint(Flat(StartAnchor));
    }
}

void Profile::CloseLoop(const FacadeBounds& bounds, int32_t head, int32_t tail, const Vector2& onHead,
                        const Vector2& onTail) {
    const int32_t n = PointCount();
    // Point a will be overwritten by the junction. If the meeting point practically is the head
    // segment's end, that end is taken instead, so it does not remain as a near repeat beside the
    // junction.
    int32_t a = head - 1;
    if (DistanceSquared(onHead, outline[a + 1]) <= kDuplicateSquared) {
        ++a;
    }
    if (DistanceSquared(onTail, outline[n - 2 - tail]) <= kDuplicateSquared) {
        --tail;
    }
    // The tail step above widens the kept range by one; at the very end of
    // the outline there is no further point to keep.
    int32_t last = n - 1 - tail;
    if (last > n - 1) {
        last = n - 1;
    }
    const int32_t kept = last - a + 1;
    // Source and target overlap, which memmove allows and memcpy does not. With 12 points, head 2,
    // tail 1 and no meeting point near a segment's end, points 1 to 10 move to 0 to 9, and the
    // junction then replaces 0 and 9.
    std::memmove(static_cast<void*>(&outline[0]), &outline[a], static_cast<size_t>(kept) * sizeof(Vector2));
    outline.Resize(kept * static_cast<int32_t>(sizeof(Vector2)));
    const Vector2 junction = {(onHead.x + onTail.x) * 0.5f, (onHead.y + onTail.y) * 0.5f};
    outline[0] = junction;
    outline[kept - 1] = junction;

    // A slit from the junction out to the start anchor, the whole bounds,
    // and the slit back.
    const Vector2 anchor = Flat(StartAnchor);
    // The anchor lands at index kept, right after the second junction; the nudge below relies on
    // this order.
    AddPoint(anchor);
    float t = 0.0f;
    const int32_t edge = EdgeOf(bounds, StartAnchor, t);
    if (edge != BoundsEdge::kNone) {
        for (int32_t c = 0; c < 4; ++c) {
            // Starts with the corner that ends the anchor's own side and goes once round
            // counterclockwise, so the path comes back to the anchor from the other direction.
            AddPoint(CornerAfter(bounds, (edge + c) & 3));
        }
    }
    AddPoint(anchor);

    // The slit's two sides coincide; apart by a hair they triangulate.
    Vector2 nudge = {0.0f, 0.0f};
    // The shift follows the anchor's side counterclockwise, towards the first corner added, so the
    // outgoing side of the slit moves away from the returning one.
    switch (edge) {
        case BoundsEdge::kBottom:
            nudge = {kSlitNudge, 0.0f};
            break;
        case BoundsEdge::kRight:
            nudge = {0.0f, kSlitNudge};
            break;
        case BoundsEdge::kTop:
            nudge = {-kSlitNudge, 0.0f};
            break;
        case BoundsEdge::kLeft:
            nudge = {0.0f, -kSlitNudge};
            break;
        default:
            break;
    }
    // Both ends of the outgoing side move by the same amount, which keeps it parallel to the side
    // that returns from the last anchor to point 0.
    outline[kept - 1] = Along(junction, nudge, 1.0f);
    outline[kept] = Along(anchor, nudge, 1.0f);
    Triangulate();
    // The nudge is needed only while triangulating; afterwards the outline holds the exact points
    // again.
    outline[kept - 1] = junction;
    outline[kept] = anchor;
}

ProfileList::~ProfileList() {
    // Clear runs the destructors but keeps the block, so the memory has to be released separately.
    Clear();
    ::operator delete(records);
}

// The block is raw memory in which only the first count slots hold live profiles. It grows to 8,
// 16, 32 and so on, and growing invalidates references to profiles obtained earlier, including
// those this method returned.
Profile& ProfileList::Append() {
    if (count == capacity) {
        const int32_t grown = capacity < 8 ? 8 : capacity * 2;
        Profile* block = static_cast<Profile*>(::operator new(static_cast<size_t>(grown) * sizeof(Profile)));
        for (int32_t i = 0; i < count; ++i) {
            new (&block[i]) Profile(records[i]);
            records[i].~Profile();
        }
        ::operator delete(records);
        records = block;
        capacity = grown;
    }
    new (&records[count]) Profile();
    return records[count++];
}

// i must be a valid index; it is not checked. Each later profile is built in the slot just vacated
// and then destroyed in its old one, so the order is kept, but the moved profiles lose their
// triangles and references to them no longer fit.
void ProfileList::RemoveAt(int32_t i) {
    records[i].~Profile();
    for (int32_t m = i + 1; m < count; ++m) {
        new (&records[m - 1]) Profile(records[m]);
        records[m].~Profile();
    }
    --count;
}

void ProfileList::Clear() {
    for (int32_t i = count - 1; i >= 0; --i) {
        records[i].~Profile();
    }
    // The capacity stays, so the next profiles reuse the same block.
    count = 0;
}
