#include "Soak.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <typeinfo>
#include <unordered_map>

#include "core/BlockPool.h"
#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/Random.h"
#include "core/RefCounter.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/objects/Tee.h"
#include "object/Object.h"
#include "physics/Contact.h"
#include "physics/L2dContact.h"

namespace {

// A pop-up blocks input for 500 ms: this many frames let it pass.
constexpr int32_t kSettle = 35;
// Frames each demo hole shows behind the title.
constexpr int32_t kDemoFrames = 50;
// Presses wait at most this long for the input to free.
constexpr int32_t kPressPatience = 120;
// The random generator's state at the start of every cycle.
constexpr uint32_t kCycleSeed = 20261215u;
// The hole the editor opens each cycle: the second of the first course.
constexpr int32_t kEditedHole = 1;
// The generator's state as the editor opens its hole.
constexpr uint32_t kEditorSeed = 20261216u;
// Cycles whose least resident size the growth check compares.
constexpr size_t kGrowthWindow = 3;

// The developer's look at what the live count holds (TQ_SOAK_CLASSES set):
// every counted object with the order of its birth.
std::unordered_map<RefCounter*, uint64_t>& Lives() {
    static std::unordered_map<RefCounter*, uint64_t> lives;
    return lives;
}

uint64_t& Births() {
    static uint64_t births = 0;
    return births;
}

void WatchLife(RefCounter* object, bool born) {
    if (born) {
        Lives()[object] = ++Births();
    } else {
        Lives().erase(object);
    }
}

std::string ClassName(const RefCounter& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

}  // namespace

int64_t Soak::FramesAsked(int argc, char** argv, int64_t byDefault) {
    for (int i = 1; i < argc; ++i) {
        const long long asked = std::atoll(argv[i]);
        if (asked > 0) {
            return asked;
        }
    }
    return byDefault;
}

long Soak::ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

std::string Soak::MakeRuntimeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tq_soak_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return std::string();
    }
    const std::filesystem::path folder(pattern);
    std::error_code failed;
    std::filesystem::create_directories(folder / "app/native/Resources", failed);
    std::filesystem::copy(TQ_CONTENT_MODULE, folder / "app/native/Resources", std::filesystem::copy_options::recursive,
                          failed);
    std::filesystem::create_directories(folder / "data/User", failed);
    std::filesystem::create_directories(folder / "logs", failed);
    if (failed) {
        std::printf("soak: no runtime folder: %s\n", failed.message().c_str());
        RemoveRuntimeFolder(pattern);
        return std::string();
    }
    return pattern + "/";
}

void Soak::RemoveRuntimeFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

int Soak::Main(int argc, char** argv, int (*play)(const std::string& folder, int argc, char** argv)) {
    Log();
    Game::SetFactory(&Tumblequince::Create);
    const std::string folder = MakeRuntimeFolder();
    if (folder.empty()) {
        return 1;
    }
    if (std::getenv("TQ_SOAK_CLASSES")) {
        RefCounter::WatchLives(&WatchLife);
    }
    const int status = play(folder, argc, argv);
    RefCounter::WatchLives(nullptr);
    Lives().clear();
    RemoveRuntimeFolder(folder);
    return status;
}

SoakFigures Soak::Measure() const {
    SoakFigures figures;
    figures.objects = RefCounter::LiveCount();
    // Records the pools keep for reuse are constructed, so they count among
    // the live objects; they rise to the most ever in use at once. Contacts
    // and their stacks are left out whether in use or waiting: how many
    // touch at the moment of measuring follows the simulation. So are the
    // byte blocks of the entry pools (the physics records', the renderer's
    // per frame), which follow the most entries each pool ever handed out.
    figures.contactsMade = L2dContact::MadeCount() + L2dStack::MadeCount();
    figures.poolBlocks = BlockPool::HeldBlocks();
    figures.waiting = ByteBuffer::FreeBlockCount() + ByteBuffer::FreeWrapperCount() + figures.contactsMade +
                      Intersection::ReleasedCount() + figures.poolBlocks;
    figures.poolBytes = ByteBuffer::PoolHeldBytes();
    figures.residentKb = ResidentKb();
    return figures;
}

