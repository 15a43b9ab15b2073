#pragma once

#include <cstdint>

#include "render/Materials.h"

// Silhouette outlines on OpenGL ES 1.1: for each item the edges around the
// part of its geometry turned towards the current camera's eye, drawn as
// lines in the shader's one colour (0xAARRGGBB), a little thicker on larger
// screens. It registers under "SilouetteShader". Lines below full alpha
// blend; none writes depth, and the depth test and projection are left as
// the pass set them.
class GLESSilouetteShader : public SilouetteShader {
public:
    // Opaque white.
    GLESSilouetteShader();
    GLESSilouetteShader(const GLESSilouetteShader& other) = default;
    ~GLESSilouetteShader() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Draw(Renderer& renderer, RenderItem* items, int32_t count, Shader* previous) override;
};
