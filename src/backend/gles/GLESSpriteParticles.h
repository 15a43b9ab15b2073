#pragma once

#include <cstdint>

#include "particles/ParticleShapes.h"

struct Matrix;

// Draws a whole particle system as camera-facing quads, one per record, with
// 16-bit indices: a system of more records than one draw can index is drawn
// in several draws. It registers under "SpriteParticles".
class GLESSpriteParticles : public SpriteParticles {
public:
    // Quads one draw holds: 4 vertices each, all indexed by 16 bits.
    static constexpr int32_t kBatch = 16384;

    // One draw's arrays, in the model space of the item being drawn: four
    // vertices per particle, six indices per particle counted from the
    // draw's first vertex.
    struct Batch {
        const float* positions;  // x, y, z per vertex
        const float* uvs;        // u, v per vertex
        const float* colours;    // red, green, blue, alpha per vertex; null without colours
        const uint16_t* indices;
        int32_t count;  // particles
    };

    GLESSpriteParticles() = default;
    // The generic copy: the sprite list shared, no owning system.
    GLESSpriteParticles(const GLESSpriteParticles& other) = default;
    ~GLESSpriteParticles() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Queues the whole system once, drawn with the first sprite's material.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // The same with the given shader, else the first sprite's material.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // Every record whose sprite exists, in record order or, with DepthSort,
    // farthest first; the shader has set the matrices and the material.
    void Render(DrawRecord& item) override;

protected:
    // Hands one batch to GL.
    virtual void DrawBatch(const Batch& batch);

private:
    void Queue(Renderer& renderer, const Matrix& matrix, Object* shader);
};
