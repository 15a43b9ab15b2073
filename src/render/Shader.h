#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Colour.h"
#include "scene/Renderer.h"

class Texture;

// The drawing interface of materials: the secondary base of every material
// and of the game's interface shapes. A scene pass queues a shader's opaque
// items in its batch and hands them back to Draw in one call.
class Shader {
public:
    // Render flag bits; the higher bits belong to the shader.
    static constexpr uint32_t kTransparent = 0x1;
    // A transparent shader drawn before the shadows (the translucent list).
    static constexpr uint32_t kTranslucent = 0x2;

    // Vertex component bits as the renderers ask for them.
    static constexpr uint32_t kPositions = 0x2;
    static constexpr uint32_t kNormals = 0x4;
    static constexpr uint32_t kTextureCoordinates = 0x8;
    static constexpr uint32_t kColours = 0x20;
    static constexpr uint32_t kAlphaColours = 0x40;
    // What the scene pass asks every shader for: everything but positions
    // alone, so shaders that read positions only get no components.
    static constexpr uint32_t kAllButPositions = ~kPositions;

    Shader() = default;
    // A copy starts with an empty batch and the same flags.
    Shader(const Shader& other) : word(other.word), renderFlags(other.renderFlags) {}
    Shader& operator=(const Shader&) = delete;
    virtual ~Shader();

    // Draws count consecutive items; previous is the shader that drew just
    // before within the same flush (or null): state set-up may be skipped
    // when it is this one. Nothing here.
    virtual void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previous);
    // Recomputes the render flags from the shader's own settings.
    virtual void UpdateFlags();
    virtual void SetTint(const Colour& colour);
    // Which of the requested vertex components the shader reads; none here.
    virtual uint32_t VertexFormat(uint32_t requested);
    // The texture sampled at the index, or null.
    virtual Texture* GetTexture(int32_t index);

    bool IsTransparent() const { return (renderFlags & kTransparent) != 0; }
    bool IsTranslucent() const { return (renderFlags & kTranslucent) != 0; }

    // The opaque items queued for this shader in the current frame; emptied
    // by the flush, keeping its capacity.
    Array<RenderItem> batch;
    // Not used by the renderers.
    uint32_t word = 0;
    uint32_t renderFlags = 0;
};
