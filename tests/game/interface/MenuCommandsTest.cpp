/*
 * Runs the overlay's menu commands by number and checks the menus, mode, hole and files they leave
 * behind. The fixture builds three courses, and helpers turn the screen and the menus into plain
 * strings, so an expectation reads as a list of names. Commands go through RunCommand, which holds
 * back input other than resume until the raw clock reaches InputBlockedUntil; Press moves the
 * clock there first. A test that needs locks to follow changes made by hand marks the progress
 * dirty and calls UpdateProgress. The deletion tests add files in the user and content folders.
 */
#include <functional>
#include <string>
#include <vector>

#include "../ProgressTesting.h"
#include "LogCapture.h"
#include "OverlayTesting.h"
#include "game/GameKinds.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleIcon.h"
#include "core/Random.h"
#include "object/Clock.h"

namespace {

// The caption of a captioned widget, its two lines joined by a blank; the
// shown item's for a switch; "?" for anything else.
std::string CaptionOf(Widget* widget) {
    // Tried first: a switch is named by the item it shows, found by recursion, for example
    // "[Sound: On]". A switch with nothing chosen, Current() below 0, gives "[]".
    if (SwitchWidget* on = dynamic_cast<SwitchWidget*>(widget)) {
        return on->Current() >= 0 ? "[" + CaptionOf(on->At(on->Current())) + "]" : "[]";
    }
    // A failed cast, also from a null widget, ends as "?", so an unexpected item shows up in the
    // compared list instead of crashing the test.
    const TextWidget<Icon>* button = dynamic_cast<const TextWidget<Icon>*>(widget);
    if (!button) {
        return "?";
    }
    std::string text = Text(button->GetCaption().Line1());
    if (!button->GetCaption().Line2().IsEmpty()) {
        text += " " + Text(button->GetCaption().Line2());
    }
    return text;
}

// The menu's items (not its fixed ones) by caption.
std::vector<std::string> Items(const Menu& menu) {
    std::vector<std::string> captions;
    for (int32_t i = 0; i < menu.ItemCount(); ++i) {
        captions.push_back(CaptionOf(menu.At(i)));
    }
    return captions;
}

// The fixed item's command.
int32_t FixedCommand(const Menu& menu) {
    // Fixed items stand after the others, so the last widget is one of them. -99 is no command
    // used here, so a menu without a fixed item fails the comparison.
    return menu.FixedCount() > 0 ? menu.At(menu.Count() - 1)->Action().id : -99;
}

}  // namespace

class MenuCommandsTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Beach has three holes, the first two completed; Cave and Dune have two each, none
        // completed. Hole names are the course's name and an index, such as Cave1.
        beach = CourseOfHoles("Beach", 0, 3, 2);
        cave = CourseOfHoles("Cave", 0, 2, 0);
        dune = CourseOfHoles("Dune", 0, 2, 0);
        SetCourses({beach, cave, dune});
        game->course = beach;
        game->holeIndex = 0;
    }

    void SetCourses(std::initializer_list<Ref<WobbleCourse>> list) {
        // Emptying the list does not destroy the three courses, as the fixture's own references
        // keep them alive for a later call.
        game->courses.SetCount(0);
        for (const Ref<WobbleCourse>& course : list) {
            game->courses.Append(course);
        }
        // The mark makes UpdateProgress recount the totals and locks for the new list.
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
    }

    // Past the moment the last pop-up blocked input.
    void Unblock() { EngineClock()->realTime = overlay->InputBlockedUntil; }

    // A command pressed once input is no longer blocked.
    bool Press(int32_t command, int32_t value = -1) {
        // Setting the clock to the block's end is enough, as the block no longer holds at that
        // moment. A value of -1 stands for a command without one.
        Unblock();
        return overlay->RunCommand(command, value);
    }

    // What the root shows, by name, in order.
    std::string Screen() {
        // A list menu serves several lists, so its title is added: "courses:Select Course" and
        // "courses:Course Editor" are different screens of the same menu.
        std::string shown;
        for (int32_t i = 0; i < overlay->Count(); ++i) {
            Widget* w = overlay->At(i);
            std::string name = "other";
            if (w == &overlay->MainMenu()) {
                name = "main";
            } else if (w == &overlay->InGameMenu()) {
                name = "pause";
            } else if (w == &overlay->OptionsMenu()) {
                name = "options";
            } else if (w == &overlay->ResultsMenu()) {
                name = "results";
            } else if (w == &overlay->CourseMenu()) {
                name = "courses:" + Text(overlay->CourseMenu().title);
            } else if (w == &overlay->HoleMenu()) {
                name = "holes:" + Text(overlay->HoleMenu().title);
            } else if (w == &overlay->PlayControl()) {
                name = "play";
            }
            shown += (shown.empty() ? "" : ",") + name;
        }
        return shown;
    }

    std::string CourseName() { return game->course ? Text(game->course->name) : "none"; }

    // Held here so that a test can still reach a course after it has left game->courses.
    Ref<WobbleCourse> beach;
    Ref<WobbleCourse> cave;
    Ref<WobbleCourse> dune;
};

