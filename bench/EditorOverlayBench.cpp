// The course editor's frame: WobbleEd::Draw in editing mode with 100
// selected nodes outlined (one of them hovered), the tint outside the hole's
// Volume and the toolbar (mode button, a row, undo, redo and the zone
// handles), on the headless System's recording drawing. The peer is a plain
// loop outlining the same nodes with the same material and issuing the same
// recorded calls straight to the System, which is what any editor must at
// least do. The heap allocations after the first frame are counted.
#include <benchmark/benchmark.h>

#include "AllocationCount.h"
#include "DrawReplay.h"
#include "SilentFont.h"
#include "core/CosineTable.h"
#include "game/Hole.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "object/ClassOrder.h"
#include "render/Materials.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Renderer.h"
#include "scene/Shape.h"

namespace {

constexpr int32_t kSelected = 100;

// A shape queued with whatever material it is drawn with.
class OutlinedShape : public Shape {
public:
    OutlinedShape() : Shape(0) {}
    void Render(DrawRecord&) override {}
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) override {
        renderer.Submit(this, reinterpret_cast<Object*>(extra), matrix, -1);
    }
};

// Counts what is queued; queues nothing.
class CountingRenderer : public Renderer {
public:
    void Submit(Shape*, Object*, const Matrix&, int32_t) override { ++submitted; }
    int64_t submitted = 0;
};

struct EditorScene {
    EditorScene() {
        ClassOrder::Ensure();
        InitCosineTable();
        platform = new HeadlessSystem();
        platform->SetScreenSize(1024, 768, 0);
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        CurrentCamera() = game->camera;
        texture = new Texture();
        DefaultUITexture() = texture;
        WobbleUI& ui = game->Interface();
        ui.uiTexture = texture;
        ui.smallFont = new SilentFont();
        ui.captionFont = new SilentFont();
        ui.largeFont = new SilentFont();
        hole = new Hole();
        game->hole = hole.Get();
        game->volumeZone.valid = 1;
        game->volumeZone.left = -10.0f;
        game->volumeZone.right = 10.0f;
        game->volumeZone.bottom = -10.0f;
        game->volumeZone.top = 10.0f;

        WobbleEd& editor = game->CourseEditor();
        editor.EditHole(nullptr, WidgetAction(), false);
        editor.highlight = new SilouetteShader();
        for (int32_t i = 0; i < kSelected; ++i) {
            Ref<Node> node = new Node();
            node->AddComponent(new OutlinedShape(), true);
            node->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
            editor.Select(node.Get(), Editor::kAdd);
            nodes.Append(node);
        }
        editor.SetCurrentNode(nodes[kSelected / 2].Get());
    }
    ~EditorScene() {
        game->CourseEditor().HideEditor();
        game->CourseEditor().ClearSelection();
        DefaultUITexture() = nullptr;
        game->hole = nullptr;
        hole = nullptr;
        nodes.Clear();
        CurrentCamera() = formerCamera;
        game = nullptr;
        CurrentWorld() = nullptr;
        platform = nullptr;
        CurrentSystem() = nullptr;
    }

    void Draw() {
        platform->ClearDrawCalls();
        game->CourseEditor().Draw(renderer);
    }

    // The outlines as a plain loop: the material's colour, every node, the
    // hovered one again in its own colour.
    void Outline() {
        SilouetteShader* material = game->CourseEditor().highlight.Get();
        const intptr_t extra = reinterpret_cast<intptr_t>(static_cast<Object*>(material));
        material->colour = WobbleEd::kSelectedOutline;
        for (int32_t i = 0; i < nodes.Count(); ++i) {
            nodes[i]->DrawTransformed(renderer, nodes[i]->WorldMatrix(), 1, extra);
        }
        renderer.Flush();
        material->colour = WobbleEd::kHoveredOutline;
        Node* hovered = nodes[kSelected / 2].Get();
        hovered->DrawTransformed(renderer, hovered->WorldMatrix(), 1, extra);
        renderer.Flush();
    }

    // The camera current before, put back for the benchmarks that follow.
    Ref<Camera> formerCamera = CurrentCamera();
    Ref<HeadlessSystem> platform;
    Ref<Tumblequince> game;
    Ref<Texture> texture;
    Ref<Hole> hole;
    Array<Ref<Node>> nodes;
    CountingRenderer renderer;
};

void EditorDraw(benchmark::State& state) {
    EditorScene scene;
    scene.Draw();
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        scene.Draw();
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.counters["calls"] = scene.platform->DrawCalls().Count();
    state.counters["outlined"] = static_cast<double>(scene.renderer.submitted) / (state.iterations() + 1);
}

void EditorReplay(benchmark::State& state) {
    EditorScene scene;
    scene.Draw();
    Array<HeadlessSystem::DrawCall> calls;
    for (const HeadlessSystem::DrawCall& call : scene.platform->DrawCalls()) {
        calls.Append(call);
    }
    scene.renderer.submitted = 0;
    scene.Outline();
    ReplayCalls(*scene.platform, calls);
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        scene.Outline();
        ReplayCalls(*scene.platform, calls);
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.counters["calls"] = scene.platform->DrawCalls().Count();
    state.counters["outlined"] = static_cast<double>(scene.renderer.submitted) / (state.iterations() + 1);
}

}  // namespace

BENCHMARK(EditorDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorReplay)->Unit(benchmark::kMicrosecond);
