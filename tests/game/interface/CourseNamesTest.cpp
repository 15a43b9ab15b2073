#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../CourseListTesting.h"
#include "../CourseTesting.h"
#include "../ProgressTesting.h"
#include "../RefusingServices.h"
#include "FileTrouble.h"
#include "LogCapture.h"
#include "OverlayTesting.h"
#include "game/GameKinds.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/interface/WobbleIcon.h"
#include "game/objects/WobbleSolver.h"
#include "object/Clock.h"
#include "ui/Joystick.h"

namespace {

constexpr const char* kShippedCourses = "app/native/Resources/Courses/";
constexpr const char* kShippedHoles = "app/native/Resources/Holes/";
constexpr const char* kOwnCourses = "data/User/Courses/";
constexpr const char* kOwnHoles = "data/User/Holes/";

// Every course's holes as a start shows them: the course's name, then each
// hole's Map with its plays, completions and found stars.
std::vector<std::string> ProgressLines(const Tumblequince& game) {
    std::vector<std::string> lines;
    for (const Ref<WobbleCourse>& course : game.courses) {
        std::string line = Text(course->name) + ":";
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            const HoleInfo* hole = course->holes[h];
            line += " " + Text(hole->map) + " " + std::to_string(hole->playCount) + "/" +
                    std::to_string(hole->completeCount) + "/" + Bits(hole->tokens);
        }
        lines.push_back(line);
    }
    return lines;
}

// A saved hole record as the game writes it: its plays, then its Map and
// its found stars.
std::string SavedHole(const char* map, int plays, const char* tokens) {
    return "\t\t\t\t<HoleInfo id=\"9\">\n\t\t\t\t\t<PlayCount>" + std::to_string(plays) +
           "</PlayCount>\n\t\t\t\t\t<Map>" + map + "</Map>\n\t\t\t\t\t<Tokens length=\"1\">" + tokens +
           "</Tokens>\n\t\t\t\t</HoleInfo>\n";
}

// A saved course record of the name and the saved hole records.
std::string SavedCourse(const char* name, const std::vector<std::string>& holes) {
    std::string text = "\t\t<Course id=\"1\">\n\t\t\t<Name>" + std::string(name) + "</Name>\n\t\t\t<Holes length=\"" +
                       std::to_string(holes.size()) + "\">\n";
    for (const std::string& h : holes) {
        text += h;
    }
    return text + "\t\t\t</Holes>\n\t\t</Course>\n";
}

// A saved game of the course records.
std::string SavedGame(const std::vector<std::string>& courses) {
    std::string text = "<Tumblequince id=\"0\">\n\t<Courses length=\"" + std::to_string(courses.size()) + "\">\n";
    for (const std::string& c : courses) {
        text += c;
    }
    return text + "\t</Courses>\n</Tumblequince>\n";
}

// The lines in the order of their text: a list is sorted at the start that
// builds it, by names, and the order of two of one name is the folder's.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether two listed courses go by one name.
bool NamesRepeat(const Tumblequince& game) {
    std::set<std::string> names;
    for (const Ref<WobbleCourse>& course : game.courses) {
        if (!names.insert(Text(course->name)).second) {
            return true;
        }
    }
    return false;
}

