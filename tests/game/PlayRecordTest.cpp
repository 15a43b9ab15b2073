#include <filesystem>
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "ProgressTesting.h"
#include "game/StuntControls.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "ui/Joystick.h"

namespace {

// A hole of a rock, a star at the origin and a goal, as its file holds it.
std::string GoalHoleText() {
    return "<Hole id=\"0\">\n\t<Kids length=\"3\">\n"
           "\t\t<Node id=\"1\">\n\t\t\t<Name>Rock</Name>\n\t\t</Node>\n"
           "\t\t<Token id=\"2\">\n\t\t\t<Name>Token1</Name>\n\t\t</Token>\n"
           "\t\t<Goal id=\"3\">\n\t\t\t<Name>Cup</Name>\n\t\t</Goal>\n"
           "\t</Kids>\n</Hole>\n";
}

// How a play ends.
enum class Ending { kGoal, kStar, kMiss };

// The way the player leaves the play once it has ended.
enum class Exit { kResultsMenu, kReplay, kNext, kSkip, kReset, kTitle, kArrowKey, kPauseMenu };

// The course "Beach" of the holes "Cove" and "Bay" from its file, played
// by the player's own commands over the game's interface; the saved game
// read back by a game made afresh, as the next start reads it.
class PlayRecordTest : public CourseListTest {
protected:
    void SetUp() override {
        CourseListTest::SetUp();
        WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Cove", 1}, {"Bay", 1}}));
        Write(std::string(kRootHoles) + "Cove.cog", GoalHoleText());
        Write(std::string(kRootHoles) + "Bay.cog", GoalHoleText());
        ReadyToPlay();
        SetStep(0.04f);
    }

    // A first run: the courses scanned afresh, no save yet.
    HoleInfo* StartOver() {
        std::filesystem::remove_all(folder + "data/User/Games");
        game->Unload();
        game->holeRecord = nullptr;
        game->CurrentRun().holeRecord = nullptr;
        game->course = nullptr;
        game->courses.SetCount(0);
        game->ScanArchive();
        game->saveNeeded = 1;
        game->playMode = Tumblequince::kNormalPlay;
        game->course = Course("Beach");
        game->holeIndex = 0;
        return game->course->holes[0];
    }

    // Stars show once a course is complete.
    void CompleteCourse() {
        for (int32_t i = 0; i < game->course->holes.Count(); ++i) {
            game->course->holes[i]->playCount = 1;
            game->course->holes[i]->completeCount = 1;
        }
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
    }

    // Hole 1 chosen from its list, its opening touched away.
    void ChooseFirstHole() {
        Press(WobbleUI::kPlayHole, 0);
        startUp->SetMode(WobbleUI::kPlaying);
    }

    // The character launched out of the tee.
    void Launch() {
        game->tee->Unload();
        ASSERT_EQ(game->tee->State(), Tee::kEmpty);
    }

