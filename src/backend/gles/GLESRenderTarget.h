#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "render/RenderTarget.h"

// A render target on OpenGL ES 1.1: the window itself (the System's Screen)
// or an off-screen target made of framebuffer objects of the OES extension, a
// colour texture of power-of-two size, an optional depth renderbuffer and a
// framebuffer per smaller mip level. It registers under "RenderTarget", so
// targets named in data are of this class.
//
// The GL objects live in a counted holder: a copy of a target shares them,
// and the last of the targets holding them deletes them.
class GLESRenderTarget : public RenderTarget {
public:
    // One smaller level of the colour texture and the framebuffer that draws
    // into it.
    struct MipLevel {
        uint32_t framebuffer = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // The GL names a target made, shared by its copies.
    struct Buffers : RefCounter {
        ~Buffers() override;
        uint32_t framebuffer = 0;
        uint32_t colourTexture = 0;
        uint32_t depthBuffer = 0;
        Array<MipLevel> mipLevels;
    };

    GLESRenderTarget() = default;
    GLESRenderTarget(const GLESRenderTarget& other);
    // ReleaseBuffers, then the target leaves the list of targets.
    ~GLESRenderTarget() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The depth renderbuffer for the "DepthBuffer" selector; otherwise the
    // colour texture (evaluating stale mip levels first).
    uint32_t Handle(const PropertyInfo* selector) override;
    // Makes it the drawing destination, (re)making its buffers first when it
    // needs re-creation. Binding the current target again costs no GL call.
    void Bind() override;
    // Binds, then clears the buffers the flags name that the target has;
    // depth writes are turned on first for a depth clear.
    void Clear(const Colour& colour, int32_t clearFlags) override;

    // Builds the GL objects; a target that cannot be completed is left not
    // ready, and binding it then draws into the window.
    void Create();
    // Lets go of the GL objects (deleted when no copy holds them).
    // (Not "Release": that name is the reference count's.)
    void ReleaseBuffers();
    // The smaller levels are never filled: logs so and counts the first as
    // evaluated.
    void EvaluateMipMap();

    // The platform's step once the window's framebuffer exists: the Screen
    // draws into it and needs no buffers of its own.
    void MarkScreenReady();

    bool IsReady() const { return ready; }
    uint32_t Framebuffer() const { return buffers ? buffers->framebuffer : 0; }
    uint32_t ColourTexture() const { return buffers ? buffers->colourTexture : 0; }
    uint32_t DepthRenderbuffer() const { return buffers ? buffers->depthBuffer : 0; }
    int32_t MipLevelRecords() const { return buffers ? buffers->mipLevels.Count() : 0; }
    const MipLevel& MipLevelRecord(int32_t index) const { return buffers->mipLevels[index]; }

    // The target whose framebuffer is bound; null at first.
    static GLESRenderTarget* Current();
    // Fetches the framebuffer-object entry points by name; false, logged
    // once, when any is missing: off-screen targets then stay not ready.
    static bool LoadEntryPoints(void* (*lookUp)(const char* name));
    static bool HasFramebufferObjects();
    // The framebuffer binds made so far.
    static int64_t FramebufferBinds();

private:
    void BindFramebuffer(uint32_t framebuffer);
    // The GL objects of an off-screen target; false when one is missing.
    bool MakeBuffers();
    void MakeMipLevels();

    Ref<Buffers> buffers;
    bool ready = false;
};
