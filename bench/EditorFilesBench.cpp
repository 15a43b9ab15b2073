// Two of the course editor's commands on the files of a module folder of
// the benchmark's own (under the system's temporary folder, removed after):
// - the stunt editor opened on a hole of 200 stars, every other one found,
//   whose file lies in the "User" module: the hole read from its file,
//   started for editing, its stars tied to the record's found marks, the
//   editor shown;
// - Delete Course on a course of 20 holes: one of the player's own (its file
//   and its 20 hole files deleted, the list and the progress brought up to
//   date), and one that stands in for a shipped course of its name, which
//   comes back read from its file with the progress played on the one
//   deleted.
// Each pass starts from the same files and the same game, put back untimed:
// the editor hidden and the hole let go, or the deleted files written again
// and the course listed again. No library does this: the figures are the
// engine's alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ObjectFiles.h"
#include "SmokeRun.h"
#include "backend/platform/files/FileResources.h"
#include "core/CosineTable.h"
#include "core/Ref.h"
#include "editor/Editor.h"
#include "game/EditTrouble.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleSolver.h"
#include "geometry/Box.h"
#include "object/ClassOrder.h"
#include "persist/Module.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "persist/XMLObjectStream.h"
#include "physics/PhysicsWorld.h"
#include "runtime/HeadlessSystem.h"
#include "runtime/Start.h"
#include "scene/Camera.h"

namespace {

constexpr const char* kRootFolder = "app/native/Resources/";
constexpr const char* kUserFolder = "data/User/";

// The source tree the build folder lies in, as PlayTestBench finds it.
std::string SourceFolder() {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return program.parent_path().parent_path().parent_path().parent_path().string() + "/";
}

// The headless game over a folder of its own holding the root module and
// "User", loaded as the game loads them; everything the process keeps is
// put back when it goes.
class GameOnFiles {
public:
    GameOnFiles()
        : folder(std::filesystem::temp_directory_path().string() + "/tq_bench_files_" + std::to_string(getpid()) +
                 "/"),
          formerFiles(ResourceServices::Current()) {
        std::filesystem::remove_all(folder);
        for (const char* module : {kRootFolder, kUserFolder}) {
            for (const char* kind : {"Courses", "Holes", "Games"}) {
                std::filesystem::create_directories(folder + module + kind);
            }
        }
        // The shipped libraries and templates, which a hole's nodes and the
        // game's characters are made from (the textures and sounds the
        // build makes are left out).
        for (const char* kind : {"Objects", "Templates"}) {
            std::filesystem::copy(SourceFolder() + "content/" + kind, folder + kRootFolder + kind);
        }
        ClassOrder::Ensure();
        InitCosineTable();
        for (ResourceKind* kind : {&ResourceKind::Games, &ResourceKind::Objects, &ResourceKind::Maps,
                                   &ResourceKind::Textures, &ResourceKind::Fonts, &ResourceKind::Screenshots,
                                   &ResourceKind::Scripts, &ResourceKind::Sounds, &ResourceKind::Shaders}) {
            ResourceKind::Register(kind);
        }
        GameKinds::RegisterAll();
        files = new FileResources(String::Copy(folder.c_str()));
        ResourceServices::SetCurrent(files);
        root = new Module();
        Module::Load(root, 0);
        user = new Module(String::Wrap("User"), ~1u, true);
        Module::Load(user, 0);
        platform = new HeadlessSystem(String(), String::Wrap("logs/"), files);
        platform->SetScreenSize(1024, 768, 0);
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        CurrentCamera() = game->camera;
        game->FindCharacters();
        // A run past its start, which saves the game.
        game->saveNeeded = 1;
    }
    GameOnFiles(const GameOnFiles&) = delete;
    GameOnFiles& operator=(const GameOnFiles&) = delete;
    ~GameOnFiles() {
        game->CourseEditor().HideEditor();
        game->Unload();
        game->holeRecord = nullptr;
        game->course = nullptr;
        game->courses.Clear();
        PhysicsWorld::ReleaseCurrent();
        CurrentCamera() = formerCamera;
        Editor::SetCurrent(nullptr);
        game = nullptr;
        CurrentWorld() = nullptr;
        platform = nullptr;
        CurrentSystem() = nullptr;
        Module::Unload(user);
        Module::Unload(root);
        ResourceManager::Clear();
        ResourceServices::SetCurrent(formerFiles);
        delete files;
        std::filesystem::remove_all(folder);
    }

    void Write(const std::string& path, const std::string& text) const {
        std::ofstream(folder + path, std::ios::binary) << text;
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(folder + path); }

