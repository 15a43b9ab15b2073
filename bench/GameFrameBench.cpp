// The game's own frames at 1024x600 on a GL ES 1.1 context (Mesa's software
// rasteriser held to two threads): the title (the demo hole behind, the
// fly-through, the main menu) and steady play on the busiest hole of the
// content's courses (the one whose play frame makes the most draw calls,
// the character waiting in the tee). Each frame is the program's: the
// game ticks 16 ms and the System fires "Render" through the render chain
// the content's "init" script connects. The game runs on the platform's
// System (on the bench's context) over the build's content module
// (app/native/Resources: build the "content" target first), in a runtime
// folder of its own so that "data/User" starts empty.
//
// The peer is the hand-written GL loop (PlainFrame.h) drawing the game's
// sprites where and as large as the game's frame draws them, and as many
// meshes of as many triangles and glyphs, counted by wrapping the GL draw
// calls over one frame (DrawTally.h). Both
// end the frame with glFinish. Reported per frame besides the wall time: the
// main thread's own CPU time (main_cpu_ms; on a software rasteriser the
// wall time is mostly the rasteriser's threads), the heap allocations and
// calls to malloc after the warm-up, what was counted, and on the game's
// line its time over the loop's (x_loop) once the loop has run.
//
// Run alone: other benchmarks make Systems of their own, which would take
// the game's place (--benchmark_filter=GameFrame).
#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "AllocationCount.h"
#include "DrawTally.h"
#include "PlainFrame.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/OpenGLES.h"
#include "backend/platform/Blackberry.h"
#include "core/Random.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleUI.h"
#include "persist/ResourceManager.h"
#include "render/Overlay.h"

namespace {

constexpr int32_t kFrameMs = 16;
// Frames before a scene is counted or measured: the camera settles and every
// texture and buffer the scene draws is made.
constexpr int32_t kWarmUpFrames = 120;
// Frames each hole is played before its draws are counted, in the search
// for the busiest.
constexpr int32_t kSearchFrames = 30;
// The most frames a command waits for the interface to take input again.
constexpr int32_t kCommandWait = 120;

enum Scene : int32_t { kTitleScene = 0, kPlayScene = 1, kScenes = 2 };

// A runtime folder of the bench's own, in the temporary folder (TMPDIR):
// the build's "app" folder linked in, an empty "data" and a "logs" folder for
// the game's log.
class RuntimeFolder {
public:
    RuntimeFolder() {
        std::error_code ignored;
        std::string pattern = (std::filesystem::temp_directory_path(ignored) / "tq-gameframe-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return;
        }
        path = pattern + "/";
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        const std::filesystem::path app = program.parent_path().parent_path() / "app";
        std::filesystem::create_directory_symlink(app, path + "app", ignored);
        std::filesystem::create_directory(path + "logs", ignored);
        ok = std::filesystem::exists(app / "native" / "Resources" / "Scripts" / "init.cs");
    }
    void Remove() {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
            path.clear();
        }
    }

    std::string path;
    bool ok = false;
};

// The platform's System on the frame context rather than a window of its
// own: its touch, keyboard and sound devices (OpenAL on its null back end),
// its files below the runtime folder and its frame steps, on a clock that
// advances 16 ms a frame. Its start-up is the platform's without the window
// (the frame is the context's), and the game's start-up returns where the
// loop would start: the benchmark runs the frames.
class GameSystem : public Blackberry {
public:
    explicit GameSystem(const String& runtime) : Blackberry(runtime, runtime + String::Wrap("logs/")) {
        // Every frame is presented at once.
        SetFramePeriod(0);
        SetLastUpdate(microseconds);
    }

    // The screen's size and density, the GL defaults, the generator's seed
    // as the platform's, the engine's start-up.
    void Init(const ProgramArguments& arguments) override {
        screen->DPI = 169.333f;
        screen->Width = kFrameWidth;
        screen->Height = kFrameHeight;
        screen->Depth = 0;
        SetScreenSize(kFrameWidth, kFrameHeight, Angle(0));
        RenderTarget::ResizeAll();
        glViewport(0, 0, kFrameWidth, kFrameHeight);
        InitGL();
        const float seed = static_cast<float>(std::rand());
        uint32_t bits = 0;
        std::memcpy(&bits, &seed, sizeof(bits));
        RandomSeed = bits;
        System::Init(arguments);
        if (GLESRenderTarget* target = ObjectCast<GLESRenderTarget>(screen.Get())) {
            target->MarkScreenReady();
        }
    }

    // One pass of the platform's loop, 16 ms on: the devices polled and the
    // game ticked, the frame drawn and finished.
    void Frame() {
        microseconds += kFrameMs * 1000u;
        Update(microseconds);
        Draw(true);
        glFinish();
    }

