/*
 * Draws a particle system by submitting one sprite or one whole shape for each of its records.
 * Both classes work alike: the property calls fill a list, and Draw and DrawTransformed pass
 * through DrawRecords, which takes the first entry of that list and places it with a matrix of its
 * own per record. The owning system supplies the type, the record count and the positions, so a
 * shape that has not been given a system draws nothing.
 */
#include "particles/ParticleShapes.h"

#include "geometry/Sprite.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "particles/ParticleSystem.h"
#include "scene/Renderer.h"

namespace {

// Set when the classes register, and used by SetProperty and GetProperty to tell their own list
// property from the inherited ones.
PropertyInfo* spriteInfo = nullptr;
PropertyInfo* shapeListInfo = nullptr;

// A pooled copy of the matrix moved by the record's first three floats.
Matrix* PlacedAt(Renderer& renderer, const Matrix& matrix, const float* position) {
    // Each record needs a matrix of its own, since the caller's is the starting point for the next
    // record too. The position is added to the translation as it stands, without being turned or
    // scaled by the matrix.
    Matrix* placed = renderer.AllocateMatrix();
    *placed = matrix;
    placed->m[12] += position[0];
    placed->m[13] += position[1];
    placed->m[14] += position[2];
    return placed;
}

}  // namespace

Class* ParticleShape::StaticClass() {
    ClassOrder::Ensure();
    // Both factories are null, so the record offers no way to create or copy a bare ParticleShape;
    // the derived classes register their own.
    static Class record("ParticleShape", sizeof(ParticleShape), Shape::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Particles");
    }
    return &record;
}

Object* ParticleShape::Copy(CopyMap&, int32_t, Object* copy) {
    if (copy) {
        return copy;
    }
    // The factory comes from the object's actual class, so a SpriteParticles yields another
    // SpriteParticles. A class registered without one gives null, which callers must expect.
    CopyFunction make = GetClass()->GetCopy();
    return make ? make(this) : nullptr;
}

// Sprites.

Class* SpriteParticles::StaticClass() {
    ClassOrder::Ensure();
    static Class record("SpriteParticles", sizeof(SpriteParticles), ParticleShape::StaticClass(),
                        &CreateInstanceOf<SpriteParticles>, &CopyInstanceOf<SpriteParticles>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Particles");
        // The property has offset 0 because the list is not reached as a plain member: the getter
        // and setter flags go with the overrides of GetProperty and SetProperty below.
        spriteInfo = new PropertyInfo("Sprite", T::kObjectList,
                                      F::kGetter | F::kSetter | F::kElementwise | F::kOwnsObjects, 0, &record,
                                      Sprite::StaticClass());
        // The 19 is the bit number of kDepthSort within flags, so the two must change together.
        new PropertyInfo("DepthSort", T::kBit + 19, 0, MemberOffset(&SpriteParticles::flags), &record);
    }
    return &record;
}

void SpriteParticles::SetProperty(const Property& handle, const void* value) {
    // The helper returns false for a handle that is not the sprite list, and the base class then
    // gets its turn.
    if (!SetShapeListProperty(sprites, spriteInfo, handle, value, Sprite::StaticClass())) {
        ParticleShape::SetProperty(handle, value);
    }
}

intptr_t SpriteParticles::GetProperty(const Property& handle, intptr_t* word) {
    intptr_t result = 0;
    if (GetShapeListProperty(sprites, spriteInfo, handle, result)) {
        return result;
    }
    return ParticleShape::GetProperty(handle, word);
}

void SpriteParticles::AddSprite(Object* sprite) {
    // A null or an object of another class is dropped without notice. DrawRecords and VertexFormat
    // cast the first entry to Sprite unchecked, so the list must hold nothing else.
    if (sprite && sprite->IsA(Sprite::StaticClass())) {
        sprites.Append(Ref<Object>(sprite));
    }
}

uint32_t SpriteParticles::VertexFormat() const {
    // An empty list still gives a valid answer: the colour bit alone.
    const Sprite* first = sprites.IsEmpty() ? nullptr : static_cast<const Sprite*>(sprites[0].Get());
    // RGBA0: a colour per vertex.
    return (first ? first->VertexFormat() : 0u) | 64u;
}

