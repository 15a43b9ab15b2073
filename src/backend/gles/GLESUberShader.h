#pragma once

#include <cstdint>

#include "render/Materials.h"

class Light;
struct RoomView;

// The last render group the general material applied, for the whole run:
// its view and key object, how many GL lights it left on (from GL_LIGHT0
// up), and the engine clock's real-time total when it was applied, so every
// frame applies its first group afresh. Main thread only.
struct GLESGroupCache {
    const RoomView* view = nullptr;
    const Object* key = nullptr;
    int32_t lightsEnabled = 0;
    int32_t stamp = 0;

    static GLESGroupCache& Shared();
    // Back to the zeroed record the run starts with.
    void Reset() { *this = GLESGroupCache(); }
};

// The general material on OpenGL ES 1.1's fixed-function pipeline. It
// registers under "UberShader", so every general material made by that name
// (and by "Lambert" and "Phong", which modules bind to it) draws this way.
//
// A batch sets the material's colour, texture, blending and depth state
// (skipped when this shader drew the batch just before: the GL state is
// still its own), then for each item the group's projection and lights
// (when the group or the frame changed), the item's transform and its
// winding, and lets the item's shape hand its geometry to GL.
class GLESUberShader : public UberShader {
public:
    // GL lights the fixed-function pipeline offers; later lights are dropped.
    static constexpr int32_t kMaxLights = 8;

    GLESUberShader() = default;
    GLESUberShader(const GLESUberShader& other) = default;
    ~GLESUberShader() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previous) override;
    // Front and back ambient and diffuse become Colour x tint, all four
    // components.
    void SetTint(const Colour& tint) override;

    // Alpha test on, passing alpha above 0.
    static void EnableAlphaTest();
    // The group's view as the projection and its key object's lights, placed
    // in world coordinates; lights the group before left on and this one
    // does not use are turned off. A group of null draws unlit and leaves the
    // projection.
    static void ApplyGroup(const RenderGroup* group);

private:
    // Lighting, texture, blending and depth writes for items that feed the
    // given vertex components.
    void SetUpMaterial(uint32_t components);
    void SetUpTexture(uint32_t components);
    void SetUpBlending(uint32_t components);
    // Blending with (GL_SRC_ALPHA, the blend mode's destination); the
    // translucent flag keeps depth writes and drops fragments of alpha 0.
    void BlendByFlags();
};
