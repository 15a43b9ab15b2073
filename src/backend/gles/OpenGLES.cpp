/*
 * Sets up the GL state the engine starts from and draws its lines, rectangles, images and arrows
 * with fixed-function calls. Init runs InitGL before the engine's own start-up, so the state
 * record and the context agree from then on. A drawing method states what it needs through
 * GLStateCache, points GL at client memory and draws before it returns. Drawing in pixels sits
 * between PushScreenProjection and PopScreenProjection, which must pair up. Packed colours come in
 * two byte orders: alpha on top for DrawImage and DrawArrow, red on top for DrawLineStrip,
 * DrawLines and FillGradientRect.
 */
#include "backend/gles/OpenGLES.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <cmath>

#include "backend/gles/OpenGLBitmapFont.h"
#include "backend/gles/GLColour.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/PngImage.h"
#include "core/Console.h"
#include "object/ClassOrder.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "render/Font.h"
#include "render/Texture.h"

namespace {

// Indices into the five vertices DrawArrow builds: 0 is the tip and 1 to 4 go round the base. Four
// triples join the tip to neighbouring base corners, the last from 4 back to 1; the other two
// split the base along the diagonal from 1 to 3.
const uint16_t kArrowHead[OpenGLES::kArrowHeadIndices] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};

// Red is the top byte and alpha the lowest: 0xFF000080 gives red 255, green 0, blue 0, alpha 128.
// SetGLColourArgb reads the same number as alpha 255 and blue 128, so the two are not
// interchangeable.
void ColourRgba(uint32_t c) {
    glColor4ub(static_cast<GLubyte>(c >> 24), static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8),
               static_cast<GLubyte>(c));
}

void* LookUpEntryPoint(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace

OpenGLES::OpenGLES(const String& runtimeDirectory, const String& logDirectory)
    : System(runtimeDirectory, logDirectory) {}

OpenGLES::~OpenGLES() = default;

Class* OpenGLES::StaticClass() {
    return ClassRecordOf<OpenGLES>("OpenGLES", System::StaticClass(), nullptr, nullptr);
}

void OpenGLES::Init(const ProgramArguments& arguments) {
    InitGL();
    System::Init(arguments);
}

void OpenGLES::InitGL() {
    GLESRenderTarget::LoadEntryPoints(&LookUpEntryPoint);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // GL starts with a dim grey global ambient light; black leaves lit surfaces to the lights and
    // their own emission.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The rest of what the record starts with, stated too: a context that
    // drew before (set up again after a loss, or shared) may differ there.
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The calls above go straight to GL, so the record is brought level only here, and a default
    // changed above must be changed in Reset too. Matrix mode, blend function and alpha function
    // are not set above: Reset gives them values that let the first request through.
    GLStateCache::Get().Reset();
}

// The two numbers are ignored. A record whose size is below 1 after Resolve gives null, which
// callers must expect.
Ref<Font> OpenGLES::CreateFont(const String& name, int32_t, int32_t) {
    Resource record(&ResourceKind::Fonts, Resource::kRead, name + ".fnt");
    record.Resolve();
    if (record.size < 1) {
        return nullptr;
    }
    return new OpenGLBitmapFont(name, record.path);
}

// Makes no GL call itself: a new orientation shows only once SetProjectionMatrix runs again and
// multiplies it in.
void OpenGLES::SetOrientationMatrix(const Matrix& matrix) {
    viewport.ApplyOrientation(matrix, orientation);
}

void OpenGLES::SetProjectionMatrix(const Matrix& matrix) {
    projection = matrix;
    // The member keeps the matrix as given and only the product goes to GL, so passing
    // Projection() back in does not apply the orientation twice.
    Matrix turned;
    projection.Multiply(orientation, turned);
    GLStateCache::Get().SetMatrixMode(GL_PROJECTION);
    glLoadMatrixf(turned.m);
}

void OpenGLES::SetModelViewMatrix(const Matrix& matrix) {
    GLStateCache::Get().SetMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix.m);
}

void OpenGLES::EnableDepthTest(bool enable) {
    GLStateCache::Get().SetDepthTest(enable);
}

