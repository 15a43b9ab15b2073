#include <AL/al.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"
#include "ProgressTesting.h"
#include "core/Random.h"
#include "game/SoundEffects.h"
#include "game/objects/Token.h"
#include "persist/Module.h"
#include "render/Overlay.h"
#include "ui/Mouse.h"

namespace {

std::string Fixed(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", value);
    return text;
}

// File services that note, in the shared list, the look-ups a start-up's
// steps show themselves by: the characters' library, course and archive
// listings, the saved game, hole files and the bank's first sound.
class NotingFiles : public ResourceServices {
public:
    NotingFiles(ResourceServices* inner_, std::vector<std::string>& events_) : inner(inner_), events(events_) {}

    void SetModuleFolders(Module* module) override { inner->SetModuleFolders(module); }
    void ResetModule(Module* module) override { inner->ResetModule(module); }
    bool ResolveResource(Resource& record, int32_t flag) override {
        const std::string kind = Text(record.kind->GetName());
        const std::string name = Text(record.name);
        if ((kind == "Objects/" && name == "Quince") || kind == "Games/" || kind == "Holes/" ||
            (kind == "Sounds/" && name == "MenuOpen")) {
            events.push_back("Find " + kind + name);
        }
        return inner->ResolveResource(record, flag);
    }
    void ListResources(Resource& request, Array<Resource>& list, bool unique) override {
        events.push_back("List " + Text(request.kind->GetName()));
        inner->ListResources(request, list, unique);
    }
    bool CopyResource(Resource& source, Resource& target) override { return inner->CopyResource(source, target); }
    bool RenameResource(Resource& record, const String& newName) override {
        return inner->RenameResource(record, newName);
    }
    bool DeleteResource(Resource& record, int32_t flag) override { return inner->DeleteResource(record, flag); }

    ResourceServices* inner;
    std::vector<std::string>& events;
};

// The headless System whose frame loop notes that it was entered.
class NotingSystem : public HeadlessSystem {
public:
    NotingSystem(ResourceServices* services, std::function<void(const std::string&)> note_)
        : HeadlessSystem(String(), String::Wrap("logs/"), services), note(std::move(note_)) {}
    void MainLoop() override {
        note("MainLoop");
        HeadlessSystem::MainLoop();
    }
    std::function<void(const std::string&)> note;
};

// The start-up interface, with what stood at each of its calls noted after
// it by the fixture.
class NotingUI : public StartUpUI {
public:
    NotingUI(Tumblequince* owner, std::vector<std::string>& events_, std::function<void(const std::string&)> note_)
        : StartUpUI(owner, events_), note(std::move(note_)) {}
    void ShowSplash() override { note("UI:ShowSplash"); }
    void Init() override { note("UI:Init"); }
    void StartFlyThrough() override { note("UI:StartFlyThrough"); }
    void LayoutScreen(Viewport* viewport) override {
        WobbleUI::LayoutScreen(viewport);
        note("UI:LayoutScreen");
    }
    std::function<void(const std::string&)> note;
};

// The start-up over a recording System (whose screen has no size), a
// mouse, a sound device, and the game activated.
class GameRunTest : public CourseListTest {
protected:
    void SetUp() override {
        CourseListTest::SetUp();
        notingFiles = std::make_unique<NotingFiles>(files, events);
        platform = nullptr;
        platform = new NotingSystem(notingFiles.get(), [this](const std::string& what) { Note(what); });
        noting = new NotingUI(game.Get(), events, [this](const std::string& what) { Note(what); });
        game->ReplaceInterface(noting.Get());
        platform->AddDevice(&mouse);
        OpenDevice();
        WriteTone("MenuOpen");
        // Activation loads the root module.
        game->Activate(String());
        ASSERT_EQ(Module::Loaded().Count(), 1);
    }
    void TearDown() override {
        Overlay::Hide(&game->Interface());
        game->Controls().DetachFromAll(kRequest);
        while (platform->Devices().Count() > 0) {
            platform->TakeOutDevice(0);
        }
        CourseListTest::TearDown();
        noting = nullptr;
    }