TEST_F(MenuCommandsTest, EveryCommandFromItsStateToTheNext) {
    // The screenshot row reads this through its capture by reference, so it is declared before the
    // rows.
    int32_t framesBefore = 0;
    struct Row {
        const char* name;
        std::function<void()> before;
        int32_t command;
        int32_t value;
        bool handled;
        std::function<void()> after;
    };
    const Row rows[] = {
        {"blocked: only resume", [&] { overlay->SetMode(5); overlay->InputBlockedUntil = 500; }, 18, -1, false,
         [&] { EXPECT_EQ(overlay->Mode(), 5); }},
        {"blocked: resume still resumes", [&] { overlay->SetMode(6); }, 17, -1, true,
         [&] {
             // The command got through although the raw clock is still inside the block.
             EXPECT_EQ(overlay->Mode(), 5);
             EXPECT_FALSE(game->IsPaused());
         }},
        {"0 play", [&] { game->CurrentRun().shot = 4; game->playMode = 3; Unblock(); }, 0, 1, true,
         [&] {
             // Starting play resets the shot count to 1 and takes the play mode from the value.
             EXPECT_EQ(game->CurrentRun().shot, 1);
             EXPECT_EQ(game->playMode, 1);
             EXPECT_EQ(overlay->Mode(), 2);
             EXPECT_EQ(Screen(), "courses:Select Course");
         }},
        {"5 courses, Random usable after two completed", [&] { Unblock(); }, 5, -1, true,
         [&] {
             const std::vector<std::string> items = {"Beach", "Cave", "Dune", "Random"};
             EXPECT_EQ(Items(overlay->CourseMenu()), items);
             // Random stands after the courses, so its place equals their number, 3.
             Widget* random = overlay->CourseMenu().At(3);
             EXPECT_EQ(random->Action().id, 10);
             EXPECT_EQ(static_cast<Icon*>(random)->GetColour(), 0xFFFFFFFFu);
             EXPECT_EQ(FixedCommand(overlay->CourseMenu()), 14);
         }},
        {"6 courses, Random dimmed before two", [&] { beach->holes[1]->completeCount = 0; game->progressDirty = 1; Unblock(); },
         6, -1, true,
         [&] {
             // With one completed hole left, below the two needed, the item has no target, so a
             // tap on it sends nothing.
             Widget* random = overlay->CourseMenu().At(3);
             EXPECT_EQ(random->Action().target, nullptr);
             EXPECT_EQ(static_cast<Icon*>(random)->GetColour(), 0xAAFFFFFFu);
         }},
        {"7 a course's holes", [&] { Unblock(); }, 7, 1, true,
         [&] {
             EXPECT_EQ(CourseName(), "Cave");
             EXPECT_EQ(Screen(), "holes:Select Stunt");
             EXPECT_EQ(Items(overlay->HoleMenu()), (std::vector<std::string>{"Cave0", "Cave1"}));
             // A hole's icon carries the command that starts it, 9, and its index as the value.
             EXPECT_EQ(overlay->HoleMenu().At(1)->Action().id, 9);
             EXPECT_EQ(overlay->HoleMenu().At(1)->Action().value, 1);
             EXPECT_EQ(FixedCommand(overlay->HoleMenu()), 6);
             // Remembered so that the course list can open at this course again.
             EXPECT_EQ(game->currentCourse, 1);
         }},
        {"8 in normal play: the hole list", [&] { game->playMode = 1; overlay->SetMode(6); Unblock(); }, 8, -1, true,
         [&] {
             EXPECT_EQ(overlay->Mode(), 2);
             EXPECT_EQ(Screen(), "holes:Select Stunt");
             // Reached from play, the list goes back with 5, where the one opened from the course
             // list uses 6; both lead to the courses.
             EXPECT_EQ(FixedCommand(overlay->HoleMenu()), 5);
         }},
        {"8 in random play: the course list", [&] { game->playMode = 2; overlay->SetMode(10); Unblock(); }, 8, -1,
         true, [&] { EXPECT_EQ(Screen(), "courses:Select Course"); }},
        {"9 a hole", [&] { game->playMode = 1; game->course = beach; Unblock(); }, 9, 2, true,
         [&] {
             EXPECT_EQ(game->holeIndex, 2);
             EXPECT_EQ(beach->focus, 2);
             EXPECT_EQ(game->holeRecord, beach->holes[2]);
             EXPECT_EQ(overlay->Mode(), 9);
         }},
        {"10 random", [&] { overlay->SetMode(2); Unblock(); }, 10, -1, true,
         [&] {
             EXPECT_EQ(game->playMode, 2);
             EXPECT_EQ(overlay->Mode(), 9);
             ASSERT_NE(game->holeRecord, nullptr);
             // Which hole comes up depends on the random draw, so its lock is checked and not its
             // name.
             EXPECT_FALSE(game->holeRecord->locked);
         }},
        {"11 next", [&] { game->playMode = 1; game->course = beach; game->holeIndex = 0; overlay->SetMode(10); Unblock(); },
         11, -1, true,
         [&] {
             EXPECT_EQ(game->holeIndex, 1);
             EXPECT_EQ(game->holeRecord, beach->holes[1]);
             EXPECT_EQ(overlay->Mode(), 9);
         }},
        {"14 main menu", [&] { Unblock(); }, 14, -1, true,
         [&] {
             EXPECT_EQ(Screen(), "main");
             EXPECT_EQ(overlay->Mode(), 2);
             EXPECT_EQ(overlay->LogoShown, 1);
         }},
        {"15 reset", [&] { game->course = beach; game->holeIndex = 1; overlay->SetMode(6); Unblock(); }, 15, -1, true,
         [&] {
             EXPECT_EQ(game->holeRecord, beach->holes[1]);
             EXPECT_EQ(overlay->Mode(), 9);
         }},
        {"17 resume", [&] { overlay->SetMode(6); Unblock(); }, 17, -1, true,
         [&] { EXPECT_EQ(overlay->Mode(), 5); }},
        {"18 pause", [&] { Unblock(); }, 18, -1, true,
         [&] {
             EXPECT_EQ(overlay->Mode(), 6);
             EXPECT_TRUE(game->IsPaused());
         }},
        {"19 skip to the next unlocked hole", [&] { game->holeIndex = 0; overlay->SetMode(6); Unblock(); }, 19, -1,
         true, [&] { EXPECT_EQ(game->holeIndex, 1); EXPECT_EQ(overlay->Mode(), 9); }},
        {"19 skip on the last hole: the list", [&] { game->holeIndex = 2; overlay->SetMode(6); Unblock(); }, 19, -1,
         true, [&] { EXPECT_EQ(Screen(), "holes:Select Stunt"); }},
        {"19 skip before a locked hole: the list",
         [&] {
             // More stars than have been found, so the recount locks the last hole; it stays
             // locked for the rows that follow.
             beach->holes[2]->starsNeeded = 9;
             game->progressDirty = 1;
             game->UpdateProgress(nullptr);
             game->holeIndex = 1;
             overlay->SetMode(6);
             Unblock();
         },
         19, -1, true,
         [&] {
             EXPECT_EQ(Screen(), "holes:Select Stunt");
             EXPECT_EQ(game->holeIndex, 1);
         }},
        {"20 screenshot: one frame presented, the mode back", [&] { overlay->SetMode(6); Unblock(); }, 20, -1, true,
         [&] {
             EXPECT_EQ(overlay->Mode(), 6);
             // Counted from after the row's setup, so this one frame is the command's own.
             EXPECT_EQ(platform->FramesDrawn() - framesBefore, 1);
             EXPECT_TRUE(game->IsPaused());
         }},
        {"22 a mode", [&] { overlay->SetMode(4); Unblock(); }, 22, 9, true, [&] { EXPECT_EQ(overlay->Mode(), 9); }},
        {"23 secret codes", [&] { Unblock(); }, 23, -1, true,
         [&] { EXPECT_EQ(overlay->entries.back(), "EnterCode 14"); }},
        {"24 a course in the editor", [&] { Unblock(); }, 24, 1, true,
         [&] {
             EXPECT_EQ(CourseName(), "Cave");
             EXPECT_EQ(Screen(), "holes:Stunt Editor");
             // The editor's buttons are ordinary items behind the holes, so they appear here,
             // while the fixed item is checked apart.
             EXPECT_EQ(Items(overlay->HoleMenu()),
                       (std::vector<std::string>{"Cave0", "Cave1", "New Stunt", "Copy Stunt", "Edit Info", "Delete Stunt"}));
             EXPECT_EQ(FixedCommand(overlay->HoleMenu()), 24);
         }},
        {"24 the course editor", [&] { Unblock(); }, 24, -1, true,
         [&] {
             EXPECT_EQ(Screen(), "courses:Course Editor");
             EXPECT_EQ(game->courseEditor, 1);
         }},
        {"28 the list to delete from", [&] { Unblock(); }, 28, -1, true,
         [&] {
             EXPECT_EQ(Screen(), "courses:Select Course to Delete");
             EXPECT_EQ(Items(overlay->CourseMenu()), (std::vector<std::string>{"Beach", "Cave", "Dune"}));
             // In this list the courses carry the delete command themselves: 28 without a value
             // opens the list, 28 with an index deletes.
             EXPECT_EQ(overlay->CourseMenu().At(2)->Action().id, 28);
             EXPECT_EQ(FixedCommand(overlay->CourseMenu()), 24);
         }},
        {"28 a course: deleted, then the course editor",
         [&] {
             // Names the file to delete, the one written before the rows start.
             dune->fileName = String::Wrap("Dune");
             Unblock();
         },
         28, 2, true,
         [&] {
             EXPECT_FALSE(Exists("data/User/Courses/Dune.cog"));
             // Dune was the last of three, so Beach and Cave keep their indices.
             EXPECT_EQ(game->courses.Count(), 2);
             EXPECT_EQ(Screen(), "courses:Course Editor");
         }},
        {"34 the list of the current course", [&] { game->course = beach; Unblock(); }, 34, -1, true,
         [&] {
             EXPECT_EQ(Screen(), "holes:Select Stunt to Delete");
             EXPECT_EQ(FixedCommand(overlay->HoleMenu()), 30);
         }},
        {"38 controls", [&] { Unblock(); }, 38, 3, true, [&] { EXPECT_EQ(game->controlScheme, 3); }},
        {"40 sound off", [&] { Unblock(); }, 40, 0, true, [&] { EXPECT_EQ(game->volume, 0.0f); }},
        {"40 sound on", [&] { Unblock(); }, 40, 75, true, [&] { EXPECT_EQ(game->volume, 0.75f); }},
        {"41 spin inverted", [&] { Unblock(); }, 41, 1, true, [&] { EXPECT_EQ(game->invertSpin, 1); }},
        {"41 spin normal", [&] { Unblock(); }, 41, 0, true, [&] { EXPECT_EQ(game->invertSpin, 0); }},
        {"an unknown command", [&] { overlay->SetMode(5); Unblock(); }, 99, 3, true,
         [&] { EXPECT_EQ(overlay->Mode(), 5); }},
    };
    GameKinds::RegisterAll();
    // The row that deletes Dune needs this file, so it has to be there before the table runs.
    Write("data/User/Courses/Dune.cog", "<Course/>");
    LoadRootAndUser();
    // The rows run in order on one overlay: a row may count on the mode, course or locks left by
    // the one before, as "18 pause" does on the mode 5 of "17 resume".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        framesBefore = platform->FramesDrawn();
        // Called directly and not through Press, since a row decides itself whether input is
        // blocked.
        EXPECT_EQ(overlay->RunCommand(row.command, row.value), row.handled);
        row.after();
    }
}

