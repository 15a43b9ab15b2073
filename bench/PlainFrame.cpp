/*
 * Draws a benchmark frame with direct fixed-function GL calls: lit meshes, then blended sprites,
 * then glyph quads over everything. FrameGeometry turns a FrameLoad into positions, a sphere and
 * texture images; PlainFrame uploads the images, prepares the sprite order and glyph arrays, and
 * issues them in Draw. FrameContext must have opened the shared context first, since PlainFrame's
 * constructor, destructor and drawing all call GL. The three passes lean on state left by the one
 * before, such as the enabled vertex array and the depth test, so their order matters.
 */
#include "PlainFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "backend/gles/GLContext.h"
#include "backend/gles/GLESUberShader.h"
#include "backend/gles/OpenGLES.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "scene/Camera.h"

namespace {

constexpr int32_t kGlyphBatch = 100;
constexpr int32_t kMeshColumns = 8;
constexpr float kTanHalfHeight = 0.57735027f;  // tan(30 degrees)
constexpr float kMeshDepth = -12.0f;

// Mipmapped textures are filtered as the engine's file textures are: GL
// builds the chain, minification blends two levels.
GLuint Upload(const std::vector<uint8_t>& rgba, int size, bool mipmapped) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Must be set before glTexImage2D, because uploading level 0 is what makes GL build the chain.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// The camera's view and projection; front faces clockwise, as the engine
// draws them.
void LoadProjection(const Camera& camera) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera.projection.m);
    // The view goes into the projection matrix, which leaves the modelview matrix holding just
    // each object's placement.
    glMultMatrixf(camera.view.m);
    glMatrixMode(GL_MODELVIEW);
    glFrontFace(GL_CW);
}

// The context lives for the program: the GL tests' own, of the frame's size.
GLContext& SharedContext() {
    static GLContext context;
    return context;
}

}  // namespace

FrameContext& FrameContext::Get() {
    static FrameContext context;
    return context;
}

// The thread count has to be in the environment before Open starts the driver; the final 0 of
// setenv leaves a value that is already set.
FrameContext::FrameContext() {
    // The measure the frame benchmarks are held to: the software rasteriser
    // on two threads.
    setenv("LP_NUM_THREADS", "2", 0);
    std::string reason;
    ready = SharedContext().Open(reason, kFrameWidth, kFrameHeight);
}

FrameGeometry::FrameGeometry(const FrameLoad& load_) : load(load_) {
    // A fixed seed gives the same sprites on each run. Depth is drawn first, then x and y, as
    // braces evaluate left to right.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    std::uniform_real_distribution<float> deep(-14.0f, -6.0f);
    for (int32_t i = 0; i < load.sprites; ++i) {
        const float z = deep(random);
        // Spread over the view's width and height at that depth.
        sprites.push_back({across(random) * 0.9f * -z * kAspect, across(random) * 0.9f * -z, z});
    }
    // Rows two apart, closer when there are more than four, so that every
    // mesh stays in view.
    const int32_t rows = (load.meshes + kMeshColumns - 1) / kMeshColumns;
    // 40 meshes make 5 rows, so the step is 8 / 5 = 1.6 and y runs from -3 to 3.4; up to 32 meshes
    // keep the step of 2.
    const float rowStep = rows > 4 ? 8.0f / static_cast<float>(rows) : 2.0f;
    for (int32_t i = 0; i < load.meshes; ++i) {
        meshes.push_back({-7.0f + 2.0f * static_cast<float>(i % kMeshColumns),
                          -3.0f + rowStep * static_cast<float>(i / kMeshColumns), kMeshDepth});
    }
    BuildSphere(load.meshTriangles);
    for (int y = 0; y < kSpriteTextureSize; ++y) {
        for (int x = 0; x < kSpriteTextureSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSpriteTextureSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSpriteTextureSize * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Alpha falls in a straight line from the centre to 0 at the circle's edge: d = 0.5
            // gives 127. The colour stays the same under alpha 0, so filtering brings in no dark
            // rim.
            const uint8_t alpha = d >= 1.0f ? 0 : static_cast<uint8_t>(255.0f * (1.0f - d));
            spriteImage.insert(spriteImage.end(), {255, 200, 80, alpha});
        }
    }
    glyphSheet.assign(256 * 256 * 4, 255);
    for (size_t i = 3; i < glyphSheet.size(); i += 4) {
        glyphSheet[i] = static_cast<uint8_t>((i / 4) * 37 % 251);
    }
}

// Turns a size in pixels into half a size in world units at the sprite's depth. At z = -10 the
// view is about 11.55 high, so a sprite of half the frame's height gets 0.25 * 11.55, about 2.89.
// z must be negative.
float FrameGeometry::SpriteHalf(const Place& place) const {
    return load.spritePixels * 0.5f * (2.0f * -place.z * kTanHalfHeight) / kFrameHeight;
}

float FrameGeometry::MeshPixelsPerUnit() {
    return 0.5f * kFrameHeight / (-kMeshDepth * kTanHalfHeight);
}

