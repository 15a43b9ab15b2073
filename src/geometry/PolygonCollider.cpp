// Polygon against polygon in the world's x-y plane: every vertex of either
// inside the other reports one point at the nearest suitable edge.
#include "core/Array.h"
#include "geometry/Polygon.h"
#include "scene/DiscreteCollider.h"
#include "scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// An edge running along the polygon's boundary is used only when the one
// against it is farther than this (squared).
constexpr float kNearEnough = 0.005f;
constexpr float kFar = 100000.0f;

// The outline in world x-y, walked clockwise whatever its stored order or
// the node's mirroring, so left-hand edge normals point outwards. The x and
// y figures sit in two arrays, each with the last point copied before the
// first and the first after the last, so that a point's neighbours are the
// same index one array along either way: the per-vertex loops then run
// straight down them without branches, several edges at a time. Small
// outlines stay on the stack.
class WorldOutline {
public:
    static constexpr int32_t kOnStack = 32;

    WorldOutline(const Node* node, const Polygon& polygon);
    WorldOutline(const WorldOutline&) = delete;
    WorldOutline& operator=(const WorldOutline&) = delete;
    int32_t Count() const { return count; }
    // Point i's figures; the previous point's are at i - 1 and the next
    // one's at i + 1, wrapping round.
    const float* X() const { return block + 1; }
    const float* Y() const { return block + count + 3; }
    Vector2 Point(int32_t i) const { return {X()[i], Y()[i]}; }
    // Two arrays of Count() floats for a vertex test's working figures.
    float* Scratch(int32_t k) { return block + 2 * (count + 2) + k * count; }
    // Whether the point lies within the outline's bounds, where alone it
    // may lie inside.
    bool Bounds(const Vector2& p) const {
        return (p.x >= low.x) & (p.x <= high.x) & (p.y >= low.y) & (p.y <= high.y);
    }

private:
    float local[4 * kOnStack + 4];
    Array<float> spill;
    float* block = local;
    int32_t count = 0;
    Vector2 low = {INFINITY, INFINITY};
    Vector2 high = {-INFINITY, -INFINITY};
};

WorldOutline::WorldOutline(const Node* node, const Polygon& polygon) {
    const Array<Vector2>& outline = polygon.Outline();
    const int32_t n = outline.Count();
    if (n > kOnStack) {
        spill.Resize((4 * n + 4) * static_cast<int32_t>(sizeof(float)));
        block = spill.Data();
    }
    count = n;
    if (n == 0) {
        return;
    }
    float* x = block + 1;
    float* y = block + n + 3;
    // The transform and the bounds in locals: the arrays written alongside
    // might otherwise alias them, and be read back after every point.
    const Matrix world = node->WorldMatrix();
    const Vector2* points = outline.Data();
    Vector2 lowest = low;
    Vector2 highest = high;
    for (int32_t i = 0; i < n; ++i) {
        Vector2 p;
        world.Transform2d(points[i], p);
        x[i] = p.x;
        y[i] = p.y;
        lowest = {std::min(lowest.x, p.x), std::min(lowest.y, p.y)};
        highest = {std::max(highest.x, p.x), std::max(highest.y, p.y)};
    }
    low = lowest;
    high = highest;
    x[n] = x[0];
    y[n] = y[0];
    float twiceArea = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        twiceArea += x[i] * y[i + 1] - x[i + 1] * y[i];
    }
    if (twiceArea > 0.0f) {
        std::reverse(x, x + n);
        std::reverse(y, y + n);
        x[n] = x[0];
        y[n] = y[0];
    }
    x[-1] = x[n - 1];
    y[-1] = y[n - 1];
}

// Crossing count: the edge from point k back to its previous neighbour
// counts when exactly one end lies above p, and toggles the answer when p
// lies left of where it crosses p's level.
bool Inside(const Vector2& p, const WorldOutline& q) {
    if (!q.Bounds(p)) {
        return false;
    }
    const float* x = q.X();
    const float* y = q.Y();
    const int32_t m = q.Count();
    int32_t crossings = 0;
    for (int32_t k = 0; k < m; ++k) {
        const float backY = y[k - 1] - y[k];
        // An edge with both ends at one level never counts: keep its
        // division off 0.
        const float divisor = backY != 0.0f ? backY : 1.0f;
        const bool spans = (y[k] > p.y) != (y[k - 1] > p.y);
        const float at = x[k] + (x[k - 1] - x[k]) * (p.y - y[k]) / divisor;
        crossings += (spans & (p.x < at)) ? 1 : 0;
    }
    return (crossings & 1) != 0;
}

// One of two floats by a mask, not by a branch: the compiler may not make a
// rounding, trapping float operation conditional, so a plain choice between
// a computed figure and another leaves a branch in the edge loop and stops
// it running several edges at a time.
inline float Choose(bool first, float a, float b) {
    uint32_t bitsA;
    uint32_t bitsB;
    std::memcpy(&bitsA, &a, sizeof(float));
    std::memcpy(&bitsB, &b, sizeof(float));
    const uint32_t mask = 0u - static_cast<uint32_t>(first);
    const uint32_t bits = (bitsA & mask) | (bitsB & ~mask);
    float out;
    std::memcpy(&out, &bits, sizeof(float));
    return out;
}

