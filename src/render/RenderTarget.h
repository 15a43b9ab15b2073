#pragma once

#include <cstdint>

#include "core/Colour.h"
#include "render/Texture.h"

// A surface that render passes draw into: buffers of its own, or the window
// itself. It is a texture too, so what was drawn can be sampled later. The
// generic class keeps the settings and follows the screen size; the graphics
// back end registers its own class under the name "RenderTarget", which makes
// the buffers, binds and clears.
class RenderTarget : public Texture {
public:
    // Flags of Clear.
    static constexpr int32_t kClearColour = 0x1;
    static constexpr int32_t kClearDepth = 0x2;
    static constexpr int32_t kClearStencil = 0x4;
    // No side a screen-scaled target is resized to may exceed this.
    static constexpr int32_t kLargestSide = 65536;

    enum class Format : int32_t { kR8G8B8 = 0, kR8G8B8A8 = 1, kRFGFBF = 2, kRFGFBFAF = 3 };

    // The current screen size, and a place in the list of targets.
    RenderTarget();
    RenderTarget(const RenderTarget& other);
    RenderTarget& operator=(const RenderTarget&) = delete;
    // Leaves the list of targets.
    ~RenderTarget() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The "DepthBuffer" description: as the selector of Texture::Handle it
    // asks for the depth buffer.
    static const PropertyInfo* DepthBufferDescription();

    // A target made by a script or the editor follows the screen.
    void Setup(Object* owner) override;
    // MipMap as a whole sets the mip level count; every write invalidates.
    void SetProperty(const Property& handle, const void* value) override;
    // MipMap as a whole answers the mip level count.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // Makes drawing go into the target, (re)making its buffers first when
    // they are stale. Nothing here: the back end's class binds.
    virtual void Bind();
    // Binds, then clears the buffers the flags name (kClearColour,
    // kClearDepth, kClearStencil). Nothing here.
    virtual void Clear(const Colour& colour, int32_t clearFlags);
    // The buffers are made again at the next bind.
    virtual void Invalidate();

    // Every screen-scaled target takes its fraction of the screen, last
    // first; one whose size changes is invalidated.
    static void ResizeAll();
    // The current camera updates, so that its viewport and projection follow
    // the target just bound.
    static void RefreshCamera();
    // Every live target, oldest first.
    static int32_t TargetCount();
    static RenderTarget* TargetAt(int32_t index);

    // Draws to the window: no buffers of its own are ever made.
    void MarkAsScreen() { screen = 1; }
    bool IsScreen() const { return screen != 0; }
    bool NeedsRecreation() const { return needsRecreation != 0; }
    void MarkCreated() { needsRecreation = 0; }
    int32_t MipLevelCount() const { return mipLevels; }

    // The size as a fraction of the screen's; 0 keeps Width and Height.
    float ScaleToScreen = 0.0f;
    // The buffers the back end made, and its mark that the mip levels match
    // the last drawing.
    int32_t allocatedWidth = 0;
    int32_t allocatedHeight = 0;
    int32_t mipLevelsCurrent = 0;
    int32_t ColourFormat = 0;
    // 0: no depth buffer (and no depth test); 0: no stencil buffer.
    int32_t DepthBits = 0;
    int32_t StencilBits = 0;
    // Only stored.
    float DPI = 0.0f;

private:
    int32_t mipLevels = 0;
    int32_t needsRecreation = 1;
    int32_t screen = 0;
};