    // The call, and after the steps' markers what stood then.
    void Note(const std::string& what) {
        events.push_back(what);
        bool touch = false;
        for (const InputDevice* device : platform->Devices()) {
            touch = touch || device->IsA(TouchScreen::StaticClass());
        }
        const Hole* scene = ObjectCast<Hole>(game->hole.Get());
        if (what == "UI:LayoutScreen") {
            float gain = 0.0f;
            alGetListenerf(AL_GAIN, &gain);
            events.push_back("  gain " + Fixed(gain) + (touch ? " touch" : "") +
                             (SoundEffects::Get().MenuOpen() ? " bank" : ""));
        } else if (what == "UI:StartFlyThrough") {
            const bool presets = game->sparkler && game->juicer && game->sparkler->GetParent() == scene;
            events.push_back(std::string("  ") + (touch ? "touch" : "") +
                             (SoundEffects::Get().MenuOpen() ? " bank" : "") + (presets ? " presets" : "") +
                             " shot " + std::to_string(game->CurrentRun().shot));
        } else if (what == "UI:Init") {
            events.push_back("  shot " + std::to_string(game->CurrentRun().shot) + " controls " +
                             std::to_string(game->controlScheme));
        } else if (what == "MainLoop") {
            events.push_back("  controls " + std::to_string(game->controlScheme) + " scheme " +
                             std::to_string(game->controls.scheme) + " steer " +
                             std::to_string(game->controls.secondFingerSteers) +
                             (Overlay::IsShown(&game->Interface()) ? " shown" : "") +
                             (game->controls.IsAttachedTo(platform->Devices()[0]) ? " attached" : ""));
        }
    }

    std::unique_ptr<NotingFiles> notingFiles;
    Ref<NotingUI> noting;
    Mouse mouse;
};

}  // namespace

TEST_F(GameRunTest, StartUpTakesItsStepsInOrder) {
    WriteCourse(kRootCourses, "First", CourseText(0, {{"Drop", 1}}));
    WriteHole("Drop", {"Token1"});
    Write(kSavePath, "<Tumblequince id=\"0\">\n\t<Courses length=\"1\">\n\t\t<Course id=\"1\">\n"
                     "\t\t\t<Name>First</Name>\n\t\t\t<Holes length=\"1\">\n\t\t\t\t<HoleInfo id=\"2\">\n"
                     "\t\t\t\t\t<Map>Drop</Map>\n\t\t\t\t\t<Tokens length=\"1\">1</Tokens>\n"
                     "\t\t\t\t</HoleInfo>\n\t\t\t</Holes>\n\t\t</Course>\n\t</Courses>\n"
                     "\t<Controls>Pro</Controls>\n\t<Volume>0.5</Volume>\n</Tumblequince>\n");
    events.clear();
    game->Run(ProgramArguments());

    const std::vector<std::string> expected = {
        "UI:ShowSplash",
        "UI:SetMode 1",
        "Find Objects/Quince",
        "List Courses/",
        "List Archive/Holes/",
        // Where a save is written, for what a killed save left there.
        "Find Games/Tumblequince.cog",
        "Find Games/Tumblequince",
        "UI:LayoutScreen",
        "  gain 0.50",
        "Editor:LayoutToolbar",
        "Find Sounds/MenuOpen",
        "Find Holes/Drop",
        "UI:StartFlyThrough",
        "  touch bank presets shot 2",
        "UI:Init",
        "  shot 1 controls 2",
        "MainLoop",
        "  controls 0 scheme 2 steer 0 shown attached",
    };
    EXPECT_EQ(events, expected);
    // "User" went in front of the root, its "init" run as it loaded.
    ASSERT_EQ(Module::Loaded().Count(), 2);
    ASSERT_EQ(game->courses.Count(), 1);
    EXPECT_EQ(Text(Module::Loaded()[0]->ModuleName()), "User.");
    // The hole kept the star the saved game holds.
    const Hole* scene = ObjectCast<Hole>(game->hole.Get());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(game->holeRecord, nullptr);
    EXPECT_EQ(game->holeRecord->tokens.Size(), 1);
    EXPECT_TRUE(game->holeRecord->tokens.Get(0));
    EXPECT_EQ(scene->Tokens()[0]->state, Token::kFoundBefore);
    // A screen of no size counts as the smallest.
    EXPECT_FLOAT_EQ(game->PlayCamera().MinZoom, 4.0f);
    EXPECT_FLOAT_EQ(game->sensitivity, 2.5f);
}

TEST_F(GameRunTest, WithoutAnyHoleTheLoopStillRuns) {
    events.clear();
    game->Run(ProgramArguments());
    EXPECT_EQ(game->hole, nullptr);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "MainLoop");
}