TEST_F(MenuCommandsTest, CommandsNamingNothingAreLoggedAndChangeNothing) {
    struct Case {
        int32_t command;
        int32_t value;
        bool withCourse;
    };
    for (const Case& c : {Case{7, 3, true}, Case{7, -1, true}, Case{9, 3, true}, Case{9, 0, false}, Case{24, 5, true},
                          Case{26, 3, true}, Case{27, 3, true}, Case{28, 3, true}, Case{30, 2, true},
                          Case{30, -1, false}, Case{32, -1, false}, Case{33, 0, false}, Case{34, 5, true}}) {
        // Cave has holes 0 and 1 and there are three courses, so index 3 is past the end of either
        // list. The rows without a course are ignored for lack of one, whatever their value.
        game->course = c.withCourse ? cave : nullptr;
        overlay->SetMode(5);
        const std::string expected = "**ERR** WobbleUI::HandleAction ignoring command " + std::to_string(c.command) +
                                     " with value " + std::to_string(c.value);
        // Made anew for each press, so the count is of this command alone.
        LogCapture log;
        // An ignored command still returns true; in these tests false comes back for blocked input
        // only.
        EXPECT_TRUE(Press(c.command, c.value));
        EXPECT_EQ(log.Count(expected), 1) << expected;
        EXPECT_EQ(overlay->Mode(), 5) << c.command;
        EXPECT_EQ(game->courses.Count(), 3);
        EXPECT_TRUE(overlay->entries.empty());
    }
    game->course = nullptr;
    overlay->SetMode(5);
    LogCapture log;
    overlay->StepHole(1, false);
    EXPECT_EQ(log.Count("**ERR** WobbleUI::StepHole ignoring step 1 without a course"), 1);
}

