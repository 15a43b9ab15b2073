#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "CourseTesting.h"
#include "FileTrouble.h"
#include "LogCapture.h"
#include "ProgressTesting.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "ui/Label.h"
#include "ui/Menu.h"

namespace {

// The saved game's root element around the text.
std::string Save(const std::string& inner) {
    return "<Tumblequince id=\"0\">\n" + inner + "</Tumblequince>\n";
}

// A saved "Courses" of course elements.
std::string SavedCourses(const std::vector<std::string>& courses, const char* element = "Courses") {
    std::string text = "\t<" + std::string(element) + " length=\"" + std::to_string(courses.size()) + "\">\n";
    int id = 1;
    for (const std::string& course : courses) {
        text += "\t\t<Course id=\"" + std::to_string(id++) + "\">\n" + course + "\t\t</Course>\n";
    }
    return text + "\t</" + element + ">\n";
}

// A saved hole element of the Map with its PlayCount.
std::string SavedHole(const char* map, int plays) {
    return "\t\t\t<Holes length=\"1\">\n\t\t\t\t<HoleInfo id=\"9\">\n\t\t\t\t\t<PlayCount>" + std::to_string(plays) +
           "</PlayCount>\n\t\t\t\t\t<Map>" + map + "</Map>\n\t\t\t\t</HoleInfo>\n\t\t\t</Holes>\n";
}

class SavedGameTest : public CourseListTest {
protected:
    void ReadSave(const std::string& text) { ReadingText(text)->ReadInto(game.Get()); }
    // A game made afresh, its course list scanned, the saved game read.
    Ref<Tumblequince> Reloaded() {
        Ref<Tumblequince> again = static_cast<Tumblequince*>(Tumblequince::Create());
        again->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), again.Get());
        return again;
    }
    std::vector<std::string> GamesFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "data/User/Games")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

}  // namespace

TEST_F(SavedGameTest, ADefaultGameSavesItsSchemeSpinAndVolumeAndNoTuning) {
    LoadRootAndUser();
    game->SaveState();
    EXPECT_FALSE(Exists(kSavePath)) << "saved before the interface offered to resume";

    game->saveNeeded = 1;
    game->maxPower = 3.0f;
    game->fullExtension = 3.0f;
    game->sensitivity = 3.0f;
    game->SaveState();
    const std::string text = Read(kSavePath);
    for (const char* present : {"<Controls>Zoomy</Controls>", "<InvertSpin>0</InvertSpin>", "<Volume>0.75</Volume>"}) {
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    }
    for (const char* absent : {"CurrentCourse", "Build", "Cheat", "MaxPower", "FullExtension", "Sensitivity"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
    }
    const Ref<Tumblequince> again = Reloaded();
    EXPECT_FLOAT_EQ(again->maxPower, 2.0f);
    EXPECT_FLOAT_EQ(again->fullExtension, 2.7f);
    EXPECT_FLOAT_EQ(again->sensitivity, 1.0f);
}

TEST_F(SavedGameTest, APlayedHoleComesBackIntoTheScannedCourse) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 3}, {"Cliffs", 0}}));
    LoadRootAndUser();
    game->ScanArchive();
    HoleInfo* played = Course("Beach")->holes[0];
    played->playCount = 2;
    played->completeCount = 1;
    played->totalTime = 5000;
    played->tokens.Put(0, true);
    played->tokens.Put(2, true);
    game->saveNeeded = 1;
    game->SaveState();

    const Ref<Tumblequince> again = Reloaded();
    ASSERT_EQ(again->courses.Count(), 1);
    const HoleInfo* back = again->courses[0]->holes[0];
    EXPECT_NE(back, played);
    EXPECT_EQ(back->playCount, 2);
    EXPECT_EQ(back->completeCount, 1);
    EXPECT_EQ(back->totalTime, 5000);
    EXPECT_EQ(Bits(back->tokens), "101");
    EXPECT_EQ(again->courses[0]->holes[1]->playCount, WobbleData::kNeverPlayed);
}