TEST_F(CourseListTest, TheScreenSizesTheControlsAndTheCamera) {
    struct Case {
        int32_t width, height;
        float dpi, sensitivity, minZoom, focusNear, focusFar;
    };
    const float large = 1.875f * 163.0f / 200.0f;
    for (const Case& c : {Case{489, 300, 163.0f, 2.5f, 4.0f, 4.0f, 6.5f},      // 3 inches
                          Case{300, 489, 163.0f, 2.5f, 4.0f, 4.0f, 6.5f},      // turned
                          Case{1600, 900, 200.0f, large, 7.5f, 5.0f, 12.0f},   // 8 inches
                          Case{4000, 900, 200.0f, large, 7.5f, 5.0f, 12.0f},   // larger
                          Case{978, 600, 163.0f, 2.125f, 6.1f, 4.6f, 9.8f},     // 6 inches
                          Case{1600, 900, 0.0f, 2.5f, 4.0f, 4.0f, 6.5f},       // no density
                          Case{1600, 900, 0.00001f, 2.5f * 163.0f / 0.00001f, 4.0f, 4.0f, 6.5f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.dpi));
        game->PlayCamera().currentDistance = 17.0f;
        game->PlayCamera().FrameZoom = 23.0f;
        game->SizeForScreen(c.width, c.height, c.dpi);
        EXPECT_FLOAT_EQ(game->sensitivity, c.sensitivity);
        EXPECT_FLOAT_EQ(game->PlayCamera().MinZoom, c.minZoom);
        EXPECT_FLOAT_EQ(game->PlayCamera().FocusZoom[0], c.focusNear);
        EXPECT_FLOAT_EQ(game->PlayCamera().FocusZoom[1], c.focusFar);
        EXPECT_FLOAT_EQ(game->defaultZoom, 17.0f);
        EXPECT_FLOAT_EQ(game->defaultFrameZoom, 23.0f);
    }
}

TEST_F(CourseListTest, TheTitlesHolesComeFromTheBagOnANewRun) {
    WriteCourse(kRootCourses, "First", CourseText(0, {{"Open", 0}}));
    WriteCourse(kRootCourses, "Later", CourseText(-5, {{"Shut", 0}}));
    WriteHole("Open");
    WriteHole("Shut");
    ReadyToPlay();
    game->ScanArchive();
    game->UpdateProgress(nullptr);
    ASSERT_EQ(Course("Later")->holes[0]->locked, 1);
    RandomSeed = 4242;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* lastEvent;
    };
    for (const Case& c : {Case{"the demo, any hole", [this] { game->PlayDemoHole(true); }, "UI:StartFlyThrough"},
                          Case{"back to the title", [this] { game->ReturnToTitle(); }, "UI:SetMode 2"}}) {
        SCOPED_TRACE(c.what);
        // Two draws: from a demo both holes come, from the title the open one.
        std::vector<std::string> maps;
        for (int draw = 0; draw < 2; ++draw) {
            game->CurrentRun().shot = 5;
            game->CurrentRun().holeTimer = 300;
            const int32_t inBag = game->holeBag.Count();
            c.call();
            ASSERT_NE(game->hole, nullptr);
            maps.push_back(Text(game->holeRecord->map));
            EXPECT_EQ(events.back(), c.lastEvent);
            EXPECT_EQ(game->CurrentRun().shot, 1);
            EXPECT_EQ(game->CurrentRun().holeTimer, 0);
            if (inBag > 0) {
                EXPECT_LT(game->holeBag.Count(), inBag);
            }
        }
        if (std::string(c.what) == "back to the title") {
            EXPECT_EQ(maps, (std::vector<std::string>{"Open", "Open"}));
        } else {
            EXPECT_NE(maps[0], maps[1]);
        }
    }
}

