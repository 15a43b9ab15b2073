#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "geometry/Box.h"
#include "geometry/Mesh.h"
#include "geometry/Sphere.h"
#include "scene/Renderer.h"

namespace DrawnParts {

// The turn from o to a to b: above 0 counter-clockwise.
inline float Cross(const Vector& o, const Vector& a, const Vector& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace DrawnParts

// What a part hands the draw pass, seen along z onto the play plane: a
// convex outline (its corners in turn, counter-clockwise; one corner for a
// sphere's centre) grown by a radius (a sphere's).
struct DrawnOutline {
    std::vector<Vector> corners;
    float radius = 0.0f;
    const Shape* shape = nullptr;
};

// A draw pass that keeps the outline of each box, sphere and mesh triangle it
// is handed, as the world matrix places it; any other shape is counted.
class OutlineRenderer : public Renderer {
public:
    void Submit(Shape* shape, Object*, const Matrix& world, int32_t part) override {
        if (const Box* box = ObjectCast<Box>(shape)) {
            std::vector<Vector> corners;
            for (int32_t k = 0; k < 8; ++k) {
                const Vector local = {box->centre.x + ((k & 1) ? box->half.x : -box->half.x),
                                      box->centre.y + ((k & 2) ? box->half.y : -box->half.y),
                                      box->centre.z + ((k & 4) ? box->half.z : -box->half.z)};
                corners.push_back(Placed(world, local));
            }
            outlines.push_back({Hull(corners), 0.0f, shape});
        } else if (const Sphere* sphere = ObjectCast<Sphere>(shape)) {
            const float scale = std::sqrt(world.Row(0).LengthSquared());
            outlines.push_back({{Placed(world, sphere->centre)}, sphere->sphereRadius * scale, shape});
        } else if (Mesh* mesh = ObjectCast<Mesh>(shape)) {
            AddTriangles(*mesh, world, part);
        } else {
            ++others;
        }
    }

    std::vector<DrawnOutline> outlines;
    int32_t others = 0;

private:
    static Vector Placed(const Matrix& world, const Vector& local) {
        Vector placed = ZeroVector;
        world.Transform(local, placed);
        placed.z = 0.0f;
        return placed;
    }

    void AddTriangles(const Mesh& mesh, const Matrix& world, int32_t part) {
        int32_t stride = 0;
        const uint8_t* positions = mesh.GetElement(Format::kPositionElement, stride);
        const uint16_t* indices = mesh.GetIndexData(Format::kIndex16);
        const int32_t vertices = mesh.VertexCount(Format::kPositionElement);
        if (!positions || !indices || part < 0 || part >= mesh.SectionCount()) {
            ++others;
            return;
        }
        const Mesh::Section& section = mesh.GetSection(part);
        const uint16_t* first = indices + section.offset / 2;
        for (int32_t t = 0; t < section.count; ++t) {
            std::vector<Vector> corners;
            for (int32_t k = 0; k < 3; ++k) {
                const int32_t v = first[3 * t + k];
                if (v >= vertices) {
                    ++others;
                    return;
                }
                Vector local;
                std::memcpy(&local, positions + static_cast<size_t>(v) * stride, sizeof(local));
                corners.push_back(Placed(world, local));
            }
            outlines.push_back({Hull(corners), 0.0f, &mesh});
        }
    }

    // The convex hull, counter-clockwise (Andrew's monotone chain).
    static std::vector<Vector> Hull(std::vector<Vector> points) {
        std::sort(points.begin(), points.end(),
                  [](const Vector& a, const Vector& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        std::vector<Vector> hull(2 * points.size());
        size_t k = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            while (k >= 2 && DrawnParts::Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
                --k;
            }
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
            while (k >= lower && DrawnParts::Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
                --k;
            }
            hull[k++] = points[i];
        }
        hull.resize(k > 1 ? k - 1 : k);
        return hull;
    }
};

namespace DrawnParts {

inline float PointToSegment(const Vector& p, const Vector& a, const Vector& b) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float length = ex * ex + ey * ey;
    const float t = length > 0.0f ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / length, 0.0f, 1.0f) : 0.0f;
    const float dx = a.x + ex * t - p.x;
    const float dy = a.y + ey * t - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

inline float SegmentToSegment(const Vector& p, const Vector& q, const Vector& a, const Vector& b) {
    const float o1 = Cross(p, q, a);
    const float o2 = Cross(p, q, b);
    const float o3 = Cross(a, b, p);
    const float o4 = Cross(a, b, q);
    if (((o1 < 0.0f && o2 > 0.0f) || (o1 > 0.0f && o2 < 0.0f)) &&
        ((o3 < 0.0f && o4 > 0.0f) || (o3 > 0.0f && o4 < 0.0f))) {
        return 0.0f;
    }
    return std::min(std::min(PointToSegment(a, p, q), PointToSegment(b, p, q)),
                    std::min(PointToSegment(p, a, b), PointToSegment(q, a, b)));
}

// Whether the point lies inside the counter-clockwise outline of three
// corners or more, or on its edge.
inline bool Inside(const Vector& p, const std::vector<Vector>& corners) {
    if (corners.size() < 3) {
        return false;
    }
    for (size_t i = 0; i < corners.size(); ++i) {
        if (Cross(corners[i], corners[(i + 1) % corners.size()], p) < 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace DrawnParts

// How far apart two outlines lie on the play plane: 0 when they touch or
// overlap.
inline float Apart(const DrawnOutline& one, const DrawnOutline& other) {
    using namespace DrawnParts;
    const std::vector<Vector>& a = one.corners;
    const std::vector<Vector>& b = other.corners;
    if (a.empty() || b.empty()) {
        return INFINITY;
    }
    float nearest = INFINITY;
    if (Inside(b[0], a) || Inside(a[0], b)) {
        nearest = 0.0f;
    }
    for (size_t i = 0; i < a.size() && nearest > 0.0f; ++i) {
        const Vector& p = a[i];
        const Vector& q = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            nearest = std::min(nearest, SegmentToSegment(p, q, b[j], b[(j + 1) % b.size()]));
        }
    }
    return std::max(nearest - one.radius - other.radius, 0.0f);
}

// The nearest any outline of one set comes to any of the other.
inline float Apart(const std::vector<DrawnOutline>& one, const std::vector<DrawnOutline>& other) {
    float nearest = INFINITY;
    for (const DrawnOutline& a : one) {
        for (const DrawnOutline& b : other) {
            nearest = std::min(nearest, Apart(a, b));
        }
    }
    return nearest;
}

// The widest gap that parts the outlines: the longest step that joining them
// all into one piece, nearest first, has to take. 0 when they all hang
// together.
inline float WidestGap(const std::vector<DrawnOutline>& parts) {
    if (parts.empty()) {
        return 0.0f;
    }
    // Prim's tree over the distances between the parts.
    std::vector<float> reach(parts.size(), INFINITY);
    std::vector<bool> joined(parts.size(), false);
    reach[0] = 0.0f;
    float widest = 0.0f;
    for (size_t step = 0; step < parts.size(); ++step) {
        size_t next = parts.size();
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!joined[i] && (next == parts.size() || reach[i] < reach[next])) {
                next = i;
            }
        }
        joined[next] = true;
        widest = std::max(widest, reach[next]);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!joined[i]) {
                reach[i] = std::min(reach[i], Apart(parts[next], parts[i]));
            }
        }
    }
    return widest;
}
