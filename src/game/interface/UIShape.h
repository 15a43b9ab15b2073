#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "render/Shader.h"
#include "scene/Shape.h"

class WobbleUI;

// A shape that is its own shader, held by the interface and placed in no
// scene: drawing it submits one transparent item, which renders nothing.
class UIShape : public Shape, public Shader {
public:
    static constexpr int32_t kKind = -1;

    // Transparent; its transform the identity moved 0.01 toward the eye's
    // far side.
    explicit UIShape(WobbleUI* owner);
    ~UIShape() override = default;

    using Shader::Draw;
    // Submits itself with its own transform, the whole shape.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // Nothing.
    void Render(DrawRecord& record) override;

    // Not counted: the interface holds the shape.
    WobbleUI* owner;
    Matrix transform;
};