    void MainLoop() override {}
    // The platform's sets the viewport of its own context only.
    void SetViewport(Viewport* target) override {
        if (target) {
            glViewport(target->x, target->y, target->width, target->height);
            glDepthRangef(target->depthNear, target->depthFar);
        }
    }
    uint32_t Microseconds() override { return microseconds; }

private:
    uint32_t microseconds = 1000000u;
};

// The game, started once for the program and kept to its end (as the
// program keeps its game), moved between the scenes the benchmarks ask for.
class GameRun {
public:
    static GameRun& Get() {
        // Never destroyed: the engine keeps its System and game for good.
        static GameRun* run = new GameRun();
        return *run;
    }

    // Empty when the game runs; otherwise why not.
    const std::string& Problem() const { return problem; }
    // Another benchmark's System has taken the game's place.
    bool Displaced() const { return CurrentSystem().Get() != system.Get() || CurrentGame() != game; }

    void Frame() { system->Frame(); }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            system->Frame();
        }
    }

    // The game in the scene, warmed up when it was elsewhere, and the
    // engine's GL state set up again; false, with the problem, when it would
    // not go there.
    bool Enter(Scene scene) {
        if (!problem.empty()) {
            return false;
        }
        if (current == scene) {
            ResetContext();
            return true;
        }
        if (scene == kTitleScene) {
            EnterTitle();
        } else {
            if (busiestCourse < 0) {
                FindBusiestHole();
            }
            if (!problem.empty() || !EnterPlay(busiestCourse, busiestHole)) {
                return false;
            }
        }
        ResetContext();
        Frames(kWarmUpFrames);
        current = scene;
        return problem.empty();
    }

    // The draws of one frame of the scene, counted the first time it is
    // entered.
    const DrawTally& Tally(Scene scene) {
        if (!counted[scene]) {
            Enter(scene);
            tallies[scene] = CountFrame();
            counted[scene] = true;
        }
        return tallies[scene];
    }

    // The game's interface among the shown overlays, or out of them: a later
    // benchmark's frame draws every shown overlay, and must not draw the
    // kept game's too.
    void ShowInterface() {
        if (game) {
            Overlay::Show(&game->Interface());
        }
    }
    void HideInterface() {
        if (game) {
            Overlay::Hide(&game->Interface());
        }
    }

    // The current scene's name: "title", or "play" with the hole's map.
    std::string Label(Scene scene) const {
        return scene == kTitleScene ? std::string("title") : "play " + busiestMap;
    }