void OpenGLES::PushScreenProjection() {
    GLStateCache& cache = GLStateCache::Get();
    // The model-view is overwritten, not saved, so drawing that needs another one must call
    // SetModelViewMatrix again afterwards. The mode has to be GL_PROJECTION before the push, since
    // glPushMatrix works on the current mode's stack.
    cache.SetMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cache.SetMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(viewport.PixelMatrix().m);
}

void OpenGLES::PopScreenProjection() {
    GLStateCache& cache = GLStateCache::Get();
    // Drawing since the push may have changed the mode; without this the pop could act on the
    // model-view stack.
    cache.SetMatrixMode(GL_PROJECTION);
    glPopMatrix();
    cache.SetMatrixMode(GL_MODELVIEW);
}

// Texturing and the client arrays are left to the caller: FillGradientRect turns texturing off,
// DrawImage turns it on.
void OpenGLES::Use2dState() {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetLighting(false);
    cache.SetCullFace(false);
    cache.SetBlend(true);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.SetDepthTest(false);
    cache.SetAlphaTest(false);
}

// The depth test is left as it stands, so nearer geometry hides the lines only while the test is
// on.
void OpenGLES::UseLineState(bool colourArray) {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetLighting(false);
    cache.SetCullFace(false);
    cache.SetAlphaTest(false);
    cache.SetBlend(true);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.SetTexturing(false);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(false);
    cache.SetVertexArray(true);
    cache.SetColourArray(colourArray);
}

void OpenGLES::FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) {
    GLStateCache& cache = GLStateCache::Get();
    Use2dState();
    cache.SetTexturing(false);
    cache.SetShadeModel(GL_SMOOTH);
    PushScreenProjection();
    cache.SetVertexArray(true);
    cache.SetColourArray(true);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(false);
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(x + width);
    const float bottom = static_cast<float>(y + height);
    // Strip order: top left, top right, bottom left, bottom right, and the four colours follow it.
    // For x 10, y 20, width 30 and height 40 the corners are (10, 20), (40, 20), (10, 60) and (40,
    // 60).
    const GLfloat corners[8] = {left, top, right, top, left, bottom, right, bottom};
    GLubyte bytes[16];
    for (int32_t i = 0; i < 4; ++i) {
        const uint32_t c = colours[i];
        bytes[4 * i] = static_cast<GLubyte>(c >> 24);
        bytes[4 * i + 1] = static_cast<GLubyte>(c >> 16);
        bytes[4 * i + 2] = static_cast<GLubyte>(c >> 8);
        bytes[4 * i + 3] = static_cast<GLubyte>(c);
    }
    glVertexPointer(2, GL_FLOAT, 8, corners);
    glColorPointer(4, GL_UNSIGNED_BYTE, 4, bytes);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    PopScreenProjection();
}

void OpenGLES::DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) {
    GLStateCache& cache = GLStateCache::Get();
    Use2dState();
    const GLuint name = texture ? texture->Handle(nullptr) : 0;
    cache.SetTexturing(true);
    glBindTexture(GL_TEXTURE_2D, name);
    PushScreenProjection();
    SetGLColourArgb(colour);
    cache.SetVertexArray(true);
    cache.SetTexCoordArray(true);
    cache.SetColourArray(false);
    cache.SetNormalArray(false);
    const GLfloat corners[8] = {screen[0], screen[1], screen[2], screen[1], screen[0], screen[3], screen[2], screen[3]};
    const GLfloat coordinates[8] = {source[0], source[1], source[2], source[1],
                                    source[0], source[3], source[2], source[3]};
    glVertexPointer(2, GL_FLOAT, 8, corners);
    glTexCoordPointer(2, GL_FLOAT, 8, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    PopScreenProjection();
}

void OpenGLES::DrawImageQuad(Texture*, const Vector2*, const float*, uint32_t) {}

void OpenGLES::DrawLineStrip(const Vector* points, int32_t count, uint32_t colour) {
    UseLineState(false);
    ColourRgba(colour);
    glLineWidth(2.0f);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector), points);
    glDrawArrays(GL_LINE_STRIP, 0, count);
}

void OpenGLES::DrawColouredLineStrip(const ColouredVertex* vertices, int32_t count) {
    UseLineState(true);
    glLineWidth(2.0f);
    // Position and colour are interleaved, so both pointers step by a whole ColouredVertex. GL
    // reads the four colour bytes in memory order as red, green, blue, alpha.
    glVertexPointer(3, GL_FLOAT, sizeof(ColouredVertex), &vertices[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColouredVertex), &vertices[0].colour);
    glDrawArrays(GL_LINE_STRIP, 0, count);
}

