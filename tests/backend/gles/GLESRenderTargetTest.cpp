/*
 * Checks render targets against a live GL context: the sizes they allocate, the viewport a bind
 * leaves, their mip levels, clears, and the release of their GL names. A test gets a sized target
 * from MakeTarget, sets depth bits, stencil bits or the mip count on it, and then creates the GL
 * objects through Create or the first Bind. Results are read from GL itself as well as from the
 * target. The current target, the bind and name counters and the entry points are reached through
 * static calls, so tests compare with a count taken beforehand or restore what they changed.
 */
#include <GLES/gl.h>

#include "LogCapture.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/GLNames.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "object/Property.h"

namespace {

using GLESRenderTargetTest = GLTest;

// Only the size is set. The GL objects come with Create or the first Bind, so other settings
// belong between this call and that one.
Ref<GLESRenderTarget> MakeTarget(int32_t width, int32_t height) {
    Ref<GLESRenderTarget> target = new GLESRenderTarget();
    target->Width = width;
    target->Height = height;
    return target;
}

void ExpectViewport(int32_t width, int32_t height) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);
}

TEST_F(GLESRenderTargetTest, ATargetDrawsIntoItsPowerOfTwoTextureUntilBoundAgain) {
    // The sizes below hold only with framebuffer objects; without them a bind falls back to the
    // window.
    ASSERT_TRUE(GLESRenderTarget::HasFramebufferObjects());
    const Ref<GLESRenderTarget> target = MakeTarget(640, 480);
    target->Bind();
    EXPECT_TRUE(target->IsReady());
    // Each side is rounded up to a power of two: 640 to 1024 and 480 to 512.
    EXPECT_EQ(target->allocatedWidth, 1024);
    EXPECT_EQ(target->allocatedHeight, 512);
    EXPECT_NE(target->ColourTexture(), 0u);
    EXPECT_EQ(GLESRenderTarget::Current(), target.Get());
    ExpectViewport(1024, 512);

    // Another target has to become current in between, because binding the current one again does
    // no framebuffer bind. The return to the first target then leaves the requested 640 by 480 as
    // the viewport instead of the allocated size.
    const Ref<GLESRenderTarget> other = MakeTarget(32, 32);
    other->Bind();
    target->Bind();
    ExpectViewport(640, 480);
}

TEST_F(GLESRenderTargetTest, MipLevelsHalveUntilASideWouldReachOne) {
    struct Case {
        int32_t count;
        int32_t records;
    };
    for (const Case c : {Case{8, 4}, Case{2, 2}, Case{0, 0}}) {
        const Ref<GLESRenderTarget> target = MakeTarget(64, 16);
        // The mip count is the length of an array property, so it is set by resizing that array,
        // and before Create, which makes the records.
        Property::ForObject(target.Get()).Find(String::Wrap("MipMap")).Resize(c.count);
        target->Create();
        // For 64 by 16 the levels are 32x8, 16x4, 8x2 and 4x1. The chain ends once a side is 1, so
        // a request for 8 gives 4 records, while a request for 2 is met in full.
        ASSERT_EQ(target->MipLevelRecords(), c.records) << c.count;
        for (int32_t i = 0; i < c.records; ++i) {
            EXPECT_EQ(target->MipLevelRecord(i).width, 64 >> (i + 1));
            EXPECT_EQ(target->MipLevelRecord(i).height, 16 >> (i + 1));
            EXPECT_NE(target->MipLevelRecord(i).framebuffer, 0u);
        }
    }
}

TEST_F(GLESRenderTargetTest, EveryNameATargetMakesIsCountedUntilItIsDeleted) {
    // Starting counts are kept because the counters are not specific to this target.
    const int64_t textures = GLNames::Textures();
    const int64_t buffers = GLNames::Buffers();
    {
        const Ref<GLESRenderTarget> target = MakeTarget(64, 16);
        target->DepthBits = 16;
        Property::ForObject(target.Get()).Find(String::Wrap("MipMap")).Resize(2);
        target->Create();
        ASSERT_TRUE(target->IsReady());
        // The colour texture; the framebuffer, the depth buffer and one
        // framebuffer per mip level.
        EXPECT_EQ(GLNames::Textures(), textures + 1);
        EXPECT_EQ(GLNames::Buffers(), buffers + 4);
        // Made again: the old names go first.
        target->Create();
        // Had the first set of names been kept, the counts would now be 2 textures and 8 buffers
        // above the start.
        EXPECT_EQ(GLNames::Textures(), textures + 1);
        EXPECT_EQ(GLNames::Buffers(), buffers + 4);
    }
    // The scope above held the only reference, so the target is gone by now.
    EXPECT_EQ(GLNames::Textures(), textures);
    EXPECT_EQ(GLNames::Buffers(), buffers);
}