TEST_F(MenuCommandsTest, TheRecordEditorsCommandsReachItsEntries) {
    game->course = cave;
    for (const int32_t command : {25, 26, 27, 31, 32, 33}) {
        // 25 and 31 make something new and need no value; the others name the course or hole at
        // index 1.
        Press(command, command == 25 || command == 31 ? -1 : 1);
    }
    // The number behind an edited record is the command of the list it belongs to: 24 for courses,
    // 30 for stunts.
    const std::vector<std::string> expected = {"NewCourse",  "CopyCourse Cave", "EditRecord Cave 24",
                                               "NewStunt", "CopyStunt Cave1", "EditRecord Cave1 30"};
    EXPECT_EQ(overlay->entries, expected);
    EXPECT_EQ(overlay->LogoShown, 0);
}

TEST_F(MenuCommandsTest, TheMainMenuFollowsBuildAndShowsTheCompletion) {
    game->totals.playCount = WobbleData::kNeverPlayed;
    // Left clean so that the totals written by hand are shown as they are and not recounted.
    game->progressDirty = 0;
    overlay->ShowMainMenu();
    EXPECT_EQ(Items(overlay->MainMenu()), (std::vector<std::string>{"Play"}));
    EXPECT_EQ(FixedCommand(overlay->MainMenu()), 4);
    EXPECT_EQ(overlay->MainMenu().At(0)->Action().value, 1);
    // Never played: no caption.
    EXPECT_EQ(Text(overlay->MainMenu().title), "");

    game->SetBuild(1);
    struct Case {
        int32_t completed, holes, found, stars;
        const char* caption;
    };
    // (3 + 2) / (10 + 20) is 16.66%, cut to 16.6; with nothing to complete the share is 0.0 rather
    // than a division by zero.
    for (const Case& c : {Case{3, 10, 2, 20, "  16.6%"}, Case{0, 0, 0, 0, "  0.0%"}, Case{10, 10, 0, 0, "  100.0%"}}) {
        WobbleData& totals = game->totals;
        totals.playCount = 4;
        totals.completedCount = c.completed;
        totals.holeCount = c.holes;
        totals.starsFound = c.found;
        totals.starsTotal = c.stars;
        game->progressDirty = 0;
        overlay->ShowMainMenu();
        EXPECT_EQ(Text(overlay->MainMenu().title), c.caption);
    }
    EXPECT_EQ(Items(overlay->MainMenu()), (std::vector<std::string>{"Build", "Play", "Help"}));
    // Help carries 14, the main menu's command, as its value; in the pause menu the same item
    // carries 18.
    EXPECT_EQ(overlay->MainMenu().At(2)->Action().value, 14);
    EXPECT_EQ(Screen(), "main");
}