namespace {

// One way a player's file is damaged: which file, and what is done to it;
// with copies, beside damaged copies that an earlier version kept there.
struct Damage {
    const char* name;
    const char* path;  // below the test's folder; empty bytes below with "missing" remove it
    std::string (*damage)(const std::string& bytes);
    bool besideCopies = false;
};

std::string Half(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}
std::string Emptied(const std::string&) {
    return std::string();
}
std::string RandomBytes(const std::string& bytes) {
    std::string random(bytes.size(), '\0');
    uint32_t state = 2463534242u;
    for (char& c : random) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return random;
}
std::string ZeroInside(const std::string& bytes) {
    std::string damaged = bytes;
    damaged[bytes.size() * 2 / 3] = '\0';
    return damaged;
}
std::string OtherRoot(const std::string& bytes) {
    std::string damaged = bytes;
    damaged[1] = 'X';
    return damaged;
}
std::string Missing(const std::string&) {
    return "<missing>";
}
// The course file without its last hole.
std::string LastHoleLeftOut(const std::string& bytes) {
    std::string damaged = bytes;
    const size_t hole = damaged.rfind("\t\t<HoleInfo");
    const size_t end = damaged.find("</HoleInfo>\n", hole) + std::string("</HoleInfo>\n").size();
    damaged.erase(hole, end - hole);
    damaged.replace(damaged.find("length=\"2\""), 10, "length=\"1\"");
    return damaged;
}
// The save with a list length past what its body holds in a hole's record.
std::string RefusedElements(const std::string& bytes) {
    std::string damaged = bytes;
    damaged.replace(damaged.find("<Tokens length=\"1\">"), 19, "<Tokens length=\"2147483647\">");
    return damaged;
}

// The save with the text before the record that the marker's second
// occurrence opens.
std::string BeforeSecond(const std::string& bytes, const std::string& marker, const std::string& text) {
    std::string damaged = bytes;
    damaged.insert(damaged.find(marker, damaged.find(marker) + 1), text);
    return damaged;
}
// The save with an element the game never writes (a hand edit's, another
// version's) before a record.
std::string NoteBefore(const std::string& bytes, const std::string& marker) {
    return BeforeSecond(bytes, marker, "<Note>x</Note>\n");
}
std::string NoteBeforeAHoleRecord(const std::string& bytes) {
    return NoteBefore(bytes, "\t\t\t\t<HoleInfo");
}
std::string NoteBeforeACourseRecord(const std::string& bytes) {
    return NoteBefore(bytes, "\t\t<Course");
}

// The save with stray text, a slip of a hand edit, where only records stand.
constexpr const char* kStrayBeforeAHole = "x";
constexpr const char* kStrayFirstInHoles = "some words";
constexpr const char* kStrayBeforeACourse = "&amp;";
std::string StrayTextBeforeAHoleRecord(const std::string& bytes) {
    return BeforeSecond(bytes, "\t\t\t\t<HoleInfo", kStrayBeforeAHole);
}
std::string StrayTextFirstInACoursesHoles(const std::string& bytes) {
    std::string damaged = bytes;
    const std::string holes = "<Holes length=\"2\">";
    damaged.insert(damaged.find(holes) + holes.size(), kStrayFirstInHoles);
    return damaged;
}
std::string StrayTextBeforeACourseRecord(const std::string& bytes) {
    return BeforeSecond(bytes, "\t\t<Course", kStrayBeforeACourse);
}

constexpr const char* kSave = "data/User/Games/Tumblequince.cog";
constexpr const char* kFirstCourse = "app/native/Resources/Courses/First.cog";
constexpr const char* kStarCourse = "app/native/Resources/Courses/Star.cog";
constexpr const char* kDamagedCopies = "data/User/Games/Damaged/";
constexpr const char* kHopHole = "app/native/Resources/Holes/Hop.cog";

const Damage kDamages[] = {
    {"SaveCutInHalf", kSave, Half},
    {"SaveEmptied", kSave, Emptied},
    {"SaveOfRandomBytes", kSave, RandomBytes},
    {"SaveWithAZeroByteInside", kSave, ZeroInside},
    {"SaveOfAnotherClass", kSave, OtherRoot},
    {"SaveWithRefusedElements", kSave, RefusedElements},
    {"SaveWithANoteBeforeAHoleRecord", kSave, NoteBeforeAHoleRecord},
    {"SaveWithANoteBeforeACourseRecord", kSave, NoteBeforeACourseRecord},
    {"SaveWithStrayTextBeforeAHoleRecord", kSave, StrayTextBeforeAHoleRecord},
    {"SaveWithStrayTextFirstInACoursesHoles", kSave, StrayTextFirstInACoursesHoles},
    {"SaveWithStrayTextBeforeACourseRecord", kSave, StrayTextBeforeACourseRecord},
    {"SaveDeletedBesideDamagedCopies", kSave, Missing, true},
    {"SaveEmptiedBesideDamagedCopies", kSave, Emptied, true},
    {"CourseCutInHalf", kStarCourse, Half},
    {"CourseEmptied", kStarCourse, Emptied},
    {"CourseOfRandomBytes", kStarCourse, RandomBytes},
    {"CourseWithAZeroByteInside", kStarCourse, ZeroInside},
    {"CourseMissing", kStarCourse, Missing},
    {"HoleLeftOutOfItsCourse", kFirstCourse, LastHoleLeftOut},
    {"HoleCutInHalf", kHopHole, Half},
    {"HoleEmptied", kHopHole, Emptied},
    {"HoleOfRandomBytes", kHopHole, RandomBytes},
    {"HoleWithAZeroByteInside", kHopHole, ZeroInside},
};

// Every hole record's progress, course by course.
std::vector<std::string> ProgressOf(const Tumblequince& game) {
    std::vector<std::string> lines;
    for (const Ref<WobbleCourse>& course : game.courses) {
        for (int32_t i = 0; i < course->holes.Count(); ++i) {
            const HoleInfo* hole = course->holes[i];
            lines.push_back(Text(course->name) + " " + Text(hole->map) + " " + std::to_string(hole->playCount) + "/" +
                            std::to_string(hole->completeCount) + "/" + std::to_string(hole->score.x) + "/" +
                            Bits(hole->tokens));
        }
    }
    return lines;
}

// Two courses of two and one holes, all played, one star found, in a save.
class PlayedFilesTest : public GameRunTest {
protected:
    void SetUp() override {
        GameRunTest::SetUp();
        WriteCourse(kRootCourses, "First", CourseText(0, {{"Drop", 0}, {"Two", 0}}));
        WriteCourse(kRootCourses, "Star", CourseText(0, {{"Hop", 1}}));
        for (const char* hole : {"Drop", "Two", "Hop"}) {
            WriteHole(hole, std::string(hole) == "Hop" ? std::vector<std::string>{"Token1"} : std::vector<std::string>{});
        }
        std::string courses;
        int id = 1;
        for (const auto& [course, holes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"First", {"Drop", "Two"}}, {"Star", {"Hop"}}}) {
            courses += "\t\t<Course id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + course +
                       "</Name>\n\t\t\t<Holes length=\"" + std::to_string(holes.size()) + "\">\n";
            for (const std::string& hole : holes) {
                // Each hole played as many times as its id.
                const std::string holeId = std::to_string(id++);
                courses += "\t\t\t\t<HoleInfo id=\"" + holeId + "\">\n\t\t\t\t\t<Map>" + hole +
                           "</Map>\n\t\t\t\t\t<PlayCount>" + holeId +
                           "</PlayCount>\n\t\t\t\t\t<CompleteCount>2</CompleteCount>\n"
                           "\t\t\t\t\t<Score>55.5,90,70</Score>\n" +
                           (hole == "Hop" ? "\t\t\t\t\t<Tokens length=\"1\">1</Tokens>\n" : "") + "\t\t\t\t</HoleInfo>\n";
            }
            courses += "\t\t\t</Holes>\n\t\t</Course>\n";
        }
        Write(kSave, "<Tumblequince id=\"0\">\n\t<Courses length=\"2\">\n" + courses +
                         "\t</Courses>\n\t<Controls>Zoomy</Controls>\n\t<Volume>0.5</Volume>\n</Tumblequince>\n");
    }

