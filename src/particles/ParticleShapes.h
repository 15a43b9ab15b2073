#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Shape.h"

class ParticleSystem;

// The drawing half of a particle type: a shape that draws one thing for
// every live record of its owning system. A type's list holds the originals
// (owned by no system); each system draws its own copies of them.
class ParticleShape : public Shape {
public:
    static constexpr int32_t kKind = 9;

    ParticleShape() : Shape(kKind) {}
    // The shape part; no owning system.
    ParticleShape(const ParticleShape& other) : Shape(other) {}
    ~ParticleShape() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Never shared: without a given target the class's copy factory makes a
    // fresh object, entered in no copy map.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;

    ParticleSystem* System() const { return system; }
    void SetSystem(ParticleSystem* owner) { system = owner; }

protected:
    // Not counted: the system holds its copies.
    ParticleSystem* system = nullptr;
};

// Draws each record as a sprite: the engine's own path submits the first
// sprite once per record, moved to the record's position and scaled by the
// float after the four vector channels. A back end may take the name over
// and draw whole systems as one batch of quads.
class SpriteParticles : public ParticleShape {
public:
    // Flags bit: draw the records ordered by depth (a back end's concern).
    static constexpr uint32_t kDepthSort = 1u << 19;

    SpriteParticles() = default;
    // Shares the sprite list (the same buffer); no owning system.
    SpriteParticles(const SpriteParticles& other) : ParticleShape(other), sprites(other.sprites) {}
    ~SpriteParticles() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    void Render(DrawRecord&) override {}
    // The first sprite's format with a colour per vertex (RGBA0).
    uint32_t VertexFormat() const override;

    const Array<Ref<Object>>& Sprites() const { return sprites; }
    void AddSprite(Object* sprite);

private:
    // Submits the first sprite once per record; shader is the caller's
    // (DrawTransformed) or null (Draw).
    void DrawRecords(Renderer& renderer, const Matrix& matrix, bool transformed, intptr_t extra);

    Array<Ref<Object>> sprites;
};

// Draws each record as a whole shape (the first of its list) placed at the
// record's position, unscaled.
class ShapeParticles : public ParticleShape {
public:
    ShapeParticles() = default;
    ShapeParticles(const ShapeParticles& other) : ParticleShape(other), shapes(other.shapes) {}
    ~ShapeParticles() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    void Render(DrawRecord&) override {}

    const Array<Ref<Object>>& Shapes() const { return shapes; }

private:
    void DrawRecords(Renderer& renderer, const Matrix& matrix, bool transformed, intptr_t extra);

    Array<Ref<Object>> shapes;
};