// The shipped "First Flight" (two holes, a star in the first) and "Star
// Trail", two copies of the player's own as Copy Course names them,
// "mycourse" and "mycourse 1", and a course "Gone", with hole files of their
// own; the game over them with its menus, a keyboard, and the progress host
// it is. The game has read its save and is past the point where it saves.
class CourseNamesTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kShippedCourses, kShippedHoles, kOwnCourses, kOwnHoles}) {
            std::filesystem::create_directories(folder + path);
        }
        WriteFiles();
        LoadRootAndUser();
        menus = new WobbleUI(game.Get());
        game->ReplaceInterface(menus.Get());
        menus->uiTexture = texture;
        menus->smallFont = overlay->smallFont;
        menus->captionFont = overlay->captionFont;
        menus->largeFont = overlay->largeFont;
        platform->AddDevice(&keyboard);
        CurrentKeyboardDevice() = &keyboard;
        ProgressHost::SetCurrent(game.Get());
        Restart();
    }

    void TearDown() override {
        ProgressHost::SetCurrent(nullptr);
        menus->RecordEditor().DetachFromAll();
        CurrentKeyboardDevice() = nullptr;
        platform->TakeOutDevice(platform->Devices().Find(&keyboard));
        game->ReplaceInterface(nullptr);
        menus = nullptr;
        OverlayTest::TearDown();
    }

    // The courses' and holes' files as the set-up has them, and no save.
    void WriteFiles() {
        std::filesystem::remove_all(folder + "data/User");
        for (const char* path : {kOwnCourses, kOwnHoles}) {
            std::filesystem::create_directories(folder + path);
        }
        Write(std::string(kShippedCourses) + "FirstFlight.cog", CourseText(1, {{"FirstHop", 1}, {"BarrelRoll", 0}}));
        Write(std::string(kShippedCourses) + "StarTrail.cog", CourseText(2, {{"StarHop", 0}}));
        Write(std::string(kOwnCourses) + "mycourse.cog", CourseText(0, {{"FirstHop1", 1}, {"BarrelRoll1", 0}}));
        Write(std::string(kOwnCourses) + "mycourse1.cog", CourseText(0, {{"FirstHop2", 1}}));
        Write(std::string(kOwnCourses) + "Gone.cog", CourseText(0, {{"GoneHop", 0}}));
        for (const char* map : {"FirstHop", "BarrelRoll", "StarHop"}) {
            Write(std::string(kShippedHoles) + map + ".cog", "<Hole/>");
        }
        for (const char* map : {"FirstHop1", "BarrelRoll1", "FirstHop2", "GoneHop"}) {
            Write(std::string(kOwnHoles) + map + ".cog", "<Hole/>");
        }
    }

    // The fixture's game starts again over the files: the course list
    // scanned and the save read.
    void Restart() {
        game->course = nullptr;
        game->courses.Clear();
        game->unmatchedCourses.Clear();
        game->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), game.Get());
        game->saveNeeded = 1;
    }

    // The first hole of every course with holes played to its end, its star
    // found, and the game saved as a play's results save it.
    static void PlayEachCourse(Tumblequince& player) {
        for (const Ref<WobbleCourse>& course : player.courses) {
            if (course->holes.IsEmpty()) {
                continue;
            }
            HoleInfo* hole = course->holes[0];
            hole->AddResult(3, 4000, 120.0f, true);
            if (hole->tokens.Size() > 0) {
                hole->tokens.Set(0);
            }
        }
        player.progressDirty = 1;
        player.SaveState();
    }

    // A start of the game as another run: what it shows, then what it
    // shows once each course was played again and it left as a run leaves
    // (each in the order of Sorted).
    struct Run {
        std::vector<std::string> shown;
        std::vector<std::string> left;
        bool namesRepeat;
    };
    Run StartPlayAndLeave() {
        const Ref<Tumblequince> run = static_cast<Tumblequince*>(Tumblequince::Create());
        run->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), run.Get());
        run->saveNeeded = 1;
        Run seen{Sorted(ProgressLines(*run)), {}, NamesRepeat(*run)};
        PlayEachCourse(*run);
        seen.left = Sorted(ProgressLines(*run));
        run->SaveState();
        return seen;
    }

    WobbleCourse* Listed(const char* name) const {
        for (const Ref<WobbleCourse>& course : game->courses) {
            if (Text(course->name) == name) {
                return course.Get();
            }
        }
        return nullptr;
    }

    // A command as its button gives it, once input is no longer blocked.
    void Press(int32_t command, int32_t value) {
        EngineClock()->realTime = menus->InputBlockedUntil;
        menus->RunCommand(command, value);
    }

    // The record's icon in the list, pressed.
    void PressIcon(const RowMenu& list, const WobbleData* record) {
        for (int32_t i = 0; i < list.ItemCount(); ++i) {
            const WobbleIcon* icon = dynamic_cast<const WobbleIcon*>(list.At(i));
            if (icon && icon->Record() == record) {
                Press(icon->Action().id, icon->Action().value);
                return;
            }
        }
        ADD_FAILURE() << "no icon of " << Text(record->GetName()) << " in the list";
    }

    // The command's list of the course editor, then the course's icon in
    // it.
    void Choose(int32_t command, const WobbleCourse* course) {
        Press(WobbleUI::kCourseEditor, -1);
        Press(command, -1);
        PressIcon(menus->CourseMenu(), course);
    }

    // The command's list of the course's stunts in Build, then the stunt's
    // icon in it.
    void ChooseStunt(int32_t command, const WobbleCourse* course, const HoleInfo* hole) {
        Choose(WobbleUI::kEditCourse, course);
        Press(command, -1);
        PressIcon(menus->HoleMenu(), hole);
    }

    // The name typed into the record editor when it is open; Enter then.
    void Name(const std::string& typed, bool enter = true) {
        if (!menus->RecordEditor().Record()) {
            return;
        }
        for (const char c : typed) {
            keyboard.OfferKeyDown(static_cast<unsigned char>(c), 0);
        }
        if (enter) {
            keyboard.OfferKeyDown(10, 0);
        }
    }

    Keyboard keyboard;
    Ref<WobbleUI> menus;
};

}  // namespace