// Fills vertices, uvs and indices. 800 triangles give sqrt(200), so 14 stacks, then 800 / 28, so
// 29 slices and 812 triangles in fact; the least is 2 by 3, or 12. The count includes the
// zero-area triangles at the poles.
void FrameGeometry::BuildSphere(int32_t triangles) {
    // Stacks and slices two to one, as near the asked triangles (two per
    // stack and slice) as whole numbers come.
    const int32_t stacks =
        std::max(2, static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(triangles) / 4.0))));
    const int32_t slices = std::max(3, static_cast<int32_t>(std::lround(triangles / (2.0 * stacks))));
    for (int32_t stack = 0; stack <= stacks; ++stack) {
        const float theta = static_cast<float>(stack) / static_cast<float>(stacks) * 3.14159265f;
        // One vertex more than there are slices: the seam is stored twice, with u 0 and u 1, so
        // the texture doesn't run backwards across the last slice.
        for (int32_t slice = 0; slice <= slices; ++slice) {
            const float phi = static_cast<float>(slice) / static_cast<float>(slices) * 6.28318531f;
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::cos(theta);
            const float nz = std::sin(theta) * std::sin(phi);
            const float r = load.meshRadius;
            vertices.insert(vertices.end(), {r * nx, r * ny, r * nz, nx, ny, nz});
            uvs.insert(uvs.end(), {static_cast<float>(slice) / static_cast<float>(slices),
                                   static_cast<float>(stack) / static_cast<float>(stacks)});
        }
    }
    for (int32_t stack = 0; stack < stacks; ++stack) {
        for (int32_t slice = 0; slice < slices; ++slice) {
            // a is a corner in this row and b the one below it, a row of slices + 1 vertices on.
            // The 16-bit type limits the sphere to 65,536 vertices.
            const uint16_t a = static_cast<uint16_t>(stack * (slices + 1) + slice);
            const uint16_t b = static_cast<uint16_t>(a + slices + 1);
            // Clockwise seen from outside through the engine's camera: the
            // engine's front faces.
            indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(a + 1),
                                           static_cast<uint16_t>(b + 1), b});
        }
    }
}

void ResetContext() {
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    OpenGLES::InitGL();
    GLESGroupCache::Shared().Reset();
}

Ref<Camera> FrameCamera() {
    ScreenSize = {kFrameWidth, kFrameHeight};
    InitCosineTable();
    // Made by name: the render layer's camera, which hands its matrices to
    // the System.
    Ref<Camera> camera = static_cast<Camera*>(Class::CreateByName(String::Wrap("Camera")));
    camera->desired.eye = {0.0f, 0.0f, 0.0f};
    camera->desired.lookAt = {0.0f, 0.0f, -4.0f};
    // Given as a tangent: half the view's width at distance 1, from the half height times the
    // aspect ratio.
    camera->desired.fieldOfView = kTanHalfHeight * FrameGeometry::kAspect;
    camera->desired.squash = 1.0f;
    camera->desired.letterbox = 1.0f;
    camera->Snap();
    EngineClock()->Tick(16);
    camera->Update();
    return camera;
}

PlainFrame::PlainFrame(const FrameGeometry& geometry_, bool mipmapped) : geometry(geometry_), camera(FrameCamera()) {
    ResetContext();
    spriteTexture = Upload(geometry.spriteImage, kSpriteTextureSize, mipmapped);
    glyphTexture = Upload(geometry.glyphSheet, 256, mipmapped);
    // Sprites far to near, as a renderer sorts blended items.
    order.resize(geometry.sprites.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return geometry.sprites[a].z < geometry.sprites[b].z; });
    for (int32_t k = 0; k < kGlyphBatch; ++k) {
        const uint16_t base = static_cast<uint16_t>(4 * k);
        // Two triangles to a quad: glyph 1 uses 4, 5, 6 and 4, 6, 7.
        glyphIndices.insert(glyphIndices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                                 base, static_cast<uint16_t>(base + 2),
                                                 static_cast<uint16_t>(base + 3)});
    }
    // Lines of 50 glyphs (fewer when larger ones would pass the screen's
    // width), a glyph and a half high apart.
    const float scale = geometry.load.glyphScale;
    const float w = 10.0f * scale;
    const float h = 16.0f * scale;
    // Leaves 20 pixels at each side and counts w plus the gap for each glyph. The floor of 1
    // matters when a glyph is wider than the screen, as perLine divides g below.
    const int32_t perLine = std::max(1, std::min(50, static_cast<int32_t>((kFrameWidth - 40) / (w + 2.0f * scale))));
    for (int32_t g = 0; g < geometry.load.glyphs; ++g) {
        const float x = 20.0f + static_cast<float>(g % perLine) * (w + 2.0f * scale);
        const float y = 20.0f + static_cast<float>(g / perLine) * (h + 4.0f * scale);
        // The sheet is 16 by 16 cells, each 0.0625 wide: glyph 17 takes column 1 of row 1, and
        // glyph 256 starts again at cell 0.
        const float u = static_cast<float>(g % 16) / 16.0f;
        const float v = static_cast<float>(g / 16 % 16) / 16.0f;
        glyphVertices.insert(glyphVertices.end(), {x, y, x + w, y, x + w, y + h, x, y + h});
        glyphUVs.insert(glyphUVs.end(), {u, v, u + 0.0625f, v, u + 0.0625f, v + 0.0625f, u, v + 0.0625f});
    }
}