    // Frames of the shot flow, 40 ms each.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            now += 40;
            SetTime(now);
            game->FollowShot(40);
        }
    }

    // A play of the first hole that ends as asked: in the goal's results,
    // in the star's, or back in the tee after a missed shot.
    void Play(Ending ending) {
        ChooseFirstHole();
        Launch();
        Frames(3);
        if (ending == Ending::kGoal) {
            IntoTheGoal();
        } else if (ending == Ending::kStar) {
            game->Character()->SweepTokens({-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
            ASSERT_EQ(startUp->Mode(), WobbleUI::kTargetResults);
        } else {
            // At rest outside any goal: the next attempt waits in the tee.
            game->EndShot();
            ASSERT_EQ(game->tee->State(), Tee::kLoaded);
            ASSERT_EQ(game->CurrentRun().shot, 2);
        }
    }

    // The character in flight held by the goal until the hole's results.
    void IntoTheGoal() {
        Goal* goal = game->goals[0];
        goal->Capture(game->Character());
        game->Character()->SetParent(goal, ParentMode::kKeepLocal, nullptr);
        Frames(5);
        ASSERT_EQ(startUp->Mode(), WobbleUI::kResults);
    }

    void Leave(Exit exit) {
        switch (exit) {
        case Exit::kResultsMenu:
            Press(WobbleUI::kMenu);
            break;
        case Exit::kReplay:
            Press(WobbleUI::kReplay);
            break;
        case Exit::kNext:
            Press(WobbleUI::kNext);
            break;
        case Exit::kSkip:
            PressPaused(WobbleUI::kSkip);
            break;
        case Exit::kReset:
            PressPaused(WobbleUI::kReset);
            break;
        case Exit::kTitle:
            Press(WobbleUI::kMainMenu);
            break;
        case Exit::kArrowKey:
            game->Controls().KeyDown(StuntControls::kNextHoleKey, 0);
            break;
        case Exit::kPauseMenu:
            PressPaused(WobbleUI::kMenu);
            break;
        }
    }

    // A button pressed once the touch that opened its pop-up has passed.
    void Press(int32_t command, int32_t value = -1) {
        EngineClock()->realTime = startUp->InputBlockedUntil;
        ASSERT_TRUE(startUp->RunCommand(command, value));
    }
    void PressPaused(int32_t command) {
        startUp->SetMode(WobbleUI::kPauseMenu);
        Press(command);
    }

    // The game shut down and started again: the next run.
    Ref<Tumblequince> Restarted(Tumblequince& last) {
        last.saveNeeded = 1;
        last.SaveState();
        const Ref<Tumblequince> next = static_cast<Tumblequince*>(Tumblequince::Create());
        next->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), next.Get());
        return next;
    }

    // A hole's record in a run: plays, completions, milliseconds and stars.
    static std::string Progress(const Tumblequince& run, const std::string& course, int32_t hole) {
        for (const Ref<WobbleCourse>& listed : run.courses) {
            if (Text(listed->name) == course) {
                const HoleInfo* record = listed->holes[hole];
                return std::to_string(record->playCount) + "/" + std::to_string(record->completeCount) + "/" +
                       std::to_string(record->totalTime) + "/" + Bits(record->tokens);
            }
        }
        return "no course named " + course;
    }

    std::string SheetLine(const char* key) const {
        for (const auto& [label, value] : SheetLines(game->results)) {
            if (label == key) {
                return value;
            }
        }
        return "none";
    }

    int32_t now = 5000;
};

}  // namespace

// Each way out of a finished play ended it once more, and the game counted
// its shots and time again: a goal's one shot of 0.32 seconds came back as
// two plays of 0.64 seconds after the results' "Menu". The title reset the
// run, and going back to it then counted a play of one shot and no time.
TEST_F(PlayRecordTest, EveryWayOutOfAFinishedPlayRecordsItOnce) {
    const Exit exits[] = {Exit::kResultsMenu, Exit::kReplay, Exit::kNext,     Exit::kSkip,
                          Exit::kReset,       Exit::kTitle,  Exit::kArrowKey, Exit::kPauseMenu};
    for (const Ending ending : {Ending::kGoal, Ending::kStar}) {
        for (const Exit exit : exits) {
            SCOPED_TRACE("ending " + std::to_string(static_cast<int>(ending)) + ", exit " +
                         std::to_string(static_cast<int>(exit)));
            HoleInfo* cove = StartOver();
            if (ending == Ending::kStar) {
                CompleteCourse();
            }
            Play(ending);
            if (HasFatalFailure()) {
                return;
            }
            // A goal after 8 frames: the time shown is the time recorded.
            if (ending == Ending::kGoal) {
                EXPECT_EQ(SheetLine("Time: "), "0.32 seconds");
                EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), "1/1/320/0");
            } else {
                EXPECT_EQ(SheetLine("You've found "), "1 of 2 stars!");
                EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), "2/1/120/1");
            }
            const int32_t plays = cove->playCount;
            const int32_t time = cove->totalTime;
            Leave(exit);
            EXPECT_EQ(cove->playCount, plays);
            EXPECT_EQ(cove->totalTime, time);
            const HoleInfo* bay = game->course->holes[1];
            const int32_t bayPlays = bay->playCount;
            // On to the title, which resets the run beside the launcher the
            // play left empty, through a demo hole and to the title again.
            Press(WobbleUI::kMainMenu);
            game->PlayDemoHole(true);
            Press(WobbleUI::kMainMenu);
            EXPECT_EQ(cove->playCount, plays);
            EXPECT_EQ(bay->playCount, bayPlays);
            EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), ending == Ending::kGoal ? "1/1/320/0" : "2/1/120/1");
        }
    }
}