private:
    GameRun() {
        // The sound device is OpenAL Soft's null back end, the rasteriser
        // held to two threads (FrameContext).
        setenv("ALSOFT_DRIVERS", "null", 0);
        // Without a game the runtime folder goes at once: the removal at
        // exit is only arranged for a game that started.
        if (!FrameContext::Get().Ready()) {
            problem = "no GL ES 1.1 context";
            folder.Remove();
            return;
        }
        if (!folder.ok) {
            problem = "no content module: build the content target";
            folder.Remove();
            return;
        }
        ResetContext();
        // As at a program's start, no resource has been looked for yet: an
        // earlier benchmark's game, without this content, leaves its misses
        // remembered (its characters' library among them).
        ResourceManager::Clear();
        Game::SetFactory(&Tumblequince::Create);
        system = new GameSystem(String::Copy(folder.path.c_str(), static_cast<int32_t>(folder.path.size())));
        ProgramArguments arguments;
        system->Init(arguments);
        game = Tumblequince::Active();
        if (!game) {
            problem = "the game did not start";
            folder.Remove();
            return;
        }
        // The program never lets its game go; nor may a later benchmark's
        // System, shutting down whatever game is current.
        KeepForGood(game);
        game->Run(arguments);
        std::atexit(&AtExit);
        if (game->Interface().Mode() != WobbleUI::kTitle) {
            problem = "the game did not start on the title";
        }
    }

    // As the program's shut-down does, without its save: the game and what
    // it holds outlive the process-wide references let go after this; the
    // runtime folder goes.
    static void AtExit() {
        GameRun& run = Get();
        KeepForGood(CurrentWorld().Get());
        KeepForGood(CurrentCamera().Get());
        KeepForGood(run.system.Get());
        run.folder.Remove();
    }

    DrawTally CountFrame() {
        StartDrawTally();
        system->Frame();
        return StopDrawTally();
    }

    // A button's command as the player would press it: frames pass while
    // the interface blocks input. False when it never took the command.
    bool Command(int32_t command, int32_t value) {
        for (int32_t i = 0; i < kCommandWait; ++i) {
            if (game->Interface().RunCommand(command, value)) {
                return true;
            }
            system->Frame();
        }
        problem = "the interface refused command " + std::to_string(command);
        return false;
    }

    // Straight after start-up the game is on the title already; after play,
    // a new demo hole behind the main menu.
    void EnterTitle() {
        if (current == kTitleScene || (current < 0 && game->Interface().Mode() == WobbleUI::kTitle)) {
            return;
        }
        Command(WobbleUI::kMenu, 0);
        game->ReturnToTitle();
        Command(WobbleUI::kMainMenu, 0);
    }

    // The hole's course list, the hole, past its opening into play.
    bool EnterPlay(int32_t course, int32_t hole) {
        WobbleUI& ui = game->Interface();
        if (ui.Mode() == WobbleUI::kPlaying && !Command(WobbleUI::kMenu, 0)) {
            return false;
        }
        if (!Command(WobbleUI::kHoleList, course) || !Command(WobbleUI::kPlayHole, hole)) {
            return false;
        }
        system->Frame();
        if (!Command(WobbleUI::kResume, 0)) {
            return false;
        }
        if (ui.Mode() != WobbleUI::kPlaying) {
            problem = "hole " + std::to_string(hole) + " of course " + std::to_string(course) + " did not start";
            return false;
        }
        current = kPlayScene;
        return true;
    }

    // Every hole of every course played for a moment, its draws counted:
    // the busiest makes the most draw calls.
    void FindBusiestHole() {
        int32_t most = -1;
        for (int32_t c = 0; c < game->courses.Count(); ++c) {
            const WobbleCourse* course = game->courses[c].Get();
            for (int32_t h = 0; h < course->holes.Count(); ++h) {
                if (!EnterPlay(c, h)) {
                    return;
                }
                Frames(kSearchFrames);
                const int32_t draws = CountFrame().Draws();
                if (draws > most) {
                    most = draws;
                    busiestCourse = c;
                    busiestHole = h;
                    const String& map = course->holes.At(h)->map;
                    busiestMap = map.Text() ? map.Text() : "";
                }
            }
        }
        if (busiestCourse < 0) {
            problem = "the content has no holes";
        }
    }

    RuntimeFolder folder;
    Ref<GameSystem> system;
    Tumblequince* game = nullptr;
    std::string problem;
    int32_t current = -1;
    int32_t busiestCourse = -1;
    int32_t busiestHole = -1;
    std::string busiestMap;
    DrawTally tallies[kScenes];
    bool counted[kScenes] = {};
};

// The main thread's own CPU time, in seconds.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The loop's wall time per frame, by scene, from its last run.
double loopSeconds[kScenes] = {};

void ReportTally(benchmark::State& state, const DrawTally& tally) {
    state.counters["sprites"] = tally.sprites;
    state.counters["meshes"] = tally.meshDraws;
    state.counters["mesh_tris"] = static_cast<double>(tally.meshTriangles);
    state.counters["glyphs"] = tally.glyphs;
    state.counters["other_draws"] = tally.otherDraws;
    state.counters["sprite_px"] = tally.spritePixels;
    state.counters["mesh_px"] = tally.meshPixels;
    state.counters["textured_mesh_px"] = tally.texturedMeshPixels;
    state.counters["glyph_px"] = tally.glyphPixels;
}

// What a run of frames cost, per frame.
class FrameMeter {
public:
    FrameMeter()
        : news(AllocationCount()), mallocs(MallocCount()), cpu(ThreadSeconds()), wall(WallSeconds()) {}

    // The counters; answers the wall time per frame.
    double Report(benchmark::State& state) const {
        // Everything read before the counters, whose entries allocate.
        const double frames = std::max<double>(1.0, static_cast<double>(state.iterations()));
        const double cpuMs = (ThreadSeconds() - cpu) * 1e3 / frames;
        const double newsPerFrame = static_cast<double>(AllocationCount() - news) / frames;
        const double mallocsPerFrame = static_cast<double>(MallocCount() - mallocs) / frames;
        const double seconds = (WallSeconds() - wall) / frames;
        state.counters["main_cpu_ms"] = cpuMs;
        state.counters["news"] = newsPerFrame;
        state.counters["mallocs"] = mallocsPerFrame;
        return seconds;
    }

private:
    int64_t news;
    int64_t mallocs;
    double cpu;
    double wall;
};

// The game's interface is shown while one of its benchmarks runs.
class InterfaceShown {
public:
    InterfaceShown() { GameRun::Get().ShowInterface(); }
    ~InterfaceShown() { GameRun::Get().HideInterface(); }
    InterfaceShown(const InterfaceShown&) = delete;
    InterfaceShown& operator=(const InterfaceShown&) = delete;
};

