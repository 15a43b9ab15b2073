/*
 * Passes itself to the renderer as both shape and shader, with its stored matrix instead of the
 * caller's.
 */
#include "game/interface/UIShape.h"

#include "scene/Renderer.h"

UIShape::UIShape(WobbleUI* owner_) : Shape(kKind), owner(owner_), transform(IdentityMatrix) {
    renderFlags = kTransparent;
    transform.SetRow(3, {0.0f, 0.0f, -0.01f});
}

void UIShape::Draw(Renderer& renderer, const Matrix&) {
    renderer.Submit(this, this, transform, -1);
}

void UIShape::Render(DrawRecord&) {}