TEST_F(SavedGameTest, SavedCoursesMergeByALeadingNameIntoTheLaterOfTwo) {
    const Ref<WobbleCourse> first = CourseOf("Same", 0, {HoleRecord("H")});
    const Ref<WobbleCourse> second = CourseOf("Same", 0, {HoleRecord("H")});
    const Ref<WobbleCourse> other = CourseOf("Other", 0, {HoleRecord("H")});
    struct Case {
        const char* what;
        std::string text;
        int firstPlays, secondPlays, otherPlays, otherFocus, errors;
    };
    const int never = WobbleData::kNeverPlayed;
    const std::vector<Case> cases = {
        {"the later of two", SavedCourses({"\t\t\t<Name>Same</Name>\n" + SavedHole("H", 4)}), never, 4, never, 0, 0},
        {"a course whose file is gone: kept apart",
         SavedCourses({"\t\t\t<Name>Gone</Name>\n\t\t\t<Description>x</Description>\n" + SavedHole("H", 4) +
                       "\t\t\t<Focus>1</Focus>\n"}),
         never, never, never, 0, 0},
        {"a course whose file is gone, never played: nothing to keep",
         SavedCourses({"\t\t\t<Name>Gone</Name>\n\t\t\t<Holes length=\"1\">\n\t\t\t\t<HoleInfo id=\"9\">\n"
                       "\t\t\t\t\t<Map>H</Map>\n\t\t\t\t\t<Tokens length=\"2\">00</Tokens>\n\t\t\t\t</HoleInfo>\n"
                       "\t\t\t</Holes>\n\t\t\t<Focus>1</Focus>\n"}),
         never, never, never, 0, 0},
        {"a Name that does not lead",
         SavedCourses({"\t\t\t<Focus>2</Focus>\n\t\t\t<Name>Other</Name>\n" + SavedHole("H", 6)}), never, never, 6,
         0, 1},
        // Passed with its own line: ending the merge there cost every
        // course after it.
        {"a course after something that is no course",
         "\t<Courses length=\"2\">\n\t\t<HoleInfo id=\"5\">\n\t\t\t<Map>H</Map>\n\t\t</HoleInfo>\n"
         "\t\t<Course id=\"6\">\n\t\t\t<Name>Other</Name>\n" +
             SavedHole("H", 7) + "\t\t</Course>\n\t</Courses>\n",
         never, never, 7, 0, 1},
        {"Courses in another case goes to the generic reader",
         SavedCourses({"\t\t\t<Name>Other</Name>\n" + SavedHole("H", 8)}, "courses"), never, never, never, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->courses.Clear();
        for (const Ref<WobbleCourse>& course : {first, second, other}) {
            course->holes[0]->playCount = never;
            course->focus = 0;
            game->courses.Append(course);
        }
        game->volume = 0.75f;
        const LogCapture log;
        // What follows the list is read as ever.
        ReadSave(Save(c.text + "\t<Volume>0.5</Volume>\n"));
        EXPECT_FLOAT_EQ(game->volume, 0.5f);
        EXPECT_EQ(first->holes[0]->playCount, c.firstPlays);
        EXPECT_EQ(second->holes[0]->playCount, c.secondPlays);
        EXPECT_EQ(other->holes[0]->playCount, c.otherPlays);
        EXPECT_EQ(other->focus, c.otherFocus);
        EXPECT_EQ(log.Count("**ERR** "), c.errors);
        EXPECT_EQ(log.Count("**ERR** Tumblequince::Read found unexpected course data element Focus") +
                      log.Count("**ERR** Tumblequince::Read passing the element HoleInfo among the saved course records"),
                  c.errors);
        EXPECT_EQ(game->courses.Count(), 3);
        if (std::string(c.what).find("kept apart") != std::string::npos) {
            ASSERT_EQ(game->unmatchedCourses.Count(), 1);
            const WobbleCourse& kept = *static_cast<const WobbleCourse*>(game->unmatchedCourses[0]);
            EXPECT_EQ(Text(kept.name), "Gone");
            EXPECT_EQ(Text(kept.description), "x");
            EXPECT_EQ(kept.focus, 1);
            ASSERT_EQ(kept.holes.Count(), 1);
            EXPECT_EQ(kept.holes[0]->playCount, 4);
        } else {
            EXPECT_TRUE(game->unmatchedCourses.IsEmpty());
        }
        game->unmatchedCourses.Clear();
    }
}

TEST_F(SavedGameTest, WithoutCourseFilesTheSavedRecordsBecomeTheList) {
    LoadRootAndUser();
    game->ScanArchive();
    ASSERT_TRUE(game->courses.IsEmpty());
    ReadSave(Save(SavedCourses({"\t\t\t<Name>Beach</Name>\n" + SavedHole("Dunes", 3),
                                "\t\t\t<Name>Hill</Name>\n" + SavedHole("Top", 1)})));
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"Beach", "Hill"}));
    ASSERT_EQ(game->courses[0]->holes.Count(), 1);
    EXPECT_EQ(Text(game->courses[0]->holes[0]->map), "Dunes");
    EXPECT_EQ(game->courses[0]->holes[0]->playCount, 3);
}

TEST_F(SavedGameTest, ASaveGameIsReadByPositionAndResumesAtItsShot) {
    WriteHole("Drop");
    ReadyToPlay();
    Ref<WobbleCourse> main = CourseOf("Main", 0, {HoleRecord("Drop")});
    main->fileName = String::Wrap("Main");
    game->courses.Append(main);
    ReadSave(Save("\t<SaveGame>\n\t\t<Course>main</Course>\n\t\t<Hole>drop</Hole>\n\t\t<Mode>1</Mode>\n"
                  "\t\t<shot>3</shot>\n\t\t<Other>9</Other>\n\t\t<HOLETIMER>700</HOLETIMER>\n\t</SaveGame>\n"
                  "\t<Volume>0.5</Volume>\n"));
    EXPECT_EQ(Text(game->resume.courseFile), "main");
    EXPECT_EQ(Text(game->resume.map), "drop");
    EXPECT_EQ(game->resume.playMode, 1);
    EXPECT_FLOAT_EQ(game->volume, 0.5f);

    EXPECT_EQ(game->ResumeSavedGame(), 1);
    ASSERT_NE(game->hole, nullptr);
    EXPECT_EQ(game->CurrentRun().shot, 3);
    EXPECT_EQ(game->CurrentRun().holeTimer, 700);
}

TEST_F(SavedGameTest, ResetProgressForgetsEverythingAndStartsARandomHoleWithoutSaving) {
    WriteCourse(kRootCourses, "First", CourseText(0, {{"Drop", 0}}));
    WriteHole("Drop");
    ReadyToPlay();
    const Ref<BehaviourProbe> probe = new BehaviourProbe();
    game->Character()->AddComponent(probe, true);
    game->ScanArchive();
    const Ref<WobbleCourse> before = game->courses[0];
    before->holes[0]->playCount = 5;
    game->course = before;
    game->holeRecord = before->holes[0];
    game->CurrentRun().holeRecord = before->holes[0];
    game->CurrentRun().shot = 4;
    game->CurrentRun().holeTimer = 99;
    game->currentCourse = 1;
    game->tutorials.Append(Tumblequince::HowToSkip());
    game->build = 1;
    game->screenshotMode = 1;
    game->trajectory = 1;
    game->cheat = 1;
    game->controlScheme = Tumblequince::kAngry;
    game->controls.scheme = Tumblequince::kAngry;
    game->controls.secondFingerSteers = 1;
    game->volume = 0.3f;
    game->invertSpin = 1;
    game->saveNeeded = 1;
    game->Interface().MainMenu().AddWidget(Ref<Widget>(new Label()));
    game->Interface().OptionsMenu().AddWidget(Ref<Widget>(new Label()));

    game->ResetProgress();

    EXPECT_EQ(game->build, 0);
    EXPECT_EQ(game->Interface().MainMenu().ItemCount(), 0);
    EXPECT_EQ(game->screenshotMode, 0);
    EXPECT_EQ(game->trajectory, 0);
    EXPECT_EQ(game->Interface().OptionsMenu().ItemCount(), 0);
    ASSERT_FALSE(probe->heard.empty());
    EXPECT_EQ(probe->heard[0], "Play Blink");
    EXPECT_EQ(game->cheat, 0);
    // Stored only: the controls keep the scheme in use.
    EXPECT_EQ(game->controlScheme, Tumblequince::kZoomy);
    EXPECT_EQ(game->controls.scheme, Tumblequince::kAngry);
    EXPECT_EQ(game->controls.secondFingerSteers, 1);
    EXPECT_FLOAT_EQ(game->volume, 0.75f);
    EXPECT_EQ(game->invertSpin, 0);
    // The list scanned afresh, a hole of it started behind the title.
    EXPECT_EQ(game->course, nullptr);
    EXPECT_EQ(game->currentCourse, 0);
    ASSERT_EQ(game->courses.Count(), 1);
    EXPECT_NE(game->courses[0], before);
    EXPECT_EQ(game->courses[0]->holes[0]->playCount, WobbleData::kNeverPlayed);
    ASSERT_NE(game->hole, nullptr);
    EXPECT_EQ(game->holeRecord, game->courses[0]->holes[0]);
    EXPECT_EQ(events.back(), "UI:StartFlyThrough");
    EXPECT_EQ(game->CurrentRun().shot, 1);
    EXPECT_EQ(game->CurrentRun().holeTimer, 0);
    EXPECT_FALSE(Exists(kSavePath));
    // Every one-time dialog shows again.
    EXPECT_EQ(game->ShowDialogOnce(Tumblequince::HowToSkip(), 17, 0), 1);
}