TEST_F(MenuCommandsTest, MenusAnswerTheirFirstTapAndOnlyThePauseMenuWaitsHalfASecond) {
    // Each press is the action the shown menu's own button carries, in the
    // same moment the menu appeared.
    EngineClock()->realTime = 1000;
    overlay->ShowMainMenu();
    Menu& main = overlay->MainMenu();
    ASSERT_TRUE(overlay->RunCommand(main.At(main.Count() - 1)->Action().id, -1));
    EXPECT_EQ(Screen(), "options");

    overlay->ShowMainMenu();
    ASSERT_TRUE(overlay->RunCommand(main.At(0)->Action().id, main.At(0)->Action().value));
    EXPECT_EQ(Screen(), "courses:Select Course");
    // This local hides the fixture's course of the same name. It is a copy, so it holds whatever
    // the command does to the list.
    const WidgetAction cave = overlay->CourseMenu().At(1)->Action();
    ASSERT_TRUE(overlay->RunCommand(cave.id, cave.value));
    EXPECT_EQ(Screen(), "holes:Select Stunt");
    EXPECT_EQ(CourseName(), "Cave");

    // The pause button's touch cannot press "Reset" for 500 ms; resume
    // always works.
    overlay->SetMode(WobbleUI::kPlaying);
    overlay->SetMode(WobbleUI::kPauseMenu);
    // The pause menu opened at 1000, so the block runs to 1500: one millisecond early is refused,
    // 1500 itself is accepted.
    EngineClock()->realTime = 1499;
    EXPECT_FALSE(overlay->RunCommand(WobbleUI::kReset, -1));
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPauseMenu);
    EngineClock()->realTime = 1500;
    EXPECT_TRUE(overlay->RunCommand(WobbleUI::kMenu, -1));
    // Normal play and the Cave chosen above make this its hole list.
    EXPECT_EQ(Screen(), "holes:Select Stunt");
}

TEST_F(MenuCommandsTest, PauseAndOptionsMenusAndTheirSwitches) {
    struct Case {
        int32_t screenshots;
        int32_t fixed;
    };
    for (const Case& c : {Case{0, 8}, Case{1, 20}}) {
        game->screenshotMode = c.screenshots;
        // Emptied so that the menu is built again for the setting of this pass.
        overlay->InGameMenu().RemoveAll();
        overlay->ShowInGameMenu();
        EXPECT_EQ(FixedCommand(overlay->InGameMenu()), c.fixed);
    }
    EXPECT_EQ(Items(overlay->InGameMenu()),
              (std::vector<std::string>{"Reset", "Skip Level", "Menu", "[Sound: On]", "Help"}));
    EXPECT_EQ(overlay->InGameMenu().At(4)->Action().value, 18);

    // The controls switch shows the item of the active scheme.
    struct Scheme {
        int32_t scheme;
        const char* shown;
    };
    for (const Scheme& s : {Scheme{0, "[Controls: Default]"}, Scheme{1, "[Controls: Bulletproof]"},
                            Scheme{2, "[Controls: Manual]"}, Scheme{3, "[Controls: Pan & Scan]"}}) {
        // A new interface for each scheme, so that its switches pick their shown items from the
        // settings as the menu is built; the settings are therefore written before ShowOptions.
        const Ref<ProbeUI> fresh = new ProbeUI(game.Get());
        game->controlScheme = s.scheme;
        game->volume = 0.0f;
        game->invertSpin = 1;
        // The new interface has not been through Init, so it borrows the font for its captions.
        fresh->largeFont = overlay->largeFont;
        WidgetAction back;
        back.id = 14;
        fresh->ShowOptions(back);
        const std::vector<std::string> items = {"[Sound: Off]", s.shown, "[Spin: Inverted]", "Secret Codes"};
        EXPECT_EQ(Items(fresh->OptionsMenu()), items);
        EXPECT_EQ(Text(fresh->OptionsMenu().title), "Options");
        // The shown item's command is the scheme it names.
        SwitchWidget* controls = static_cast<SwitchWidget*>(fresh->OptionsMenu().At(1));
        EXPECT_EQ(controls->At(controls->Current())->Action().value, s.scheme);
    }
    // Options from the pause menu lead back to it, from the title to the main
    // menu.
    for (const int32_t from : {6, 2}) {
        overlay->SetMode(from);
        Press(4);
        EXPECT_EQ(FixedCommand(overlay->OptionsMenu()), from == 6 ? 18 : 14);
    }
}

