#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Shape.h"

// A flat textured rectangle that always faces the camera: a centre, a half
// size, the texture coordinates of two opposite corners and one material.
// The graphics back end's sprite class draws it; this one holds the data.
class Sprite : public Shape {
public:
    static constexpr int32_t kKind = 7;

    Sprite() : Shape(kKind) {}
    // The shape part and the numbers; no material.
    Sprite(const Sprite& other);
    ~Sprite() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // UV1 (1, 1) and Extents (0.5, 0.5); no attaching to the owner.
    void Setup(Object* owner) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    void Render(DrawRecord&) override {}
    bool RayCast(const RayQuery&, RayQuery&) override { return false; }
    // Where the world ray origin + t x direction meets the rectangle drawn
    // for the sprite held at world and seen through view: it faces the eye,
    // upright in view space at its centre's depth. False, t untouched, when
    // the ray passes it by or meets it behind the origin.
    bool FacingHit(const Matrix& world, const Matrix& view, const Vector& origin, const Vector& direction,
                   float& t) const;
    // The half diagonal; the centre does not enter.
    void ComputeVolume() override;
    // Position and UV0.
    uint32_t VertexFormat() const override;
    int32_t MaterialCount() const override { return 1; }
    Object* GetMaterial(int32_t) const override { return material.Get(); }
    void SetMaterial(Object* given, int32_t) override { material = given; }

    Vector centre = ZeroVector;
    Vector2 extents = {0.0f, 0.0f};
    Vector2 uv0 = {0.0f, 0.0f};
    Vector2 uv1 = {0.0f, 0.0f};

protected:
    // Registers the four numbers on a class record.
    static void AddProperties(Class& record);

    Ref<Object> material;
};

// The same data and behaviour under a name of its own (its class record's
// parent is "Shape"); no back end draws it.
class Backdrop : public Sprite {
public:
    Backdrop() = default;
    Backdrop(const Backdrop& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
