// One 1024x600 frame on a GL ES 1.1 context (Mesa's software rasteriser held
// to two threads): 1000 blended, textured sprites of 48 pixels, 32 lit meshes
// of about 1000 triangles and 200 glyphs. The engine draws it by firing the
// System's "Render": ClearBuffer, RenderScene over a room of GL sprites and
// meshes with their general materials and a light set, RenderUI with a text
// overlay in the GL font. The peer draws the same geometry with a
// hand-written GL loop: a matrix load and a draw per object, the glyphs in
// batches of 100, through the engine camera's matrices. Both end the frame
// with glFinish, so the time is the frame's, drawing included.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend/gles/GLContext.h"
#include "backend/gles/GLESMesh.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/GLESSprite.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/GLESUberShader.h"
#include "backend/gles/GLTestSystem.h"
#include "backend/gles/OpenGLBitmapFont.h"
#include "backend/gles/OpenGLES.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "render/ClearPasses.h"
#include "render/Overlay.h"
#include "render/RenderScene.h"
#include "render/RenderUI.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Room.h"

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

// A GL ES 1.1 context on SDL's offscreen driver (the GL tests' own), made once
// for the program.
class FrameContext {
public:
    static FrameContext& Get() {
        static FrameContext context;
        return context;
    }
    bool Ready() const { return ready; }

private:
    FrameContext() {
        // The measure: the software rasteriser on two threads.
        setenv("LP_NUM_THREADS", "2", 0);
        std::string reason;
        ready = gl.Open(reason, kWidth, kHeight);
    }

    GLContext gl;
    bool ready = false;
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
                // Clockwise seen from outside through the engine's camera:
                // the engine's front faces.
                indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(a + 1),
                                               static_cast<uint16_t>(b + 1), b});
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

// Mipmapped textures are filtered as the engine's file textures are: GL
// builds the chain, minification blends two levels.
GLuint Upload(const std::vector<uint8_t>& rgba, int size, bool mipmapped) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

// The engine's GL set-up again: whatever the benchmark before left, both
// sides start alike.
void ResetContext() {
    glViewport(0, 0, kWidth, kHeight);
    OpenGLES::InitGL();
    GLESGroupCache::Shared().Reset();
}

// The engine's camera for the frame: at the origin looking down -z, 60
// degrees of height on the 1024x600 screen, the near plane at 1 (a quarter of
// the distance to the look-at point). Its view and projection are what both
// sides draw through.
Ref<Camera> FrameCamera() {
    ScreenSize = {kWidth, kHeight};
    InitCosineTable();
    // Made by name: the render layer's camera, which hands its matrices to
    // the System.
    Ref<Camera> camera = static_cast<Camera*>(Class::CreateByName(String::Wrap("Camera")));
    camera->desired.eye = {0.0f, 0.0f, 0.0f};
    camera->desired.lookAt = {0.0f, 0.0f, -4.0f};
    camera->desired.fieldOfView = std::tan(3.14159265f / 6.0f) * FrameGeometry::kAspect;
    camera->desired.squash = 1.0f;
    camera->desired.letterbox = 1.0f;
    camera->Snap();
    EngineClock()->Tick(16);
    camera->Update();
    return camera;
}

// The camera's view and projection; front faces clockwise, as the engine
// draws them.
void LoadProjection(const Camera& camera) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(camera.projection.m);
    glMultMatrixf(camera.view.m);
    glMatrixMode(GL_MODELVIEW);
    glFrontFace(GL_CW);
}

// What a frame shows, counted on the pixels read back: sprite orange, lit
// mesh red (little blue: the background and the sprites carry plenty) and,
// where the text stands, the glyphs' white over the blue (the engine's
// textures are mipmapped, so its glyphs come out fainter than the loop's).
struct FrameCounts {
    int64_t sprite = 0;
    int64_t mesh = 0;
    int64_t glyph = 0;
};

FrameCounts CountFrame() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FrameCounts counts;
    for (int y = 0; y < kHeight; ++y) {
        const int fromTop = kHeight - 1 - y;
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (p[0] > 200 && p[1] > 150 && p[2] < 150) {
                ++counts.sprite;
            } else if (p[2] < 60 && p[0] > 60 && p[0] > p[1]) {
                ++counts.mesh;
            } else if (fromTop >= 20 && fromTop < 100 && x >= 20 && x < 620 && p[0] > 120 && p[2] > 180) {
                ++counts.glyph;
            }
        }
    }
    return counts;
}

void ReportCounts(benchmark::State& state, const FrameCounts& counts) {
    state.counters["sprite_px"] = static_cast<double>(counts.sprite);
    state.counters["mesh_px"] = static_cast<double>(counts.mesh);
    state.counters["glyph_px"] = static_cast<double>(counts.glyph);
}