// Whichever way a name is given, no two courses go by it; each course keeps
// its plays and stars through a kill right after the name was given and two
// starts after it, each with plays of its own.
TEST_F(CourseNamesTest, EveryNameGivenStaysApartAndEveryCourseKeepsItsPlays) {
    enum How { kEditInfo, kCopy, kNew };
    struct Case {
        const char* what;
        How how;
        const char* course;  // the course edited or copied
        const char* typed;
        const char* becomes;       // the name it goes by after Enter
        const char* file;          // its course file, in "User"
        const char* gone;          // a course file of "User" gone since
        bool unwritable = false;   // "User"'s course folder cannot be written
        const char* away = "";     // a course file of "User" away for the run
    };
    const Case cases[] = {
        {"Edit Info to the other copy's name", kEditInfo, "mycourse 1", "mycourse", "mycourse 1", "mycourse1", ""},
        {"Edit Info to a shipped course's name", kEditInfo, "mycourse", "First Flight", "First Flight 1",
         "FirstFlight1", "mycourse"},
        {"Edit Info to the other shipped course's name", kEditInfo, "mycourse 1", "Star Trail", "Star Trail 1",
         "StarTrail1", "mycourse1"},
        {"Edit Info to a free name, blanks around it", kEditInfo, "mycourse", " Yours ", "Yours", "Yours",
         "mycourse"},
        // A course without a name is a "Course", as its file is.
        {"Edit Info to no name", kEditInfo, "mycourse", "\b\b\b\b\b\b\b\b", "Course", "Course", "mycourse"},
        {"Copy Course named as the other copy", kCopy, "mycourse", "mycourse 1", "mycourse 11", "mycourse11", ""},
        {"New Course named as a shipped course", kNew, "", "First Flight", "First Flight 1", "FirstFlight1", ""},
        // Its file is the game's own and keeps its name; so does the course.
        {"Edit Info on a shipped course", kEditInfo, "First Flight", "Mine2", "First Flight", "", ""},
        {"Edit Info into a folder that cannot be written", kEditInfo, "mycourse", "Yours", "mycourse", "mycourse",
         "", true},
        // The saved game keeps that course's progress under its name.
        {"Edit Info to the name of a course away for the run", kEditInfo, "mycourse", "Gone", "Gone 1", "Gone1",
         "mycourse", false, "Gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFiles();
        Restart();
        PlayEachCourse(*game);
        const std::string away = std::string(kOwnCourses) + c.away + ".cog";
        const std::string awayText = Read(away);
        if (*c.away) {
            std::filesystem::remove(folder + away);
            Restart();
        }
        WobbleCourse* edited = Listed(c.course);
        ASSERT_TRUE(c.how == kNew || edited);
        const std::set<std::string> before = FilesIn(folder + kOwnCourses);
        const LogCapture log;
        {
            const WithoutOverride asAnyone;
            if (c.unwritable) {
                chmod((folder + kOwnCourses).c_str(), 0555);
            }
            if (c.how == kNew) {
                Press(WobbleUI::kNewCourse, -1);
            } else {
                Choose(c.how == kCopy ? WobbleUI::kCopyCourse : WobbleUI::kEditCourseInfo, edited);
            }
            WobbleCourse* named = c.how == kEditInfo ? edited : game->course.Get();
            Name(c.typed);
            chmod((folder + kOwnCourses).c_str(), 0755);
            ASSERT_TRUE(named);
            EXPECT_EQ(Text(named->name), c.becomes);
            EXPECT_EQ(Text(named->fileName), *c.file ? std::string(c.file) : Text(edited->fileName));
        }
        EXPECT_FALSE(menus->RecordEditor().Record());
        EXPECT_FALSE(NamesRepeat(*game));
        std::set<std::string> files = before;
        if (*c.file) {
            files.insert(std::string(c.file) + ".cog");
        }
        files.erase(std::string(c.gone) + ".cog");
        EXPECT_EQ(FilesIn(folder + kOwnCourses), files);
        if (c.unwritable) {
            EXPECT_EQ(log.Count("**ERR** WobbleCourse::CommitEdits Unable to create/open ObjectStream for Yours.cog"),
                      1);
        }
        if (!*c.file) {
            EXPECT_EQ(log.Count("**ERR** WobbleUI::EditRecord refusing read-only First Flight"), 1);
            ASSERT_TRUE(menus->Notice());
            EXPECT_EQ(Text(menus->Notice()->Sentence()), "Not renamed: it came with the game");
        }
        if (c.unwritable) {
            ASSERT_TRUE(menus->Notice());
            EXPECT_EQ(Text(menus->Notice()->Sentence()), "Not renamed: the courses folder cannot be written");
        }
        if (*c.file && !c.unwritable) {
            // A name given says nothing.
            EXPECT_TRUE(!menus->Notice() || menus->IndexOf(menus->Notice()) < 0);
        }

        // Killed now: the run never reaches its exit's save.
        const Run first = StartPlayAndLeave();
        EXPECT_EQ(first.shown, Sorted(ProgressLines(*game)));
        EXPECT_FALSE(first.namesRepeat);
        const Run second = StartPlayAndLeave();
        EXPECT_EQ(second.shown, first.left);
        EXPECT_FALSE(second.namesRepeat);
        if (*c.away) {
            // Back, it finds its own progress.
            Write(away, awayText);
            const std::vector<std::string> back = StartPlayAndLeave().shown;
            EXPECT_NE(std::find(back.begin(), back.end(), std::string(c.away) + ": GoneHop 3/1/"), back.end());
        }
    }
}

// A save written while two courses went by one name holds two records of
// that name: each course's holes take their own progress back at every
// start, a stale copy of one course's hole records kept among the other's
// taking nothing from it. Edit Info then sets one apart, its plays with it.
TEST_F(CourseNamesTest, TwoCoursesSavedUnderOneNameEachKeepTheirPlays) {
    Write(std::string(kOwnCourses) + "mycourse1.cog",
          "<Course id=\"0\">\n\t<Name>mycourse</Name>\n" + CourseText(0, {{"FirstHop2", 1}}).substr(16));
    // The first course's record, then the second's with the first's holes
    // as an earlier run kept them beside its own.
    Write("data/User/Games/Tumblequince.cog",
          SavedGame({SavedCourse("mycourse", {SavedHole("FirstHop1", 9, "1")}),
                     SavedCourse("mycourse", {SavedHole("FirstHop2", 4, "1"), SavedHole("FirstHop1", 6, "0")})}));
    const LogCapture log;
    Restart();
    EXPECT_EQ(log.Count(" keeps the saved record of "), 0);
    EXPECT_EQ(Sorted(ProgressLines(*game)),
              (std::vector<std::string>{"First Flight: FirstHop -1/0/0 BarrelRoll -1/0/", "Gone: GoneHop -1/0/",
                                        "Star Trail: StarHop -1/0/", "mycourse: FirstHop1 9/0/1 BarrelRoll1 -1/0/",
                                        "mycourse: FirstHop2 4/0/1"}));
    PlayEachCourse(*game);
    const Run first = StartPlayAndLeave();
    EXPECT_EQ(first.shown, Sorted(ProgressLines(*game)));
    const Run second = StartPlayAndLeave();
    EXPECT_EQ(second.shown, first.left);

    // A third course of that name without holes, listed last, takes none of
    // their holes for its own.
    game->courses.Clear();
    game->ScanArchive();
    const Ref<WobbleCourse> empty = new WobbleCourse();
    empty->name = String::Wrap("mycourse");
    game->courses.Append(empty);
    platform->LoadObject(String::Wrap("Tumblequince"), game.Get());
    std::vector<std::string> withEmpty = second.left;
    withEmpty.push_back("mycourse:");
    EXPECT_EQ(Sorted(ProgressLines(*game)), Sorted(withEmpty));

    // Enter without typing: the name the other course has is made apart,
    // past the name of the other's file.
    Restart();
    WobbleCourse* earlier = nullptr;
    for (const Ref<WobbleCourse>& course : game->courses) {
        if (!course->holes.IsEmpty() && course->holes[0]->map.EqualsText("FirstHop1")) {
            earlier = course.Get();
        }
    }
    ASSERT_TRUE(earlier);
    Choose(WobbleUI::kEditCourseInfo, earlier);
    Name("");
    EXPECT_EQ(Text(earlier->name), "mycourse 2");
    EXPECT_EQ(FilesIn(folder + kOwnCourses), (std::set<std::string>{"Gone.cog", "mycourse1.cog", "mycourse2.cog"}));
    EXPECT_FALSE(NamesRepeat(*game));
    const Run after = StartPlayAndLeave();
    EXPECT_EQ(after.shown, Sorted(ProgressLines(*game)));
    EXPECT_FALSE(after.namesRepeat);
}

// A name typed and never entered is no course's: the program's exit saves
// the course under the name its file holds.
TEST_F(CourseNamesTest, ANameTypedWhenTheProgramLeavesIsNotTheCoursesName) {
    PlayEachCourse(*game);
    WobbleCourse* mine = Listed("mycourse");
    Choose(WobbleUI::kEditCourseInfo, mine);
    Name("Yo", false);
    ASSERT_EQ(Text(mine->name), "Yo");
    game->Shutdown();
    EXPECT_EQ(Text(mine->name), "mycourse");
    EXPECT_FALSE(menus->RecordEditor().Record());
    EXPECT_EQ(StartPlayAndLeave().shown, Sorted(ProgressLines(*game)));
}

// A player's course file that was read only in part keeps its bytes aside
// before a rename or a deletion takes it, and the renamed file holds every
// hole entry that was read.
TEST_F(CourseNamesTest, ACourseFileReadInPartIsKeptBeforeItGoesAndItsRenameLosesNoEntry) {
    struct Damage {
        const char* what;
        const char* text;
        bool aboveRoot;  // else put before the second hole entry's line
    };
    const Damage damages[] = {
        {"a stray \"<\"", "<\n", false},
        {"a \"<\" before a digit", "<1\n", false},
        {"an entry whose id is past the file", "\t\t<HoleInfo id=\"99999\">\n\t\t</HoleInfo>\n", false},
        {"an empty root above the course's", "<Course id=\"0\"></Course>\n", true},
    };
    const std::string copy = std::string(kOwnCourses) + "Damaged/mycourse.damaged.cog";
    for (const Damage& d : damages) {
        for (const int32_t command : {WobbleUI::kEditCourseInfo, WobbleUI::kDeleteCourse}) {
            SCOPED_TRACE(std::string(d.what) + (command == WobbleUI::kDeleteCourse ? ", deleted" : ", renamed"));
            WriteFiles();
            std::string text = CourseText(0, {{"FirstHop1", 1}, {"BarrelRoll1", 0}, {"FirstHop2", 0}});
            text.insert(d.aboveRoot ? 0 : text.rfind('\n', text.find("<HoleInfo id=\"2\"")) + 1, d.text);
            Write(std::string(kOwnCourses) + "mycourse.cog", text);
            Restart();
            PlayEachCourse(*game);
            WobbleCourse* mine = Listed("mycourse");
            ASSERT_TRUE(mine);
            std::vector<std::string> maps;
            for (int32_t h = 0; h < mine->holes.Count(); ++h) {
                maps.push_back(Text(mine->holes[h]->map));
            }
            const LogCapture log;
            Choose(command, mine);
            Name("Yours");
            EXPECT_EQ(Read(copy), text);
            const char* operation =
                command == WobbleUI::kDeleteCourse ? "WobbleUI::DeleteCourse" : "WobbleCourse::CommitEdits";
            EXPECT_EQ(log.Count("++LOG++ " + std::string(operation) + " keeps a copy of " + folder + kOwnCourses +
                                "mycourse.cog, read only in part, as " + folder + copy),
                      1);
            EXPECT_FALSE(Exists(std::string(kOwnCourses) + "mycourse.cog"));
            if (command == WobbleUI::kDeleteCourse) {
                continue;
            }
            const std::string written = Read(std::string(kOwnCourses) + "Yours.cog");
            size_t entries = 0;
            for (size_t at = written.find("<HoleInfo"); at != std::string::npos;
                 at = written.find("<HoleInfo", at + 1)) {
                ++entries;
            }
            EXPECT_EQ(entries, maps.size()) << written;
            size_t at = 0;
            for (const std::string& map : maps) {
                if (!map.empty()) {
                    at = written.find("<Map>" + map + "</Map>", at);
                    EXPECT_NE(at, std::string::npos) << map << "\n" << written;
                }
            }
            // The file written is whole: a second rename keeps no further
            // copy.
            Choose(WobbleUI::kEditCourseInfo, mine);
            Name("Ours");
            EXPECT_TRUE(Exists(std::string(kOwnCourses) + "Ours.cog"));
            EXPECT_EQ(FilesIn(folder + kOwnCourses + "Damaged"), std::set<std::string>{"mycourse.damaged.cog"});
            EXPECT_EQ(StartPlayAndLeave().shown, Sorted(ProgressLines(*game)));
        }
    }
}

// A player's hole file read in part keeps its bytes in Holes/Damaged/ before
// Delete Stunt or Delete Course takes it, as does one refused whole, and a
// whole one goes with no copy; reading it to tell leaves the world behind the
// menus current. Where no copy can be kept nothing goes: the file, its record
// and its course stay as they are. So it is for a course file read in part
// that a rename (of the course, or of a stunt, which writes it) or Delete
// Course would take.
TEST_F(CourseNamesTest, AFileReadInPartGoesOnlyOnceItsBytesAreKept) {
    struct Case {
        std::string what;
        int32_t command;
        const HoleFileEdit* holeEdit;  // none: a whole hole file
        bool courseInPart;
        bool noRoom;  // beside the file read in part
        bool cutShort = false;  // the hole file, refused whole
    };
    std::vector<Case> cases;
    for (const int32_t command : {WobbleUI::kDeleteStunt, WobbleUI::kDeleteCourse}) {
        const std::string how = command == WobbleUI::kDeleteStunt ? "Delete Stunt, " : "Delete Course, ";
        cases.push_back({how + "a whole hole file", command, nullptr, false, false});
        for (const HoleFileEdit& edit : kHoleFileEdits) {
            cases.push_back({how + edit.what, command, &edit, false, false});
        }
        cases.push_back({how + "a hole file cut short", command, nullptr, false, false, true});
        cases.push_back({how + "no room for a copy of the hole file", command, &kHoleFileEdits[0], false, true});
    }
    cases.push_back({"Edit Info, no room for a copy of the course file", WobbleUI::kEditCourseInfo, nullptr, true,
                     true});
    cases.push_back({"Delete Course, no room for a copy of the course file", WobbleUI::kDeleteCourse, nullptr, true,
                     true});
    cases.push_back({"Edit Info on the stunt, no room for a copy of the course file", WobbleUI::kEditStuntInfo,
                     nullptr, true, true});

    const std::string holeFile = std::string(kOwnHoles) + "FirstHop1.cog";
    const std::string courseFile = std::string(kOwnCourses) + "mycourse.cog";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFiles();
        std::string holeText = c.holeEdit ? HandEditedHoleText(*c.holeEdit) : TemplateText({"Rock", "Reed"});
        if (c.cutShort) {
            holeText.resize(holeText.size() / 2);
        }
        std::string courseText = CourseText(0, {{"FirstHop1", 1}, {"BarrelRoll1", 0}});
        if (c.courseInPart) {
            courseText.insert(courseText.find("\t\t<HoleInfo id=\"2\""), "<1\n");
        }
        Write(holeFile, holeText);
        Write(courseFile, courseText);
        Restart();
        // Held: a deletion that should not have been takes them.
        const Ref<WobbleCourse> mine(Listed("mycourse"));
        ASSERT_TRUE(mine);
        const Ref<HoleInfo> hop(mine->holes[0]);
        const std::string inPart = c.courseInPart ? courseFile : holeFile;
        if (c.noRoom) {
            TakeEveryCopyPlace(folder + (c.courseInPart ? kOwnCourses : kOwnHoles),
                               c.courseInPart ? "mycourse" : "FirstHop1");
        }
        const Ref<PhysicsWorld> behindMenus = new WobbleSolver();
        const LogCapture log;
        if (c.command == WobbleUI::kDeleteStunt || c.command == WobbleUI::kEditStuntInfo) {
            ChooseStunt(c.command, mine.Get(), hop.Get());
        } else {
            Choose(c.command, mine.Get());
        }
        Name("Yours");
        EXPECT_EQ(PhysicsWorld::Current(), behindMenus.Get());
        PhysicsWorld::ReleaseCurrent();

        const char* operation = c.command == WobbleUI::kDeleteStunt    ? "WobbleUI::DeleteStunt"
                                : c.command == WobbleUI::kDeleteCourse ? "WobbleUI::DeleteCourse"
                                                                       : "WobbleCourse::CommitEdits";
        if (c.noRoom) {
            EXPECT_EQ(log.Count("**ERR** " + std::string(operation) + " leaves " + folder + inPart +
                                " as it is: it was read only in part, and no copy of it could be kept ("),
                      1);
            // And the screen says so, over the list it goes back to.
            const NoticeBox* notice = menus->Notice();
            ASSERT_TRUE(notice);
            EXPECT_GE(menus->IndexOf(notice), 0);
            const bool deleted = c.command == WobbleUI::kDeleteStunt || c.command == WobbleUI::kDeleteCourse;
            EXPECT_EQ(Text(notice->Sentence()), std::string(deleted ? "Not deleted: " : "Not renamed: ") +
                                                    (c.courseInPart ? "the course file could not be kept"
                                                                    : "the hole file could not be kept"));
            EXPECT_EQ(Read(holeFile), holeText);
            EXPECT_EQ(Read(courseFile), courseText);
            EXPECT_EQ(Listed("mycourse"), mine.Get());
            EXPECT_EQ(mine->holes.IndexOf(hop.Get()), 0);
            EXPECT_EQ(Text(hop->map), "FirstHop1");
            continue;
        }
        const std::string copy = std::string(kOwnHoles) + "Damaged/FirstHop1.damaged.cog";
        if (c.holeEdit || c.cutShort) {
            EXPECT_EQ(Read(copy), holeText);
            EXPECT_EQ(log.Count("++LOG++ " + std::string(operation) + " keeps a copy of " + folder + holeFile +
                                ", read only in part, as " + folder + copy),
                      1);
        } else {
            EXPECT_FALSE(Exists(std::string(kOwnHoles) + "Damaged"));
        }
        EXPECT_FALSE(Exists(holeFile));
        EXPECT_TRUE(Exists(std::string(kOwnHoles) + "BarrelRoll1.cog") == (c.command == WobbleUI::kDeleteStunt));
        EXPECT_TRUE(Exists(courseFile) == (c.command == WobbleUI::kDeleteStunt));
    }
}


