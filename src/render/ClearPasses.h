#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "core/Ref.h"
#include "render/RenderPass.h"
#include "render/RenderTarget.h"

// Clear flag bits of the clear passes, as RenderTarget::Clear takes them.
namespace ClearFlag {
constexpr int32_t kColour = RenderTarget::kClearColour;
constexpr int32_t kDepth = RenderTarget::kClearDepth;
constexpr int32_t kStencil = RenderTarget::kClearStencil;
}  // namespace ClearFlag

// Clears its target's buffers. Read from a file it clears only the buffers
// the file names; made by a script or the editor (Setup) it clears all three.
// Without a target it clears nothing.
class ClearBuffer : public RenderPass {
public:
    ClearBuffer() = default;
    ClearBuffer(const ClearBuffer& other) = default;
    ~ClearBuffer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // All three buffers.
    void Setup(Object* owner) override;
    void Render(intptr_t argument) override;

    Ref<RenderTarget> Target;
    int32_t clearFlags = 0;
    Colour ClearColour = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Clears its target's depth and stencil (by default) and fills it with a
// vertical gradient from "Colour1" at the top to "Colour2" at the bottom,
// both opaque. Without a target it does nothing.
class GradientClear : public RenderPass {
public:
    GradientClear() = default;
    GradientClear(const GradientClear& other) = default;
    ~GradientClear() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Depth and stencil.
    void Setup(Object* owner) override;
    void Render(intptr_t argument) override;

    // Red in the top byte, then green, blue, and 255 in the low byte; each
    // channel 0 at or below 0 (or not a number), 255 at or above 1.
    static uint32_t PackOpaque(const Colour& colour);

    Ref<RenderTarget> Target;
    int32_t clearFlags = 0;
    Colour Colour1 = {0.0f, 0.0f, 0.0f, 0.0f};
    Colour Colour2 = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A copy from one target into a rectangle of another. No working blit
// exists: the class stays abstract, so data cannot make one.
class BlitBuffer : public RenderPass {
public:
    BlitBuffer() = default;
    BlitBuffer(const BlitBuffer& other) = default;
    ~BlitBuffer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Ref<RenderTarget> Target;
    float TargetX[2] = {0.0f, 0.0f};
    float TargetY[2] = {0.0f, 0.0f};
};