void Soak::Report(const char* label, const SoakFigures& figures) const {
    std::printf("soak %s: %lld frames, %lld objects in use (%lld live, %lld waiting in pools), %lld pool bytes, "
                "%lld pool blocks, %lld contacts and stacks made, %ld kB resident",
                label, static_cast<long long>(played), static_cast<long long>(figures.objects - figures.waiting),
                static_cast<long long>(figures.objects), static_cast<long long>(figures.waiting),
                static_cast<long long>(figures.poolBytes), static_cast<long long>(figures.poolBlocks),
                static_cast<long long>(figures.contactsMade),
                figures.residentKb);
    if (figures.glTextures >= 0) {
        std::printf(", %lld GL textures, %lld GL buffers", static_cast<long long>(figures.glTextures),
                    static_cast<long long>(figures.glBuffers));
    }
    std::printf("\n");
    std::fflush(stdout);
}

std::map<std::string, int64_t> Soak::ClassCounts() {
    std::map<std::string, int64_t> counts;
    for (const auto& life : Lives()) {
        ++counts[ClassName(*life.first)];
    }
    return counts;
}

void Soak::ReportClasses(const std::string& label) const {
    if (Lives().empty()) {
        return;
    }
    const std::map<std::string, int64_t> now = ClassCounts();
    std::map<std::string, int64_t> differences;
    for (const auto& entry : now) {
        const auto warm = warmClasses.find(entry.first);
        differences[entry.first] = entry.second - (warm == warmClasses.end() ? 0 : warm->second);
    }
    for (const auto& entry : warmClasses) {
        if (now.find(entry.first) == now.end()) {
            differences[entry.first] = -entry.second;
        }
    }
    for (const auto& difference : differences) {
        if (difference.second == 0) {
            continue;
        }
        std::printf("soak %s: %+lld %s\n", label.c_str(), static_cast<long long>(difference.second),
                    difference.first.c_str());
        // The ones born since the warm-up ended, by name where they have one.
        for (const auto& life : Lives()) {
            if (life.second <= warmBirths || ClassName(*life.first) != difference.first) {
                continue;
            }
            const Object* object = dynamic_cast<const Object*>(life.first);
            const ByteBuffer* buffer = dynamic_cast<const ByteBuffer*>(life.first);
            std::printf("soak %s:     born %llu, held %d", label.c_str(), static_cast<unsigned long long>(life.second),
                        life.first->GetRefCount());
            if (object) {
                std::printf(", named %s", object->GetName().Text());
            }
            if (buffer) {
                std::printf(", %d of %d bytes", buffer->Length(), buffer->Capacity());
            }
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}

void Soak::Fail(const std::string& what) {
    std::printf("soak FAILED at frame %lld: %s\n", static_cast<long long>(played), what.c_str());
    std::fflush(stdout);
    failures.push_back(what);
}

void Soak::CollectErrors() {
    // The ring keeps a finished line as its characters, NUL, CR. Read every
    // frame, it never wraps past the last look.
    const TextRing& ring = Log().Ring();
    for (int32_t p = static_cast<int32_t>(logPosition); p != ring.writePosition; p = (p + 1) % ring.size) {
        const char c = ring.buffer[p];
        if (c == 0) {
            if (partialLine.find("**ERR** ") != std::string::npos) {
                errors.push_back(partialLine);
            }
            partialLine.clear();
        } else if (c != '\r') {
            partialLine += c;
        }
    }
    logPosition = ring.writePosition;
}

void Soak::Compare(const std::string& label, const SoakFigures& warm, const SoakFigures& now) {
    for (const std::string& line : errors) {
        Fail(label + " logged: " + line);
    }
    const int64_t inUse = now.objects - now.waiting;
    if (inUse != warm.objects - warm.waiting) {
        Fail(label + " ends with " + std::to_string(inUse - (warm.objects - warm.waiting)) +
             " objects in use more than the warm-up");
    }
    cycleResidentKb.push_back(now.residentKb);
    if (std::labs(now.residentKb - warm.residentKb) > ResidentSlackKb()) {
        Fail(label + " ends " + std::to_string(now.residentKb - warm.residentKb) +
             " kB from the warm-up's resident size");
    }
    if (now.glTextures != warm.glTextures || now.glBuffers != warm.glBuffers) {
        Fail(label + " ends with " + std::to_string(now.glTextures - warm.glTextures) + " GL textures and " +
             std::to_string(now.glBuffers - warm.glBuffers) + " GL buffers more");
    }
}

void Soak::CompareGrowth() {
    // A swing of the allocators' heaps moves single cycles' ends, not the
    // least of several; growth lifts that floor.
    const size_t n = cycleResidentKb.size();
    const size_t window = n < kGrowthWindow ? n : kGrowthWindow;
    if (window == 0) {
        return;
    }
    long firstLeast = cycleResidentKb[0];
    long lastLeast = cycleResidentKb[n - 1];
    for (size_t i = 0; i < window; ++i) {
        firstLeast = std::min(firstLeast, cycleResidentKb[i]);
        lastLeast = std::min(lastLeast, cycleResidentKb[n - 1 - i]);
    }
    if (lastLeast - firstLeast > ResidentSlackKb()) {
        Fail("the last cycles' least resident size is " + std::to_string(lastLeast - firstLeast) +
             " kB above the first cycles'");
    }
}

void Soak::Frames(int32_t n) {
    for (int32_t i = 0; i < n && !quit; ++i) {
        if (!Frame()) {
            quit = true;
            return;
        }
        ++played;
        CollectErrors();
        if (played % kReportEvery == 0) {
            Report("at", Measure());
        }
    }
}

bool Soak::Press(int32_t command, int32_t value) {
    for (int32_t i = 0; i < kPressPatience; ++i) {
        if (game->Interface().RunCommand(command, value)) {
            return true;
        }
        Frames(1);
    }
    Fail("command " + std::to_string(command) + " never taken");
    return false;
}

void Soak::Launch() {
    Tee* tee = game->GetTee();
    if (tee && tee->State() == Tee::kLoaded) {
        tee->AimAndLaunch({-1.5f, 1.5f});
    }
}

void Soak::StartPlaying() {
    Frames(kSettle);
    WobbleUI& ui = game->Interface();
    if (ui.Mode() == WobbleUI::kDialog) {
        Press(WobbleUI::kEnterMode, WobbleUI::kHoleOpening);
        Frames(5);
    }
    if (ui.Mode() != WobbleUI::kHoleOpening) {
        Fail("hole " + std::to_string(game->holeIndex) + " of " +
             std::string(game->course ? game->course->GetName().Text() : "no course") + " opened in mode " +
             std::to_string(ui.Mode()));
        return;
    }
    // What a touch on the opening does.
    game->SetUpCamera(false);
    ui.SetMode(WobbleUI::kPlaying);
}

void Soak::Title() {
    WobbleUI& ui = game->Interface();
    if (ui.Mode() == WobbleUI::kResults) {
        Press(WobbleUI::kMenu, -1);
        Frames(kSettle);
    }
    Press(WobbleUI::kMainMenu, -1);
    if (ui.Mode() != WobbleUI::kTitle) {
        Fail("the main menu shows in mode " + std::to_string(ui.Mode()));
    }
    // Every open hole comes behind the title once in a cycle: a demo hole
    // gives way after kDemoFrames rather than ten seconds.
    int32_t demoHoles = 0;
    for (const Ref<WobbleCourse>& course : game->courses) {
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            demoHoles += course->holes[h]->locked ? 0 : 1;
        }
    }
    for (int32_t i = 0; i < demoHoles * kDemoFrames; ++i) {
        if (ui.DemoTimer > kDemoFrames * kFrameMs) {
            ui.DemoTimer = kDemoFrames * kFrameMs;
        }
        Frames(1);
    }
}

void Soak::EditorVisit() {
    Press(WobbleUI::kCourseEditor, -1);
    Frames(kSettle);
    Press(WobbleUI::kEditCourse, 0);
    Frames(kSettle);
    // The tile row slides in from a side drawn at random, and each library
    // tile keeps the mesh made when it was first drawn. How many numbers the
    // cycle drew before here follows the saved progress, which the lead-in
    // and the warm-up start from differently: drawing the same numbers from
    // here shows the warm-up the tiles every cycle shows.
    RandomSeed = kEditorSeed;
    Press(WobbleUI::kEditStunt, kEditedHole);
    Frames(kSettle);
    WobbleEd& editor = game->CourseEditor();
    WidgetAction action;
    action.id = WobbleEd::kPlayTestCommand;
    editor.RunCommand(action);
    if (game->playMode != Tumblequince::kPlayTest) {
        Fail("no play test started");
    }
    Frames(20);
    Launch();
    Frames(80);
    Press(WobbleUI::kEndPlayTest, -1);
    Frames(20);
    action.id = WobbleEd::kExitCommand;
    editor.RunCommand(action);
    Frames(kSettle);
    Press(WobbleUI::kMainMenu, -1);
    Frames(kSettle);
}

void Soak::PlayHole(bool replay) {
    StartPlaying();
    Frames(10);
    Launch();
    Frames(40);
    Press(WobbleUI::kPause, -1);
    Frames(kSettle);
    Press(WobbleUI::kResume, -1);
    Frames(10);
    game->Retry();
    Frames(10);
    Launch();
    Frames(40);
    game->FinishHole(1);
    game->Interface().SetMode(WobbleUI::kResults);
    Frames(kSettle);
    if (replay) {
        Press(WobbleUI::kReplay, -1);
        PlayHole(false);
    }
}

void Soak::PlayCourses() {
    Press(WobbleUI::kPlay, Tumblequince::kNormalPlay);
    Frames(kSettle);
    const int32_t courses = game->courses.Count();
    for (int32_t c = 0; c < courses; ++c) {
        Press(WobbleUI::kHoleList, c);
        Frames(kSettle);
        const WobbleCourse& course = *game->courses[c];
        // Locked holes are out of the player's reach: the next open one is
        // chosen from the hole list.
        bool inPlay = false;
        for (int32_t h = 0; h < course.holes.Count(); ++h) {
            if (course.holes[h]->locked) {
                continue;
            }
            if (inPlay && game->holeIndex + 1 == h) {
                Press(WobbleUI::kNext, -1);
            } else {
                if (inPlay) {
                    Press(WobbleUI::kMenu, -1);
                    Frames(kSettle);
                }
                Press(WobbleUI::kPlayHole, h);
            }
            if (game->holeIndex != h) {
                Fail(std::string(course.GetName().Text()) + " plays hole " + std::to_string(game->holeIndex) +
                     " for " + std::to_string(h));
            }
            PlayHole(h == 0);
            inPlay = true;
        }
        if (c + 1 < courses) {
            Press(WobbleUI::kMenu, -1);
            Frames(kSettle);
            Press(WobbleUI::kCourseList, -1);
            Frames(kSettle);
        }
    }
}

void Soak::Cycle() {
    // Every cycle draws the same random numbers and so plays the same: the
    // pools and the solver's scratch keep what the most demanding moment so
    // far needed, and a moment met by chance in a later cycle would look
    // like growth.
    RandomSeed = kCycleSeed;
    Title();
    EditorVisit();
    PlayCourses();
}

int Soak::Run(Tumblequince& playedGame, int64_t frames) {
    game = &playedGame;
    logPosition = Log().Ring().writePosition;
    // The first cycle starts from the start-up, every later one from a
    // cycle's end: the warm-up is the first of those.
    Cycle();
    Report("lead-in", Measure());
    for (const std::string& line : errors) {
        Fail("logged in the lead-in: " + line);
    }
    errors.clear();
    int64_t start = played;
    Cycle();
    int64_t cycleFrames = played - start;
    const SoakFigures warm = Measure();
    Report("warm-up", warm);
    warmClasses = ClassCounts();
    warmBirths = Births();
    for (const std::string& line : errors) {
        Fail("logged in the warm-up: " + line);
    }
    std::printf("soak: every cycle ends with the warm-up's objects in use%s, within %ld kB of its resident size\n",
                warm.glTextures >= 0 ? " and GL names" : "", ResidentSlackKb());
    int cycles = 0;
    while (cycles == 0 || played + cycleFrames <= frames) {
        errors.clear();
        start = played;
        Cycle();
        if (quit) {
            std::printf("soak: asked to quit after %lld frames\n", static_cast<long long>(played));
            return 2;
        }
        cycleFrames = played - start;
        ++cycles;
        const SoakFigures now = Measure();
        const std::string label = "cycle " + std::to_string(cycles);
        Report(label.c_str(), now);
        Compare(label, warm, now);
        ReportClasses(label);
    }
    // The rest of the frames on the last hole's results.
    errors.clear();
    if (played < frames) {
        Frames(static_cast<int32_t>(frames - played));
    }
    for (const std::string& line : errors) {
        Fail("logged after the last cycle: " + line);
    }
    CompareGrowth();
    Report("end", Measure());
    return failures.empty() ? 0 : 1;
}