// A rename is done only as far as the saved game follows it: where the save
// cannot be written the course keeps its name, its file as it was and its
// progress, at once and at the next start, and a line says so. A file that
// cannot be deleted on the way is named in a line of its own: an old file
// left beside the renamed one is the course once more, without progress.
TEST_F(CourseNamesTest, ARenameTheSavedGameCannotFollowIsUndoneAndAFileLeftIsTold) {
    enum Unsaved { kSaved, kReadOnlyFolder, kFullDisk };
    struct Case {
        const char* what;
        const char* typed;
        Unsaved unsaved;                 // why the save cannot be written
        const char* undeletable;         // a course file that is never deleted
        const char* becomes;             // the course's name and file after Enter
        std::set<std::string> files;     // the course files after Enter
        std::vector<std::string> lines;  // logged once each
        const char* atNextStart;         // the renamed course's line; mycourse's as it was where empty
        const char* leftBehind = "";     // another course's line at the next start
    };
    const std::string courses = folder + kOwnCourses;
    const std::string commit = "**ERR** WobbleCourse::CommitEdits ";
    const std::string undone = commit + "undoing the rename of mycourse to ";
    // Said with what the files hold after it.
    const std::string unsaved = ": the saved game could not be written under the new name; mycourse.cog holds the "
                                "course as it was";
    const Case cases[] = {
        {"to a file of its own", "Yours", kReadOnlyFolder, "", "mycourse",
         {"Gone.cog", "mycourse.cog", "mycourse1.cog"}, {undone + "Yours" + unsaved}, ""},
        // The file keeps its name and is written over: it takes its bytes
        // back.
        {"in its own file", "my course", kReadOnlyFolder, "", "mycourse",
         {"Gone.cog", "mycourse.cog", "mycourse1.cog"}, {undone + "my course" + unsaved}, ""},
        // The course file fits, the save does not.
        {"to a file of its own on a disk that is nearly full", "Yours", kFullDisk, "", "mycourse",
         {"Gone.cog", "mycourse.cog", "mycourse1.cog"}, {undone + "Yours" + unsaved}, ""},
        {"with a new file that cannot be deleted", "Yours", kReadOnlyFolder, "Yours.cog", "mycourse",
         {"Gone.cog", "Yours.cog", "mycourse.cog", "mycourse1.cog"},
         {undone + "Yours" + unsaved + ", and Yours.cog stays beside it",
          commit + "unable to delete " + courses + "Yours.cog: the course's progress stays with mycourse"},
         "", "Yours: FirstHop1 -1/0/0 BarrelRoll1 -1/0/"},
        {"with an old file that cannot be deleted", "Yours", kSaved, "mycourse.cog", "Yours",
         {"Gone.cog", "Yours.cog", "mycourse.cog", "mycourse1.cog"},
         {commit + "unable to delete " + courses +
          "mycourse.cog: it stays beside Yours, which holds the course Yours and its progress, the two sharing "
          "their hole files"},
         "Yours: FirstHop1 3/1/1 BarrelRoll1 -1/0/", "mycourse: FirstHop1 -1/0/0 BarrelRoll1 -1/0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFiles();
        Restart();
        PlayEachCourse(*game);
        WobbleCourse* mine = Listed("mycourse");
        ASSERT_TRUE(mine);
        const std::vector<std::string> played = Sorted(ProgressLines(*game));
        const std::string file = Read(std::string(kOwnCourses) + "mycourse.cog");
        const LogCapture log;
        {
            const WithoutOverride asAnyone;
            const RefusingServices refused({c.undeletable});
            if (c.unsaved == kReadOnlyFolder) {
                chmod((folder + "data/User/Games").c_str(), 0555);
            }
            Choose(WobbleUI::kEditCourseInfo, mine);
            std::unique_ptr<FileSizeLimit> full;
            if (c.unsaved == kFullDisk) {
                full = std::make_unique<FileSizeLimit>(1024);
            }
            Name(c.typed);
            chmod((folder + "data/User/Games").c_str(), 0755);
        }
        EXPECT_EQ(Text(mine->name), c.becomes);
        EXPECT_EQ(Text(mine->fileName), std::string(c.becomes) == "Yours" ? "Yours" : "mycourse");
        EXPECT_EQ(FilesIn(courses), c.files);
        for (const std::string& line : c.lines) {
            EXPECT_EQ(log.Count(line), 1) << line;
        }
        std::vector<std::string> expected = played;
        if (*c.atNextStart) {
            expected.erase(std::find(expected.begin(), expected.end(), "mycourse: FirstHop1 3/1/1 BarrelRoll1 -1/0/"));
            expected.push_back(c.atNextStart);
        } else {
            EXPECT_EQ(Read(std::string(kOwnCourses) + "mycourse.cog"), file);
            EXPECT_EQ(Sorted(ProgressLines(*game)), played);
        }
        if (*c.leftBehind) {
            expected.push_back(c.leftBehind);
        }
        // Killed now: the next start shows what the files and the save hold.
        EXPECT_EQ(StartPlayAndLeave().shown, Sorted(expected));
    }
}

// A commit that renames no course (Delete Stunt, a stunt's record named in
// Edit Info) while the saved game cannot be written: the course file it
// wrote is the course's all the same, there and listed at the next start.
TEST_F(CourseNamesTest, ACommitWithoutARenameTheSavedGameCannotFollowKeepsTheCourse) {
    const std::string courseFile = std::string(kOwnCourses) + "mycourse.cog";
    for (const int32_t command : {WobbleUI::kDeleteStunt, WobbleUI::kEditStuntInfo}) {
        SCOPED_TRACE(command == WobbleUI::kDeleteStunt ? "Delete Stunt" : "Edit Info on a stunt");
        WriteFiles();
        Restart();
        PlayEachCourse(*game);
        WobbleCourse* mine = Listed("mycourse");
        ASSERT_TRUE(mine);
        const Ref<HoleInfo> roll(mine->holes[1]);
        {
            const WithoutOverride asAnyone;
            chmod((folder + "data/User/Games").c_str(), 0555);
            ChooseStunt(command, mine, roll.Get());
            Name("Yours");
            chmod((folder + "data/User/Games").c_str(), 0755);
        }
        EXPECT_TRUE(Exists(courseFile));
        const std::vector<std::string> shown = StartPlayAndLeave().shown;
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const std::string& line) { return line.rfind("mycourse:", 0) == 0; }),
                  1);
    }
}