namespace {

// The game playing course A's one hole, whose one star is found: finishing
// it completes A and unlocks course "Bee", which needs a star.
class FinishSaveTest : public SavedGameTest {
protected:
    void SetUp() override {
        SavedGameTest::SetUp();
        LoadRootAndUser();
        game->FindCharacters();
        record = HoleRecord("Starry", "0");
        a = CourseOf("A", 0, {record});
        game->courses.Append(a);
        game->courses.Append(CourseOf("Bee", -1, {HoleRecord("B1")}));
        game->UpdateProgress(nullptr);
        scene = ReadText<Hole>(TemplateText({"Token1"}));
        game->hole = scene.Get();
        game->course = a;
        game->holeRecord = record;
        game->CurrentRun().holeRecord = record;
        game->CurrentRun().shot = 2;
        game->CurrentRun().holeTimer = 1000;
        scene->Tokens()[0]->state = Token::kCollected;
        game->saveNeeded = 1;
    }
    void TearDown() override {
        game->hole = nullptr;
        scene = nullptr;
        SavedGameTest::TearDown();
    }
    bool SheetHolds(const std::string& key, const std::string& value) {
        const Lines lines = SheetLines(game->results);
        return std::find(lines.begin(), lines.end(), std::make_pair(key, value)) != lines.end();
    }

    HoleInfo* record = nullptr;
    Ref<WobbleCourse> a;
    Ref<Hole> scene;
};

}  // namespace

TEST_F(FinishSaveTest, AFinishedHoleIsSavedWithTheSheetKeepingWhatThePlayEarned) {
    for (const int32_t mode : {Tumblequince::kNormalPlay, Tumblequince::kPlayTest}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(folder + "data/User/Games");
        record->completeCount = 0;
        record->tokens.ClearAll();
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
        game->playMode = mode;
        game->FinishHole(1);
        // A play test earns nothing and saves nothing.
        if (mode == Tumblequince::kPlayTest) {
            EXPECT_FALSE(SheetHolds("You've unlocked ", "Bee!"));
            EXPECT_FALSE(SheetHolds("", "Course Complete!"));
            EXPECT_EQ(record->completeCount, 0);
            EXPECT_FALSE(Exists(kSavePath));
            continue;
        }
        EXPECT_TRUE(SheetHolds("You've unlocked ", "Bee!"));
        EXPECT_TRUE(SheetHolds("", "Course Complete!"));
        const std::string text = Read(kSavePath);
        EXPECT_NE(text.find("<CompleteCount>1</CompleteCount>"), std::string::npos) << text;
    }
}

TEST_F(FinishSaveTest, AFailedWriteKeepsThePreviousSaveAndPlayGoesOn) {
    game->volume = 0.5f;
    game->SaveState();
    const std::string previous = Read(kSavePath);
    ASSERT_NE(previous.find("<Volume>0.5</Volume>"), std::string::npos);
    const std::string games = folder + "data/User/Games";
    game->volume = 0.25f;
    for (const char* failure : {"a read-only folder", "a file-size limit"}) {
        SCOPED_TRACE(failure);
        const LogCapture log;
        {
            std::unique_ptr<WithoutOverride> lowered;
            std::unique_ptr<FileSizeLimit> limit;
            if (std::string(failure) == "a read-only folder") {
                chmod(games.c_str(), 0555);
                lowered = std::make_unique<WithoutOverride>();
            } else {
                limit = std::make_unique<FileSizeLimit>(64);
            }
            record->completeCount = 0;
            game->progressDirty = 1;
            // Another play's end: the run's last one is recorded.
            game->CurrentRun().recorded = false;
            game->FinishHole(1);
        }
        chmod(games.c_str(), 0755);
        EXPECT_EQ(log.Count("**ERR** ObjectStream::Open: Unable to create file " + folder + kSavePath) +
                      log.Count("**ERR** ObjectStream::Close: Unable to write file " + folder + kSavePath),
                  1);
        // The line gives the cause, and nothing blames the file's type.
        if (std::string(failure) == "a read-only folder") {
            EXPECT_EQ(log.Count(kSavePath + std::string(": its folder cannot be written")), 1);
        }
        EXPECT_EQ(log.Count("No registered translator"), 0);
        EXPECT_EQ(Read(kSavePath), previous);
        EXPECT_EQ(GamesFolder(), (std::vector<std::string>{"Tumblequince.cog"}));
        EXPECT_FALSE(SheetLines(game->results).empty());
        EXPECT_FLOAT_EQ(Reloaded()->volume, 0.5f);
    }
}

namespace {

// A hole record's progress in one line: plays, completions, time, best
// score and stars.
std::string Progress(const HoleInfo& hole) {
    return Text(hole.map) + " " + std::to_string(hole.playCount) + "/" + std::to_string(hole.completeCount) + "/" +
           std::to_string(hole.totalTime) + "/" + std::to_string(hole.score.x) + "/" + Bits(hole.tokens);
}

std::vector<std::string> Progress(const Tumblequince& game) {
    std::vector<std::string> lines;
    for (const Ref<WobbleCourse>& course : game.courses) {
        for (int32_t i = 0; i < course->holes.Count(); ++i) {
            lines.push_back(Text(course->name) + ": " + Progress(*course->holes[i]));
        }
    }
    return lines;
}

}  // namespace