// A missed shot leaves the next one loaded in the tee; leaving the play then
// counted that untaken shot as a second one.
TEST_F(PlayRecordTest, AMissedShotLeftUntakenInTheTeeCountsOnce) {
    for (const Exit exit : {Exit::kReset, Exit::kSkip, Exit::kPauseMenu, Exit::kArrowKey, Exit::kTitle}) {
        SCOPED_TRACE("exit " + std::to_string(static_cast<int>(exit)));
        HoleInfo* cove = StartOver();
        Play(Ending::kMiss);
        if (HasFatalFailure()) {
            return;
        }
        Leave(exit);
        EXPECT_EQ(cove->playCount, 1);
        EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), "1/0/120/0");
    }
}

// The title resets the run, which then holds no play; the play the Resume
// offer took up from the saved game went on from that reset, and its goal
// recorded nothing: no play, no completion, no time, and no "Time: " line.
TEST_F(PlayRecordTest, APlayResumedAfterTheTitleIsRecordedOnceAtItsGoal) {
    HoleInfo* cove = StartOver();
    // A saved game that names a play of the hole to resume, read as a start
    // reads it: the game's own save with the element added by hand, since
    // the game never writes one.
    game->SaveState();
    std::string saved = Read(kSavePath);
    const size_t end = saved.rfind("</Tumblequince>");
    ASSERT_NE(end, std::string::npos) << saved;
    Write(kSavePath, saved.insert(end, "\t<SaveGame>\n\t\t<Course>beach</Course>\n\t\t<Hole>cove</Hole>\n"
                                       "\t\t<Mode>1</Mode>\n\t</SaveGame>\n"));
    platform->LoadObject(String::Wrap("Tumblequince"), game.Get());
    ASSERT_EQ(Text(game->resume.map), "cove");
    Play(Ending::kMiss);
    if (HasFatalFailure()) {
        return;
    }
    Press(WobbleUI::kMainMenu);
    ASSERT_EQ(Progress(*game, "Beach", 0), "1/0/120/0");

    ASSERT_EQ(startUp->SetMode(WobbleUI::kResumeOffer), 1);
    ASSERT_EQ(game->holeRecord, cove);
    startUp->SetMode(WobbleUI::kPlaying);
    Launch();
    Frames(3);
    IntoTheGoal();
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(SheetLine("Time: "), "0.32 seconds");
    EXPECT_EQ(Progress(*game, "Beach", 0), "2/1/440/0");
    // Its results' way out does not count it again.
    Press(WobbleUI::kMenu);
    EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), "2/1/440/0");
}