// Each saved course record's holes go to the holes of that record's course
// alone: a record another course keeps for a Map the first course lists
// stays that course's.
TEST_F(CourseNamesTest, ASavedHoleRecordGoesToItsOwnCoursesHoleAlone) {
    // mycourse no longer lists FirstHop, and keeps its record (a hole it
    // listed once under the shipped hole's Map).
    Write("data/User/Games/Tumblequince.cog",
          SavedGame({SavedCourse("First Flight", {SavedHole("FirstHop", 2, "1")}),
                     SavedCourse("mycourse", {SavedHole("FirstHop1", 9, "0"), SavedHole("FirstHop", 7, "0")})}));
    Restart();
    const std::vector<std::string> shown = Sorted(ProgressLines(*game));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "First Flight: FirstHop 2/0/1 BarrelRoll -1/0/"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "mycourse: FirstHop1 9/0/0 BarrelRoll1 -1/0/"), shown.end());
    // The kept record stays with its course through the saves after.
    const Run first = StartPlayAndLeave();
    EXPECT_EQ(first.shown, shown);
    EXPECT_EQ(StartPlayAndLeave().shown, first.left);
    EXPECT_NE(Read("data/User/Games/Tumblequince.cog").find("<PlayCount>7</PlayCount>"), std::string::npos);
}