// The point of edge j (from point j to the next) nearest to p: the far end
// past the edge's span, else the foot of the perpendicular, or the near end
// before the span. A zero edge's division gives NaN, which only the far end
// it then picks would have read.
inline Vector2 NearestOnEdge(const Vector2& p, const float* x, const float* y, int32_t j) {
    const float ex = x[j + 1] - x[j];
    const float ey = y[j + 1] - y[j];
    const float lengthSquared = ex * ex + ey * ey;
    const float s = (p.x - x[j]) * ex + (p.y - y[j]) * ey;
    const float r = s / lengthSquared;
    const float within = r > 0.0f ? r : 0.0f;
    const bool atEnd = s >= lengthSquared;
    return {Choose(atEnd, x[j + 1], x[j] + ex * within), Choose(atEnd, y[j + 1], y[j] + ey * within)};
}

// The first edge of least value below kFar in each of two arrays, and
// those values (kFar and -1 for none). The values are squared distances,
// never negative, so their bit patterns order as the figures do (NaN above
// all): compared as integers, the two searches run side by side in short
// chains without branches.
struct Least {
    float againstSquared;
    float alongSquared;
    int32_t against;
    int32_t along;
};

inline int32_t Bits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(float));
    return bits;
}

Least FirstLeast(const float* against, const float* along, int32_t m) {
    const int32_t far = Bits(kFar);
    int32_t bestAgainst = far;
    int32_t bestAlong = far;
    Least out = {kFar, kFar, -1, -1};
    for (int32_t j = 0; j < m; ++j) {
        const int32_t a = Bits(against[j]);
        const int32_t b = Bits(along[j]);
        const bool betterAgainst = a < bestAgainst;
        const bool betterAlong = b < bestAlong;
        bestAgainst = betterAgainst ? a : bestAgainst;
        bestAlong = betterAlong ? b : bestAlong;
        out.against = betterAgainst ? j : out.against;
        out.along = betterAlong ? j : out.along;
    }
    out.againstSquared = out.against < 0 ? kFar : against[out.against];
    out.alongSquared = out.along < 0 ? kFar : along[out.along];
    return out;
}

}  // namespace

void DiscreteCollider::CollidePolygonPolygon(Node* firstNode, Shape* firstShape, Node* secondNode,
                                             Shape* secondShape) {
    WorldOutline f(firstNode, *static_cast<const Polygon*>(firstShape));
    WorldOutline g(secondNode, *static_cast<const Polygon*>(secondShape));
    const PairRule rule = Rule(firstShape, secondShape);
    for (int pass = 0; pass < 2; ++pass) {
        const WorldOutline& p = pass == 0 ? f : g;
        WorldOutline& q = pass == 0 ? g : f;
        const int32_t n = p.Count();
        const int32_t m = q.Count();
        if (n < 2 || m < 2) {
            return;
        }
        const float* x = q.X();
        const float* y = q.Y();
        // Each edge's squared distance from the vertex, kept apart by kind:
        // edges running against the polygon's boundary at the vertex (chord
        // · edge <= 0, the usual case), and those along it; kFar in the
        // other kind's array.
        float* against = q.Scratch(0);
        float* along = q.Scratch(1);
        for (int32_t i = 0; i < n; ++i) {
            const Vector2 v = p.Point(i);
            if (!Inside(v, q)) {
                continue;
            }
            const Vector2 chord = {p.X()[i + 1] - p.X()[i - 1], p.Y()[i + 1] - p.Y()[i - 1]};
            for (int32_t j = 0; j < m; ++j) {
                const Vector2 near = NearestOnEdge(v, x, y, j);
                const float squared = (v.x - near.x) * (v.x - near.x) + (v.y - near.y) * (v.y - near.y);
                const bool isAgainst = chord.x * (x[j + 1] - x[j]) + chord.y * (y[j + 1] - y[j]) <= 0.0f;
                against[j] = isAgainst ? squared : kFar;
                along[j] = isAgainst ? kFar : squared;
            }
            const Least least = FirstLeast(against, along, m);
            const bool useAlong = least.againstSquared > kNearEnough && least.alongSquared < least.againstSquared;
            const int32_t edge = useAlong ? least.along : least.against;
            // No edge nearer than kFar reports the origin with a zero normal.
            Vector2 at = ZeroVector2;
            Vector normal = ZeroVector;
            if (edge >= 0) {
                at = NearestOnEdge(v, x, y, edge);
                normal = {-(y[edge + 1] - y[edge]), x[edge + 1] - x[edge], 0.0f};
            }
            if (pass == 1) {
                normal = normal * -1.0f;
            }
            Report(rule, {at.x, at.y, 0.0f}, normal, std::sqrt(useAlong ? least.alongSquared : least.againstSquared));
        }
    }
}
