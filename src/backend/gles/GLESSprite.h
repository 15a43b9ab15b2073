#pragma once

#include "geometry/Sprite.h"
#include "scene/Renderer.h"

// A sprite drawn by GL ES: one textured quad facing the camera. It keeps its
// node's scale but not its rotation. It registers under "Sprite" and is drawn
// by a shader, which sets the material and both matrices (the view in the
// projection, the item's transform in the model-view) before it calls Render.
class GLESSprite : public Sprite {
public:
    GLESSprite() = default;
    GLESSprite(const GLESSprite& other) = default;
    ~GLESSprite() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Render(RenderItem& item) override;

    // The corners in the item's model space, in strip order, and the normal
    // that faces the camera: what Render hands GL.
    struct Quad {
        Vector corners[4];
        Vector normal;
    };
    void Corners(const RenderItem& item, Quad& quad) const;
};