// A course file of the player's own under a shipped course's file name
// stands in for that course, its progress with it. Deleted, it gives the
// shipped course back at once with the plays, completions and times played
// on both added together and every star found on either, and after the
// exit's save so does the next start.
// Renamed in Edit Info, it takes the progress to its new name, as a rename
// does, and the shipped course is back at the next start without any.
TEST_F(CourseNamesTest, AStandInDeletedGivesItsProgressBackToTheShippedCourse) {
    struct Case {
        const char* what;
        std::string standIn;
        const char* name;  // the stand-in's
        bool deleted;      // else renamed "Mine"
        std::vector<std::string> atNextStart;
        int firstHopTime;  // then, in the course that holds the progress
    };
    const std::string copy = CourseText(1, {{"FirstHop", 1}, {"BarrelRoll", 0}});
    // It keeps the saved record of the hole it leaves out.
    const std::string shorter = CourseText(1, {{"FirstHop", 1}});
    // The saved game keeps the shipped course's record under its name, and
    // the stand-in's plays are its own: they add up.
    const std::string named = "<Course id=\"0\">\n\t<Name>Other Flight</Name>\n" + copy.substr(16);
    const std::string shipped = "First Flight: FirstHop 6/2/1 BarrelRoll 2/1/";
    const std::string fresh = "First Flight: FirstHop -1/0/0 BarrelRoll -1/0/";
    const Case cases[] = {
        {"a copy of the shipped file, deleted", copy, "First Flight", true, {shipped}, 8000},
        {"a copy leaving a played hole out, deleted", shorter, "First Flight", true, {shipped}, 8000},
        {"a copy under a name of its own, deleted", named, "Other Flight", true, {shipped}, 8000},
        {"a copy of the shipped file, renamed", copy, "First Flight", false,
         {fresh, "Mine: FirstHop 6/2/1 BarrelRoll 2/1/"}, 8000},
        {"a copy leaving a played hole out, renamed", shorter, "First Flight", false, {fresh, "Mine: FirstHop 6/2/1"},
         8000},
    };
    const std::string standInFile = std::string(kOwnCourses) + "FirstFlight.cog";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFiles();
        Restart();
        Listed("First Flight")->holes[1]->AddResult(2, 1500, 5.0f, true);
        PlayEachCourse(*game);
        Write(standInFile, c.standIn);
        Restart();
        WobbleCourse* standIn = Listed(c.name);
        ASSERT_TRUE(standIn);
        ASSERT_EQ(standIn->readOnly, 0);
        // Played on as it stands in.
        PlayEachCourse(*game);
        const LogCapture log;
        Choose(c.deleted ? WobbleUI::kDeleteCourse : WobbleUI::kEditCourseInfo, standIn);
        Name("Mine");
        EXPECT_FALSE(Exists(standInFile));
        for (const char* map : {"FirstHop", "BarrelRoll"}) {
            EXPECT_TRUE(Exists(std::string(kShippedHoles) + map + ".cog")) << map;
        }
        std::vector<std::string> lines = {"Gone: GoneHop 6/2/", "Star Trail: StarHop 6/2/",
                                          "mycourse: FirstHop1 6/2/1 BarrelRoll1 -1/0/", "mycourse 1: FirstHop2 6/2/1"};
        if (c.deleted) {
            EXPECT_EQ(log.Count("++LOG++ WobbleUI::DeleteCourse brings back the course First Flight of " + folder +
                                kShippedCourses + "FirstFlight.cog, which the deleted file stood in for, with the "
                                "progress played on it"),
                      1);
            WobbleCourse* back = Listed("First Flight");
            ASSERT_TRUE(back);
            EXPECT_EQ(back->readOnly, 1);
            std::vector<std::string> now = lines;
            now.insert(now.end(), c.atNextStart.begin(), c.atNextStart.end());
            EXPECT_EQ(Sorted(ProgressLines(*game)), Sorted(now));
        } else {
            // Back only at the next start.
            EXPECT_FALSE(Listed("First Flight"));
        }
        // The exit's save, then the next start.
        game->Shutdown();
        Restart();
        lines.insert(lines.end(), c.atNextStart.begin(), c.atNextStart.end());
        EXPECT_EQ(Sorted(ProgressLines(*game)), Sorted(lines));
        const WobbleCourse* kept = Listed(c.deleted ? "First Flight" : "Mine");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->holes[0]->totalTime, c.firstHopTime);
        EXPECT_FLOAT_EQ(kept->holes[0]->score.y, 120.0f);
    }
}

