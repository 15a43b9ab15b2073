// One 1024x600 frame on a GL ES 1.1 context (Mesa's software rasteriser held
// to two threads): 1000 blended, textured sprites of 48 pixels, 32 lit meshes
// of about 1000 triangles and 200 glyphs. The engine draws it by firing the
// System's "Render": ClearBuffer, RenderScene over a room of GL sprites and
// meshes with their general materials and a light set, RenderUI with a text
// overlay in the GL font. The peer draws the same geometry with the
// hand-written GL loop (PlainFrame.h): a matrix load and a draw per object,
// the glyphs in batches of 100, through the engine camera's matrices. Both
// end the frame with glFinish, so the time is the frame's, drawing included.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PlainFrame.h"
#include "backend/gles/GLESMesh.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/GLESSprite.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/GLESUberShader.h"
#include "backend/gles/GLTestSystem.h"
#include "backend/gles/OpenGLBitmapFont.h"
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

const int kGlyphs = FrameLoad().glyphs;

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
    std::vector<uint8_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight * 4);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FrameCounts counts;
    for (int y = 0; y < kFrameHeight; ++y) {
        const int fromTop = kFrameHeight - 1 - y;
        for (int x = 0; x < kFrameWidth; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kFrameWidth + x) * 4];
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
        screen->Width = kFrameWidth;
        screen->Height = kFrameHeight;
        screen->Depth = 0;
        screen->DepthBits = 16;
        system->SetScreenSize(kFrameWidth, kFrameHeight, Angle(0));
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
        spriteTexture = MakeTexture(geometry.spriteImage, kSpriteTextureSize);
        spriteShader->SetColourMap(spriteTexture.Get());
        spriteShader->UpdateFlags();
        for (const FrameGeometry::Place& place : geometry.sprites) {
            Ref<GLESSprite> sprite = new GLESSprite();
            sprite->Setup(nullptr);
            const float half = geometry.SpriteHalf(place);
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
