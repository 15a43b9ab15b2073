/*
 * Draws a textured rectangle by handing it to the renderer, and tests rays against it in view
 * space, where the rectangle is taken to face the viewer. Two class records share one set of
 * properties, all laid out on the same base fields.
 */
#include "geometry/Sprite.h"

#include <cmath>

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Renderer.h"

// Fields are listed by hand, so one added to the class must be added here to survive a copy.
Sprite::Sprite(const Sprite& other)
    : Shape(other), centre(other.centre), extents(other.extents), uv0(other.uv0), uv1(other.uv1) {}

void Sprite::AddProperties(Class& record) {
    namespace T = PropertyType;
    new PropertyInfo("UV0", T::kVector2, 0, MemberOffset(&Sprite::uv0), &record);
    new PropertyInfo("UV1", T::kVector2, 0, MemberOffset(&Sprite::uv1), &record);
    new PropertyInfo("Extents", T::kVector2, 0, MemberOffset(&Sprite::extents), &record);
    new PropertyInfo("Centre", T::kVector, 0, MemberOffset(&Sprite::centre), &record);
}

Class* Sprite::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Sprite", sizeof(Sprite), Shape::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        AddProperties(record);
    }
    return &record;
}

Class* Backdrop::StaticClass() {
    ClassOrder::Ensure();
    // The record's parent is Shape, so the sprite properties are not inherited through it and are
    // added again.
    static Class record("Backdrop", sizeof(Backdrop), Shape::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        AddProperties(record);
    }
    return &record;
}

void Sprite::Setup(Object*) {
    uv1 = {1.0f, 1.0f};
    extents = {0.5f, 0.5f};
}

void Sprite::Draw(Renderer& renderer, const Matrix& world) {
    renderer.Submit(this, material.Get(), world, -1);
}

void Sprite::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    // Here extra carries an object pointer as an integer; 0 falls back to the sprite's own
    // material.
    Object* shader = reinterpret_cast<Object*>(extra);
    renderer.Submit(this, shader ? shader : material.Get(), matrix, -1);
}

bool Sprite::FacingHit(const Matrix& world, const Matrix& view, const Vector& origin, const Vector& direction,
                       float& t) const {
    Matrix toView;
    world.MultiplyAffine(view, toView);
    Vector c;
    toView.Transform(centre, c);
    Vector o;
    view.Transform(origin, o);
    Vector d;
    view.Rotate(direction, d);
    // A ray running level with the rectangle's plane never crosses it, and would divide by 0.
    if (d.z == 0.0f) {
        return false;
    }
    const float along = (c.z - o.z) / d.z;
    if (!(along > 0.0f)) {
        return false;
    }
    // Scaled as the drawn rectangle is, by the world's own axes.
    const float halfWidth = extents.x * std::sqrt(world.Row(0).LengthSquared());
    const float halfHeight = extents.y * std::sqrt(world.Row(1).LengthSquared());
    const Vector p = o + d * along;
    if (!(std::fabs(p.x - c.x) <= halfWidth && std::fabs(p.y - c.y) <= halfHeight)) {
        return false;
    }
    // The view transform keeps the ray's parameter, so this t also holds for the ray as it was
    // passed in.
    t = along;
    return true;
}

void Sprite::ComputeVolume() {
    // Extents are half sizes, so this is half the diagonal: 0.5 by 0.5 gives about 0.707.
    radius = std::sqrt(extents.x * extents.x + extents.y * extents.y);
}

uint32_t Sprite::VertexFormat() const {
    // Position | UV0.
    return 2u | 8u;
}