// A file Delete Course or Delete Stunt cannot delete is named in a line: a
// course file that stays keeps its course listed, its hole files with it; a
// hole file that stays is only told, the record that named it gone.
TEST_F(CourseNamesTest, AFileADeleteCannotTakeIsToldAndWhatNamesItStays) {
    struct Case {
        const char* what;
        int32_t command;
        const char* undeletable;
        std::string line;  // after "**ERR** " and the operation
        bool courseListed;
        std::set<std::string> holeFiles;
    };
    const std::string holes = folder + kOwnHoles;
    const Case cases[] = {
        {"Delete Course, its course file", WobbleUI::kDeleteCourse, "mycourse.cog",
         "unable to delete " + folder + kOwnCourses + "mycourse.cog: the course mycourse stays", true,
         {"BarrelRoll1.cog", "FirstHop1.cog", "FirstHop2.cog", "GoneHop.cog"}},
        {"Delete Course, a hole file", WobbleUI::kDeleteCourse, "FirstHop1.cog",
         "unable to delete " + holes + "FirstHop1.cog: no course names it now", false,
         {"FirstHop1.cog", "FirstHop2.cog", "GoneHop.cog"}},
        {"Delete Stunt, its hole file", WobbleUI::kDeleteStunt, "FirstHop1.cog",
         "unable to delete " + holes + "FirstHop1.cog: no course names it now", true,
         {"BarrelRoll1.cog", "FirstHop1.cog", "FirstHop2.cog", "GoneHop.cog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFiles();
        Restart();
        const Ref<WobbleCourse> mine(Listed("mycourse"));
        ASSERT_TRUE(mine);
        const Ref<HoleInfo> hop(mine->holes[0]);
        const LogCapture log;
        {
            const RefusingServices refused({c.undeletable});
            if (c.command == WobbleUI::kDeleteCourse) {
                Choose(WobbleUI::kDeleteCourse, mine.Get());
            } else {
                Choose(WobbleUI::kEditCourse, mine.Get());
                Press(WobbleUI::kDeleteStunt, -1);
                const RowMenu& list = menus->HoleMenu();
                for (int32_t i = 0; i < list.ItemCount(); ++i) {
                    const WobbleIcon* icon = dynamic_cast<const WobbleIcon*>(list.At(i));
                    if (icon && icon->Record() == hop.Get()) {
                        Press(icon->Action().id, icon->Action().value);
                    }
                }
            }
        }
        const char* operation =
            c.command == WobbleUI::kDeleteCourse ? "WobbleUI::DeleteCourse " : "WobbleUI::DeleteStunt ";
        EXPECT_EQ(log.Count("**ERR** " + std::string(operation) + c.line), 1);
        EXPECT_EQ(Listed("mycourse") == mine.Get(), c.courseListed);
        EXPECT_EQ(FilesIn(holes), c.holeFiles);
        if (c.command == WobbleUI::kDeleteStunt) {
            EXPECT_EQ(mine->holes.IndexOf(hop.Get()), -1);
        }
    }
}