TEST_F(MenuCommandsTest, TheListsCentreTheirChoiceAndTheEditorListsShowBadgesAndButtons) {
    RowMenu& courses = overlay->CourseMenu();
    // A row wider than the screen, which a short row never is.
    for (int32_t i = 0; i < 12; ++i) {
        game->courses.Append(CourseOfHoles(("More" + std::to_string(i)).c_str(), 0, 1, 0));
    }
    for (const int32_t selected : {6, 7}) {
        game->currentCourse = selected;
        overlay->ShowCourseMenu(String::Wrap("Select Course"), 7, 14);
        const float target = courses.Target();
        // Scrolling to the choice by hand must leave the target as it is, which shows that the
        // list had already opened there.
        courses.ScrollTo(static_cast<float>(selected), 2, false);
        EXPECT_EQ(courses.Target(), target) << selected;
    }
    SetCourses({beach, cave, dune});
    // Drops the icons made for the long list before the editor's list is shown.
    courses.RemoveAll();

    // The read-only mark selects the other icon picture, and the single hole left gives the
    // singular badge "1 Stunt".
    cave->readOnly = 1;
    cave->holes.Resize(1);
    Press(24, -1);
    EXPECT_EQ(Items(courses), (std::vector<std::string>{"Beach", "Cave", "Dune", "New Course", "Copy Course",
                                                        "Edit Info", "Delete Course"}));
    WobbleIcon* icon = dynamic_cast<WobbleIcon*>(courses.At(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Text(icon->Badge()), "1 Stunt");
    // Ten pixels a character: half of "1 Stunt" to the left, 28 down.
    EXPECT_EQ(icon->BadgeOffset()[0], -35);
    EXPECT_EQ(icon->BadgeOffset()[1], 28);
    // The horizontal source position tells which picture the icon was cut from.
    EXPECT_EQ(SourceU(*icon), SourceU(IconAtlas::Get(IconAtlas::kReadOnlyCourse)));
    EXPECT_EQ(SourceU(*static_cast<Icon*>(courses.At(0))), SourceU(IconAtlas::Get(IconAtlas::kLargeButton)));
    EXPECT_EQ(icon->Action().id, 24);
    EXPECT_EQ(icon->Action().value, 1);

    // No courses: "New Course" alone.
    SetCourses({});
    // With the list empty, no course may remain as the current one.
    game->course = nullptr;
    courses.RemoveAll();
    Press(24, -1);
    EXPECT_EQ(Items(courses), (std::vector<std::string>{"New Course"}));

    // A course without holes: "New Stunt" alone; with holes all four.
    Ref<WobbleCourse> empty = CourseOf("Empty", 0, {});
    SetCourses({empty});
    Press(24, 0);
    EXPECT_EQ(Items(overlay->HoleMenu()), (std::vector<std::string>{"New Stunt"}));
}

TEST_F(MenuCommandsTest, ACourseWithoutHolesIsOfferedOnlyByTheEditorsLists) {
    RowMenu& courses = overlay->CourseMenu();
    Ref<WobbleCourse> empty = CourseOf("Empty", 0, {});
    SetCourses({beach, empty, cave});
    const auto values = [&courses] {
        std::vector<int32_t> shown;
        // The buttons behind the courses are no WobbleIcons, so the loop stops at the first of
        // them.
        for (int32_t i = 0; i < courses.ItemCount() && dynamic_cast<WobbleIcon*>(courses.At(i)); ++i) {
            shown.push_back(courses.At(i)->Action().value);
        }
        return shown;
    };
    // Each list in turn, the player's twice so that the cached icons are
    // seen to follow the list shown.
    for (int pass = 0; pass < 2; ++pass) {
        Press(5, -1);
        EXPECT_EQ(Items(courses), (std::vector<std::string>{"Beach", "Cave", "Random"})) << pass;
        // The values are indices into game->courses, not places in the menu: Cave is the second
        // icon but carries 2, as Empty at 1 is left out.
        EXPECT_EQ(values(), (std::vector<int32_t>{0, 2})) << pass;
        Press(24, -1);
        EXPECT_EQ(Items(courses), (std::vector<std::string>{"Beach", "Empty", "Cave", "New Course", "Copy Course",
                                                            "Edit Info", "Delete Course"}))
            << pass;
        EXPECT_EQ(values(), (std::vector<int32_t>{0, 1, 2})) << pass;
    }
    // The player's choice opens the course the icon shows.
    Press(5, -1);
    Press(courses.At(1)->Action().id, courses.At(1)->Action().value);
    EXPECT_EQ(CourseName(), "Cave");
}

TEST_F(MenuCommandsTest, TheStuntEditorListIsATitleScreenAfterThePauseThatEndsAPlayTest) {
    // Leaving the editor after a play test: the pause that stopped the test
    // left the interface in mode 6, and the exit shows the stunt list.
    overlay->SetMode(WobbleUI::kPauseMenu);
    ASSERT_TRUE(game->IsPaused());
    // Entering the pause menu paused the game; the command has to undo that as well as change the
    // screen.
    EXPECT_TRUE(Press(WobbleUI::kEditStunt, -1));
    EXPECT_EQ(overlay->Mode(), WobbleUI::kTitle);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(Screen(), "holes:Stunt Editor");
}

TEST_F(MenuCommandsTest, SteppingWrapsAcrossCoursesAndLeavesForTheListsAtTheEnd) {
    overlay->SetMode(5);
    // Back from the first hole of the first course: the last of the last.
    overlay->StepHole(-1, true);
    EXPECT_EQ(CourseName(), "Dune");
    EXPECT_EQ(game->holeIndex, 1);
    EXPECT_EQ(game->holeRecord, dune->holes[1]);
    // On past its last hole: the first course's first hole.
    overlay->SetMode(5);
    // Mode 5 is set again above because the step before left it.
    overlay->StepHole(1, true);
    EXPECT_EQ(CourseName(), "Beach");
    EXPECT_EQ(game->holeIndex, 0);

    // Without wrap past the last hole: the course list while the next course
    // is open, else the course's hole list.
    game->holeIndex = 2;
    overlay->SetMode(5);
    overlay->StepHole(1, false);
    EXPECT_EQ(Screen(), "courses:Select Course");
    // A level this low locks the courses on the recount. Both later ones are locked, so that no
    // open course follows Beach.
    cave->level = -5;
    dune->level = -5;
    game->progressDirty = 1;
    game->UpdateProgress(nullptr);
    ASSERT_TRUE(cave->locked);
    game->holeIndex = 2;
    game->course = beach;
    overlay->SetMode(5);
    overlay->StepHole(1, false);
    EXPECT_EQ(Screen(), "holes:Select Stunt");

    // Before play nothing moves; a step of 0 restarts the hole.
    game->holeIndex = 1;
    overlay->SetMode(2);
    // In mode 2 a step forward is ignored, but the step of 0 below still starts the hole, with the
    // fade from its beginning.
    overlay->StepHole(1, false);
    EXPECT_EQ(game->holeIndex, 1);
    overlay->Fade = 0.5f;
    overlay->StepHole(0, false);
    EXPECT_EQ(overlay->Fade, 0.0f);
    EXPECT_EQ(game->holeRecord, beach->holes[1]);
    EXPECT_EQ(overlay->Mode(), 9);

    // Random play draws only unlocked holes.
    game->playMode = Tumblequince::kRandomPlay;
    for (int32_t draw = 0; draw < 20; ++draw) {
        // Setting the seed for each draw makes the run repeatable while still varying the random
        // numbers.
        RandomSeed = static_cast<uint32_t>(draw * 7919);
        overlay->SetMode(5);
        overlay->StepHole(1, false);
        ASSERT_NE(game->holeRecord, nullptr);
        EXPECT_FALSE(game->holeRecord->locked) << draw;
        // Cave and Dune are still locked from above, so Beach alone can be drawn from.
        EXPECT_EQ(CourseName(), "Beach");
    }
}

TEST_F(MenuCommandsTest, SteppingAcrossCoursesPassesOverCoursesWithoutHoles) {
    Ref<WobbleCourse> empty = CourseOf("Empty", 0, {});
    Ref<WobbleCourse> bare = CourseOf("Bare", 0, {});
    SetCourses({empty, beach, bare, cave, dune});
    game->course = beach;
    // Past the last hole of Beach: over Bare to Cave's first.
    game->holeIndex = 2;
    overlay->SetMode(5);
    overlay->StepHole(1, true);
    EXPECT_EQ(CourseName(), "Cave");
    EXPECT_EQ(game->holeIndex, 0);
    EXPECT_EQ(game->holeRecord, cave->holes[0]);
    // Back from Cave's first: over Bare to Beach's last; back from Beach's
    // first: over Empty, round the list, to Dune's last.
    overlay->SetMode(5);
    overlay->StepHole(-1, true);
    EXPECT_EQ(CourseName(), "Beach");
    EXPECT_EQ(game->holeIndex, 2);
    game->holeIndex = 0;
    overlay->SetMode(5);
    overlay->StepHole(-1, true);
    EXPECT_EQ(CourseName(), "Dune");
    EXPECT_EQ(game->holeRecord, dune->holes[1]);
    // On from Dune's last: round the list, over Empty, to Beach's first.
    overlay->SetMode(5);
    overlay->StepHole(1, true);
    EXPECT_EQ(CourseName(), "Beach");
    EXPECT_EQ(game->holeRecord, beach->holes[0]);
    // With no other course holding holes the step comes round to its own.
    SetCourses({empty, beach, bare});
    game->course = beach;
    game->holeIndex = 0;
    overlay->SetMode(5);
    // Beach's first hole steps back through the two empty courses to Beach itself, and so to its
    // last hole.
    overlay->StepHole(-1, true);
    EXPECT_EQ(CourseName(), "Beach");
    EXPECT_EQ(game->holeRecord, beach->holes[2]);
}

class DeletionTest : public MenuCommandsTest {
protected:
    void SetUp() override {
        MenuCommandsTest::SetUp();
        GameKinds::RegisterAll();
        // Beach with its stunts and Cave0 lie in the user folder, Dune and Dune0 in the game's
        // content, whose files a deletion must leave in place.
        for (const char* file : {"data/User/Courses/Beach.cog", "data/User/Holes/Beach0.cog", "data/User/Holes/Beach1.cog",
                                 "data/User/Holes/Beach2.cog", "data/User/Holes/Cave0.cog",
                                 "app/native/Resources/Courses/Dune.cog", "app/native/Resources/Holes/Dune0.cog"}) {
            Write(file, "<Hole/>");
        }
        LoadRootAndUser();
        // The courses were built in memory, so they are tied to their files by name here.
        beach->fileName = String::Wrap("Beach");
        dune->fileName = String::Wrap("Dune");
    }
};

TEST_F(DeletionTest, DeletingTheCurrentCourseTakesItsUnsharedMapsAndMovesTheLastCourseIn) {
    // An older copy shares Beach1's map.
    cave->holes[1]->map = String::Wrap("Beach1");
    // Both the game's record and the one of the current run belong to the course about to go, so
    // both have to be replaced.
    game->holeRecord = beach->holes[2];
    game->CurrentRun().holeRecord = beach->holes[0];
    overlay->DeleteCourse(*beach);
    EXPECT_FALSE(Exists("data/User/Courses/Beach.cog"));
    EXPECT_FALSE(Exists("data/User/Holes/Beach0.cog"));
    EXPECT_TRUE(Exists("data/User/Holes/Beach1.cog"));
    EXPECT_FALSE(Exists("data/User/Holes/Beach2.cog"));
    ASSERT_EQ(game->courses.Count(), 2);
    // The last course takes the freed place instead of the rest moving up, so Dune is now at 0 and
    // Cave keeps 1.
    EXPECT_EQ(game->courses[0].Get(), dune.Get());
    EXPECT_EQ(game->courses[1].Get(), cave.Get());
    EXPECT_EQ(game->course, nullptr);
    // The played records are the empty one, which the next finish reads.
    EXPECT_EQ(game->holeRecord, Tumblequince::EmptyHoleRecord());
    EXPECT_EQ(game->CurrentRun().holeRecord, Tumblequince::EmptyHoleRecord());
    // Finishing must work on the empty record. The braces keep the argument an integer, where a
    // plain 0 could also convert to a pointer.
    game->FinishHole(int32_t{0});
}

TEST_F(DeletionTest, ReadOnlyCoursesAndStuntsAndFilesOutsideUserAreRefused) {
    struct Case {
        const char* name;
        std::function<EditTrouble()> act;
        const char* logged;
    };
    const Case cases[] = {
        {"read-only course", [&] { beach->readOnly = 1; return overlay->DeleteCourse(*beach); },
         "**ERR** WobbleUI::DeleteCourse refusing read-only Beach"},
        {"course of the content", [&] { return overlay->DeleteCourse(*dune); },
         "**ERR** WobbleUI::DeleteCourse refusing read-only Dune"},
        {"read-only stunt", [&] { beach->holes[0]->readOnly = 1; return overlay->DeleteStunt(*beach->holes[0]); },
         "**ERR** WobbleUI::DeleteStunt refusing read-only Beach0"},
        {"stunt of the content", [&] { game->course = dune; return overlay->DeleteStunt(*dune->holes[0]); },
         "**ERR** WobbleUI::DeleteStunt refusing read-only Dune0"},
    };
    // The cases share the fixture, so Beach stays read-only after the first; the logged name shows
    // which refusal it was, the course's or the stunt's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The screen tells why: "Not deleted: it came with the game".
        EXPECT_EQ(c.act(), EditTrouble::kGameOwn);
        EXPECT_EQ(log.Count(c.logged), 1);
    }
    // A refusal leaves the lists untouched as well as the files.
    EXPECT_EQ(game->courses.Count(), 3);
    EXPECT_EQ(beach->holes.Count(), 3);
    EXPECT_EQ(dune->holes.Count(), 2);
    for (const char* file : {"data/User/Courses/Beach.cog", "data/User/Holes/Beach0.cog",
                             "app/native/Resources/Courses/Dune.cog", "app/native/Resources/Holes/Dune0.cog"}) {
        EXPECT_TRUE(Exists(file)) << file;
    }
}