void OpenGLES::DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) {
    // Space 16: the points are pixels.
    const bool screenSpace = space == 16;
    // Any other space keeps the current matrices, the reverse of DrawArrow's default: space 0 goes
    // through the transforms here but is taken as pixels there.
    if (screenSpace) {
        PushScreenProjection();
    }
    UseLineState(false);
    ColourRgba(colour);
    glLineWidth(width);
    glVertexPointer(3, GL_FLOAT, sizeof(Vector), points);
    glDrawArrays(GL_LINES, 0, count);
    if (screenSpace) {
        PopScreenProjection();
    }
}

void OpenGLES::DrawColouredLines(const ColouredVertex* vertices, int32_t count) {
    UseLineState(true);
    glLineWidth(2.0f);
    glVertexPointer(3, GL_FLOAT, sizeof(ColouredVertex), &vertices[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColouredVertex), &vertices[0].colour);
    glDrawArrays(GL_LINES, 0, count);
}

void OpenGLES::DrawNothing(int32_t) {}

void OpenGLES::DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t secondColour,
                         int32_t space, float width, int32_t options) {
    GLStateCache& cache = GLStateCache::Get();
    cache.SetLighting(false);
    cache.SetTexturing(false);
    // Either alpha below 255 turns blending on. The second colour counts only in this choice; line
    // and head are both drawn in the first.
    if ((colour >> 24) < 255 || (secondColour >> 24) < 255) {
        cache.SetBlend(true);
        cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        cache.SetBlend(false);
    }
    // Space 1: the current transforms; anything else: pixels.
    const bool screenSpace = space != 1;
    if (screenSpace) {
        PushScreenProjection();
    }
    glLineWidth(width);
    SetGLColourArgb(colour);
    cache.SetVertexArray(true);
    cache.SetColourArray(false);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(false);
    const Vector line[2] = {from, to};
    glVertexPointer(3, GL_FLOAT, sizeof(Vector), line);
    glDrawArrays(GL_LINES, 0, 2);
    if ((options & 0x2) != 0) {
        // The head takes the last 0.3 of the line. From (0, 0, 0) to (10, 0, 0), d is (3, 0, 0),
        // the base centre is (7, 0, 0) and s is 3 * 0.75 = 2.25, the factor on u and v.
        const Vector d = (to - from) * 0.3f;
        Vector u;
        Vector v;
        d.PerpendicularBasis(u, v);
        const float s = std::sqrt(d.LengthSquared()) * 0.75f;
        const Vector base = to - d;
        const Vector head[5] = {to, base + u * s, base + v * s, base - u * s, base - v * s};
        glVertexPointer(3, GL_FLOAT, sizeof(Vector), head);
        glDrawElements(GL_TRIANGLES, kArrowHeadIndices, GL_UNSIGNED_SHORT, kArrowHead);
    }
    if (screenSpace) {
        PopScreenProjection();
    }
}

void OpenGLES::ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GLStateCache::Get().SetDepthWrites(true);
    const Rectagon surface = SurfaceRectangle(left, top, right, bottom);
    // Without the scissor glClear would wipe the whole surface; left on, it would clip later
    // drawing. The cache has no record of it, so it is switched directly and turned off again
    // below.
    glEnable(GL_SCISSOR_TEST);
    glScissor(surface.x, surface.y, surface.width, surface.height);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

const char* OpenGLES::ErrorName(uint32_t code) {
    switch (code) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW:
            return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW:
            return "GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "UNKNOWN";
    }
}

void OpenGLES::CheckError(const char* label) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    Log() << "**ERR** " << "OpenGL Error " << ErrorName(error) << "(" << static_cast<int32_t>(error) << ") "
          << label << EndLine;
}

bool OpenGLES::LoadImage(const String& file, Texture* texture) {
    // System's loader is tried for whatever PngImage turns down, including a PNG that fails to
    // decode.
    return PngImage::Load(file, texture) || System::LoadImage(file, texture);
}

void SetGLColourArgb(uint32_t c) {
    glColor4ub(static_cast<GLubyte>(c >> 16), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c),
               static_cast<GLubyte>(c >> 24));
}
