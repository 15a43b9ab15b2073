/*
 * Holds a flat outline, cuts it into triangles by clipping ears, and submits itself to the
 * renderer with its material. Triangulate appends to the triangle list, so after an edit
 * OutlineChanged has to empty the list before the outline is cut again. Drawing and the radius
 * both run the modifier pass first, because modifiers may alter the outline.
 */
#include "geometry/Polygon.h"

#include <cmath>

#include "core/Console.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "scene/Renderer.h"

namespace {

// Positive when v points counter-clockwise from u: (1, 0) and (0, 1) give 1. The area and ear
// tests rely on this sign.
float Cross(const Vector2& u, const Vector2& v) {
    return u.x * v.y - u.y * v.x;
}

Vector2 Minus(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}

}  // namespace

Class* Polygon::StaticClass() {
    return ClassRecordOf<Polygon>("Polygon", Shape::StaticClass(), nullptr, nullptr);
}

int32_t Polygon::AddPoint(const Vector2& point) {
    outline.Append(point);
    return outline.Count();
}

void Polygon::ClearOutline() {
    outline.Resize(0);
}

void Polygon::CopyOutline(const Polygon& other) {
    // Resize and Length count bytes, not points, so the length carries over unscaled.
    outline.Resize(other.outline.Length());
    for (int32_t i = 0; i < other.outline.Count(); ++i) {
        outline[i] = other.outline[i];
    }
    triangles.Resize(0);
}

void Polygon::OutlineChanged(bool recentre) {
    const int32_t n = outline.Count();
    if (recentre && n > 0) {
        // This is the mean of the points, not the centre of the area: many points along one side
        // pull it that way. Corners (0, 0), (4, 0), (4, 2), (0, 2) have the mean (2, 1), so the
        // first becomes (-2, -1). The sum is complete before any point moves.
        Vector2 sum = {0.0f, 0.0f};
        for (const Vector2& p : outline) {
            sum.x += p.x;
            sum.y += p.y;
        }
        const float k = 1.0f / static_cast<float>(n);
        for (Vector2& p : outline) {
            p.x -= sum.x * k;
            p.y -= sum.y * k;
        }
    }
    triangles.Resize(0);
}

// Sums the cross product of each point with the one before it, the first being paired with the
// last. The square (0, 0), (2, 0), (2, 2), (0, 2) gives 0 + 0 + 4 + 4, halved to 4; the same
// points in reverse give -4.
float Polygon::Area() const {
    const int32_t n = outline.Count();
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const Vector2& before = outline[i == 0 ? n - 1 : i - 1];
        const Vector2& p = outline[i];
        sum += before.x * p.y - p.x * before.y;
    }
    return sum * 0.5f;
}

// The point must lie to the left of all three edges or on them. Counting the border means that a
// point merely touching a candidate ear blocks it.
bool Polygon::PointInTriangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p) {
    return Cross(Minus(c, b), Minus(p, b)) >= 0.0f && Cross(Minus(a, c), Minus(p, c)) >= 0.0f &&
           Cross(Minus(b, a), Minus(p, a)) >= 0.0f;
}

bool Polygon::IsEar(int32_t u, int32_t v, int32_t w, int32_t n, const int32_t* indices) const {
    const Vector2& a = outline[indices[u]];
    const Vector2& b = outline[indices[v]];
    const Vector2& c = outline[indices[w]];
    // Reflex, collinear and nearly flat corners are never ears.
    if (static_cast<double>(Cross(Minus(b, a), Minus(c, a))) < 5e-8) {
        return false;
    }
    // The corners are skipped by position, not by coordinates, so a repeated point elsewhere in
    // the list is still tested and blocks the ear.
    for (int32_t p = 0; p < n; ++p) {
        if (p != u && p != v && p != w && PointInTriangle(a, b, c, outline[indices[p]])) {
            return false;
        }
    }
    return true;
}