TEST_F(GLESRenderTargetTest, ReadingStaleMipLevelsLogsAtEveryReadAfterABind) {
    const Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    Property::ForObject(target.Get()).Find(String::Wrap("MipMap")).Resize(1);
    target->Bind();
    LogCapture log;
    // The bind marks the mip levels stale. The first read after it logs and the second stays
    // silent, so two reads give one message until the next bind.
    target->Handle(nullptr);
    target->Handle(nullptr);
    EXPECT_EQ(log.Count("GLESRenderTarget::EvaluateMipMap not implemented"), 1);
    target->Bind();
    target->Handle(nullptr);
    EXPECT_EQ(log.Count("GLESRenderTarget::EvaluateMipMap not implemented"), 2);
}

TEST_F(GLESRenderTargetTest, ClearAsksOnlyForTheBuffersTheTargetHas) {
    const Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    target->Bind();
    // Black is laid down by plain GL calls, so red in the pixel read below can only come from the
    // target's own Clear.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Colour only: with no depth or stencil bits the other flags add nothing,
    // so GL sees a valid mask.
    target->Clear(Colour{1.0f, 0.0f, 0.0f, 1.0f}, 7);
    // A mask with unknown bits makes glClear raise GL_INVALID_VALUE and clear nothing.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    // A depth clear turns depth writes on first.
    const Ref<GLESRenderTarget> deep = MakeTarget(16, 16);
    deep->DepthBits = 16;
    deep->Bind();
    EXPECT_NE(deep->DepthRenderbuffer(), 0u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // With depth writes off, glClear would leave the depth buffer as it is. Going through the
    // cache keeps its record in step with GL.
    GLStateCache::Get().SetDepthWrites(false);
    deep->Clear(Colour{0, 0, 0, 1}, 2);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(writes);
    EXPECT_EQ(deep->Handle(RenderTarget::DepthBufferDescription()), deep->DepthRenderbuffer());
}

TEST_F(GLESRenderTargetTest, BindingTheCurrentTargetAgainCostsNoBind) {
    const Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    target->Bind();
    // Taken after the first bind, which has to create the objects and may bind on its own account.
    const int64_t binds = GLESRenderTarget::FramebufferBinds();
    target->Bind();
    target->Bind();
    EXPECT_EQ(GLESRenderTarget::FramebufferBinds(), binds);
}

TEST_F(GLESRenderTargetTest, AStencilRequestIsLoggedAtEachCreation) {
    LogCapture log;
    const Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    target->StencilBits = 8;
    target->Create();
    target->Create();
    EXPECT_EQ(log.Count("Stencil buffer support not available on iPhone"), 2);
}

TEST_F(GLESRenderTargetTest, CopiesShareTheGLObjectsUntilTheLastGoes) {
    Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    target->Bind();
    const GLuint texture = target->ColourTexture();
    Ref<GLESRenderTarget> copy = static_cast<GLESRenderTarget*>(
        GLESRenderTarget::StaticClass()->GetCopy()(target.Get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ColourTexture(), texture);
    EXPECT_TRUE(copy->IsReady());
    // The first owner goes while the copy still holds the GL objects, so the texture must survive
    // and the copy must still bind without an error.
    target = nullptr;
    EXPECT_TRUE(glIsTexture(texture));
    copy->Bind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    copy = nullptr;
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLESRenderTargetTest, WithoutFramebufferObjectsATargetDrawsIntoTheWindow) {
    LogCapture log;
    // A loader that finds no function stands for a context without the extension. It replaces the
    // entry points for all targets, so InitGL below has to load them again before other tests run.
    GLESRenderTarget::LoadEntryPoints([](const char*) -> void* { return nullptr; });
    const Ref<GLESRenderTarget> target = MakeTarget(16, 16);
    target->Bind();
    const Ref<GLESRenderTarget> other = MakeTarget(16, 16);
    other->Bind();
    EXPECT_FALSE(target->IsReady());
    EXPECT_EQ(target->Framebuffer(), 0u);
    ExpectViewport(GLContext::kWidth, GLContext::kHeight);
    // Two targets were bound, yet the message comes once, unlike the stencil message, which comes
    // with each creation.
    EXPECT_EQ(log.Count("no framebuffer objects"), 1);
    OpenGLES::InitGL();
    EXPECT_TRUE(GLESRenderTarget::HasFramebufferObjects());
}

}  // namespace