namespace {

// A course whose file can never be written.
class UnwritableCourse : public WobbleCourse {
public:
    // 0 reports that nothing was saved, which sends DeleteStunt down its failure path without
    // needing a disk that refuses writes.
    int32_t CommitEdits(int32_t) override { return 0; }
};

}  // namespace

TEST_F(DeletionTest, AStuntGoesFromTheCourseFileBeforeItsMapAndStaysWhenTheFileCannotBeWritten) {
    // The command removes this record from the course, so the pointer is used before the press and
    // not after it.
    HoleInfo* second = beach->holes[1];
    game->holeRecord = second;
    game->CurrentRun().holeRecord = second;
    Press(34, 1);
    EXPECT_EQ(Items(overlay->HoleMenu()).size(), 6u);  // two icons and the four buttons
    EXPECT_FALSE(Exists("data/User/Holes/Beach1.cog"));
    ASSERT_EQ(beach->holes.Count(), 2);
    EXPECT_EQ(Text(beach->holes[1]->name), "Beach2");
    // The saved course must have lost the stunt before the map is deleted, else the file would
    // name a map that is no longer there.
    EXPECT_EQ(Read("data/User/Courses/Beach.cog").find("Beach1"), std::string::npos);
    EXPECT_NE(Read("data/User/Courses/Beach.cog").find("Beach2"), std::string::npos);
    EXPECT_EQ(game->holeRecord, Tumblequince::EmptyHoleRecord());
    EXPECT_EQ(game->CurrentRun().holeRecord, Tumblequince::EmptyHoleRecord());

    // A course that cannot be written keeps the record in its place and
    // the map.
    Ref<UnwritableCourse> stuck = new UnwritableCourse();
    stuck->name = String::Wrap("Stuck");
    stuck->holes.Append(HoleRecord("Cave0"));
    stuck->holes.Append(HoleRecord("Beach0"));
    game->course = stuck.Get();
    HoleInfo* first = stuck->holes[0];
    LogCapture log;
    // The save is tried first, so its failure leaves both the list and the map as they were.
    overlay->DeleteStunt(*first);
    EXPECT_EQ(log.Count("**ERR** WobbleUI::DeleteStunt unable to save the course Stuck"), 1);
    ASSERT_EQ(stuck->holes.Count(), 2);
    EXPECT_EQ(stuck->holes[0], first);
    EXPECT_TRUE(Exists("data/User/Holes/Cave0.cog"));
}