// A course or hole that one run does without: its progress comes back with
// it, however many runs save in between.
TEST_F(SavedGameTest, ACourseOrHoleGoneForARunBringsItsProgressBackWithIt) {
    const std::string firstFlight = CourseText(0, {{"FirstHop", 0}, {"BarrelRoll", 1}});
    const struct {
        const char* what;
        const char* file;  // the course file changed for the run
        std::string text;  // its text for the run; empty: moved away
        const char* kept;  // the line that tells of the record kept
    } cases[] = {
        {"the course file moved away", "StarTrail", "",
         "++LOG++ Tumblequince::Read keeps the saved record of course Star Trail, which no course file has"},
        {"a hole left out of its course", "FirstFlight", CourseText(0, {{"FirstHop", 0}}),
         "++LOG++ WobbleCourse::Read keeps the saved record of hole BarrelRoll of course First Flight, which the "
         "course does not list"},
        {"a hole's Map renamed in its course", "FirstFlight", CourseText(0, {{"FirstHop", 0}, {"BarrelRollTwo", 1}}),
         "++LOG++ WobbleCourse::Read keeps the saved record of hole BarrelRoll of course First Flight, which the "
         "course does not list"},
        // The run writes the record of the hole without a Map as a record
        // without a Map, which no hole takes once the Map is back.
        {"a hole's Map emptied in its course", "FirstFlight", CourseText(0, {{"FirstHop", 0}, {"", 1}}),
         "++LOG++ WobbleCourse::Read keeps the saved record of hole BarrelRoll of course First Flight, which the "
         "course does not list"},
    };
    WriteCourse(kRootCourses, "FirstFlight", firstFlight);
    WriteCourse(kRootCourses, "StarTrail", CourseText(0, {{"StarHop", 1}}));
    LoadRootAndUser();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder + kSavePath);
        const Ref<Tumblequince> played = Reloaded();
        for (const Ref<WobbleCourse>& course : played->courses) {
            for (int32_t h = 0; h < course->holes.Count(); ++h) {
                HoleInfo* hole = course->holes[h];
                hole->AddResult(3, 4000, 120.0f, true);
                hole->AddResult(5, 6000, 90.0f, true);
                for (int32_t i = 0; i < hole->tokens.Size(); ++i) {
                    hole->tokens.Set(i);
                }
            }
        }
        played->saveNeeded = 1;
        played->SaveState();
        const std::vector<std::string> before = Progress(*played);
        ASSERT_EQ(before.size(), 3u);

        const std::string path = folder + kRootCourses + c.file + ".cog";
        const std::string shipped = Read(std::string(kRootCourses) + c.file + ".cog");
        if (c.text.empty()) {
            std::filesystem::remove(path);
        } else {
            WriteCourse(kRootCourses, c.file, c.text);
        }
        {
            const LogCapture log;
            const Ref<Tumblequince> without = Reloaded();
            EXPECT_EQ(log.Count(c.kept), 1);
            EXPECT_EQ(log.Count("**ERR** "), 0);
            // That record alone is kept: a kept course's saved hole records
            // are its holes, none kept again beside them.
            EXPECT_EQ(log.Count(" keeps the saved record of "), 1);
            for (int32_t i = 0; i < without->unmatchedCourses.Count(); ++i) {
                EXPECT_TRUE(static_cast<const WobbleCourse*>(without->unmatchedCourses[i])->unmatchedHoles.IsEmpty());
            }
            // Something else changes, and the run saves twice.
            without->volume = 0.5f;
            without->saveNeeded = 1;
            without->SaveState();
            without->volume = 0.25f;
            without->SaveState();
        }
        {
            // A run that saves without it again.
            const Ref<Tumblequince> stillWithout = Reloaded();
            stillWithout->saveNeeded = 1;
            stillWithout->SaveState();
        }
        WriteCourse(kRootCourses, c.file, shipped);
        const LogCapture log;
        const Ref<Tumblequince> back = Reloaded();
        EXPECT_EQ(Progress(*back), before);
        EXPECT_FLOAT_EQ(back->volume, 0.25f);
        EXPECT_TRUE(back->unmatchedCourses.IsEmpty());
        // What the game wrote reads back whole: no refusal, no copy kept.
        EXPECT_EQ(log.Count("**ERR** "), 0);
        EXPECT_EQ(GamesFolder(), (std::vector<std::string>{"Tumblequince.cog"}));
    }
}

// A start and shut-down with nothing changed leaves the file alone.
TEST_F(SavedGameTest, ARunThatChangesNothingLeavesTheSaveAlone) {
    WriteCourse(kRootCourses, "FirstFlight", CourseText(0, {{"FirstHop", 0}, {"BarrelRoll", 0}}));
    LoadRootAndUser();
    game->ScanArchive();
    game->courses[0]->holes[1]->AddResult(3, 4000, 120.0f, true);
    game->saveNeeded = 1;
    game->SaveState();
    // The first run back drops the "WorldRecord", which is never read back.
    const Ref<Tumblequince> first = Reloaded();
    first->saveNeeded = 1;
    first->SaveState();

    const std::string path = folder + kSavePath;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old);
    const std::string bytes = Read(kSavePath);
    const Ref<Tumblequince> again = Reloaded();
    again->saveNeeded = 1;
    again->SaveState();
    EXPECT_EQ(Read(kSavePath), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), old);
    EXPECT_EQ(GamesFolder(), (std::vector<std::string>{"Tumblequince.cog"}));
    // The file ends with its closing tag and line end, as XML readers want.
    EXPECT_EQ(bytes.substr(bytes.size() - 16), "</Tumblequince>\n");
}

TEST_F(SavedGameTest, EachDamagedSaveIsKeptUnderANameOfItsOwn) {
    LoadRootAndUser();
    const std::vector<std::string> damaged = {"<Tumblequince id=\"0\">\n\t<Volume>0.5", "<Tumble", "\x01\x02"};
    for (const std::string& bytes : damaged) {
        Write(kSavePath, bytes);
        const LogCapture log;
        EXPECT_FLOAT_EQ(Reloaded()->volume, 0.75f);
        EXPECT_EQ(log.Count("**ERR** "), 1);
    }
    EXPECT_EQ(Read("data/User/Games/Damaged/Tumblequince.damaged.cog"), damaged[0]);
    EXPECT_EQ(Read("data/User/Games/Damaged/Tumblequince.damaged2.cog"), damaged[1]);
    EXPECT_EQ(Read("data/User/Games/Damaged/Tumblequince.damaged3.cog"), damaged[2]);
    EXPECT_FALSE(Exists(kSavePath));
}