PlainFrame::~PlainFrame() {
    glDeleteTextures(1, &spriteTexture);
    glDeleteTextures(1, &glyphTexture);
}

void PlainFrame::Draw() {
    glViewport(0, 0, kFrameWidth, kFrameHeight);
    // glClear obeys the depth mask, so writes must be on or the old depths would stay.
    glDepthMask(GL_TRUE);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    LoadProjection(*camera);
    DrawMeshes();
    DrawSprites();
    DrawGlyphs();
    // Waits until GL has finished, so a timed Draw includes the rendering and not just the
    // queueing.
    glFinish();
}

void PlainFrame::DrawMeshes() {
    const GLfloat direction[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    const GLfloat colour[4] = {0.8f, 0.3f, 0.2f, 1.0f};
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // GL transforms the direction by the current modelview matrix, so the identity above keeps it
    // fixed in world axes for all meshes; w = 0 makes it a directional light.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (geometry.load.texturedMeshes > 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, geometry.uvs.data());
    }
    const GLsizei stride = 6 * sizeof(float);
    glVertexPointer(3, GL_FLOAT, stride, geometry.vertices.data());
    glNormalPointer(GL_FLOAT, stride, geometry.vertices.data() + 3);
    for (size_t i = 0; i < geometry.meshes.size(); ++i) {
        const FrameGeometry::Place& place = geometry.meshes[i];
        // The textured ones first, then the rest plain.
        if (static_cast<int32_t>(i) == geometry.load.texturedMeshes) {
            // Reached once, at the first plain mesh. With no textured meshes that is index 0; when
            // all are textured it is never reached, and DrawSprites turns texturing on for itself
            // anyway.
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glLoadIdentity();
        glTranslatef(place.x, place.y, place.z);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(geometry.indices.size()), GL_UNSIGNED_SHORT,
                       geometry.indices.data());
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
}

void PlainFrame::DrawSprites() {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, spriteTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so meshes hide sprites behind them, but sprites write none and so
    // blend with one another.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_ALPHA_TEST);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    static const float uv[8] = {1, 0, 0, 0, 1, 1, 0, 1};
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    if (!geometry.load.spriteQuads.empty()) {
        DrawScreenSprites();
        return;
    }
    for (size_t i : order) {
        const FrameGeometry::Place& place = geometry.sprites[i];
        const float half = geometry.SpriteHalf(place);
        const float corners[12] = {half, -half, 0, -half, -half, 0, half, half, 0, -half, half, 0};
        glLoadIdentity();
        glTranslatef(place.x, place.y, place.z);
        glVertexPointer(3, GL_FLOAT, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

// The quads in window pixels, each a draw of its own, blended, textured and
// depth-tested as each says; nearest of all, so every pixel passes the depth
// test it makes.
void PlainFrame::DrawScreenSprites() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // y runs up from the bottom here, unlike in DrawGlyphs. With this range, z = 0.9 lands at
    // depth 0.05, close to the near end.
    glOrthof(0, kFrameWidth, 0, kFrameHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const ScreenQuad& quad : geometry.load.spriteQuads) {
        (quad.blended ? glEnable : glDisable)(GL_BLEND);
        (quad.textured ? glEnable : glDisable)(GL_TEXTURE_2D);
        (quad.depthTested ? glEnable : glDisable)(GL_DEPTH_TEST);
        const float corners[12] = {quad.x[0], quad.y[0], 0.9f, quad.x[1], quad.y[1], 0.9f,
                                   quad.x[2], quad.y[2], 0.9f, quad.x[3], quad.y[3], 0.9f};
        glVertexPointer(3, GL_FLOAT, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // DrawGlyphs sets neither of these, so the last quad's choices must not carry over.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

void PlainFrame::DrawGlyphs() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, kFrameWidth, kFrameHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    for (int32_t first = 0; first < geometry.load.glyphs; first += kGlyphBatch) {
        // 250 glyphs go out as 100, 100 and 50.
        const int32_t count = std::min(kGlyphBatch, geometry.load.glyphs - first);
        // Each glyph has 8 floats in either array. Moving the pointers lets each batch use the
        // same indices from 0: the second starts at float 800.
        glVertexPointer(2, GL_FLOAT, 0, glyphVertices.data() + 8 * first);
        glTexCoordPointer(2, GL_FLOAT, 0, glyphUVs.data() + 8 * first);
        glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_SHORT, glyphIndices.data());
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}