// The game running undisturbed, the scene's draws counted, labelled and
// reported; false, the benchmark skipped, otherwise.
bool CountScene(benchmark::State& state, Scene scene, DrawTally& tally) {
    GameRun& run = GameRun::Get();
    if (run.Problem().empty() && run.Displaced()) {
        state.SkipWithError("another benchmark's System took the game's place: run with --benchmark_filter=GameFrame");
        return false;
    }
    if (run.Problem().empty()) {
        tally = run.Tally(scene);
    }
    if (!run.Problem().empty()) {
        state.SkipWithError(run.Problem().c_str());
        return false;
    }
    state.SetLabel(run.Label(scene));
    ReportTally(state, tally);
    return true;
}

// The loop's frame for the game's: the game's sprites where they lay on
// the screen, at their sizes, blended, textured and depth-tested as the
// game drew each; as many meshes and glyphs, each kind covering
// as many pixels (a sphere's lit front is a disc), as large a share of the
// meshes textured as of the game's mesh pixels.
FrameLoad LoadOf(const DrawTally& tally) {
    FrameLoad load;
    load.sprites = tally.sprites;
    if (tally.sprites > 0) {
        load.spritePixels = std::max(1.0f, static_cast<float>(std::sqrt(tally.spritePixels / tally.sprites)));
    }
    for (const DrawTally::Quad& quad : tally.spriteQuads) {
        ScreenQuad same;
        std::copy(quad.x, quad.x + 4, same.x);
        std::copy(quad.y, quad.y + 4, same.y);
        same.blended = quad.blended;
        same.textured = quad.textured;
        same.depthTested = quad.depthTested;
        load.spriteQuads.push_back(same);
    }
    load.meshes = tally.meshDraws;
    if (tally.meshDraws > 0) {
        load.meshTriangles = static_cast<int32_t>(tally.meshTriangles / tally.meshDraws);
        const double disc = std::sqrt(tally.meshPixels / tally.meshDraws / 3.14159265);
        load.meshRadius = std::max(0.05f, static_cast<float>(disc) / FrameGeometry::MeshPixelsPerUnit());
        if (tally.meshPixels > 0.0) {
            load.texturedMeshes =
                static_cast<int32_t>(std::lround(tally.meshDraws * tally.texturedMeshPixels / tally.meshPixels));
        }
    }
    load.glyphs = tally.glyphs;
    if (tally.glyphs > 0) {
        load.glyphScale = std::max(0.25f, static_cast<float>(std::sqrt(tally.glyphPixels / tally.glyphs / 160.0)));
    }
    return load;
}

void BM_GameFrameLoop(benchmark::State& state) {
    const Scene scene = static_cast<Scene>(state.range(0));
    const InterfaceShown shown;
    DrawTally tally;
    if (!CountScene(state, scene, tally)) {
        return;
    }
    const FrameLoad load = LoadOf(tally);
    FrameGeometry geometry(load);
    // Mipmapped, as the engine's file textures are.
    PlainFrame frame(geometry, true);
    StartDrawTally();
    frame.Draw();
    const DrawTally drawn = StopDrawTally();
    // The loop's own frame measured alike.
    state.counters["loop_tris"] = static_cast<double>(drawn.meshTriangles);
    state.counters["loop_sprite_px"] = drawn.spritePixels;
    state.counters["loop_mesh_px"] = drawn.meshPixels;
    state.counters["loop_glyph_px"] = drawn.glyphPixels;
    const FrameMeter meter;
    for (auto _ : state) {
        frame.Draw();
    }
    loopSeconds[scene] = meter.Report(state);
}

void BM_GameFrame(benchmark::State& state) {
    const Scene scene = static_cast<Scene>(state.range(0));
    const InterfaceShown shown;
    DrawTally tally;
    if (!CountScene(state, scene, tally)) {
        return;
    }
    GameRun& run = GameRun::Get();
    if (!run.Enter(scene)) {
        state.SkipWithError(run.Problem().c_str());
        return;
    }
    const FrameMeter meter;
    for (auto _ : state) {
        run.Frame();
    }
    const double seconds = meter.Report(state);
    if (loopSeconds[scene] > 0.0) {
        state.counters["x_loop"] = seconds / loopSeconds[scene];
    }
}

// Argument 0: the title; 1: play. The loop of each scene runs first, so the
// game's line carries the ratio.
BENCHMARK(BM_GameFrameLoop)->Arg(kTitleScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrame)->Arg(kTitleScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrameLoop)->Arg(kPlayScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrame)->Arg(kPlayScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
