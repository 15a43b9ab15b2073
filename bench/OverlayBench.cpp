// The game interface's frame: WobbleUI::Draw of a title frame (the main menu
// of three captioned buttons, the logo, the fly-through's hole absent), a
// play frame (the heads-up display's shot and distance, the play control)
// and a results frame (the result banner, the cycling result lines and a
// results menu of three buttons), drawn on the headless System's recording
// drawing. The peer is a plain loop issuing the same recorded calls (images,
// fills, texts) straight to the System, which is what any interface must at
// least do. The heap allocations after the first frame are counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "AllocationCount.h"
#include "DrawReplay.h"
#include "SilentFont.h"
#include "core/CosineTable.h"
#include "game/Tumblequince.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "render/Texture.h"
#include "runtime/HeadlessSystem.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Renderer.h"
#include "ui/TextWidget.h"

namespace {

// Every character 10 pixels wide; its texts recorded by the System.
class BenchFont : public SilentFont {
public:
    BenchFont(HeadlessSystem* system_, int32_t line) : system(system_) {
        lineHeight = line;
        for (Glyph& glyph : glyphs) {
            glyph.advance = 10;
        }
    }
    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override {
        system->RecordText(this, text.Text(), x, y, colour);
    }
    HeadlessSystem* system;
};

enum Frame : int64_t { kTitleFrame = 0, kPlayFrame = 1, kResultsFrame = 2 };

struct OverlayScene {
    explicit OverlayScene(int64_t frame) {
        ClassOrder::Ensure();
        InitCosineTable();
        platform = new HeadlessSystem();
        platform->SetScreenSize(1024, 768, 0);
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        WobbleUI& ui = game->Interface();
        texture = new Texture();
        DefaultUITexture() = texture;
        ui.uiTexture = texture;
        ui.smallFont = new BenchFont(platform.Get(), 20);
        ui.captionFont = new BenchFont(platform.Get(), 24);
        ui.largeFont = new BenchFont(platform.Get(), 32);
        EngineClock()->TimeStep = 16;
        EngineClock()->stepSeconds = 0.016f;

        const char* const titles[3] = {"Play", "Courses", "Options"};
        const char* const results[3] = {"Menu", "Replay", "Next"};
        for (int32_t i = 0; i < 3; ++i) {
            ui.MainMenu().AddWidget(new TextWidget<Icon>(String::Wrap(titles[i]),
                                                         IconAtlas::Get(IconAtlas::kLargeButton),
                                                         ui.captionFont.Get(), WidgetAction()));
            ui.ResultsMenu().AddWidget(new TextWidget<Icon>(String::Wrap(results[i]),
                                                            IconAtlas::Get(IconAtlas::kMediumButton),
                                                            ui.captionFont.Get(), WidgetAction()));
        }
        if (frame == kTitleFrame) {
            ui.ShowMainMenu();
            ui.LogoShown = 1;
        } else if (frame == kPlayFrame) {
            ui.SetMode(WobbleUI::kPlaying);
        } else {
            game->results.Add(String::Wrap("Fastest Time: "), String::Wrap("12.50 seconds"));
            game->results.Add(String::Wrap("Completed 3 of 4 plays"), String());
            ui.SetMode(WobbleUI::kResults);
        }
        // Steady frames: the title's cover and the opening pop-up gone, the
        // results pop-up in place.
        ui.Fade = frame == kResultsFrame ? 1.0f : 0.0f;
        ui.LayoutScreen(&platform->ScreenViewport());
    }
    ~OverlayScene() {
        DefaultUITexture() = nullptr;
        game = nullptr;
        CurrentWorld() = nullptr;
        platform = nullptr;
        CurrentSystem() = nullptr;
    }

    void Draw() {
        platform->ClearDrawCalls();
        game->Interface().Draw(renderer);
    }

    Ref<HeadlessSystem> platform;
    Ref<Tumblequince> game;
    Ref<Texture> texture;
    Renderer renderer;
};

const char* FrameName(int64_t frame) {
    return frame == kTitleFrame ? "title" : frame == kPlayFrame ? "play" : "results";
}

void OverlayDraw(benchmark::State& state) {
    OverlayScene scene(state.range(0));
    scene.Draw();
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        scene.Draw();
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.counters["calls"] = scene.platform->DrawCalls().Count();
    state.SetLabel(FrameName(state.range(0)));
}

void OverlayReplay(benchmark::State& state) {
    OverlayScene scene(state.range(0));
    scene.Draw();
    scene.Draw();
    Array<HeadlessSystem::DrawCall> calls;
    for (const HeadlessSystem::DrawCall& call : scene.platform->DrawCalls()) {
        calls.Append(call);
    }
    ReplayCalls(*scene.platform, calls);
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        ReplayCalls(*scene.platform, calls);
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.counters["calls"] = scene.platform->DrawCalls().Count();
    state.SetLabel(FrameName(state.range(0)));
}

}  // namespace

BENCHMARK(OverlayDraw)->DenseRange(kTitleFrame, kResultsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(OverlayReplay)->DenseRange(kTitleFrame, kResultsFrame)->Unit(benchmark::kMicrosecond);
