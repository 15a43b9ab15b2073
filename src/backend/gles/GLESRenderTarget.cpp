/*
 * Keeps the framebuffer objects behind off-screen drawing and switches GL between them and the
 * window. LoadEntryPoints has to run before off-screen targets can work, because the extension's
 * functions are kept as pointers in one shared table. Bind is the centre: it calls Create for a
 * target that is out of date, and Create rounds the size up and has MakeBuffers build the objects.
 * A file-wide pointer remembers the target bound last, so a repeated Bind skips most of the GL
 * work.
 */
#include "backend/gles/GLESRenderTarget.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "backend/gles/GLNames.h"
#include "backend/gles/GLStateCache.h"
#include "core/Console.h"
#include "core/ScreenSize.h"
#include "object/Class.h"

namespace {

// The OES framebuffer-object entry points; null until fetched, or when the
// driver lacks them.
struct FramebufferObjects {
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers = nullptr;
    // True only when the last LoadEntryPoints found all ten functions. Create builds nothing
    // without it, so MakeBuffers can call through the pointers unchecked.
    bool complete = false;
    bool reportedMissing = false;
};

FramebufferObjects fbo;
// Not owned: ReleaseBuffers, which the destructor also calls, clears it before the target goes.
// Null makes the next Bind set everything up again.
GLESRenderTarget* current = nullptr;
int64_t framebufferBinds = 0;

template <class F>
bool Fetch(F& entry, void* (*lookUp)(const char*), const char* name) {
    entry = reinterpret_cast<F>(lookUp(name));
    return entry != nullptr;
}

void ReportMissingEntryPoints() {
    if (!fbo.reportedMissing) {
        fbo.reportedMissing = true;
        Log() << "**ERR** " << "GLESRenderTarget: no framebuffer objects: off-screen targets draw into the window"
              << EndLine;
    }
}

}  // namespace

// A name of 0 was never made and is skipped, and the extension's functions are tested because
// their pointers may be null. GLNames is told of each deletion to match the calls made when the
// names were generated.
GLESRenderTarget::Buffers::~Buffers() {
    for (int32_t i = mipLevels.Count() - 1; i >= 0; --i) {
        if (mipLevels[i].framebuffer != 0 && fbo.deleteFramebuffers) {
            fbo.deleteFramebuffers(1, &mipLevels[i].framebuffer);
            GLNames::BuffersDeleted(1, &mipLevels[i].framebuffer);
        }
    }
    if (colourTexture != 0) {
        glDeleteTextures(1, &colourTexture);
        GLNames::TexturesDeleted(1, &colourTexture);
    }
    if (depthBuffer != 0 && fbo.deleteRenderbuffers) {
        fbo.deleteRenderbuffers(1, &depthBuffer);
        GLNames::BuffersDeleted(1, &depthBuffer);
    }
    if (framebuffer != 0 && fbo.deleteFramebuffers) {
        fbo.deleteFramebuffers(1, &framebuffer);
        GLNames::BuffersDeleted(1, &framebuffer);
    }
}

// The copy takes a reference to the same buffers instead of building its own. It is marked created
// only when the source is up to date; a copy of a stale target goes through Create and gets fresh
// buffers.
GLESRenderTarget::GLESRenderTarget(const GLESRenderTarget& other)
    : RenderTarget(other), buffers(other.buffers), ready(other.ready) {
    allocatedWidth = other.allocatedWidth;
    allocatedHeight = other.allocatedHeight;
    mipLevelsCurrent = other.mipLevelsCurrent;
    if (!other.NeedsRecreation()) {
        MarkCreated();
    }
}

GLESRenderTarget::~GLESRenderTarget() {
    ReleaseBuffers();
    if (current == this) {
        current = nullptr;
    }
}

Class* GLESRenderTarget::StaticClass() {
    return ClassRecordOf<GLESRenderTarget>("RenderTarget", RenderTarget::StaticClass(),
                                           &CreateInstanceOf<GLESRenderTarget>, &CopyInstanceOf<GLESRenderTarget>);
}

GLESRenderTarget* GLESRenderTarget::Current() {
    return current;
}