    // A game made afresh over the files as they are now.
    Ref<Tumblequince> Reloaded() {
        Ref<Tumblequince> again = static_cast<Tumblequince*>(Tumblequince::Create());
        again->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), again.Get());
        return again;
    }

    // Every hole record's progress as the save holds it.
    const std::vector<std::string> played = {"First Drop 2/2/55.500000/", "First Two 3/2/55.500000/",
                                             "Star Hop 5/2/55.500000/1"};
};

// Then one file damaged, the game started and shut down.
class DamagedFileTest : public PlayedFilesTest, public ::testing::WithParamInterface<Damage> {};

}  // namespace

TEST_P(DamagedFileTest, RefusedWholeWithOneLineAndNoOtherProgressLost) {
    const Damage& damage = GetParam();
    const std::vector<std::string>& before = played;
    const std::string original = Read(damage.path);
    const std::string damaged = damage.damage(original);
    const bool save = std::string(damage.path) == kSave;
    const bool refusedElements = damage.damage == RefusedElements;
    const bool note = damage.damage == NoteBeforeAHoleRecord || damage.damage == NoteBeforeACourseRecord;
    const char* const stray = damage.damage == StrayTextBeforeAHoleRecord      ? kStrayBeforeAHole
                              : damage.damage == StrayTextFirstInACoursesHoles ? kStrayFirstInHoles
                              : damage.damage == StrayTextBeforeACourseRecord  ? kStrayBeforeACourse
                                                                               : nullptr;
    if (damage.besideCopies) {
        // Where an earlier version kept them, one of them good progress.
        Write("data/User/Games/Tumblequince.damaged.cog", original);
        Write("data/User/Games/Tumblequince.damaged2.cog", Half(original));
    }
    if (damaged == "<missing>") {
        std::filesystem::remove(folder + damage.path);
    } else {
        Write(damage.path, damaged);
    }
    // What a save killed on its way left behind.
    Write("data/User/Games/.Tumblequince.cog.7.tmp", "<Tumblequince id=\"0\">\n\t<Cour");

    {
        const LogCapture log;
        game->Run(ProgramArguments());
        if (std::string(damage.path) == kHopHole) {
            // The hole is read when it is played.
            game->LoadHole(game->courses[1]->holes[0]);
        }
        if (refusedElements) {
            // Kept as it was, and copied: nothing is written yet.
            EXPECT_EQ(Read(kSave), damaged);
            EXPECT_EQ(Read(std::string(kDamagedCopies) + "Tumblequince.damaged.cog"), damaged);
        }
        // The interface marks the game to be saved once it is under way.
        game->saveNeeded = 1;
        game->SaveState();
        const std::string file = std::filesystem::path(damage.path).stem().string();
        // The test's modules lack the game's own resources: only lines
        // about the player's files count.
        std::vector<std::string> errors;
        for (const std::string& line : log.Lines()) {
            if (line.find("**ERR** ") != std::string::npos &&
                (line.find(file) != std::string::npos || line.find("data/User") != std::string::npos)) {
                errors.push_back(line);
            }
        }
        // The course list is made from the files there are: a course file
        // gone is no refusal, an emptied one is; a course without one of
        // its holes is no damage at all.
        // A foreign element, stray text or a length past its body is passed
        // with a line of its own that names the save, before the line that
        // the save was read in part.
        const size_t expected = damaged == "<missing>" || damage.damage == LastHoleLeftOut ? 0u
                                : note || stray || refusedElements                         ? 2u
                                                                                           : 1u;
        EXPECT_EQ(errors.size(), expected) << ::testing::PrintToString(errors);
        if (note) {
            const std::string among = damage.damage == NoteBeforeAHoleRecord
                                          ? "WobbleCourse::Read passing the element Note among the saved hole "
                                            "records of course First in "
                                          : "Tumblequince::Read passing the element Note among the saved course "
                                            "records in ";
            EXPECT_EQ(log.Count("**ERR** " + among + folder + kSave), 1);
        }
        if (stray) {
            const std::string line = "**ERR** XMLObjectStream::NextElement passing the text \"" + std::string(stray) +
                                     "\" where an element belongs, at offset " +
                                     std::to_string(damaged.find(stray, damaged.find("<Courses"))) + " of " + folder +
                                     kSave;
            EXPECT_EQ(log.Count(line), 1) << line;
        }
        if (damage.damage == LastHoleLeftOut) {
            EXPECT_EQ(log.Count("++LOG++ WobbleCourse::Read keeps the saved record of hole Two of course First"), 1);
        }
    }
    EXPECT_FALSE(Exists("data/User/Games/.Tumblequince.cog.7.tmp"));
    if (save) {
        if (refusedElements) {
            // The star the body holds is read, where a refused list lost it,
            // and the file is kept as it was before the save replaced it.
            EXPECT_EQ(ProgressOf(*game), before);
        } else if (note || stray) {
            // The records after it are read all the same.
            EXPECT_EQ(ProgressOf(*game), before);
        } else {
            // Started as without a save.
            for (const std::string& line : ProgressOf(*game)) {
                EXPECT_NE(line.find(" -1/0/0.000000/"), std::string::npos) << line;
            }
        }
        // The copies an earlier version kept come first, under their names.
        if (damage.besideCopies) {
            EXPECT_EQ(Read(std::string(kDamagedCopies) + "Tumblequince.damaged.cog"), original);
            EXPECT_EQ(Read(std::string(kDamagedCopies) + "Tumblequince.damaged2.cog"), Half(original));
        }
        const std::string copy =
            std::string(kDamagedCopies) + (damage.besideCopies ? "Tumblequince.damaged3.cog" : "Tumblequince.damaged.cog");
        if (damaged == "<missing>") {
            EXPECT_FALSE(Exists(copy));
        } else {
            EXPECT_TRUE(Exists(copy));
            EXPECT_EQ(Read(copy), damaged);
        }
        // Nothing beside the save but the folder of copies.
        std::vector<std::string> games;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "data/User/Games")) {
            games.push_back(entry.path().filename().string());
        }
        std::sort(games.begin(), games.end());
        EXPECT_EQ(games, (std::vector<std::string>{"Damaged", "Tumblequince.cog"}));
        EXPECT_NE(Read(kSave), damaged);
        return;
    }
    // The file comes back whole: every record is as it was.
    Write(damage.path, original);
    EXPECT_EQ(ProgressOf(*Reloaded()), before);
}