void SpriteParticles::DrawRecords(Renderer& renderer, const Matrix& matrix, bool transformed, intptr_t extra) {
    Particle* type = system ? system->Type() : nullptr;
    // A position takes three floats, 12 bytes, so a smaller record could not be read by PlacedAt.
    if (!type || sprites.IsEmpty() || type->Size() < 12) {
        return;
    }
    Sprite* sprite = static_cast<Sprite*>(sprites[0].Get());
    const int32_t size = type->Size();
    // The float after the four vector channels scales the sprite, when the
    // type has a channel there.
    const int32_t scaleAt = Particle::RecordSize(type->Channels() & 15);
    // If the type has no further channel, that offset equals the record size, and reading there
    // would run into the next record.
    const bool scaled = scaleAt < size;
    const int32_t n = system->Count();
    for (int32_t i = 0; i < n; ++i) {
        Matrix* placed = PlacedAt(renderer, matrix, system->At(i, 0));
        if (scaled) {
            const float k = *system->At(i, scaleAt);
            for (int32_t row = 0; row < 3; ++row) {
                for (int32_t column = 0; column < 3; ++column) {
                    // Only elements 0-2, 4-6 and 8-10 are scaled. The translation in 12-14 stays,
                    // so the sprite grows or shrinks about the record's position instead of
                    // moving.
                    placed->m[4 * row + column] *= k;
                }
            }
        }
        if (transformed) {
            sprite->DrawTransformed(renderer, *placed, 1, extra);
        } else {
            sprite->Draw(renderer, *placed);
        }
    }
}

void SpriteParticles::Draw(Renderer& renderer, const Matrix& world) {
    DrawRecords(renderer, world, false, 0);
}

// The incoming mode is ignored, and DrawRecords passes 1 to the sprite in its place; extra is
// handed on unchanged.
void SpriteParticles::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    DrawRecords(renderer, matrix, true, extra);
}

// Whole shapes.

Class* ShapeParticles::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ShapeParticles", sizeof(ShapeParticles), ParticleShape::StaticClass(),
                        &CreateInstanceOf<ShapeParticles>, &CopyInstanceOf<ShapeParticles>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Particles");
        shapeListInfo = new PropertyInfo("Shape", T::kObjectList,
                                         F::kGetter | F::kSetter | F::kElementwise | F::kOwnsObjects, 0, &record,
                                         Shape::StaticClass());
    }
    return &record;
}

void ShapeParticles::SetProperty(const Property& handle, const void* value) {
    // Works as in SpriteParticles, but accepts any Shape, so the entries may be of different shape
    // classes.
    if (!SetShapeListProperty(shapes, shapeListInfo, handle, value, Shape::StaticClass())) {
        ParticleShape::SetProperty(handle, value);
    }
}

intptr_t ShapeParticles::GetProperty(const Property& handle, intptr_t* word) {
    intptr_t result = 0;
    if (GetShapeListProperty(shapes, shapeListInfo, handle, result)) {
        return result;
    }
    return ParticleShape::GetProperty(handle, word);
}

void ShapeParticles::DrawRecords(Renderer& renderer, const Matrix& matrix, bool transformed, intptr_t extra) {
    Particle* type = system ? system->Type() : nullptr;
    // The same conditions as for sprites: an owning system with a type, at least one list entry,
    // and room for a position in the record.
    if (!type || shapes.IsEmpty() || type->Size() < 12) {
        return;
    }
    // Only the first entry is drawn, and the same shape object serves every record; just the
    // matrix differs between the calls.
    Shape* shape = static_cast<Shape*>(shapes[0].Get());
    const int32_t n = system->Count();
    for (int32_t i = 0; i < n; ++i) {
        Matrix* placed = PlacedAt(renderer, matrix, system->At(i, 0));
        if (transformed) {
            shape->DrawTransformed(renderer, *placed, 1, extra);
        } else {
            shape->Draw(renderer, *placed);
        }
    }
}

void ShapeParticles::Draw(Renderer& renderer, const Matrix& world) {
    // The 0 for extra is a filler, as DrawRecords uses it only on the transformed path.
    DrawRecords(renderer, world, false, 0);
}

void ShapeParticles::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    DrawRecords(renderer, matrix, true, extra);
}