bool GLESRenderTarget::LoadEntryPoints(void* (*lookUp)(const char*)) {
    bool found = Fetch(fbo.genFramebuffers, lookUp, "glGenFramebuffersOES");
    // Fetch stands on the left of && so that it runs even after an earlier miss; the other way
    // round, one missing function would leave the later pointers unfetched.
    found = Fetch(fbo.bindFramebuffer, lookUp, "glBindFramebufferOES") && found;
    found = Fetch(fbo.framebufferTexture2D, lookUp, "glFramebufferTexture2DOES") && found;
    found = Fetch(fbo.checkFramebufferStatus, lookUp, "glCheckFramebufferStatusOES") && found;
    found = Fetch(fbo.deleteFramebuffers, lookUp, "glDeleteFramebuffersOES") && found;
    found = Fetch(fbo.genRenderbuffers, lookUp, "glGenRenderbuffersOES") && found;
    found = Fetch(fbo.bindRenderbuffer, lookUp, "glBindRenderbufferOES") && found;
    found = Fetch(fbo.renderbufferStorage, lookUp, "glRenderbufferStorageOES") && found;
    found = Fetch(fbo.framebufferRenderbuffer, lookUp, "glFramebufferRenderbufferOES") && found;
    found = Fetch(fbo.deleteRenderbuffers, lookUp, "glDeleteRenderbuffersOES") && found;
    fbo.complete = found;
    fbo.reportedMissing = false;
    if (!found) {
        ReportMissingEntryPoints();
    }
    return found;
}

bool GLESRenderTarget::HasFramebufferObjects() {
    return fbo.complete;
}

int64_t GLESRenderTarget::FramebufferBinds() {
    return framebufferBinds;
}

void GLESRenderTarget::BindFramebuffer(uint32_t framebuffer) {
    // Without the extension only the window's framebuffer exists, and it is
    // the one bound.
    if (fbo.bindFramebuffer) {
        ++framebufferBinds;
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    }
}

uint32_t GLESRenderTarget::Handle(const PropertyInfo* selector) {
    const PropertyInfo* depth = DepthBufferDescription();
    if (selector && depth && (selector == depth || selector->SameAs(depth))) {
        return DepthRenderbuffer();
    }
    if (MipLevelRecords() > 0 && mipLevelsCurrent < MipLevelRecords()) {
        EvaluateMipMap();
    }
    return ColourTexture();
}

// If this is the current target, the window is bound before the holder goes, so a framebuffer
// about to be deleted is not left bound. Invalidate makes the next Bind call Create.
void GLESRenderTarget::ReleaseBuffers() {
    if (current == this) {
        BindFramebuffer(0);
        current = nullptr;
    }
    buffers = nullptr;
    mipLevelsCurrent = 0;
    Invalidate();
    ready = false;
}

// Marking it created keeps Bind from calling Create. With no holder, Framebuffer returns 0, the
// name Bind then uses for the window.
void GLESRenderTarget::MarkScreenReady() {
    MarkCreated();
    ready = true;
}

// Expects fbo.complete and the allocated sizes to be set, as Create sees to. Attachments go to
// whichever framebuffer is bound, so the new one is bound first. On false, the names already made
// stay in the holder and are deleted with it.
bool GLESRenderTarget::MakeBuffers() {
    buffers = new Buffers;
    Buffers& made = *buffers;
    fbo.genFramebuffers(1, &made.framebuffer);
    GLNames::BuffersMade(1, &made.framebuffer);
    BindFramebuffer(made.framebuffer);
    if (DepthBits != 0) {
        fbo.genRenderbuffers(1, &made.depthBuffer);
        GLNames::BuffersMade(1, &made.depthBuffer);
        fbo.bindRenderbuffer(GL_RENDERBUFFER_OES, made.depthBuffer);
        // The extension wants all attachments the same size, so depth uses the rounded size of the
        // texture. Any nonzero DepthBits gives 16 bits.
        fbo.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, allocatedWidth, allocatedHeight);
        fbo.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                    made.depthBuffer);
    }
    if (StencilBits != 0) {
        Log() << "**ERR** " << "Stencil buffer support not available on iPhone" << EndLine;
    }
    const bool alpha = ColourFormat == static_cast<int32_t>(Format::kR8G8B8A8);
    const GLint internalFormat = alpha ? GL_RGBA8_OES : GL_RGB8_OES;
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glGenTextures(1, &made.colourTexture);
    GLNames::TexturesMade(1, &made.colourTexture);
    glBindTexture(GL_TEXTURE_2D, made.colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, allocatedWidth, allocatedHeight, 0, format, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter reads mip levels, and a texture lacking them would count as
    // incomplete; GL_LINEAR reads level 0 alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, made.colourTexture, 0);
    if (MipLevelCount() != 0) {
        MakeMipLevels();
    }
    const GLenum status = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    return made.colourTexture != 0 && made.framebuffer != 0 && status == GL_FRAMEBUFFER_COMPLETE_OES;
}

