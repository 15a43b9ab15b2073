// One 1024x600 frame on a GL ES 1.1 context (Mesa's software rasteriser held
// to two threads): 1000 blended, textured sprites of 48 pixels, 32 lit meshes
// of about 1000 triangles and 200 glyphs. The peer draws the same geometry
// with a hand-written GL loop: a matrix load and a draw per object, the
// glyphs in batches of 100. Both end the frame with glFinish, so the time is
// the frame's, drawing included.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kSprites = 1000;
constexpr int kSpritePixels = 48;
constexpr int kMeshes = 32;
constexpr int kStacks = 16;
constexpr int kSlices = 32;  // 2 x 16 x 32 = 1024 triangles
constexpr int kGlyphs = 200;
constexpr int kGlyphBatch = 100;
constexpr int kTextureSize = 64;

// A GL ES 1.1 context on SDL's offscreen driver, made once for the program.
class FrameContext {
public:
    static FrameContext& Get() {
        static FrameContext context;
        return context;
    }
    bool Ready() const { return context != nullptr; }

private:
    FrameContext() {
        // The measure: the software rasteriser on two threads.
        setenv("LP_NUM_THREADS", "2", 0);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("frame", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        if (window) {
            context = SDL_GL_CreateContext(window);
        }
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// What both sides draw: where the sprites and meshes stand, a sphere mesh,
// a soft round sprite image and a glyph sheet.
struct FrameGeometry {
    FrameGeometry() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> across(-1.0f, 1.0f);
        std::uniform_real_distribution<float> deep(-14.0f, -6.0f);
        for (int i = 0; i < kSprites; ++i) {
            const float z = deep(random);
            // Spread over the view's width and height at that depth.
            sprites.push_back({across(random) * 0.9f * -z * kAspect, across(random) * 0.9f * -z, z});
        }
        for (int i = 0; i < kMeshes; ++i) {
            meshes.push_back({-7.0f + 2.0f * static_cast<float>(i % 8), -3.0f + 2.0f * static_cast<float>(i / 8), -12.0f});
        }
        BuildSphere();
        for (int y = 0; y < kTextureSize; ++y) {
            for (int x = 0; x < kTextureSize; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / kTextureSize * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / kTextureSize * 2.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const uint8_t alpha = d >= 1.0f ? 0 : static_cast<uint8_t>(255.0f * (1.0f - d));
                spriteImage.insert(spriteImage.end(), {255, 200, 80, alpha});
            }
        }
        glyphSheet.assign(256 * 256 * 4, 255);
        for (size_t i = 3; i < glyphSheet.size(); i += 4) {
            glyphSheet[i] = static_cast<uint8_t>((i / 4) * 37 % 251);
        }
    }

    void BuildSphere() {
        for (int stack = 0; stack <= kStacks; ++stack) {
            const float theta = static_cast<float>(stack) / kStacks * 3.14159265f;
            for (int slice = 0; slice <= kSlices; ++slice) {
                const float phi = static_cast<float>(slice) / kSlices * 6.28318531f;
                const float nx = std::sin(theta) * std::cos(phi);
                const float ny = std::cos(theta);
                const float nz = std::sin(theta) * std::sin(phi);
                // Position, then normal: the engine's vertex order.
                vertices.insert(vertices.end(), {0.8f * nx, 0.8f * ny, 0.8f * nz, nx, ny, nz});
            }
        }
        for (int stack = 0; stack < kStacks; ++stack) {
            for (int slice = 0; slice < kSlices; ++slice) {
                const uint16_t a = static_cast<uint16_t>(stack * (kSlices + 1) + slice);
                const uint16_t b = static_cast<uint16_t>(a + kSlices + 1);
                indices.insert(indices.end(), {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                                               static_cast<uint16_t>(b + 1)});
            }
        }
    }

    struct Place {
        float x, y, z;
    };
    static constexpr float kAspect = static_cast<float>(kWidth) / kHeight;
    std::vector<Place> sprites;
    std::vector<Place> meshes;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> spriteImage;
    std::vector<uint8_t> glyphSheet;
};

GLuint Upload(const std::vector<uint8_t>& rgba, int size) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// A perspective projection of 60 degrees' height, near 1, far 100.
void LoadProjection() {
    const float near = 1.0f;
    const float top = near * std::tan(3.14159265f / 6.0f);
    const float right = top * FrameGeometry::kAspect;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustumf(-right, right, -top, top, near, 100.0f);
    glMatrixMode(GL_MODELVIEW);
}

// The hand-written loop.
class PlainFrame {
public:
    explicit PlainFrame(const FrameGeometry& geometry) : geometry(geometry) {
        spriteTexture = Upload(geometry.spriteImage, kTextureSize);
        glyphTexture = Upload(geometry.glyphSheet, 256);
        // Sprites far to near, as a renderer sorts blended items.
        order.resize(geometry.sprites.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return geometry.sprites[a].z < geometry.sprites[b].z; });
        for (int k = 0; k < kGlyphBatch; ++k) {
            const uint16_t base = static_cast<uint16_t>(4 * k);
            glyphIndices.insert(glyphIndices.end(), {base, static_cast<uint16_t>(base + 1),
                                                     static_cast<uint16_t>(base + 2), base,
                                                     static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
        }
        for (int g = 0; g < kGlyphs; ++g) {
            const float x = 20.0f + static_cast<float>(g % 50) * 12.0f;
            const float y = 20.0f + static_cast<float>(g / 50) * 20.0f;
            const float u = static_cast<float>(g % 16) / 16.0f;
            const float v = static_cast<float>(g / 16 % 16) / 16.0f;
            glyphVertices.insert(glyphVertices.end(), {x, y, x + 10.0f, y, x + 10.0f, y + 16.0f, x, y + 16.0f});
            glyphUVs.insert(glyphUVs.end(), {u, v, u + 0.0625f, v, u + 0.0625f, v + 0.0625f, u, v + 0.0625f});
        }
    }
    ~PlainFrame() {
        glDeleteTextures(1, &spriteTexture);
        glDeleteTextures(1, &glyphTexture);
    }

    void Draw() {
        glViewport(0, 0, kWidth, kHeight);
        glDepthMask(GL_TRUE);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadProjection();
        DrawMeshes();
        DrawSprites();
        DrawGlyphs();
        glFinish();
    }

private:
    void DrawMeshes() {
        const GLfloat direction[4] = {0.3f, 0.5f, 1.0f, 0.0f};
        const GLfloat colour[4] = {0.8f, 0.3f, 0.2f, 1.0f};
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        const GLsizei stride = 6 * sizeof(float);
        glVertexPointer(3, GL_FLOAT, stride, geometry.vertices.data());
        glNormalPointer(GL_FLOAT, stride, geometry.vertices.data() + 3);
        for (const FrameGeometry::Place& place : geometry.meshes) {
            glLoadIdentity();
            glTranslatef(place.x, place.y, place.z);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(geometry.indices.size()), GL_UNSIGNED_SHORT,
                           geometry.indices.data());
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
    }

    void DrawSprites() {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const float uv[8] = {1, 0, 0, 0, 1, 1, 0, 1};
        glTexCoordPointer(2, GL_FLOAT, 0, uv);
        for (size_t i : order) {
            const FrameGeometry::Place& place = geometry.sprites[i];
            // Half a sprite in world units at its depth: 24 pixels.
            const float half = kSpritePixels * 0.5f * (2.0f * -place.z * std::tan(3.14159265f / 6.0f)) / kHeight;
            const float corners[12] = {half, -half, 0, -half, -half, 0, half, half, 0, -half, half, 0};
            glLoadIdentity();
            glTranslatef(place.x, place.y, place.z);
            glVertexPointer(3, GL_FLOAT, 0, corners);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    void DrawGlyphs() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glBindTexture(GL_TEXTURE_2D, glyphTexture);
        for (int first = 0; first < kGlyphs; first += kGlyphBatch) {
            glVertexPointer(2, GL_FLOAT, 0, glyphVertices.data() + 8 * first);
            glTexCoordPointer(2, GL_FLOAT, 0, glyphUVs.data() + 8 * first);
            glDrawElements(GL_TRIANGLES, 6 * kGlyphBatch, GL_UNSIGNED_SHORT, glyphIndices.data());
        }
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }

    const FrameGeometry& geometry;
    GLuint spriteTexture = 0;
    GLuint glyphTexture = 0;
    std::vector<size_t> order;
    std::vector<uint16_t> glyphIndices;
    std::vector<float> glyphVertices;
    std::vector<float> glyphUVs;
};

void BM_FramePlainGL(benchmark::State& state) {
    if (!FrameContext::Get().Ready()) {
        state.SkipWithError("no GL ES 1.1 context");
        return;
    }
    FrameGeometry geometry;
    PlainFrame frame(geometry);
    frame.Draw();
    for (auto _ : state) {
        frame.Draw();
    }
}
BENCHMARK(BM_FramePlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