// A damaged save that the folder of copies cannot take is kept beside the
// save, out of every name's reach; where that fails too, the run saves
// nothing over it. Either way its bytes are on disk after a run that saves,
// and the next start that can keep it apart lets the game save again.
TEST_F(SavedGameTest, ADamagedSaveThatCannotBeKeptApartIsNeverWrittenOver) {
    WriteCourse(kRootCourses, "FirstFlight", CourseText(0, {{"FirstHop", 1}, {"BarrelRoll", 0}}));
    LoadRootAndUser();
    const std::string hole = "\t\t\t<Holes length=\"1\">\n\t\t\t\t<HoleInfo id=\"9\">\n\t\t\t\t\t<PlayCount>4</PlayCount>\n"
                             "\t\t\t\t\t<Map>FirstHop</Map>\n\t\t\t\t\t<Tokens length=\"1\">1</Tokens>\n"
                             "\t\t\t\t</HoleInfo>\n\t\t\t</Holes>\n";
    const std::string whole = Save(SavedCourses({"\t\t\t<Name>FirstFlight</Name>\n" + hole}) + "\t<Volume>0.5</Volume>\n");
    std::string readInPart = whole;
    readInPart.replace(readInPart.find("<Tokens length=\"1\">"), 19, "<Tokens length=\"2147483647\">");
    const std::string games = folder + "data/User/Games/";
    const std::string beside = "data/User/Games/.Tumblequince.damaged.cog.tmp";
    const std::string inFolder = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    const struct {
        CopyTrouble cause;
        // Where the bytes of a save cut in half and of one read in part are
        // after the run: beside it, in the folder of copies, or at its path
        // (the run saving nothing).
        const char* cutInHalf;
        const char* readInPart;
    } cases[] = {
        {CopyTrouble::kFileNamedDamaged, "beside", "beside"},
        {CopyTrouble::kReadOnlyFolder, "beside", "beside"},
        {CopyTrouble::kEveryNameTaken, "beside", "beside"},
        // A rename into the folder takes no room.
        {CopyTrouble::kFullDisk, "in the folder", "at its path"},
        {CopyTrouble::kFileNamedDamagedInReadOnlyFolder, "at its path", "at its path"},
    };
    for (const auto& c : cases) {
        for (const bool cut : {true, false}) {
            const std::string damaged = cut ? whole.substr(0, whole.size() / 2) : readInPart;
            const std::string where = cut ? c.cutInHalf : c.readInPart;
            SCOPED_TRACE(std::string(Describe(c.cause)) + (cut ? ", cut in half" : ", read in part"));
            std::filesystem::remove_all(games);
            std::filesystem::create_directories(games);
            Write(kSavePath, damaged);
            Make(c.cause, games);
            const LogCapture log;
            Ref<Tumblequince> run;
            {
                const WithoutOverride lowered;
                std::unique_ptr<FileSizeLimit> limit;
                if (c.cause == CopyTrouble::kFullDisk) {
                    limit = std::make_unique<FileSizeLimit>(64);
                }
                run = Reloaded();
            }
            // What kept it from being kept is gone by the time of the save.
            Unmake(games);
            run->saveNeeded = 1;
            run->SaveState();
            if (where == "at its path") {
                EXPECT_EQ(Read(kSavePath), damaged);
                EXPECT_EQ(log.Count(", so this run saves nothing over it"), 1);
                EXPECT_EQ(log.Count(cut ? "it could not be kept apart (" : "no copy of it could be kept ("), 1);
                EXPECT_FALSE(Exists(beside));
            } else {
                const std::string copy = where == "beside" ? beside : inFolder;
                EXPECT_EQ(Read(copy), damaged);
                EXPECT_EQ(log.Count("kept as " + folder + copy), 1);
                EXPECT_NE(Read(kSavePath), damaged);
                if (where == "beside") {
                    EXPECT_EQ(log.Count(folder + copy + " (" + games + "Damaged/ cannot take it: "), 1);
                }
            }
            // The system's reason is named.
            EXPECT_EQ(log.Count(Reason(c.cause)), where == "in the folder" ? 0 : 1);
            if (where == "beside") {
                // A later start tidies the folder: the copy stays, or moves
                // into the folder of copies once that can take it.
                Reloaded();
                EXPECT_EQ(Read(c.cause == CopyTrouble::kReadOnlyFolder ? inFolder : beside), damaged);
            }
            if (where != "at its path") {
                continue;
            }
            // The next start that can keep it apart does, and saves.
            std::filesystem::remove_all(games + "Damaged");
            const Ref<Tumblequince> next = Reloaded();
            next->saveNeeded = 1;
            next->SaveState();
            EXPECT_EQ(Read(inFolder), damaged);
            EXPECT_NE(Read(kSavePath), damaged);
        }
    }
}

// The saved game's own file is "Tumblequince.cog": a course of that name
// was written into it without its Name, which the next start took for a
// damaged record and lost with its progress; and a course file of another
// name whose course is so named was renamed after its file by every save.
TEST_F(SavedGameTest, ACourseNamedAsTheSavedGameKeepsItsNameItsPlayAndItsStar) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 1}, {"Cliff", 0}}));
    WriteHole("Dunes", {"Token1"});
    WriteHole("Cliff");
    std::string named = CourseText(0, {{"Dunes", 1}, {"Cliff", 0}});
    named.insert(named.find('\n') + 1, "\t<Name>Tumblequince</Name>\n");
    LoadRootAndUser();
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied ? "copied and named so, as the course menu does" : "a course file MyCourse.cog named so");
        std::filesystem::remove_all(folder + "data/User/Games");
        for (const std::string& file : FilesIn(folder + kUserCourses)) {
            std::filesystem::remove(folder + kUserCourses + file);
        }
        if (!copied) {
            WriteCourse(kUserCourses, "MyCourse", named);
        }
        const Ref<Tumblequince> run = Reloaded();
        Ref<WobbleCourse> course;
        if (copied) {
            // Build, Copy Course, "Tumblequince" typed as its name, Enter.
            ASSERT_EQ(run->courses.Count(), 1);
            const Ref<Object> made = run->courses[0]->Clone(CopyFlag::kReal);
            course = ObjectCast<WobbleCourse>(made.Get());
            ASSERT_TRUE(course);
            course->SetReadOnly(0);
            course->fileName = String();
            run->courses.Append(course);
            course->name = String::Wrap("Tumblequince");
            ASSERT_EQ(course->CommitEdits(1), 1);
            ASSERT_TRUE(Exists(std::string(kUserCourses) + "Tumblequince.cog"));
        } else {
            ASSERT_EQ(run->courses.Count(), 2);
            course = run->courses[0]->fileName.EqualsText("MyCourse") ? run->courses[0] : run->courses[1];
            ASSERT_EQ(Text(course->name), "Tumblequince");
        }
        // Its first hole played, its star found, the game shut down.
        course->holes[0]->AddResult(3, 4000, 120.0f, true);
        course->holes[0]->tokens.Set(0);
        run->saveNeeded = 1;
        run->SaveState();
        EXPECT_EQ(Text(course->name), "Tumblequince");

        const LogCapture log;
        const Ref<Tumblequince> back = Reloaded();
        const WobbleCourse* again = nullptr;
        for (const Ref<WobbleCourse>& listed : back->courses) {
            again = listed->name.EqualsText("Tumblequince") ? listed.Get() : again;
        }
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Text(again->fileName), copied ? "Tumblequince" : "MyCourse");
        EXPECT_EQ(Progress(*again->holes[0]), Text(again->holes[0]->map) + " 3/1/4000/120.000000/1");
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(GamesFolder(), (std::vector<std::string>{"Tumblequince.cog"}));
    }
}