    const std::string folder;
    Ref<Tumblequince> game;

private:
    ResourceServices* formerFiles;
    FileResources* files = nullptr;
    Ref<Module> root;
    Ref<Module> user;
    Ref<HeadlessSystem> platform;
    // The camera current before, put back for the benchmarks that follow.
    Ref<Camera> formerCamera = CurrentCamera();
};

// A hole as the editor saves one: its solver, its play volume, the tee's
// start and the stars in rows of 50.
std::string StarredHoleText(int32_t stars) {
    const Ref<Hole> hole = new Hole();
    hole->AddComponent(new WobbleSolver(), true);
    hole->Volume = new Box(100.0f, 100.0f, 2.0f, false);
    const Ref<Start> tee = new Start();
    tee->SetName(String::Wrap("Tee"));
    tee->PlaceLocal(nullptr, {-10.0f, 0.0f, 0.0f});
    hole->AddKid(tee.Get(), ParentMode::kKeepLocal, nullptr, true);
    for (int32_t i = 0; i < stars; ++i) {
        const Ref<Token> star = new Token();
        star->PlaceLocal(nullptr, {static_cast<float>(i % 50), static_cast<float>(i / 50) + 2.0f, 0.0f});
        hole->AddKid(star.Get(), ParentMode::kKeepLocal, nullptr, true);
    }
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    return WriteObjectFile(stream.Get(), hole.Get());
}

void StuntEditorOpen(benchmark::State& state) {
    const int32_t stars = static_cast<int32_t>(SmokeCap(state.range(0), 20));
    GameOnFiles files;
    files.Write(std::string(kUserFolder) + "Holes/Stars.cog", StarredHoleText(stars));
    const Ref<WobbleCourse> course = new WobbleCourse();
    course->SetFileName(String::Wrap("Starry"));
    HoleInfo* record = new HoleInfo();
    record->map = String::Wrap("Stars");
    record->DefaultName();
    record->tokens.SetSize(stars);
    record->tokens.ClearAll();
    for (int32_t i = 0; i < stars; i += 2) {
        record->tokens.Set(i);
    }
    course->holes.Append(record);
    files.game->course = course;
    WobbleEd& editor = files.game->CourseEditor();
    // The editor's first opening makes its tools and controls: that is done
    // before the passes.
    editor.EditHole(record, WidgetAction(), false);
    for (auto _ : state) {
        state.PauseTiming();
        editor.HideEditor();
        files.game->Unload();
        state.ResumeTiming();
        editor.EditHole(record, WidgetAction(), false);
    }
    Hole* scene = ObjectCast<Hole>(files.game->hole.Get());
    int32_t read = 0;
    for (const Ref<Node>& kid : scene ? scene->GetKids() : Array<Ref<Node>>()) {
        read += ObjectCast<Token>(kid.Get()) ? 1 : 0;
    }
    if (read != stars) {
        state.SkipWithError("the hole was not read whole");
    }
}
BENCHMARK(StuntEditorOpen)->Arg(200)->Unit(benchmark::kMillisecond);

// The course file of the course of that many holes, its own maps.
std::string CourseText(int32_t holes) {
    std::string text = "<Course id=\"0\">\n\t<Description>Twenty holes</Description>\n\t<Holes length=\"" +
                       std::to_string(holes) + "\">\n";
    for (int32_t h = 0; h < holes; ++h) {
        text += "\t\t<HoleInfo id=\"" + std::to_string(h + 1) + "\">\n\t\t\t<Map>Twenty" + std::to_string(h) +
                "</Map>\n\t\t\t<Tokens length=\"3\">5</Tokens>\n\t\t</HoleInfo>\n";
    }
    return text + "\t</Holes>\n</Course>\n";
}

// The course as the scan lists it from its file in "User", its holes played.
Ref<WobbleCourse> ListedCourse(int32_t holes) {
    const Ref<WobbleCourse> course = new WobbleCourse();
    for (int32_t h = 0; h < holes; ++h) {
        HoleInfo* record = new HoleInfo();
        record->map = String::Copy(("Twenty" + std::to_string(h)).c_str());
        record->DefaultName();
        record->playCount = 4;
        record->completeCount = 1;
        course->holes.Append(record);
    }
    course->SetFileName(String::Wrap("Twenty"));
    course->description = String::Wrap("Twenty holes");
    return course;
}

// Args: the course's holes; 1 when a shipped course of its name lies behind
// it.
void DeleteCourse(benchmark::State& state) {
    const int32_t holes = static_cast<int32_t>(state.range(0));
    const bool standIn = state.range(1) != 0;
    GameOnFiles files;
    const std::string courseText = CourseText(holes);
    if (standIn) {
        files.Write(std::string(kRootFolder) + "Courses/Twenty.cog", courseText);
    }
    WobbleUI& overlay = files.game->Interface();
    EditTrouble trouble = EditTrouble::kNone;
    for (auto _ : state) {
        state.PauseTiming();
        files.Write(std::string(kUserFolder) + "Courses/Twenty.cog", courseText);
        for (int32_t h = 0; h < holes; ++h) {
            files.Write(std::string(kUserFolder) + "Holes/Twenty" + std::to_string(h) + ".cog",
                        "<Hole id=\"0\">\n</Hole>\n");
        }
        files.game->courses.Clear();
        const Ref<WobbleCourse> course = ListedCourse(holes);
        files.game->courses.Append(course);
        files.game->course = course;
        state.ResumeTiming();
        trouble = overlay.DeleteCourse(*course);
    }
    if (trouble != EditTrouble::kNone || files.Exists(std::string(kUserFolder) + "Courses/Twenty.cog") ||
        files.Exists(std::string(kUserFolder) + "Holes/Twenty0.cog")) {
        state.SkipWithError("the course was not deleted");
    } else if (files.game->courses.Count() != (standIn ? 1 : 0)) {
        state.SkipWithError(standIn ? "the shipped course did not come back" : "the course is still listed");
    }
}
BENCHMARK(DeleteCourse)->Args({20, 0})->Args({20, 1})->Unit(benchmark::kMillisecond);

}  // namespace