// The hand-written loop.
class PlainFrame {
public:
    PlainFrame(const FrameGeometry& geometry, bool mipmapped) : geometry(geometry), camera(FrameCamera()) {
        ResetContext();
        spriteTexture = Upload(geometry.spriteImage, kTextureSize, mipmapped);
        glyphTexture = Upload(geometry.glyphSheet, 256, mipmapped);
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
        LoadProjection(*camera);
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
        const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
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
        glDisable(GL_ALPHA_TEST);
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
    Ref<Camera> camera;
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
    PlainFrame frame(geometry, state.range(0) != 0);
    frame.Draw();
    ReportCounts(state, CountFrame());
    for (auto _ : state) {
        frame.Draw();
    }
}
// Argument 0: bilinear textures; 1: mipmapped ones, filtered as the engine's
// textures are, so that the two frames cost the rasteriser the same.
BENCHMARK(BM_FramePlainGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The glyph lines as an overlay over the scene: four lines of 50 glyphs,
// queued and flushed as one run.
class TextOverlay : public Overlay {
public:
    explicit TextOverlay(Font* font_) : Overlay(0), font(font_) {
        for (int line = 0; line < kGlyphs / 50; ++line) {
            std::string text;
            for (int g = 0; g < 50; ++g) {
                text.push_back(static_cast<char>('!' + (line * 50 + g) % 90));
            }
            lines.push_back(text);
        }
    }
    void Draw(Renderer&) override {
        for (size_t line = 0; line < lines.size(); ++line) {
            font->QueueText(lines[line].c_str(), 20, 20 + 20 * static_cast<int32_t>(line), 0xFFFFFFFFu);
        }
        font->Flush();
    }

private:
    Ref<Font> font;
    std::vector<std::string> lines;
};

Ref<GLESTexture> MakeTexture(const std::vector<uint8_t>& rgba, int size) {
    Ref<GLESTexture> texture = new GLESTexture();
    uint8_t* pixels = texture->CreateImage(size, size, 4);
    std::copy(rgba.begin(), rgba.end(), pixels);
    texture->flags |= Texture::kHasAlpha;
    texture->Upload(pixels, 0);
    return texture;
}

// The same frame built of engine objects and drawn by firing the System's
// "Render": ClearBuffer, RenderScene, RenderUI.
class EngineFrame {
public:
    explicit EngineFrame(const FrameGeometry& geometry) {
        system = new GLTestSystem();
        // The Screen as the platform makes it for a window of the frame's
        // size, with the depth buffer the program asks for.
        RenderTarget* screen = system->Screen();
        screen->Width = kWidth;
        screen->Height = kHeight;
        screen->Depth = 0;
        screen->DepthBits = 16;
        system->SetScreenSize(kWidth, kHeight, Angle(0));
        RenderTarget::ResizeAll();
        if (GLESRenderTarget* target = ObjectCast<GLESRenderTarget>(screen)) {
            target->MarkScreenReady();
        }
        ResetContext();
        camera = FrameCamera();
        camera->Activate();
        BuildRoom(geometry);
        camera->SetRoom(room);
        BuildFont(geometry);
        BuildChain();
    }
    ~EngineFrame() {
        Overlay::Hide(overlay.get());
        Disconnect(At(system, "Render"), At(clear, "In"));
        Disconnect(At(clear, "Out"), At(scene, "In"));
        Disconnect(At(scene, "Out"), At(ui, "In"));
        room = nullptr;
        camera = nullptr;
        system = nullptr;
        CurrentSystem() = nullptr;
    }

    void Draw() {
        EngineClock()->Tick(16);
        system->FireRender();
        glFinish();
    }

private:
    static Property At(Object* object, const char* path) {
        return Property::ForObject(object).Resolve(String::Wrap(path));
    }

    void BuildRoom(const FrameGeometry& geometry) {
        room = new Room();
        room->boundsCentre = ZeroVector;
        room->radius = 1000.0f;
        Ref<DirectionalLight> light = new DirectionalLight();
        light->Direction = {-0.3f, -0.5f, -1.0f};
        light->Direction.Normalise();
        light->SetAmbient({0.0f, 0.0f, 0.0f, 1.0f});
        light->SetDiffuse({1.0f, 1.0f, 1.0f, 1.0f});
        room->Lights().Add(light);

        spriteShader = new GLESUberShader();
        spriteShader->colour = {1.0f, 1.0f, 1.0f, 1.0f};
        spriteShader->AlphaMode = UberShader::kTransparentAlpha;
        spriteShader->renderFlags |= UberShader::kDisableLighting;
        spriteTexture = MakeTexture(geometry.spriteImage, kTextureSize);
        spriteShader->SetColourMap(spriteTexture.Get());
        spriteShader->UpdateFlags();
        for (const FrameGeometry::Place& place : geometry.sprites) {
            Ref<GLESSprite> sprite = new GLESSprite();
            sprite->Setup(nullptr);
            const float half = kSpritePixels * 0.5f * (2.0f * -place.z * std::tan(3.14159265f / 6.0f)) / kHeight;
            sprite->extents = {half, half};
            sprite->SetMaterial(spriteShader, 0);
            Place(sprite, place);
        }

        meshShader = new GLESUberShader();
        meshShader->colour = {0.8f, 0.3f, 0.2f, 1.0f};
        meshShader->UpdateFlags();
        sphere = new GLESMesh();
        const int32_t vertexCount = static_cast<int32_t>(geometry.vertices.size() / 6);
        sphere->SetVertexFormat(Format::kPosition | Format::kNormal, vertexCount);
        sphere->AddSection(PrimitiveType::kTriIndex16, static_cast<int32_t>(geometry.indices.size() / 3));
        int32_t stride = 0;
        uint8_t* positions = sphere->EditElement(Format::kPositionElement, stride);
        for (int32_t v = 0; v < vertexCount; ++v) {
            std::memcpy(positions + v * stride, &geometry.vertices[static_cast<size_t>(v) * 6], 3 * sizeof(float));
        }
        uint8_t* normals = sphere->EditElement(Format::kNormalElement, stride);
        for (int32_t v = 0; v < vertexCount; ++v) {
            std::memcpy(normals + v * stride, &geometry.vertices[static_cast<size_t>(v) * 6 + 3], 3 * sizeof(float));
        }
        uint16_t* indices = sphere->EditIndexData(Format::kIndex16);
        std::copy(geometry.indices.begin(), geometry.indices.end(), indices);
        sphere->CommitIndices(Format::kIndex16);
        sphere->CommitVertexData(Format::kPosition | Format::kNormal, false);
        sphere->SetMaterial(meshShader, 0);
        for (const FrameGeometry::Place& place : geometry.meshes) {
            Ref<GLESMesh> copy = static_cast<GLESMesh*>(GLESMesh::StaticClass()->GetCopy()(sphere.Get()));
            Place(copy, place);
        }
    }

    // A node at the place holding the shape, under the room.
    void Place(Shape* shape, const FrameGeometry::Place& place) {
        Ref<Node> node = new Node();
        node->AddComponent(shape, true);
        node->local = IdentityMatrix;
        node->local.SetRow(3, {place.x, place.y, place.z});
        room->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        node->RecomputeWorld();
    }

    void BuildFont(const FrameGeometry& geometry) {
        font = new OpenGLBitmapFont(String::Wrap("Frame"), static_cast<ByteBuffer*>(nullptr));
        font->texture = MakeTexture(geometry.glyphSheet, 256).Get();
        font->lineHeight = 20;
        for (int32_t i = 0; i < Font::kGlyphs; ++i) {
            Font::Glyph& glyph = font->glyphs[i];
            glyph.advance = 12;
            glyph.right = 10.0f;
            glyph.bottom = 16.0f;
            glyph.textureLeft = static_cast<float>(i % 16) / 16.0f;
            glyph.textureTop = static_cast<float>(i / 16 % 16) / 16.0f;
            glyph.textureRight = glyph.textureLeft + 0.0625f;
            glyph.textureBottom = glyph.textureTop + 0.0625f;
        }
        overlay = std::make_unique<TextOverlay>(font.Get());
        Overlay::Show(overlay.get());
    }

    void BuildChain() {
        clear = new ClearBuffer();
        clear->Target = system->Screen();
        clear->clearFlags = ClearFlag::kColour | ClearFlag::kDepth;
        clear->ClearColour = {0.2f, 0.4f, 0.6f, 1.0f};
        scene = new RenderScene();
        scene->camera = camera;
        ui = new RenderUI();
        Connect(At(system, "Render"), At(clear, "In"));
        Connect(At(clear, "Out"), At(scene, "In"));
        Connect(At(scene, "Out"), At(ui, "In"));
    }

    Ref<GLTestSystem> system;
    Ref<Camera> camera;
    Ref<Room> room;
    Ref<GLESTexture> spriteTexture;
    Ref<GLESUberShader> spriteShader;
    Ref<GLESUberShader> meshShader;
    Ref<GLESMesh> sphere;
    Ref<OpenGLBitmapFont> font;
    std::unique_ptr<TextOverlay> overlay;
    Ref<ClearBuffer> clear;
    Ref<RenderScene> scene;
    Ref<RenderUI> ui;
};

void BM_FrameEngine(benchmark::State& state) {
    if (!FrameContext::Get().Ready()) {
        state.SkipWithError("no GL ES 1.1 context");
        return;
    }
    FrameGeometry geometry;
    EngineFrame frame(geometry);
    frame.Draw();
    const FrameCounts counts = CountFrame();
    ReportCounts(state, counts);
    if (counts.sprite == 0 || counts.mesh == 0 || counts.glyph == 0) {
        state.SkipWithError("the engine's frame lacks sprites, meshes or glyphs");
        return;
    }
    for (auto _ : state) {
        frame.Draw();
    }
}
BENCHMARK(BM_FrameEngine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