// Needs the colour texture still bound from MakeBuffers. A negative count means as many levels as
// fit: 8 x 4 gives 4 x 2 and 2 x 1, then stops because the height is below 2. A positive count can
// end the loop sooner.
void GLESRenderTarget::MakeMipLevels() {
    Buffers& made = *buffers;
    const bool alpha = ColourFormat == static_cast<int32_t>(Format::kR8G8B8A8);
    const GLint internalFormat = alpha ? GL_RGBA8_OES : GL_RGB8_OES;
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    const int32_t count = MipLevelCount();
    int32_t w = allocatedWidth;
    int32_t h = allocatedHeight;
    for (int32_t level = 1; (count < 0 || level <= count) && w >= 2 && h >= 2; ++level) {
        w /= 2;
        h /= 2;
        MipLevel record;
        record.width = w;
        record.height = h;
        made.mipLevels.Append(record);
        glTexImage2D(GL_TEXTURE_2D, level, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
    }
    for (int32_t j = 0; j < made.mipLevels.Count(); ++j) {
        fbo.genFramebuffers(1, &made.mipLevels[j].framebuffer);
        GLNames::BuffersMade(1, &made.mipLevels[j].framebuffer);
        BindFramebuffer(made.mipLevels[j].framebuffer);
        // Record 0 holds level 1, as level 0 belongs to the main framebuffer.
        fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, made.colourTexture,
                                 j + 1);
    }
    mipLevelsCurrent = 0;
    // MakeBuffers checks the bound framebuffer next, and that must be the main one.
    BindFramebuffer(made.framebuffer);
}

void GLESRenderTarget::Create() {
    ReleaseBuffers();
    // The window's own framebuffer always exists.
    ready = IsScreen();
    if (!IsScreen()) {
        allocatedWidth = 1;
        // Doubles up to the first power of two that holds the side, or stops at kLargestSide: 480
        // becomes 512 if the limit allows it, and a width of 0 stays 1.
        while (allocatedWidth < Width && allocatedWidth < kLargestSide) {
            allocatedWidth *= 2;
        }
        allocatedHeight = 1;
        while (allocatedHeight < Height && allocatedHeight < kLargestSide) {
            allocatedHeight *= 2;
        }
        if (!fbo.complete) {
            ReportMissingEntryPoints();
        } else {
            ready = MakeBuffers();
            if (!ready) {
                Log() << "**ERR** " << "Unable to create GLESRenderTarget buffer " << allocatedWidth << "x"
                      << allocatedHeight << ": " << static_cast<int32_t>(glGetError()) << EndLine;
            }
        }
        if (Width < allocatedWidth || Height < allocatedHeight) {
            // Drawing covers the whole power-of-two texture.
            MarkCreated();
            // The target has to be marked created before this call: Bind calls Create for one that
            // still needs it, and the two would recurse without end.
            Bind();
            glViewport(0, 0, allocatedWidth, allocatedHeight);
        }
    }
    // Set even when the buffers failed, so Bind does not try again on every call but keeps to the
    // window.
    MarkCreated();
}

void GLESRenderTarget::Bind() {
    if (NeedsRecreation()) {
        Create();
    }
    if (current != this) {
        if (ready) {
            BindFramebuffer(Framebuffer());
            RefreshCamera();
            glViewport(0, 0, Width, Height);
        } else {
            BindFramebuffer(0);
            glViewport(0, 0, ScreenSize.width, ScreenSize.height);
        }
        current = this;
        GLStateCache::Get().SetDepthTest(DepthBits != 0);
    }
    // What is drawn next makes the smaller levels stale.
    mipLevelsCurrent = 0;
}

void GLESRenderTarget::Clear(const Colour& colour, int32_t clearFlags) {
    Bind();
    // GL applies the depth mask to clears too, so with depth writes off the depth buffer would
    // stay as it was.
    if ((clearFlags & kClearDepth) != 0) {
        GLStateCache::Get().SetDepthWrites(true);
    }
    GLbitfield mask = 0;
    if ((clearFlags & kClearColour) != 0) {
        glClearColor(colour.r, colour.g, colour.b, colour.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((clearFlags & kClearDepth) != 0 && (DepthBits != 0 || StencilBits != 0)) {
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kClearStencil) != 0 && StencilBits != 0) {
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
}

void GLESRenderTarget::EvaluateMipMap() {
    Log() << "**ERR** " << "GLESRenderTarget::EvaluateMipMap not implemented" << EndLine;
    if (mipLevelsCurrent == 0) {
        mipLevelsCurrent = 1;
    }
}
