/*
 * Registers three render passes with the object system and implements rendering for two of them.
 * Setup chooses the default buffers, the bit properties change the same flag word, and Render
 * hands that word to the target. The gradient pass clears first, then paints the target's whole
 * rectangle through the current ScreenPainter. Both Render methods return without effect while
 * Target is unset.
 */
#include "render/ClearPasses.h"

#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "render/ScreenPainter.h"

namespace {

void AddTarget(Class& record, intptr_t offset) {
    new PropertyInfo("Target", PropertyType::kObject, 0, offset, &record, RenderTarget::StaticClass());
}

uint32_t PackChannel(float c) {
    if (c >= 1.0f) {
        return 255;
    }
    // The negated test also catches a NaN, which would otherwise reach the cast to an integer.
    if (!(c > 0.0f)) {
        return 0;
    }
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(0.5f + c * 255.0f);
}

}  // namespace

Class* ClearBuffer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ClearBuffer", sizeof(ClearBuffer), RenderPass::StaticClass(),
                        &CreateInstanceOf<ClearBuffer>, &CopyInstanceOf<ClearBuffer>);
    // StaticClass runs many times, so the properties are added only when BeginRegistration returns
    // true.
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Render");
        AddTarget(record, MemberOffset(&ClearBuffer::Target));
        const intptr_t flags = MemberOffset(&ClearBuffer::clearFlags);
        new PropertyInfo("Colour", T::kBit + 0, 0, flags, &record);
        new PropertyInfo("Depth", T::kBit + 1, 0, flags, &record);
        new PropertyInfo("Stencil", T::kBit + 2, 0, flags, &record);
        new PropertyInfo("ClearColour", T::kColour, 0, MemberOffset(&ClearBuffer::ClearColour), &record);
    }
    return &record;
}

void ClearBuffer::Setup(Object* owner) {
    RenderPass::Setup(owner);
    clearFlags = ClearFlag::kColour | ClearFlag::kDepth | ClearFlag::kStencil;
}

void ClearBuffer::Render(intptr_t) {
    if (Target) {
        Target->Clear(ClearColour, clearFlags);
    }
}

Class* GradientClear::StaticClass() {
    ClassOrder::Ensure();
    static Class record("GradientClear", sizeof(GradientClear), RenderPass::StaticClass(),
                        &CreateInstanceOf<GradientClear>, &CopyInstanceOf<GradientClear>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Render");
        AddTarget(record, MemberOffset(&GradientClear::Target));
        const intptr_t flags = MemberOffset(&GradientClear::clearFlags);
        // Unlike ClearBuffer, no "Colour" bit is offered: the gradient fill covers the colour.
        new PropertyInfo("Depth", T::kBit + 1, 0, flags, &record);
        new PropertyInfo("Stencil", T::kBit + 2, 0, flags, &record);
        new PropertyInfo("Colour1", T::kColour, 0, MemberOffset(&GradientClear::Colour1), &record);
        new PropertyInfo("Colour2", T::kColour, 0, MemberOffset(&GradientClear::Colour2), &record);
    }
    return &record;
}

void GradientClear::Setup(Object* owner) {
    RenderPass::Setup(owner);
    clearFlags = ClearFlag::kDepth | ClearFlag::kStencil;
}

uint32_t GradientClear::PackOpaque(const Colour& colour) {
    // Colour (1, 0.5, 0) packs to 0xFF8000FF; the source's alpha is ignored.
    return PackChannel(colour.r) << 24 | PackChannel(colour.g) << 16 | PackChannel(colour.b) << 8 | 0xFFu;
}

void GradientClear::Render(intptr_t) {
    if (!Target) {
        return;
    }
    // The clear comes before the painter is looked up, so it happens even when there is no painter
    // to draw the gradient.
    Target->Clear(Colour1, clearFlags);
    ScreenPainter* painter = ScreenPainter::Current();
    if (!painter) {
        return;
    }
    const uint32_t top = PackOpaque(Colour1);
    const uint32_t bottom = PackOpaque(Colour2);
    // The first two corners share one colour and the last two the other, so the colour changes
    // only from top to bottom.
    const uint32_t corners[4] = {top, top, bottom, bottom};
    painter->FillGradientRect(0, 0, Target->Width, Target->Height, corners);
}

Class* BlitBuffer::StaticClass() {
    ClassOrder::Ensure();
    static Class record("BlitBuffer", sizeof(BlitBuffer), RenderPass::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Render");
        new PropertyInfo("Source", T::kInteger, F::kGetter | F::kSetter, 0, &record, RenderTarget::StaticClass());
        AddTarget(record, MemberOffset(&BlitBuffer::Target));
        // Each of these two properties covers both floats of its array.
        new PropertyInfo("TargetX", T::kVector2, 0, MemberOffset(&BlitBuffer::TargetX), &record);
        new PropertyInfo("TargetY", T::kVector2, 0, MemberOffset(&BlitBuffer::TargetY), &record);
    }
    return &record;
}