// A course whose file is gone for a run is kept for the progress of any of
// its holes, not of its first alone.
TEST_F(SavedGameTest, ACourseGoneForARunPlayedOnlyInItsSecondHoleKeepsThatPlay) {
    WriteCourse(kRootCourses, "Pair", CourseText(0, {{"Front", 0}, {"Back", 1}}));
    // The list is the save's own without a single course file.
    WriteCourse(kRootCourses, "Zone", CourseText(0, {{"Far", 0}}));
    LoadRootAndUser();
    {
        const Ref<Tumblequince> played = Reloaded();
        ASSERT_EQ(Text(played->courses[0]->name), "Pair");
        HoleInfo* back = played->courses[0]->holes[1];
        back->AddResult(3, 4000, 120.0f, true);
        back->tokens.Set(0);
        played->saveNeeded = 1;
        played->SaveState();
    }
    const std::vector<std::string> before = Progress(*Reloaded());
    ASSERT_EQ(before[1], "Pair: Back 3/1/4000/120.000000/1");
    const std::string shipped = Read(std::string(kRootCourses) + "Pair.cog");
    std::filesystem::remove(folder + kRootCourses + "Pair.cog");
    {
        const LogCapture log;
        const Ref<Tumblequince> without = Reloaded();
        EXPECT_EQ(log.Count("++LOG++ Tumblequince::Read keeps the saved record of course Pair, which no course file has"),
                  1);
        without->saveNeeded = 1;
        without->SaveState();
    }
    WriteCourse(kRootCourses, "Pair", shipped);
    EXPECT_EQ(Progress(*Reloaded()), before);
}

// Two saved records of one course whose file is gone (two course files of
// one Name, both gone): the later one's hole records merge by Map into the
// kept course's, as into a listed course's.
TEST_F(SavedGameTest, TwoSavedRecordsOfACourseGoneForARunKeepItsHolesMergedByMap) {
    WriteCourse(kRootCourses, "Zone", CourseText(0, {{"Far", 0}}));
    LoadRootAndUser();
    const auto record = [](const char* first, int firstPlays, const char* second, int secondPlays) {
        std::string text = "\t\t\t<Name>Pair</Name>\n\t\t\t<Holes length=\"2\">\n";
        for (const auto& [map, plays] : {std::make_pair(first, firstPlays), std::make_pair(second, secondPlays)}) {
            text += "\t\t\t\t<HoleInfo id=\"9\">\n\t\t\t\t\t<PlayCount>" + std::to_string(plays) +
                    "</PlayCount>\n\t\t\t\t\t<Map>" + map + "</Map>\n\t\t\t\t</HoleInfo>\n";
        }
        return text + "\t\t\t</Holes>\n";
    };
    Write(kSavePath, Save(SavedCourses({record("Front", 1, "Back", 2), record("Back", 4, "Front", 3)})));
    const Ref<Tumblequince> run = Reloaded();
    ASSERT_EQ(run->unmatchedCourses.Count(), 1);
    const WobbleCourse& kept = *static_cast<const WobbleCourse*>(run->unmatchedCourses[0]);
    std::vector<std::string> holes;
    for (int32_t i = 0; i < kept.holes.Count(); ++i) {
        holes.push_back(Text(kept.holes[i]->map) + " " + std::to_string(kept.holes[i]->playCount));
    }
    EXPECT_EQ(holes, (std::vector<std::string>{"Front 3", "Back 4"}));
    run->saveNeeded = 1;
    run->SaveState();
    const std::string saved = Read(kSavePath);
    const size_t front = saved.find("<Map>Front</Map>");
    EXPECT_NE(front, std::string::npos);
    EXPECT_EQ(saved.find("<Map>Front</Map>", front + 1), std::string::npos) << saved;
}

