/*
 * Tests of what the overlay puts over play: the opening popup, results menu, celebration sounds,
 * heads-up display and dialogs. A test sets state on the game, calls the overlay, and reads back
 * its widgets and lines or the draw calls that the headless platform recorded. Those calls pile up
 * until they are cleared, so the log is emptied before a frame whose texts are looked up. Popups
 * and dialogs block input for a while on the engine clock, so the clock is moved on before a
 * command that is meant to run. The dialog tests first write a small library of pages to disk and
 * load it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "../ProgressTesting.h"
#include "LogCapture.h"
#include "OverlayTesting.h"
#include "audio/Sound.h"
#include "core/Random.h"
#include "game/SoundEffects.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/PulseButton.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "ui/Label.h"

namespace {

// What the probe sounds played: the resource and the pitch.
struct Played {
    std::string resource;
    float pitch;
};
// One list for the whole process, built on first use. It outlives the sounds themselves, so the
// entries can still be compared after the bank is unloaded, but a test has to clear it before it
// starts.
std::vector<Played>& PlayedSounds() {
    static std::vector<Played> played;
    return played;
}

// A sound that notes each voice it starts.
class ProbeSound : public Sound {
public:
    int32_t Play() override {
        // Name and pitch are copied at the moment the voice starts, so a later change to the
        // sound, or its unloading, does not alter what was noted.
        PlayedSounds().push_back({Text(resource), pitch.x});
        return 0;
    }
    void Pause(int32_t) override {}
    void Resume(int32_t) override {}
    bool IsPlaying(int32_t) const override { return false; }
    bool IsPaused(int32_t) const override { return false; }
    void Stop(int32_t) override {}
    int32_t VoiceCount() const override { return 1; }
};

// The factory given to the Class that the celebrations test sets up under the name "Sound", which
// is how loading the bank comes to make probes.
Object* MakeProbeSound() {
    return new ProbeSound();
}

// A goal that holds what the test gives it.
class HoldingGoal : public Goal {
public:
    // Reaches the goal's held member directly, so no catch has to be played out; null empties the
    // goal again between cases.
    void Hold(Node* node) { held.Set(node); }
};

// A null widget, or one that is no captioned button, gives "?", so a wrong menu shows up as a
// failed comparison and not as a crash.
std::string FirstLineOf(Widget* widget) {
    const TextWidget<Icon>* button = dynamic_cast<const TextWidget<Icon>*>(widget);
    return button ? Text(button->GetCaption().Line1()) : "?";
}

// Keeps the menu's order, so comparing the result with a list checks the number of buttons and
// their order along with their texts.
std::vector<std::string> Captions(const Menu& menu) {
    std::vector<std::string> captions;
    for (int32_t i = 0; i < menu.ItemCount(); ++i) {
        captions.push_back(FirstLineOf(menu.At(i)));
    }
    return captions;
}

// z stays 0, so the expected distances can be worked out in the x-y plane alone.
void PlaceAt(Node* node, float x, float y) {
    node->PlaceLocal(nullptr, {x, y, 0.0f});
}

}  // namespace

class PopupsTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        course = CourseOfHoles("Beach", 0, 3, 0);
        // Cave goes in first to make Beach the second course of the list. The label "2-3" in the
        // opening test depends on this order.
        game->courses.Append(CourseOfHoles("Cave", 0, 1, 0));
        game->courses.Append(course);
        game->course = course;
        // course, holeIndex and holeRecord are separate members and have to agree. A test that
        // moves to another hole sets both the index and the record.
        game->holeIndex = 0;
        game->holeRecord = course->holes[0];
    }

    // The texts drawn in the font since the calls were last cleared.
    std::vector<const HeadlessSystem::DrawCall*> TextsIn(const Font* font) const {
        // Matches by the font's address and not by its size, so the small and the caption font are
        // told apart even where their texts measure alike.
        std::vector<const HeadlessSystem::DrawCall*> found;
        for (const HeadlessSystem::DrawCall* call : Calls("DrawText")) {
            if (call->subject == font) {
                found.push_back(call);
            }
        }
        return found;
    }

    // The first call whose whole text is equal, or null if there is none. Tests use the null to
    // show that something was not drawn; a part of a longer text does not count.
    const HeadlessSystem::DrawCall* Drawn(const char* text) const {
        for (const HeadlessSystem::DrawCall* call : Calls("DrawText")) {
            if (std::strcmp(call->text, text) == 0) {
                return call;
            }
        }
        return nullptr;
    }

    Ref<WobbleCourse> course;
};

TEST_F(PopupsTest, TheOpeningPopupNamesTheHoleAndItsBestScore) {
    struct Case {
        HoleType type;
        float best;
        std::string shown;
    };
    const Case cases[] = {
        {HoleType::kDefault, 0.0f, "???"},
        {HoleType::kDefault, 30.5f, "30.50 seconds"},
        {HoleType::kDefault, 59.5f, "59.50 seconds"},
        {HoleType::kDefault, 59.99f, Text(String::FromTime(59990))},
        {HoleType::kDefault, 125.5f, Text(String::FromTime(125500))},
        {HoleType::kDistance, 12.345f, "12.34m"},
        {HoleType::kDemolition, 41.9f, "41"},
        {HoleType::kDistance, 0.0f, "???"},
    };
    HoleInfo* hole = course->holes[2];
    game->holeRecord = hole;
    game->holeIndex = 2;
    for (const Case& c : cases) {
        hole->type = c.type;
        hole->score.x = c.best;
        // Entering the mode builds the lines from the hole record, so type and score are set
        // first. Entering it again for the next case must replace the lines: the count is still 2
        // after the loop.
        overlay->SetMode(9);
        ASSERT_GE(game->results.lines.Count(), 2);
        EXPECT_EQ(Text(game->results.lines[0].key), "Touch to Start");
        EXPECT_EQ(Text(game->results.lines[1].key), "Fastest Time: " + c.shown);
        EXPECT_EQ(Text(game->results.lines[1].value), "");
    }
    // The course's place in the list counted from 1, then holeIndex + 1: Beach is second and the
    // index is 2, hence "2-3".
    EXPECT_EQ(Text(overlay->holeLabel), "2-3");
    EXPECT_EQ(Text(overlay->holeName), "Beach2");
    EXPECT_EQ(game->results.lines.Count(), 2);
    // A hole played more than once adds its statistics; a course not in the
    // list is number 0.
    hole->playCount = 3;
    game->course = CourseOfHoles("Elsewhere", 0, 3, 0);
    // Moved off 0 so that the reset on entering the mode can be seen.
    overlay->LineIndex = 2;
    overlay->SetMode(9);
    EXPECT_EQ(game->results.lines.Count(), 4);
    EXPECT_EQ(Text(overlay->holeLabel), "0-3");
    EXPECT_EQ(overlay->LineIndex, 0);
    EXPECT_EQ(overlay->LineTimer, 4000);
}

TEST_F(PopupsTest, ResultsOfferReplayNextAndMenuOrEditAndReplayInAPlayTest) {
    // With the clock fixed at 1000, the half second of blocked input ends at 1500. Fade likewise
    // starts above 0 so that its reset shows.
    EngineClock()->realTime = 1000;
    overlay->Fade = 0.5f;
    overlay->SetMode(10);
    EXPECT_EQ(Captions(overlay->ResultsMenu()), (std::vector<std::string>{"Replay", "Next", "Menu"}));
    // In the order of the captions: Replay runs 12, Next 11 and Menu 8.
    const std::vector<int32_t> commands = {12, 11, 8};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(overlay->ResultsMenu().At(i)->Action().id, commands[i]);
    }
    EXPECT_NE(dynamic_cast<PulseButton*>(overlay->ResultsMenu().At(1)), nullptr);
    // The width tells which atlas image a button uses: the small one in the menu of three, the
    // large one in the menu of two below.
    EXPECT_EQ(overlay->ResultsMenu().At(0)->Width(), IconAtlas::Get(IconAtlas::kSmallButton).Width());
    EXPECT_TRUE(Shows(&overlay->ResultsMenu()));
    EXPECT_EQ(overlay->Fade, 0.0f);
    EXPECT_EQ(overlay->InputBlockedUntil, 1500);

    // Set before the mode is entered, since the choice of buttons is made on entry.
    game->playMode = Tumblequince::kPlayTest;
    overlay->SetMode(11);
    EXPECT_EQ(Captions(overlay->ResultsMenu()), (std::vector<std::string>{"Edit", "Replay"}));
    EXPECT_EQ(overlay->ResultsMenu().At(0)->Action().id, 37);
    EXPECT_EQ(overlay->ResultsMenu().At(1)->Width(), IconAtlas::Get(IconAtlas::kLargeButton).Width());
    EXPECT_EQ(game->PlayCamera().framingState, StuntCam::kManual);
}

// The order of steps matters: load the bank with probes, predict the order from its present turn,
// play, copy the names, put the turn back, unload, and compare last.
TEST_F(PopupsTest, CelebrationsPlayInTheBanksTurnTargetsWithStarburstAndAChosenHoleWithMenuOpen) {
    PlayedSounds().clear();
    {
        // Inside this block the name "Sound" stands for a class whose factory makes probes, so
        // Load fills the bank with them. They stay in the bank after the block ends, until Unload.
        Class probe("Sound", sizeof(ProbeSound), Sound::StaticClass(), &MakeProbeSound, nullptr);
        SoundEffects::Get().Load();
    }
    // Drops whatever Load itself may have played, so the list begins with the first celebration.
    PlayedSounds().clear();
    // The bank's own list, walked last to first from where its turn stands
    // (it keeps its turn between holes, and tests).
    const Array<Ref<Sound>>& listed = SoundEffects::Get().Celebrations();
    // The prediction below indexes the list and needs it filled. With three sounds or more, the
    // first three of the four celebrations differ.
    ASSERT_GE(listed.Count(), 3);
    std::vector<std::string> expected;
    const int32_t firstTurn = SoundEffects::Get().CelebrationIndex();
    int32_t turn = firstTurn;
    for (int32_t i = 0; i < 4; ++i) {
        // Counts down and wraps at 0. With three sounds and the turn at 1, the four indices are 0,
        // 2, 1, 0.
        turn = turn > 0 ? turn - 1 : listed.Count() - 1;
        expected.push_back(Text(listed[turn]->resource));
    }
    expected.push_back("Starburst");
    expected.push_back("MenuOpen");
    for (int32_t i = 0; i < 4; ++i) {
        overlay->SetMode(10);
    }
    overlay->SetMode(11);
    const uint32_t seed = 1234;
    // Seeded immediately before the command, because the pitch of the menu sound comes from the
    // random sequence and a draw in between would shift it.
    RandomSeed = seed;
    // Mode 11 has just blocked input; without this step the command would be refused and no hole
    // chosen.
    EngineClock()->realTime = overlay->InputBlockedUntil;
    overlay->RunCommand(WobbleUI::kPlayHole, 1);
    std::vector<std::string> names;
    for (const Played& played : PlayedSounds()) {
        names.push_back(played.resource);
    }
    // The process's bank gets its turn back.
    while (SoundEffects::Get().CelebrationIndex() != firstTurn) {
        SoundEffects::Get().NextCelebration();
    }
    SoundEffects::Get().Unload();
    ASSERT_EQ(names, expected);
    // One step of the generator, scaled to 0..1: 1234 x 13 + 300017 = 316059, over 2^31 about
    // 0.00015, so the expected pitch is about 0.80003.
    const float r = static_cast<float>((seed * 13u + 300017u) & 0x7fffffffu) * (1.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(PlayedSounds().back().pitch, 0.8f + 0.2f * r);
    EXPECT_EQ(game->holeIndex, 1);
    EXPECT_EQ(course->focus, 1);
}

TEST_F(PopupsTest, TheHeadsUpDisplayShowsShotDistancePowerAimAndTheHolesName) {
    const Ref<WobbleTot> tot = new WobbleTot(game.Get(), nullptr);
    game->character = tot;
    game->tee = new Tee(game.Get());
    game->tee->Load(tot.Get());
    game->CurrentRun().shot = 3;
    overlay->SetMode(5);

    struct Case {
        float x, y;
        const char* line;
    };
    // Power is the vector's length against a full pull of 2: (1, -1) is 1.414 long, 70.7 %, shown
    // as 71. A pull of 0.07 is too short to show a line. The two mirrored vectors read 45.0 and
    // 44.9, so these strings also pin down how the angle is calculated.
    for (const Case& c : {Case{0.0f, -0.07f, nullptr}, Case{0.0f, -2.0f, "Power: 100%  Aim: 89.9"},
                          Case{1.0f, -1.0f, "Power: 71%  Aim: 45.0"}, Case{-1.0f, -1.0f, "Power: 71%  Aim: 44.9"}}) {
        game->tee->aimVector = {c.x, c.y};
        platform->ClearDrawCalls();
        overlay->DrawHUD();
        const std::vector<const HeadlessSystem::DrawCall*> top = TextsIn(overlay->smallFont.Get());
        const HeadlessSystem::DrawCall* power = nullptr;
        for (const HeadlessSystem::DrawCall* call : top) {
            // values[1] is the text's height on the screen. Searching by font and place, not by
            // wording, also catches a power line that should not be there.
            if (call->values[1] == 4) {
                power = call;
            }
        }
        if (!c.line) {
            EXPECT_EQ(power, nullptr);
            continue;
        }
        ASSERT_NE(power, nullptr) << c.line;
        EXPECT_STREQ(power->text, c.line);
        // The test font is 10 pixels a character: the 22 characters at full power make 220, so the
        // line starts at 402.
        EXPECT_EQ(power->values[0], (1024 - 10 * static_cast<int32_t>(std::strlen(c.line))) / 2);
    }

    // The bottom line: 768 - trunc(0.5 + 1.15 x 20).
    const HeadlessSystem::DrawCall* shot = Drawn("Shot 3");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->values[0], 10);
    EXPECT_EQ(shot->values[1], 745);
    // No goals: launcher to character, whole metres, 6 pixels in from the
    // right.
    PlaceAt(tot.Get(), 3.6f, 0.0f);
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    const HeadlessSystem::DrawCall* distance = Drawn("4m");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->values[0], 1024 - 6 - 20);
    const HeadlessSystem::DrawCall* name = Drawn("Beach0");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->subject, overlay->captionFont.Get());
    EXPECT_EQ(name->words[0], 0xFFFFFFFFu);
    EXPECT_EQ(name->values[1], 745);

    // Paused: no distance. Out of bounds: the notice in pink.
    overlay->SetMode(6);
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    EXPECT_EQ(Drawn("4m"), nullptr);
    overlay->SetMode(7);
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    const HeadlessSystem::DrawCall* notice = Drawn("Out of Bounds");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->words[0], 0xFFFF22AAu);
    // 13 characters of 10 pixels. The hole's name is gone while the notice is up.
    EXPECT_EQ(notice->values[0], (1024 - 130) / 2);
    EXPECT_EQ(Drawn("Beach0"), nullptr);
}

// Guards against stale texts and widths: the values change between two frames without a change of
// mode, and the second frame has to show them in their new places.
TEST_F(PopupsTest, TheHeadsUpDisplayShowsAChangeInTheNextFrame) {
    const Ref<WobbleTot> tot = new WobbleTot(game.Get(), nullptr);
    game->character = tot;
    game->tee = new Tee(game.Get());
    game->tee->Load(tot.Get());
    game->tee->aimVector = {0.0f, -2.0f};
    PlaceAt(tot.Get(), 3.6f, 0.0f);
    game->CurrentRun().shot = 3;
    overlay->SetMode(5);
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    // The first frame must really have drawn the old texts; otherwise the second would prove
    // nothing about noticing a change.
    ASSERT_NE(Drawn("Shot 3"), nullptr);
    ASSERT_NE(Drawn("4m"), nullptr);
    ASSERT_NE(Drawn("Beach0"), nullptr);

    // Each text changed in place where a copy could be written, or replaced
    // by one of another width.
    game->CurrentRun().shot = 12;
    PlaceAt(tot.Get(), 123.4f, 0.0f);
    game->tee->aimVector = {-1.0f, -1.0f};
    // Lengthens the name inside the same record, so the record's address does not betray the
    // change.
    game->holeRecord->name += " Bay";
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    const HeadlessSystem::DrawCall* shot = Drawn("Shot 12");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->values[0], 10);
    const HeadlessSystem::DrawCall* distance = Drawn("123m");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->values[0], 1024 - 6 - 40);
    const HeadlessSystem::DrawCall* power = Drawn("Power: 71%  Aim: 44.9");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(power->values[0], (1024 - 210) / 2);
    const HeadlessSystem::DrawCall* name = Drawn("Beach0 Bay");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->values[0], (1024 - 100) / 2);

    // A font scaled in place measures the same text again.
    overlay->captionFont->Scale(2.0f);
    platform->ClearDrawCalls();
    overlay->DrawHUD();
    name = Drawn("Beach0 Bay");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->values[0], (1024 - 200) / 2);
}

TEST_F(PopupsTest, TheDistanceFollowsTheHolesTypeAndItsGoals) {
    const Ref<WobbleTot> tot = new WobbleTot(game.Get(), nullptr);
    game->character = tot;
    game->tee = new Tee(game.Get());
    PlaceAt(game->tee.Get(), 5.0f, 0.0f);
    const Ref<HoldingGoal> goal = new HoldingGoal();
    const Ref<HoldingGoal> other = new HoldingGoal();
    // Four above the tee. From a character at x = 8 the offsets are 3 and 4, so the distance is 5;
    // from the tee it is 4. The two results show which starting point was used.
    PlaceAt(goal.Get(), 5.0f, 4.0f);

    struct Case {
        const char* name;
        HoleType type;
        float characterX;
        bool goals;
        bool held;
        bool loaded;
        const char* shown;
    };
    // With the tee at x = 5, a character at 2 is 3.0 back, and one at 7 would be -2, held at 0.0.
    // Without goals, 7.6 is 2.6 away and rounds to "3m".
    const Case cases[] = {
        {"distance: how far back", HoleType::kDistance, 2.0f, false, false, false, "3.0m"},
        {"distance: in front reads 0", HoleType::kDistance, 7.0f, false, false, false, "0.0m"},
        {"goal from the flying character", HoleType::kDefault, 8.0f, true, false, false, "5.0m"},
        {"goal from the loaded tee", HoleType::kDefault, 8.0f, true, false, true, "4.0m"},
        {"a goal holds the character", HoleType::kDefault, 8.0f, true, true, false, "0.0m"},
        {"no goals: whole metres", HoleType::kDefault, 7.6f, false, false, false, "3m"},
    };
    for (const Case& c : cases) {
        game->holeRecord->type = c.type;
        // The tee may still be loaded from the case before, which would change where the distance
        // starts.
        game->tee->Unload();
        PlaceAt(tot.Get(), c.characterX, 0.0f);
        if (c.loaded) {
            game->tee->Load(tot.Get());
            // Placed once more after loading, so that the character is at the case's x whatever
            // Load did with its place.
            PlaceAt(tot.Get(), c.characterX, 0.0f);
        }
        game->goals.Clear();
        if (c.goals) {
            game->goals.Append(goal.Get());
            game->goals.Append(other.Get());
        }
        // The second goal does the holding, so a search that stopped at the first one would fail.
        // Null releases the character for the next case.
        other->Hold(c.held ? tot.Get() : nullptr);
        EXPECT_EQ(Text(overlay->DistanceText()), c.shown) << c.name;
    }
    game->goals.Clear();
}

TEST_F(PopupsTest, ResultTitles) {
    struct Case {
        float rating;
        int32_t shots;
        bool exclaim;
        const char* title;
    };
    for (const Case& c : {Case{10.0f, 3, true, "Perfect!"}, Case{10.0f, 3, false, "Perfect"},
                          Case{7.5f, 0, true, "???"}, Case{7.5f, 1, true, "Hole in One!"},
                          Case{7.5f, 1, false, "Hole in One"}, Case{7.5f, 2, true, "Level Complete"},
                          Case{7.5f, 2, false, "Level Complete!"}}) {
        EXPECT_EQ(Text(WobbleUI::ResultTitle(c.rating, c.shots, c.exclaim)), c.title);
    }
}

class DialogsTest : public PopupsTest {
protected:
    void SetUp() override {
        PopupsTest::SetUp();
        // Three pages of 400 x 300 and a text that is no widget.
        std::string text = "<Library id=\"0\">\n\t<Contents length=\"4\">\n";
        int id = 1;
        for (const char* page : {"Welcome", "Aiming", "HowToSkip"}) {
            text += "\t\t<Icon id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + page +
                    "</Name>\n\t\t\t<Min>0,0</Min>\n\t\t\t<Max>400,300</Max>\n\t\t</Icon>\n";
        }
        text += "\t\t<Node id=\"4\">\n\t\t\t<Name>NotADialog</Name>\n\t\t</Node>\n";
        // Written before the modules are loaded, as the loading is what makes the library
        // available.
        WriteObjects("Dialogs.cog", text + "\t</Contents>\n</Library>\n");
        LoadRootAndUser();
    }

    // The name of the dialog on screen, or "none".
    std::string Shown() {
        Widget* first = overlay->Count() > 0 ? overlay->At(0) : nullptr;
        // Asks for exactly the class Icon, so a menu or a notice box in first place reads as
        // "none".
        return first && first->GetClass() == Icon::StaticClass() ? Text(first->Name()) : "none";
    }

    // Moves to the very moment the block ends, at which commands already run again.
    void Unblock() { EngineClock()->realTime = overlay->InputBlockedUntil; }
};

TEST_F(DialogsTest, ADialogDropsInCentredWithItsButtonUnderItAndPausesTheGame) {
    EngineClock()->realTime = 2000;
    overlay->SetMode(2);
    // The last two arguments become the id and value of the dialog's button.
    overlay->OpenDialog(String::Wrap("Aiming"), 22, 9);
    EXPECT_EQ(Shown(), "Aiming");
    Widget* dialog = overlay->At(0);
    // (1024 - 400) / 2; (trunc(0.9625 x 768 - 300 + 0.5) = 439) / 2.
    EXPECT_EQ(dialog->X(), 312);
    EXPECT_EQ(dialog->Y(), 219);
    Widget* button = overlay->At(1);
    // 512 is the middle of the screen: a button's position is its centre, while the page's 312 is
    // its left edge.
    EXPECT_EQ(button->X(), 512);
    EXPECT_EQ(button->Y(), 219 + 288);
    EXPECT_EQ(button->Action().id, 22);
    EXPECT_EQ(button->Action().value, 9);
    EXPECT_EQ(overlay->Mode(), 4);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(overlay->InputBlockedUntil, 2500);
    EXPECT_EQ(overlay->Fade, 0.0f);

    // Its button within the half second does nothing; afterwards it runs.
    EXPECT_FALSE(overlay->RunCommand(22, 9));
    EXPECT_EQ(overlay->Mode(), 4);
    Unblock();
    EXPECT_TRUE(overlay->RunCommand(22, 9));
    EXPECT_EQ(overlay->Mode(), 9);

    // From play: mode 12, which resume leaves without the opening's fade.
    overlay->SetMode(5);
    overlay->OpenDialog(String::Wrap("HowToSkip"), 17, -1);
    EXPECT_EQ(overlay->Mode(), 12);
    overlay->Fade = 0.7f;
    EXPECT_TRUE(overlay->RunCommand(17, -1));
    EXPECT_EQ(overlay->Mode(), 5);
    EXPECT_EQ(overlay->Fade, 0.0f);

    // A dialog the library lacks, or an object that is no widget: nothing.
    for (const char* missing : {"Nowhere", "NotADialog"}) {
        overlay->SetMode(5);
        LogCapture log;
        overlay->OpenDialog(String::Wrap(missing), 17, -1);
        EXPECT_EQ(log.Count("**ERR** WobbleUI::OpenDialog no dialog Dialogs#" + std::string(missing)), 1);
        EXPECT_EQ(overlay->Mode(), 5);
        // The lookup has to fail before the mode, the pause or the controls are touched, or play
        // would stop behind a dialog that is not there.
        EXPECT_FALSE(game->IsPaused());
        EXPECT_TRUE(Shows(&overlay->PlayControl()));
    }
}

TEST_F(DialogsTest, HelpPagesStepInLibraryOrderAndEndWithTheCommandGiven) {
    struct Case {
        int32_t from;
        int32_t after;
    };
    // Command 2 shows the next page, and its value is the command to run after the last one: 14
    // leads to the main menu, 18 to the in-game menu.
    for (const Case& c : {Case{2, 14}, Case{6, 18}}) {
        if (c.from == 2) {
            overlay->ShowMainMenu();
        } else {
            overlay->SetMode(6);
        }
        std::vector<std::string> pages;
        Unblock();
        overlay->RunCommand(2, c.after);
        // The limit of 5 ends the loop if the pages never do; three are expected.
        while (overlay->Mode() == 4 && pages.size() < 5) {
            pages.push_back(Shown());
            // A copy, since handling the action replaces the page and the button it came from.
            const WidgetAction pager = overlay->At(1)->Action();
            EXPECT_EQ(pager.id, 2);
            EXPECT_EQ(pager.value, c.after);
            Unblock();
            overlay->HandleAction(&pager);
        }
        EXPECT_EQ(pages, (std::vector<std::string>{"Welcome", "Aiming", "HowToSkip"})) << c.from;
        if (c.from == 2) {
            EXPECT_TRUE(Shows(&overlay->MainMenu()));
        } else {
            EXPECT_EQ(overlay->Mode(), 6);
            EXPECT_TRUE(Shows(&overlay->InGameMenu()));
        }
    }
}

TEST_F(DialogsTest, ATutorialShowsOnceAndAHoleNeverWaitsOnOneThatCannotShow) {
    HoleInfo* hole = course->holes[0];
    hole->tutorial = String::Wrap("Welcome");
    overlay->SetMode(2);
    overlay->ShowHoleStart(hole);
    EXPECT_EQ(Shown(), "Welcome");
    EXPECT_EQ(overlay->Mode(), 4);
    // The button carries command 22 with value 9, so closing the tutorial leads to the opening,
    // the same mode reached directly when the tutorial is skipped.
    EXPECT_EQ(overlay->At(1)->Action().id, 22);
    EXPECT_EQ(overlay->At(1)->Action().value, 9);
    // Shown before: straight to the opening.
    overlay->SetMode(2);
    overlay->ShowHoleStart(hole);
    EXPECT_EQ(overlay->Mode(), 9);

    // A tutorial the library lacks leaves the player at the opening, not
    // on an empty screen.
    hole->tutorial = String::Wrap("Missing");
    overlay->SetMode(2);
    LogCapture log;
    overlay->ShowHoleStart(hole);
    EXPECT_EQ(overlay->Mode(), 9);
    EXPECT_EQ(log.Count("**ERR** WobbleUI::OpenDialog no dialog Dialogs#Missing"), 1);
}

// What a refusal says is a dialog of its own: its sentence, however long,
// wraps to half the screen inside the screen, and the box keeps the room it
// was asked for below the sentence, where the dialog's button stands clear
// of the last line.
TEST_F(DialogsTest, ANoticeWrapsToHalfTheScreenWithItsButtonBelowTheSentence) {
    const String sentence = String::Wrap(
        "Not renamed: the courses folder cannot be written, nor the holes folder, nor the game's folder, so the "
        "course keeps its name, its file and every stunt in it as they were before");
    Font* font = overlay->captionFont.Get();
    overlay->SetMode(2);
    overlay->ShowNotice(sentence, WobbleUI::kEditCourse);
    const NoticeBox* box = overlay->Notice();
    ASSERT_TRUE(box);
    ASSERT_EQ(overlay->At(0), box);
    const TextBox* lines = nullptr;
    for (int32_t i = 0; i < box->Count() && !lines; ++i) {
        // The first text box inside the notice is the wrapped sentence; its own measures are what
        // the checks below need, not those of the frame around it.
        lines = dynamic_cast<const TextBox*>(box->At(i));
    }
    ASSERT_TRUE(lines);
    EXPECT_GT(lines->TextHeight(), 2 * font->lineHeight);
    EXPECT_LE(lines->TextWidth(), 1024 / 2);
    EXPECT_GE(box->X(), 0);
    EXPECT_LE(box->X() + box->Width(), 1024);
    EXPECT_GE(box->Y(), 0);
    EXPECT_LE(box->Y() + box->Height(), 768);
    // The text's Y is its middle, so half its height reaches the end of the last line. The
    // button's top is likewise its position less its upper margin.
    const int32_t lastLineEnds = lines->Y() + (lines->TextHeight() >> 1);
    int32_t margins[4];
    IconAtlas::Get(IconAtlas::kPagerButton).GetMargins(margins);
    const Widget* button = overlay->At(1);
    EXPECT_EQ(button->Action().id, WobbleUI::kEditCourse);
    EXPECT_GE(button->Y() - margins[1], lastLineEnds);

    // The room below, asked for, is what the box has over the sentence
    // alone; the dialog asks for room.
    const Ref<NoticeBox> bare = new NoticeBox();
    bare->Say(sentence, font, 0);
    const Ref<NoticeBox> roomy = new NoticeBox();
    roomy->Say(sentence, font, 40);
    EXPECT_EQ(roomy->Height(), bare->Height() + 40);
    EXPECT_EQ(roomy->Width(), bare->Width());
    // The sentence and font are the same, so the extra height shows that the dialog asked for room
    // below.
    EXPECT_GT(box->Height(), bare->Height());
}