// A star found while the star's pop-up shows is kept, without counting the
// play that the first star ended again.
TEST_F(PlayRecordTest, AStarCollectedAfterThePlayEndedIsKeptAlone) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Cove", 2}, {"Bay", 1}}));
    Write(std::string(kRootHoles) + "Cove.cog",
          "<Hole id=\"0\">\n\t<Kids length=\"2\">\n"
          "\t\t<Token id=\"1\">\n\t\t\t<Name>Token1</Name>\n\t\t</Token>\n"
          "\t\t<Token id=\"2\">\n\t\t\t<Name>Token2</Name>\n\t\t</Token>\n"
          "\t</Kids>\n</Hole>\n");
    StartOver();
    CompleteCourse();
    ChooseFirstHole();
    const Hole* scene = ObjectCast<Hole>(game->hole.Get());
    ASSERT_EQ(scene->Tokens().Count(), 2);
    scene->Tokens()[1]->PlaceLocal(nullptr, {5.0f, 0.0f, 0.0f});
    Launch();
    Frames(3);
    WobbleTot* character = game->Character();
    character->SweepTokens({-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    ASSERT_EQ(startUp->Mode(), WobbleUI::kTargetResults);
    EXPECT_EQ(SheetLine("You've found "), "1 of 3 stars!");
    character->SweepTokens({4.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f});
    EXPECT_EQ(SheetLine("You've found "), "2 of 3 stars!");
    Press(WobbleUI::kMenu);
    EXPECT_EQ(Progress(*Restarted(*game), "Beach", 0), "2/1/120/11");
}

namespace {

// The same, with a keyboard for the record editor's names.
class NamedCopyTest : public PlayRecordTest {
protected:
    void SetUp() override {
        PlayRecordTest::SetUp();
        platform->AddDevice(&keyboard);
        CurrentKeyboardDevice() = &keyboard;
    }
    void TearDown() override {
        startUp->RecordEditor().DetachFromAll();
        CurrentKeyboardDevice() = nullptr;
        platform->TakeOutDevice(platform->Devices().Find(&keyboard));
        PlayRecordTest::TearDown();
    }

    Keyboard keyboard;
};

}  // namespace

// The copy's file held the name as typed while the course went by the words
// of its file name, so the saved game's record of its plays matched no
// course at the next start.
TEST_F(NamedCopyTest, ACopyNamedInTheRecordEditorKeepsItsPlaysAndStarsOverTwoRestarts) {
    struct Case {
        const char* typed;
        const char* name;
    };
    const Case cases[] = {
        {"my course", "mycourse"},
        {"Rock & Roll!", "Rock Roll"},
        {"First Flight", "First Flight"},
        {"Tumblequince ", "Tumblequince"},
        {"MyVeryLongCourseName", "My Very Long Course Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (const char* user : {kUserCourses, kUserHoles}) {
            std::filesystem::remove_all(folder + user);
            std::filesystem::create_directories(folder + user);
        }
        StartOver();
        // Build, Copy Course, the course, the name typed, Enter.
        Press(WobbleUI::kCourseEditor);
        Press(WobbleUI::kCopyCourse);
        Press(WobbleUI::kCopyCourse, 0);
        ASSERT_EQ(game->courses.Count(), 2);
        WobbleCourse* copy = game->course.Get();
        ASSERT_NE(copy, game->courses[0].Get());
        for (const char key : std::string(c.typed)) {
            keyboard.OfferKeyDown(static_cast<unsigned char>(key), 0);
        }
        keyboard.OfferKeyDown(10, 0);
        EXPECT_EQ(Text(copy->name), c.name);

        // Its holes completed, the first played again for its star.
        CompleteCourse();
        Play(Ending::kStar);
        if (HasFatalFailure()) {
            return;
        }
        Press(WobbleUI::kMenu);
        const std::string played = Progress(*game, c.name, 0) + ", " + Progress(*game, c.name, 1);
        EXPECT_EQ(played, "2/1/120/1, 1/1/0/0");
        const Ref<Tumblequince> second = Restarted(*game);
        EXPECT_EQ(Progress(*second, c.name, 0) + ", " + Progress(*second, c.name, 1), played);
        const Ref<Tumblequince> third = Restarted(*second);
        EXPECT_EQ(Progress(*third, c.name, 0) + ", " + Progress(*third, c.name, 1), played);
    }
}