INSTANTIATE_TEST_SUITE_P(, DamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

namespace {

// A hand edit of a player's file, or a paste into it, that once cost its
// records: the text put in, where, and what its line tells: the stray text
// as it quotes it, a root above (empty, or holding only text) by its name,
// or an element the game never writes, by its name.
struct HandEdit {
    std::string name;
    const char* path;
    enum Where { kAbove, kAmongRecords, kAfter } where;
    std::string text;
    enum Told { kStrayText, kEmptyRoot, kRootOfText, kForeignElement } told;
    std::string shown;
};

std::vector<HandEdit> HandEdits() {
    std::vector<HandEdit> edits = {
        {"SaveUnderAnEmptyRoot", kSave, HandEdit::kAbove, "<Tumblequince id=\"0\">\n</Tumblequince>\n",
         HandEdit::kEmptyRoot, ""},
        {"SaveUnderAnEmptyRootOnOneLine", kSave, HandEdit::kAbove, "<Tumblequince id=\"0\"></Tumblequince>",
         HandEdit::kEmptyRoot, ""},
        {"SaveUnderAnEmptyElement", kSave, HandEdit::kAbove, "<Tumblequince id=\"0\"/>\n", HandEdit::kEmptyRoot, ""},
        {"SaveWithALessThanBeforeADigit", kSave, HandEdit::kAmongRecords, "<1\n", HandEdit::kStrayText, "<1"},
        {"SaveWithACharacterAfterTheRoot", kSave, HandEdit::kAfter, "x\n", HandEdit::kStrayText, "x"},
        {"CourseUnderAnEmptyRoot", kFirstCourse, HandEdit::kAbove, "<Course id=\"0\">\n</Course>\n",
         HandEdit::kEmptyRoot, ""},
        {"CourseWithALessThanBeforeADigit", kFirstCourse, HandEdit::kAmongRecords, "<1\n", HandEdit::kStrayText, "<1"},
        {"CourseWithACharacterAfterTheRoot", kFirstCourse, HandEdit::kAfter, "x\n", HandEdit::kStrayText, "x"},
        {"HoleUnderAnEmptyRoot", kHopHole, HandEdit::kAbove, "<Hole id=\"0\">\n</Hole>\n", HandEdit::kEmptyRoot, ""},
        {"HoleWithALessThanBeforeADigit", kHopHole, HandEdit::kAmongRecords, "<1\n", HandEdit::kStrayText, "<1"},
        {"HoleWithACharacterAfterTheRoot", kHopHole, HandEdit::kAfter, "x\n", HandEdit::kStrayText, "x"},
        // An element name that begins outside ASCII is a name all the same:
        // taken for text, its end tag closed the list around it, and the
        // save was refused whole.
        {"SaveWithAnElementNamedOutsideAscii", kSave, HandEdit::kAmongRecords,
         "<\xC3\x89t\xC3\xA9>1</\xC3\x89t\xC3\xA9>\n", HandEdit::kForeignElement, "\xC3\x89t\xC3\xA9"},
    };
    // A root holding only text above was read as the whole file: every
    // record was gone, and for the comment and the "<" no line said that
    // the rest of the file was passed.
    const struct {
        const char* file;
        const char* path;
        const char* root;
    } files[] = {{"Save", kSave, "Tumblequince"}, {"Course", kFirstCourse, "Course"}, {"Hole", kHopHole, "Hole"}};
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"AWord", "x"}, {"AComment", "<!-- by hand -->"}, {"ALessThan", "<1"}, {"AWordAmongBlanks", " x "}};
    for (const auto& file : files) {
        for (const auto& text : texts) {
            const std::string root = file.root;
            edits.push_back({std::string(file.file) + "UnderARootOf" + text.name, file.path, HandEdit::kAbove,
                             "<" + root + " id=\"0\">" + text.text + "</" + root + ">\n", HandEdit::kRootOfText, ""});
        }
    }
    return edits;
}

