#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Shape.h"

// A flat outline in the x-y plane of its node, the last point joined back to
// the first, with its triangulation into counter-clockwise index triples and
// one material. Made from code only: the game derives its outlines from it.
class Polygon : public Shape {
public:
    static constexpr int32_t kKind = 5;
    // Indices are 16 bits.
    static constexpr int32_t kMaxPoints = 65536;

    Polygon() : Shape(kKind) {}
    ~Polygon() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The new number of points; the triangles are kept.
    int32_t AddPoint(const Vector2& point);
    // No points, the storage kept; the triangles are kept.
    void ClearOutline();
    // The other's points; no triangles.
    void CopyOutline(const Polygon& other);
    // With recentre, the points move so that their mean is the origin; the
    // triangles go in every case.
    void OutlineChanged(bool recentre);
    // Positive for a counter-clockwise outline; 0 for none.
    float Area() const;
    // Inside the counter-clockwise triangle or on its border.
    static bool PointInTriangle(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& p);
    // Whether the corner at positions u, v, w of the index list (of n
    // remaining outline indices) is an ear.
    bool IsEar(int32_t u, int32_t v, int32_t w, int32_t n, const int32_t* indices) const;
    // Appends the ear-clipping triangulation of the outline. An outline that
    // is not simple stops after twice its remaining points in fruitless
    // tries, keeping the triangles found. More points than 16-bit indices
    // reach: logged, nothing appended.
    void Triangulate();
    // The points scaled, turned counter-clockwise by angle (radians) and moved.
    Array<Vector2> Transformed(const Vector2& offset, float angle, const Vector2& scale) const;
    // The same into an array, grown when shorter than the outline.
    void TransformInto(const Vector2& offset, float angle, const Vector2& scale, Array<Vector2>& into) const;

    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // Whoever builds geometry from the triangles draws them.
    void Render(DrawRecord&) override {}
    // Every ray takes the polygon at distance 0 while the nearest distance
    // is above 0.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The farthest point from the node origin in the plane; points 1e10 or
    // farther away are left out.
    void ComputeVolume() override;
    int32_t MaterialCount() const override { return 1; }
    Object* GetMaterial(int32_t) const override { return material.Get(); }
    // Only index 0.
    void SetMaterial(Object* given, int32_t index) override;

    const Array<Vector2>& Outline() const { return outline; }
    const Array<uint16_t>& Triangles() const { return triangles; }
    int32_t PointCount() const { return outline.Count(); }

protected:
    // The modifier pass: the outline's animators, at most once a tick.
    void RunModifiers();

    Array<Vector2> outline;
    Array<uint16_t> triangles;
    Ref<Object> material;
};
