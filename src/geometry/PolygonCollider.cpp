// Polygon against polygon in the world's x-y plane: every vertex of either
// inside the other reports one point at the nearest suitable edge.
#include "core/Array.h"
#include "geometry/Polygon.h"
#include "scene/DiscreteCollider.h"
#include "scene/Node.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge running along the polygon's boundary is used only when the one
// against it is farther than this (squared).
constexpr float kNearEnough = 0.005f;
constexpr float kFar = 100000.0f;

// The outline in world x-y, walked clockwise whatever its stored order or
// the node's mirroring, so left-hand edge normals point outwards. Small
// outlines stay on the stack.
class WorldOutline {
public:
    static constexpr int32_t kOnStack = 32;

    WorldOutline(const Node* node, const Polygon& polygon);
    WorldOutline(const WorldOutline&) = delete;
    WorldOutline& operator=(const WorldOutline&) = delete;
    int32_t Count() const { return count; }
    const Vector2& operator[](int32_t i) const { return points[i]; }
    // Edge i runs from point i to the next; worked out once for all the
    // vertices tested against it.
    const Vector2& Edge(int32_t i) const { return edges[i]; }
    float EdgeLengthSquared(int32_t i) const { return lengthsSquared[i]; }
    // Whether the point lies within the outline's bounds, where alone it
    // may lie inside.
    bool Bounds(const Vector2& p) const { return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y; }

private:
    Vector2 local[kOnStack];
    Vector2 localEdges[kOnStack];
    float localLengths[kOnStack];
    Array<Vector2> spill;
    Array<Vector2> spillEdges;
    Array<float> spillLengths;
    Vector2* points = local;
    Vector2* edges = localEdges;
    float* lengthsSquared = localLengths;
    int32_t count = 0;
    Vector2 low = {INFINITY, INFINITY};
    Vector2 high = {-INFINITY, -INFINITY};
};

WorldOutline::WorldOutline(const Node* node, const Polygon& polygon) {
    const Array<Vector2>& outline = polygon.Outline();
    const int32_t n = outline.Count();
    if (n > kOnStack) {
        spill.Resize(n * static_cast<int32_t>(sizeof(Vector2)));
        points = spill.Data();
        spillEdges.Resize(n * static_cast<int32_t>(sizeof(Vector2)));
        edges = spillEdges.Data();
        spillLengths.Resize(n * static_cast<int32_t>(sizeof(float)));
        lengthsSquared = spillLengths.Data();
    }
    count = n;
    Vector2* out = points;
    float twiceArea = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        node->WorldMatrix().Transform2d(outline[i], out[i]);
        low = {std::min(low.x, out[i].x), std::min(low.y, out[i].y)};
        high = {std::max(high.x, out[i].x), std::max(high.y, out[i].y)};
    }
    for (int32_t i = 0; i < n; ++i) {
        const Vector2& a = out[i];
        const Vector2& b = out[i + 1 == n ? 0 : i + 1];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    if (twiceArea > 0.0f) {
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
            const Vector2 t = out[i];
            out[i] = out[j];
            out[j] = t;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const Vector2& a = out[i];
        const Vector2& b = out[i + 1 == n ? 0 : i + 1];
        edges[i] = {b.x - a.x, b.y - a.y};
        lengthsSquared[i] = edges[i].x * edges[i].x + edges[i].y * edges[i].y;
    }
}

bool Inside(const Vector2& p, const WorldOutline& q) {
    if (!q.Bounds(p)) {
        return false;
    }
    bool inside = false;
    const int32_t m = q.Count();
    for (int32_t k = 0; k < m; ++k) {
        const Vector2& a = q[k];
        const Vector2& b = q[k == 0 ? m - 1 : k - 1];
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
            if (p.x < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

struct Candidate {
    float squared = kFar;
    Vector2 at = ZeroVector2;
    Vector2 edge = ZeroVector2;
};

}  // namespace

void DiscreteCollider::CollidePolygonPolygon(Node* firstNode, Shape* firstShape, Node* secondNode,
                                             Shape* secondShape) {
    const WorldOutline f(firstNode, *static_cast<const Polygon*>(firstShape));
    const WorldOutline g(secondNode, *static_cast<const Polygon*>(secondShape));
    const PairRule rule = Rule(firstShape, secondShape);
    for (int pass = 0; pass < 2; ++pass) {
        const WorldOutline& p = pass == 0 ? f : g;
        const WorldOutline& q = pass == 0 ? g : f;
        const int32_t n = p.Count();
        const int32_t m = q.Count();
        if (n < 2 || m < 2) {
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const Vector2& v = p[i];
            if (!Inside(v, q)) {
                continue;
            }
            const Vector2& next = p[i + 1 == n ? 0 : i + 1];
            const Vector2& previous = p[i == 0 ? n - 1 : i - 1];
            const Vector2 chord = {next.x - previous.x, next.y - previous.y};
            Candidate against;
            Candidate along;
            for (int32_t j = 1; j <= m; ++j) {
                const Vector2& a = q[j - 1];
                const Vector2& b = q[j == m ? 0 : j];
                const Vector2& e = q.Edge(j - 1);
                const float lengthSquared = q.EdgeLengthSquared(j - 1);
                const float s = (v.x - a.x) * e.x + (v.y - a.y) * e.y;
                Vector2 x = a;
                if (s >= lengthSquared) {
                    x = b;
                } else if (s > 0.0f) {
                    x = {a.x + e.x * (s / lengthSquared), a.y + e.y * (s / lengthSquared)};
                }
                const float squared = (v.x - x.x) * (v.x - x.x) + (v.y - x.y) * (v.y - x.y);
                Candidate& keep = chord.x * e.x + chord.y * e.y <= 0.0f ? against : along;
                if (squared < keep.squared) {
                    keep = {squared, x, e};
                }
            }
            const Candidate& chosen =
                (against.squared > kNearEnough && along.squared < against.squared) ? along : against;
            Vector normal = {-chosen.edge.y, chosen.edge.x, 0.0f};
            if (pass == 1) {
                normal = normal * -1.0f;
            }
            Report(rule, {chosen.at.x, chosen.at.y, 0.0f}, normal, std::sqrt(chosen.squared));
        }
    }
}