// A course whose file is gone for a run is kept as the save holds it: an
// element among its hole records that is no hole record is passed as among
// a listed course's, where it cost the whole course.
TEST_F(SavedGameTest, AForeignElementAmongAKeptCoursesHolesCostsThatElementAlone) {
    WriteCourse(kRootCourses, "StarTrail", CourseText(0, {{"StarHop", 1}, {"StarDrop", 0}, {"StarFall", 0}}));
    WriteCourse(kRootCourses, "Zone", CourseText(0, {{"Far", 0}}));
    LoadRootAndUser();
    {
        const Ref<Tumblequince> played = Reloaded();
        ASSERT_EQ(Text(played->courses[0]->name), "Star Trail");
        for (int32_t h = 0; h < 3; ++h) {
            played->courses[0]->holes[h]->AddResult(h + 2, 1000, 50.0f, true);
        }
        played->saveNeeded = 1;
        played->SaveState();
    }
    const std::vector<std::string> before = Progress(*Reloaded());
    const std::string shipped = Read(std::string(kRootCourses) + "StarTrail.cog");
    std::filesystem::remove(folder + kRootCourses + "StarTrail.cog");
    std::string save = Read(kSavePath);
    const std::string hole = "\t\t\t\t<HoleInfo";
    save.insert(save.find(hole, save.find(hole) + 1), "\t\t\t\t<Note>x</Note>\n");
    Write(kSavePath, save);
    {
        const LogCapture log;
        const Ref<Tumblequince> without = Reloaded();
        EXPECT_EQ(log.Count("**ERR** WobbleCourse::Read passing the element Note among the saved hole records of "
                            "course Star Trail in " + folder + kSavePath),
                  1);
        // And the line that the save was read in part.
        EXPECT_EQ(log.Errors().size(), 2u) << ::testing::PrintToString(log.Errors());
        without->saveNeeded = 1;
        without->SaveState();
    }
    EXPECT_EQ(Read(kSavePath).find("<Note>"), std::string::npos);
    WriteCourse(kRootCourses, "StarTrail", shipped);
    const LogCapture log;
    EXPECT_EQ(Progress(*Reloaded()), before);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// With no course files the saved records are the course list: an element
// among them that gave no course left an empty entry, which the next save
// wrote as "<Null/>" and the start after it called damage.
TEST_F(SavedGameTest, WithoutCourseFilesAForeignElementLeavesNoEmptyCourse) {
    LoadRootAndUser();
    std::string save = Save(SavedCourses({"\t\t\t<Name>Beach</Name>\n" + SavedHole("Dunes", 3),
                                          "\t\t\t<Name>Hill</Name>\n" + SavedHole("Top", 1)}));
    save.insert(save.find("\t\t<Course id=\"2\""), "\t\t<Note>x</Note>\n");
    // And one before the first course, whose empty entry headed the list.
    save.insert(save.find("\t\t<Course id=\"1\""), "\t\t<Note>y</Note>\n");
    Write(kSavePath, save);
    {
        const Ref<Tumblequince> first = Reloaded();
        ASSERT_EQ(first->courses.Count(), 2);
        EXPECT_TRUE(first->courses[0] && first->courses[1]);
        first->saveNeeded = 1;
        first->SaveState();
    }
    EXPECT_EQ(Read(kSavePath).find("<Null"), std::string::npos) << Read(kSavePath);
    // The save that held the element is kept.
    const std::set<std::string> copies = {"Tumblequince.damaged.cog"};
    ASSERT_EQ(FilesIn(folder + "data/User/Games/Damaged"), copies);
    // What the game wrote reads back with no refusal and no copy, also once
    // a course file is there again and the records are merged.
    for (const bool courseFile : {false, true}) {
        SCOPED_TRACE(courseFile ? "merged into a course file's course" : "again without course files");
        if (courseFile) {
            WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 0}}));
        }
        const LogCapture log;
        const Ref<Tumblequince> again = Reloaded();
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(again->courses[0]->holes[0]->playCount, 3);
        EXPECT_EQ(FilesIn(folder + "data/User/Games/Damaged"), copies);
    }
}

// A text editor may save the file with a UTF-8 byte order mark before it:
// the save was refused whole for it, as if it held no element. A hand may put
// a first line above it, "<?" and all that follows on that line, which the
// reader passes whole: an element left on it was taken for another file's
// root, and the save read whole set aside as damaged.
TEST_F(SavedGameTest, ASaveBeginningWithAByteOrderMarkOrAFirstLineIsReadWhole) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 1}}));
    LoadRootAndUser();
    game->ScanArchive();
    game->courses[0]->holes[0]->AddResult(3, 4000, 120.0f, true);
    game->courses[0]->holes[0]->tokens.Set(0);
    game->volume = 0.5f;
    game->saveNeeded = 1;
    game->SaveState();
    const std::string saved = Read(kSavePath);
    const struct {
        const char* what;
        const char* before;
    } cases[] = {
        {"a byte order mark", "\xEF\xBB\xBF"},
        {"a first line ending with an element", "<?xml version=\"1.0\"?><Note><Count>1</Count></Note>\n"},
        {"a byte order mark and a first line ending with an element",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><Note><Count>1</Count></Note>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(kSavePath, c.before + saved);
        const LogCapture log;
        const Ref<Tumblequince> back = Reloaded();
        EXPECT_EQ(Progress(*back), Progress(*game));
        EXPECT_FLOAT_EQ(back->volume, 0.5f);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(GamesFolder(), (std::vector<std::string>{"Tumblequince.cog"}));
    }
}

// A course record of an empty Name (a hand edit's, or a name a comment or
// CDATA section once read as empty) was written back without "<Name>", and
// the next start refused every field of it, the game's own save. It is
// written with its empty Name and read back whole, start after start.
TEST_F(SavedGameTest, ACourseRecordOfAnEmptyNameIsWrittenWithItAndReadBack) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 0}}));
    LoadRootAndUser();
    Write(kSavePath, Save(SavedCourses({"\t\t\t<Name></Name>\n" + SavedHole("Top", 3),
                                        "\t\t\t<Name>Beach</Name>\n" + SavedHole("Dunes", 2)})));
    for (int32_t start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const LogCapture log;
        const Ref<Tumblequince> again = Reloaded();
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        ASSERT_EQ(again->unmatchedCourses.Count(), 1);
        const WobbleCourse* kept = static_cast<const WobbleCourse*>(again->unmatchedCourses[0]);
        EXPECT_TRUE(kept->name.IsEmpty());
        ASSERT_EQ(kept->holes.Count(), 1);
        EXPECT_EQ(Progress(*kept->holes[0]), "Top 3/0/0/0.000000/");
        EXPECT_EQ(Progress(*again), std::vector<std::string>{"Beach: Dunes 2/0/0/0.000000/"});
        again->saveNeeded = 1;
        again->SaveState();
        EXPECT_NE(Read(kSavePath).find("\">\n\t\t\t<Name></Name>\n"), std::string::npos)
            << Read(kSavePath);
    }
}