// Among records: on a line of its own before the second record (a hole
// record of the save or the course, a node of the hole).
size_t PlaceOf(const HandEdit& edit, const std::string& bytes) {
    switch (edit.where) {
        case HandEdit::kAbove:
            return 0;
        case HandEdit::kAfter:
            return bytes.size();
        case HandEdit::kAmongRecords:
            break;
    }
    if (std::string(edit.path) == kHopHole) {
        return bytes.find("\t\t<Token");
    }
    const std::string record = std::string(edit.path) == kSave ? "\t\t\t\t<HoleInfo" : "\t\t<HoleInfo";
    return bytes.find(record, bytes.find(record) + 1);
}

class HandEditTest : public PlayedFilesTest, public ::testing::WithParamInterface<HandEdit> {};

}  // namespace

TEST_P(HandEditTest, CostsNoRecordAndIsToldAtTheStartAndTheSaveKept) {
    const HandEdit& edit = GetParam();
    const bool save = std::string(edit.path) == kSave;
    const bool hole = std::string(edit.path) == kHopHole;
    const std::string path = folder + edit.path;
    const std::string original = Read(edit.path);
    const size_t at = PlaceOf(edit, original);
    std::string edited = original;
    edited.insert(at, edit.text);
    Write(edit.path, edited);

    // Every record the save holds, three holes played and one star found,
    // is there after the start, and the hole of that star holds its rock
    // and its star.
    const LogCapture log;
    game->Run(ProgramArguments());
    if (hole) {
        // The hole is read when it is played.
        game->PlayHole(game->courses[1]->holes[0], true);
        Hole* scene = ObjectCast<Hole>(game->hole.Get());
        ASSERT_NE(scene, nullptr);
        // Its own nodes first, then what the start placed.
        std::vector<std::string> kids = KidNames(scene);
        kids.resize(std::min<size_t>(kids.size(), 2));
        EXPECT_EQ(kids, (std::vector<std::string>{"Rock", "Token1"}));
        ASSERT_EQ(TokenNames(scene), std::vector<std::string>{"Token1"});
        EXPECT_EQ(scene->Tokens()[0]->state, Token::kFoundBefore);
    }
    EXPECT_EQ(ProgressOf(*game), played);

    // Its line names the file and where the edit stands in it; then the
    // file is named as read only in part.
    const std::string root = original.substr(1, original.find(' ') - 1);
    const std::string rootAbove = "**ERR** XMLObjectStream::" + std::string(save ? "BindObject" : "ReadObject") +
                                  " passing the ";
    const std::string told[] = {
        "**ERR** XMLObjectStream::NextElement passing the text \"" + edit.shown +
            "\" where an element belongs, at offset " + std::to_string(at) + " of " + path,
        rootAbove + "empty element " + root + " before the root element, at offset 0 of " + path,
        rootAbove + "element " + root + " holding only text before the root element, at offset 0 of " + path,
        "**ERR** WobbleCourse::Read passing the element " + edit.shown +
            " among the saved hole records of course First in " + path};
    std::vector<std::string> expected = {
        told[edit.told],
        save ? "**ERR** System::LoadObject read " + path +
                   " only in part (1 error line while reading it); a copy of it is kept as " + folder +
                   kDamagedCopies + "Tumblequince.damaged.cog"
             : "**ERR** ObjectStream::ReadObject read " + path + " only in part (1 error line while reading it)"};
    // The test's modules lack the game's own resources: only lines about
    // the player's files and the hole's stars count.
    std::vector<std::string> errors;
    for (const std::string& line : log.Errors()) {
        if (line.find(edit.path) != std::string::npos || line.find("data/User") != std::string::npos ||
            line.find("Token") != std::string::npos) {
            errors.push_back(line);
        }
    }
    EXPECT_EQ(errors, expected);
    // The save's bytes are kept aside before the save writes over them.
    if (save) {
        EXPECT_EQ(Read(std::string(kDamagedCopies) + "Tumblequince.damaged.cog"), edited);
    } else {
        EXPECT_FALSE(Exists(kDamagedCopies));
    }

    // Nothing is lost at the save on the way out either.
    game->saveNeeded = 1;
    game->SaveState();
    EXPECT_EQ(ProgressOf(*Reloaded()), played);
}

INSTANTIATE_TEST_SUITE_P(, HandEditTest, ::testing::ValuesIn(HandEdits()),
                         [](const ::testing::TestParamInfo<HandEdit>& info) { return info.param.name; });