void Polygon::Triangulate() {
    const int32_t n = outline.Count();
    if (n < 3) {
        return;
    }
    if (n > kMaxPoints) {
        Log() << "**ERR** " << "Polygon::Triangulate " << n << " points are more than 16-bit indices reach"
              << EndLine;
        return;
    }
    Array<int32_t> order;
    order.Resize(n * static_cast<int32_t>(sizeof(int32_t)));
    const bool counterClockwise = Area() > 0.0f;
    // A clockwise outline is walked backwards, as 3, 2, 1, 0 for four points, so that IsEar and
    // the triples always work counter-clockwise.
    for (int32_t i = 0; i < n; ++i) {
        order[i] = counterClockwise ? i : n - 1 - i;
    }
    // A simple outline of n points yields n - 2 triangles.
    triangles.Reserve(triangles.Length() + 3 * (n - 2) * static_cast<int32_t>(sizeof(uint16_t)));
    int32_t nv = n;
    // Tries left before giving up. Each failed try moves on one corner, so this allows two rounds
    // of the remaining points; every ear found starts the count afresh.
    int32_t count = 2 * nv;
    int32_t v = nv - 1;
    while (nv > 2) {
        if (count <= 0) {
            // Not simple, or degenerate: the triangles found so far stay.
            break;
        }
        --count;
        // A counter-clockwise square starts with u = 3, v = 0, w = 1 and gives the triangle 3, 0,
        // 1. Point 0 goes, 1, 2, 3 remain, and the next try takes them as the second triangle.
        int32_t u = v;
        // Clipping the last position leaves v equal to the new nv, hence the wrap here too.
        if (u >= nv) {
            u = 0;
        }
        v = u + 1;
        if (v >= nv) {
            v = 0;
        }
        int32_t w = v + 1;
        if (w >= nv) {
            w = 0;
        }
        if (IsEar(u, v, w, nv, order.Data())) {
            triangles.Append(static_cast<uint16_t>(order[u]));
            triangles.Append(static_cast<uint16_t>(order[v]));
            triangles.Append(static_cast<uint16_t>(order[w]));
            order.RemoveAt(v);
            --nv;
            count = 2 * nv;
        }
    }
}

Array<Vector2> Polygon::Transformed(const Vector2& offset, float angle, const Vector2& scale) const {
    Array<Vector2> points;
    TransformInto(offset, angle, scale, points);
    return points;
}

// Scales first, then turns, then moves: (1, 0) with scale 2, a quarter turn and offset (5, 0)
// lands on (5, 2). A longer array is not shortened and keeps its old entries past the outline, so
// the caller must go by the outline's count.
void Polygon::TransformInto(const Vector2& offset, float angle, const Vector2& scale, Array<Vector2>& into) const {
    const int32_t n = outline.Count();
    if (into.Count() < n) {
        into.Resize(outline.Length());
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int32_t i = 0; i < n; ++i) {
        const float x = outline[i].x * scale.x;
        const float y = outline[i].y * scale.y;
        into[i] = {x * c - y * s + offset.x, x * s + y * c + offset.y};
    }
}

void Polygon::RunModifiers() {
    RunModifierPass([](Component& part, Compound& holder) {
        // The cast relies on the pass handing back the compound it was started on, which is this
        // polygon.
        return part.ModifyPolygon(static_cast<Polygon*>(&holder));
    });
}

void Polygon::Draw(Renderer& renderer, const Matrix& world) {
    if (!material) {
        return;
    }
    RunModifiers();
    renderer.Submit(this, material.Get(), world, -1);
}

// A non-null extra is the address of an object to draw with instead of the material, so even a
// polygon without a material can be drawn this way.
void Polygon::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    Object* shader = reinterpret_cast<Object*>(extra);
    if (!shader && !material) {
        return;
    }
    RunModifiers();
    renderer.Submit(this, shader ? shader : material.Get(), matrix, -1);
}

bool Polygon::RayCast(const RayQuery&, RayQuery& query) {
    if (!(query.distance > 0.0f)) {
        return false;
    }
    // With the distance now 0, a later polygon asked with the same query refuses it, so the first
    // one asked wins.
    query.distance = 0.0f;
    query.hitShape = this;
    query.hit = nullptr;
    return true;
}

void Polygon::ComputeVolume() {
    RunModifiers();
    float farthest = 0.0f;
    for (const Vector2& p : outline) {
        const float squared = p.x * p.x + p.y * p.y;
        // Compares squares and takes a single root at the end; 1e20 is the square of 1e10. A point
        // that is not a number fails both tests and is left out, and an empty outline gives radius
        // 0.
        if (squared < 1e20f && squared > farthest) {
            farthest = squared;
        }
    }
    radius = std::sqrt(farthest);
}

void Polygon::SetMaterial(Object* given, int32_t index) {
    if (index == 0) {
        material = given;
    }
}