// A second Name inside a saved course record (a hand edit's) renamed the
// course the first had named: the course file's course went by the new name
// in the save, and the next start kept its progress apart from it under that
// name, or gave a kept record's progress to the course it now named. On
// every path that reads a course record the second Name is passed with a
// line and the save kept; the course keeps its name and its progress, and so
// does a record no course takes.
TEST_F(SavedGameTest, ASecondNameInASavedCourseRecordRenamesNoCourse) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 0}}));
    LoadRootAndUser();
    const std::string never = "Beach: Dunes -1/0/0/0.000000/";
    const std::string played = "Beach: Dunes 3/0/0/0.000000/";
    const struct {
        const char* what;
        std::string courses;
        const char* named;  // the course the line names
        std::string progress;
        std::vector<std::string> kept;  // the Names of the kept records
        const char* element = "Name";   // the second Name's element
    } cases[] = {
        {"the record of a listed course",
         SavedCourses({"\t\t\t<Name>Beach</Name>\n\t\t\t<Name>Other</Name>\n" + SavedHole("Dunes", 3)}), "Beach",
         played, {}},
        {"the first record of a course no file has",
         SavedCourses({"\t\t\t<Name>Gone</Name>\n\t\t\t<Name>Elsewhere</Name>\n" + SavedHole("Far", 2)}), "Gone",
         never, {"Gone"}},
        {"a later record of a course no file has",
         SavedCourses({"\t\t\t<Name>Gone</Name>\n" + SavedHole("Far", 2),
                       "\t\t\t<Name>Gone</Name>\n\t\t\t<Name>Beach</Name>\n" + SavedHole("Dunes", 7)}),
         "Gone", never, {"Gone"}},
        {"a record the generic reader reads (Courses in another case)",
         SavedCourses({"\t\t\t<Name>Beach</Name>\n\t\t\t<Name>Other</Name>\n" + SavedHole("Dunes", 3)}, "courses"),
         "Beach", played, {}},
        {"a record read through a path to the list",
         SavedCourses({"\t\t\t<Name>Beach</Name>\n\t\t\t<Name>Other</Name>\n" + SavedHole("Dunes", 3)}, "Courses."),
         "Beach", played, {}},
        {"a second Name written as a path",
         SavedCourses({"\t\t\t<Name>Beach</Name>\n\t\t\t<Name.>Other</Name.>\n" + SavedHole("Dunes", 3)}), "Beach",
         played, {}, "Name."},
    };
    const auto keptNames = [](const Tumblequince& game) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < game.unmatchedCourses.Count(); ++i) {
            names.push_back(Text(static_cast<const WobbleCourse*>(game.unmatchedCourses[i])->name));
        }
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + "data/User/Games/Damaged");
        Write(kSavePath, Save(c.courses));
        {
            const LogCapture log;
            const Ref<Tumblequince> first = Reloaded();
            EXPECT_EQ(Progress(*first), std::vector<std::string>{c.progress});
            EXPECT_EQ(keptNames(*first), c.kept);
            EXPECT_EQ(log.Count("**ERR** WobbleCourse::Read passing the element " + std::string(c.element) +
                                " among the saved record of course " + std::string(c.named) +
                                ", which its first Name named in " + folder + kSavePath),
                      1)
                << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(log.Count(" only in part (1 error line while reading it)"), 1)
                << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(FilesIn(folder + "data/User/Games/Damaged"), std::set<std::string>{"Tumblequince.damaged.cog"});
            first->saveNeeded = 1;
            first->SaveState();
        }
        const LogCapture log;
        const Ref<Tumblequince> again = Reloaded();
        EXPECT_EQ(Progress(*again), std::vector<std::string>{c.progress});
        EXPECT_EQ(keptNames(*again), c.kept);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

// An element's name is a path its read resolves: "Holes." names the hole
// list of a saved course record as "Holes" does, and merges into the
// course's own holes by Map, where it set the course's holes to the saved
// records themselves (a hole left out, another's stars gone).
TEST_F(SavedGameTest, AHoleListNamedByAPathMergesIntoTheCoursesHoles) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 2}, {"Cove", 0}}));
    LoadRootAndUser();
    Write(kSavePath, Save(SavedCourses({"\t\t\t<Name>Beach</Name>\n\t\t\t<Holes. length=\"1\">\n\t\t\t\t<HoleInfo "
                                        "id=\"9\">\n\t\t\t\t\t<PlayCount>3</PlayCount>\n\t\t\t\t\t<Map>Dunes</"
                                        "Map>\n\t\t\t\t</HoleInfo>\n\t\t\t</Holes.>\n"})));
    const std::vector<std::string> merged = {"Beach: Dunes 3/0/0/0.000000/00", "Beach: Cove -1/0/0/0.000000/"};
    {
        const LogCapture log;
        const Ref<Tumblequince> first = Reloaded();
        EXPECT_EQ(Progress(*first), merged);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        first->saveNeeded = 1;
        first->SaveState();
    }
    const LogCapture log;
    EXPECT_EQ(Progress(*Reloaded()), merged);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// Of two saved records of one key the later counts: where it took away all
// the progress of a record kept for a course or hole the list lacks, the
// record was still written, and the next start, which keeps only a record
// that holds progress, read another save back.
TEST_F(SavedGameTest, AKeptRecordALaterOneLeftWithoutProgressIsNotWritten) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 0}}));
    LoadRootAndUser();
    std::string holes = SavedHole("Dunes", 1);
    holes.insert(holes.find("\t\t\t</Holes>"), "\t\t\t\t<HoleInfo id=\"7\">\n\t\t\t\t\t<PlayCount>3</PlayCount>\n"
                                               "\t\t\t\t\t<Map>Old</Map>\n\t\t\t\t</HoleInfo>\n"
                                               "\t\t\t\t<HoleInfo id=\"8\">\n\t\t\t\t\t<PlayCount>-1</PlayCount>\n"
                                               "\t\t\t\t\t<Map>Old</Map>\n\t\t\t\t</HoleInfo>\n");
    holes.replace(holes.find("length=\"1\""), 10, "length=\"3\"");
    Write(kSavePath, Save(SavedCourses({"\t\t\t<Name>Beach</Name>\n" + holes,
                                        "\t\t\t<Name>Gone</Name>\n" + SavedHole("Far", 2),
                                        "\t\t\t<Name>Gone</Name>\n" + SavedHole("Far", -1)})));
    {
        const Ref<Tumblequince> first = Reloaded();
        first->saveNeeded = 1;
        first->SaveState();
    }
    const std::string written = Read(kSavePath);
    EXPECT_EQ(written.find("<Map>Old</Map>"), std::string::npos) << written;
    EXPECT_EQ(written.find("<Name>Gone</Name>"), std::string::npos) << written;
    const LogCapture log;
    const Ref<Tumblequince> again = Reloaded();
    EXPECT_EQ(again->courses[0]->holes[0]->playCount, 1);
    EXPECT_TRUE(log.Reported().empty()) << ::testing::PrintToString(log.Reported());
    again->saveNeeded = 1;
    again->SaveState();
    EXPECT_EQ(Read(kSavePath), written);
}
