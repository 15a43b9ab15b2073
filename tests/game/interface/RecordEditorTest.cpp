/*
 * Tests of the editors that type names for courses and holes, of the secret code line, and of the
 * commands that make and copy such records. The fixture swaps the game's interface for one that
 * notes its commands, and adds a keyboard whose keys go to the open editor or, with none open, to
 * a handler below. A typical test opens an editor, types and presses Enter, whereupon the editor
 * commits, lets go of the keyboard and runs the command it was opened with. The results are read
 * from the records, the noted commands and the files in the user's folders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../CourseTesting.h"
#include "LogCapture.h"
#include "OverlayTesting.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/PulseButton.h"
#include "game/interface/SecretCodeEditor.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/interface/WobbleIcon.h"
#include "geometry/Box.h"
#include "object/Clock.h"
#include "persist/Module.h"
#include "ui/Joystick.h"
#include "ui/WidgetRenderer.h"

namespace {

// The platform's keyboard as the tests see it: whether it is shown.
class ShowingKeyboard : public Keyboard {
public:
    void ShowVirtualKeyboard() override { shown = true; }
    void HideVirtualKeyboard() override { shown = false; }
    bool shown = false;
};

// The screen below a modal layer: takes every key.
class Below : public InputHandler {
public:
    // Returning 1 takes the key. As this layer lies below the editors, what it collects is what
    // they let through.
    int32_t KeyDown(int32_t key, int32_t) override {
        keys.push_back(key);
        return 1;
    }
    std::vector<int32_t> keys;
};

// The interface of these tests notes every command it runs, as "id value".
class RecordsUI : public WobbleUI {
public:
    using WobbleUI::WobbleUI;
    // Noted before the command runs, so the list keeps its order even if a command sets off
    // another. A null action leaves no entry but is still passed on.
    void HandleAction(const WidgetAction* action) override {
        if (action) {
            commands.push_back(std::to_string(action->id) + " " + std::to_string(action->value));
        }
        WobbleUI::HandleAction(action);
    }
    std::vector<std::string> commands;
};

// A recording font that records turned texts too.
class TurningFont : public NotedFont {
public:
    using NotedFont::NotedFont;
    // The matrix is kept with the call, so a test can read the cosine and sine of the turn back
    // from it.
    void QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) override {
        system->RecordTransformedText(this, text, transform, colour);
    }
};

// The game's interface over the root module and "User" with a course
// "Beach" of the holes "Loop" and "Ridge" (maps in the root module), the
// current course, playing "Loop"; a keyboard whose keys reach a handler
// below until an editor covers it.
class RecordsTest : public OverlayTest {
protected:
    // Kinds, folders and the two maps come before the modules are loaded, so that loading finds
    // them. The recording interface then takes over the fonts and texture the base fixture made,
    // apart from a small font of its own for turned texts.
    void SetUp() override {
        OverlayTest::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kRootHoles, kRootCourses, kUserHoles, kUserCourses}) {
            std::filesystem::create_directories(folder + path);
        }
        Write(std::string(kRootHoles) + "Loop.cog", "loop");
        Write(std::string(kRootHoles) + "Ridge.cog", "ridge");
        LoadRootAndUser();
        records = new RecordsUI(game.Get());
        game->ReplaceInterface(records.Get());
        records->uiTexture = texture;
        records->smallFont = new TurningFont(platform.Get(), 20);
        records->captionFont = overlay->captionFont;
        records->largeFont = overlay->largeFont;
        platform->AddDevice(&keyboard);
        CurrentKeyboardDevice() = &keyboard;
        // Attached after the keyboard has been added, so that the keyboard is among the devices it
        // attaches to.
        below.AttachToAll(kNewLayer);
        ProgressHost::SetCurrent(game.Get());

        beach = new WobbleCourse();
        beach->name = String::Wrap("Beach");
        beach->holes.Append(NewHole("Loop"));
        beach->holes.Append(NewHole("Ridge"));
        game->courses.Append(beach);
        game->course = beach;
        game->holeRecord = beach->holes[0];
        // Past its start, where the game saves: a rename is saved with it.
        game->saveNeeded = 1;
    }

    // Undone before the base fixture goes: the editors and the lower handler leave the keyboard,
    // then the keyboard leaves the platform. It is a member of the fixture, so a device pointer
    // left behind would outlive it.
    void TearDown() override {
        ProgressHost::SetCurrent(nullptr);
        records->RecordEditor().DetachFromAll();
        records->CodeEditor().DetachFromAll();
        below.DetachFromAll();
        CurrentKeyboardDevice() = nullptr;
        platform->TakeOutDevice(platform->Devices().Find(&keyboard));
        game->ReplaceInterface(nullptr);
        records = nullptr;
        beach = nullptr;
        OverlayTest::TearDown();
    }

    void Type(const std::string& text) {
        for (const char c : text) {
            // The cast keeps characters above 127 positive; as plain char they could arrive as
            // negative keys.
            keyboard.OfferKeyDown(static_cast<unsigned char>(c), 0);
        }
    }
    void Key(int32_t key) { keyboard.OfferKeyDown(key, 0); }

    WobbleDataEditor& Editor() { return records->RecordEditor(); }
    // The interface has a single record editor and uses it again and again; it counts as open
    // while it has a record.
    bool EditorOpen() { return Editor().Record() != nullptr; }
    // The course menu's way back, as the commands run it.
    std::vector<std::string> Commands() const { return records->commands; }
    // A sorted set, so the comparison does not depend on the order in which the folder lists its
    // files.
    std::set<std::string> UserHoles() const { return FilesIn(folder + kUserHoles); }
    std::set<std::string> UserCourses() const { return FilesIn(folder + kUserCourses); }

    // "User" loaded again without any writable kind.
    void LockUser() {
        // Unloaded while user still refers to the old module; the next line gives up that
        // reference.
        Module::Unload(user.Get());
        user = new Module(String::Wrap("User"), 0u, false);
        Module::Load(user, 0);
    }

    static constexpr const char* kRootHoles = "app/native/Resources/Holes/";
    static constexpr const char* kRootCourses = "app/native/Resources/Courses/";
    static constexpr const char* kUserHoles = "data/User/Holes/";
    static constexpr const char* kUserCourses = "data/User/Courses/";

    ShowingKeyboard keyboard;
    Below below;
    Ref<RecordsUI> records;
    Ref<WobbleCourse> beach;
};

// The caption's one or two lines, as one text.
std::string CaptionOf(const WobbleIcon& icon) {
    // Long names may be broken over two lines. Joined with a space, "Unnamed" and "Stunt" compare
    // equal to the record's name again.
    const std::string second = Text(icon.GetCaption().Line2());
    return Text(icon.GetCaption().Line1()) + (second.empty() ? "" : " " + second);
}

// ---- Record icons

TEST_F(RecordsTest, IconsShowLockStarsPlaceAndProgress) {
    // Three courses, the third of nine holes and current; the player has
    // found 7 stars.
    const Ref<WobbleCourse> first = new WobbleCourse();
    const Ref<WobbleCourse> second = new WobbleCourse();
    const Ref<WobbleCourse> third = new WobbleCourse();
    game->courses.Clear();
    const char* names[] = {"One", "Two", "Three"};
    for (WobbleCourse* course : {first.Get(), second.Get(), third.Get()}) {
        course->locked = 0;
        // The count before Append is this course's index, so the name has to be chosen first.
        course->name = String::Wrap(names[game->courses.Count()]);
        game->courses.Append(course);
    }
    for (int32_t h = 0; h < 9; ++h) {
        third->holes.Append(NewHole("Map"));
        third->holes[h]->locked = 0;
    }
    game->course = third;
    game->totals.starsFound = 7;

    const Ref<WobbleCourse> lockedCourse = new WobbleCourse();
    // A negative level is the number of stars needed: with 7 found, the icon reads "7/12".
    lockedCourse->level = -12;
    const Ref<HoleInfo> lockedHole = NewHole("Shut");
    const Ref<HoleInfo> oneStar = NewHole("Solo");
    const Ref<HoleInfo> threeStars = NewHole("Trio");
    for (HoleInfo* hole : {oneStar.Get(), threeStars.Get()}) {
        hole->locked = 0;
        hole->incomplete = 0;
    }
    // With a single star there is nothing to count, so the star stands alone and unshifted.
    oneStar->starsTotal = oneStar->starsFound = 1;
    oneStar->completedCount = 1;
    threeStars->starsTotal = 3;
    threeStars->starsFound = 2;
    // Played once, 4 of 9 holes completed.
    third->playCount = 1;
    third->holeCount = 9;
    third->completedCount = 4;
    // Complete with two stars, none found.
    first->incomplete = 0;
    first->starsTotal = 2;

    struct Case {
        const char* what;
        WobbleData* record;
        int32_t image;
        const char* caption;
        const char* number;
        const char* count;
        int32_t angle;
        bool clickable;
        int32_t star;
        int32_t starShift;
    };
    // Holes outside the current course have no place in it and read "3-0", while the fifth of the
    // third course reads "3-5". Course numbers are padded to two places, as in " 3.". A star moves
    // 17 pixels left where a count stands beside it. The angle is 17.5 degrees in units of 65536
    // to the turn: 17.5 / 360 x 65536 = 3185.8, so 3186.
    const Case cases[] = {
        {"locked, 12 stars", lockedCourse.Get(), IconAtlas::kLockedStarsRecord, "", "", "7/12", 3186, false, 0, 0},
        {"locked, no stars", lockedHole.Get(), IconAtlas::kLockedRecord, "", "", "", 0, false, 0, 0},
        {"one star", oneStar.Get(), IconAtlas::kCompletedRecord, "Solo", "3-0", "", 0, true, IconAtlas::kStar, 0},
        {"three stars", threeStars.Get(), IconAtlas::kLargeButton, "Trio", "3-0", "2/3", 0, true, IconAtlas::kStar,
         17},
        {"third course", third.Get(), IconAtlas::kLargeButton, "Three", " 3.", "4/9", 0, true, 0, 0},
        {"fifth hole", third->holes[4], IconAtlas::kLargeButton, "Map", "3-5", "", 0, true, 0, 0},
        {"never played", second.Get(), IconAtlas::kCompletedRecord, "Two", " 2.", "", 0, true, 0, 0},
        {"no star found", first.Get(), IconAtlas::kCompletedRecord, "One", " 1.", "0/2", 0, true,
         IconAtlas::kEmptyStar, 17},
    };
    WidgetAction click;
    click.target = records.Get();
    click.id = 7;
    const int32_t at[2] = {500, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<WobbleIcon> icon = new WobbleIcon(c.record, records->captionFont.Get(), click);
        icon->SetPosition(at);
        // The image's place in the texture identifies it, which tells apart atlas images that
        // could be of equal size.
        EXPECT_EQ(SourceU(*icon), SourceU(IconAtlas::Get(c.image)));
        EXPECT_EQ(Text(icon->GetCaption().Line1()), c.caption);
        EXPECT_EQ(Text(icon->NumberText()), c.number);
        EXPECT_EQ(Text(icon->CountText()), c.count);
        EXPECT_EQ(icon->CountAngle(), c.angle);
        // The same click is given to all the icons; a locked one drops its target, so pressing it
        // reaches nobody.
        EXPECT_EQ(icon->Action().target != nullptr, c.clickable);

        platform->ClearDrawCalls();
        icon->DrawImages(texture.Get());
        const auto images = Calls("DrawImage");
        // One image for the icon itself and a second for the star, if the case has one.
        ASSERT_EQ(images.size(), c.star ? 2u : 1u);
        if (c.star) {
            const Icon& star = IconAtlas::Get(c.star);
            EXPECT_EQ(images[1]->reals[4], SourceU(star));
            // An image is drawn from its left edge: from the icon's middle at 500, go back by the
            // shift and half the star's width.
            EXPECT_EQ(images[1]->reals[0], static_cast<float>(500 - c.starShift - star.Width() / 2));
        }
    }

    // The locked count: turned 17.5 degrees about the icon's position, in
    // alpha 102; no caption.
    const Ref<WobbleIcon> locked = new WobbleIcon(lockedCourse.Get(), records->captionFont.Get(), click);
    locked->SetPosition(at);
    platform->ClearDrawCalls();
    WidgetRenderer renderer;
    locked->Draw(&renderer);
    // Texts wait in the renderer's queue, so the calls are read after the flush.
    renderer.Flush();
    const auto turned = Calls("DrawTextTransformed");
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_STREQ(turned[0]->text, "7/12");
    // The top byte of the colour is its alpha.
    EXPECT_EQ(turned[0]->words[0] >> 24, 102u);
    EXPECT_FLOAT_EQ(turned[0]->reals[0], TableCos(3186));
    EXPECT_FLOAT_EQ(turned[0]->reals[1], TableSin(3186));
    EXPECT_TRUE(Calls("DrawText").empty());

    // An unlocked icon draws its caption once and its texts in the small
    // font.
    const Ref<WobbleIcon> shown = new WobbleIcon(third.Get(), records->captionFont.Get(), click);
    shown->SetPosition(at);
    platform->ClearDrawCalls();
    shown->Draw(&renderer);
    renderer.Flush();
    std::vector<std::string> texts;
    for (const auto* call : Calls("DrawText")) {
        texts.push_back(call->text);
    }
    // Sorted because the order of the texts does not matter here. The blank comes before digits
    // and digits before letters, which gives the order expected below.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{" 3.", "4/9", "Three"}));

    shown->SetHighlight(1.0f);
    EXPECT_EQ(shown->GetColour(), HighlightColour(1.0f));
    // Without a highlight the icon must return to its resting colour, leaving no trace of the one
    // before.
    shown->SetHighlight(0.0f);
    EXPECT_EQ(shown->GetColour(), 0x7F7F7F7Fu);
}

// ---- The record editor

TEST_F(RecordsTest, TypedKeysEditTheNameAndRefreshTheIcon) {
    struct Case {
        const char* what;
        const char* before;
        std::vector<int32_t> keys;
        const char* after;
    };
    // The letters a to u are 21 keys, one more than a name can hold.
    std::vector<int32_t> twentyOne;
    for (char c = 'a'; c <= 'u'; ++c) {
        twentyOne.push_back(c);
    }
    // The first accepted key replaces the old name, but a backspace in first place shortens it. A
    // full name of 20 keeps its length and the next key overwrites its last letter, so "t" gives
    // way to "u". Keys outside the accepted set leave the old name alone.
    const Case cases[] = {
        {"the first replaces", "Beach", {'S'}, "S"},
        {"backspace first", "Beach", {8}, "Beac"},
        {"backspace after typing", "Beach", {'a', 'b', 8}, "a"},
        {"the 21st", "Beach", twentyOne, "abcdefghijklmnopqrsu"},
        {"ignored", "Beach", {'#', '-', 233}, "Beach"},
        {"the accepted set", "Beach", {'a', '1', ' ', '?', '&', '$', '@', '!'}, "a1 ?&$@!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoleInfo* record = beach->holes[1];
        record->name = String::Wrap(c.before);
        // The editor is still open from the case before, so this also shows that opening it again
        // restores the rule that the first key replaces.
        records->EditRecordForCommand(record, 30);
        for (const int32_t key : c.keys) {
            Key(key);
            EXPECT_EQ(CaptionOf(*Editor().ShownIcon()), Text(record->name));
        }
        EXPECT_EQ(Text(record->name), c.after);
        // Even the keys the editor ignores are taken, and do not reach the screen below.
        EXPECT_TRUE(below.keys.empty());
        EXPECT_TRUE(EditorOpen());
    }
}

TEST_F(RecordsTest, EnterOrTheKeyboardsDismissalCommitsClosesAndRunsTheCommand) {
    struct Case {
        int32_t key;
        bool course;
        const char* command;
    };
    // A hole is saved in the file of its course, which is still "Beach.cog" in the first case. The
    // second renames the course itself, so its file becomes "Sand.cog"; it has to come last for
    // that reason.
    for (const Case& c : {Case{10, false, "30 -1"}, Case{228, true, "24 -1"}}) {
        SCOPED_TRACE(c.key);
        records->commands.clear();
        below.keys.clear();
        // The cast gives both branches the common type that the conditional needs.
        WobbleData* record = c.course ? static_cast<WobbleData*>(beach.Get()) : beach->holes[0];
        // Locked on purpose, to show that opening the editor unlocks the record.
        record->locked = 1;
        records->EditRecordForCommand(record, c.course ? 24 : 30);
        EXPECT_EQ(record->locked, 0);
        EXPECT_TRUE(keyboard.shown);
        EXPECT_EQ(records->LogoShown, 0);
        ASSERT_TRUE(records->IndexOf(&Editor()) >= 0);
        EXPECT_EQ(Editor().Count(), 1);
        Type("Sand");
        Key(c.key);
        EXPECT_FALSE(EditorOpen());
        EXPECT_FALSE(keyboard.shown);
        EXPECT_FALSE(Editor().IsAttachedTo(&keyboard));
        EXPECT_LT(records->IndexOf(&Editor()), 0);
        EXPECT_EQ(Editor().Count(), 0);
        EXPECT_EQ(Commands(), (std::vector<std::string>{c.command}));
        // Committed: the course file of the course that holds the record.
        EXPECT_TRUE(UserCourses().count(c.course ? "Sand.cog" : "Beach.cog"));
        // With the editor closed, the next key has to reach the layer below again.
        Key('z');
        EXPECT_EQ(below.keys, (std::vector<int32_t>{'z'}));
    }
}

TEST_F(RecordsTest, TapsAreTakenAndIgnoredAndAnEditorOpenedAgainShowsOneIcon) {
    // A tap on the icon neither commits nor moves the screen on.
    records->EditRecordForCommand(beach->holes[0], 30);
    TouchPoint tap;
    // Start and present position are equal, which makes this a tap and not a drag.
    tap.x = tap.startX = Editor().ShownIcon()->X();
    tap.y = tap.startY = Editor().ShownIcon()->Y();
    InputHandler& editor = Editor();
    EXPECT_EQ(editor.TouchDown(&tap, 0, nullptr), 1);
    EXPECT_EQ(editor.TouchUp(&tap, 0, nullptr), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(EditorOpen());

    // Opened again without a Close: the new record's icon alone.
    records->EditRecordForCommand(beach->holes[1], 30);
    EXPECT_EQ(Editor().Count(), 1);
    EXPECT_EQ(Editor().ShownIcon()->Record(), beach->holes[1]);
    Key(10);
    // Two openings and one Enter: the command runs once, so the first opening left nothing
    // waiting.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"30 -1"}));

    // Nor does a tap on the code line run it.
    records->commands.clear();
    records->EnterCode(14);
    SecretCodeEditor& code = records->CodeEditor();
    // Ten pixels in from the line's start, so the tap lands on its text.
    tap.x = tap.startX = code.X() + 10;
    tap.y = tap.startY = code.Y();
    InputHandler& line = code;
    EXPECT_EQ(line.TouchDown(&tap, 0, nullptr), 1);
    EXPECT_EQ(line.TouchUp(&tap, 0, nullptr), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(code.IsAttachedTo(&keyboard));
    Key(10);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"14 -1"}));
    EXPECT_FALSE(code.IsAttachedTo(&keyboard));
}

// ---- The secret-code screen

TEST_F(RecordsTest, EachCodeInAnotherCaseHasItsEffectAndATrailingBlankNone) {
    struct Case {
        const char* typed;
        const char* after;
    };
    // "Plumb" comes last: its reset scans the course list afresh, and the
    // records above are not the game's any more.
    const Case cases[] = {
        {"mARMALADE", "tutorials 1 cheat 1 stars 1 build 0 shots 0"},
        {"moonquake", "tutorials 1 cheat 0 stars 0 build 0 shots 0"},
        {"KIX", "tutorials 1 cheat 0 stars 1 build 1 shots 0"},
        {"photoFRAME", "tutorials 1 cheat 0 stars 1 build 0 shots 1"},
        {"Kix ", "tutorials 1 cheat 0 stars 1 build 0 shots 0"},
        {"Marmalad", "tutorials 1 cheat 0 stars 1 build 0 shots 0"},
        {"pLUMB", "tutorials 0 cheat 0 stars 1 build 0 shots 0"},
    };
    HoleInfo* hole = beach->holes[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same state: one tutorial seen, the three switches off, and two
        // token places of which one is set. Count gives the set ones, so "stars 1" is the
        // unchanged value.
        game->tutorials.Clear();
        game->tutorials.Append(String::Wrap("HowToSkip"));
        game->cheat = game->build = game->screenshotMode = 0;
        hole->tokens.Resize(2, false);
        hole->tokens.Put(1, true);
        records->commands.clear();
        records->EnterCode(14);
        EXPECT_TRUE(keyboard.shown);
        EXPECT_EQ(records->LogoShown, 0);
        Type(c.typed);
        Key(10);
        const std::string state = "tutorials " + std::to_string(game->tutorials.Count()) + " cheat " +
                                  std::to_string(game->cheat) + " stars " + std::to_string(hole->tokens.Count()) +
                                  " build " + std::to_string(game->build) + " shots " +
                                  std::to_string(game->screenshotMode);
        EXPECT_EQ(state, c.after);
        // The command runs after an unknown code as well, so a mistyped one does not hold the
        // player on this screen.
        EXPECT_EQ(Commands(), (std::vector<std::string>{"14 -1"}));
        EXPECT_FALSE(keyboard.shown);
        EXPECT_LT(records->IndexOf(&records->CodeEditor()), 0);
    }
}

TEST_F(RecordsTest, TheCodeLineTakesItsKeysAndDrawsOnABand) {
    SecretCodeEditor& code = records->CodeEditor();
    records->EnterCode(14);
    // Nothing has been typed yet, and the prompt itself must survive a backspace.
    Key(8);
    EXPECT_EQ(Text(code.Text()), "Enter Code: ");
    Type("ab");
    Key(8);
    EXPECT_EQ(Text(code.Text()), "Enter Code: a");
    Type("#-!@");
    // One above the key that dismisses the keyboard: it is ignored and does not close the line.
    Key(228 + 1);
    EXPECT_EQ(Text(code.Text()), "Enter Code: a!@");
    // The code is the text without its prompt, which is what gets compared with the known codes.
    EXPECT_EQ(Text(code.Code()), "a!@");
    EXPECT_TRUE(below.keys.empty());

    // At 35 % of the width, centred on a band of two lines at 30 % of the
    // height.
    platform->ClearDrawCalls();
    code.DrawText(records->smallFont.Get());
    const auto* band = platform->LastCall("FillGradientRect");
    ASSERT_NE(band, nullptr);
    // 30 % of 768 is 230, the middle of the band. Two lines of 20 make it 40 high, so it begins at
    // 210, and the single line of text at 220. Across, 35 % of 1024 is 358.
    EXPECT_EQ((std::vector<int32_t>(band->values, band->values + 4)), (std::vector<int32_t>{0, 210, 1024, 40}));
    EXPECT_EQ(band->words[0], 0x000000DDu);
    const auto* text = platform->LastCall("DrawText");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text, "Enter Code: a!@");
    EXPECT_EQ(text->values[0], 358);
    EXPECT_EQ(text->values[1], 220);
}

TEST_F(RecordsTest, TheSwitchCodesSwitchBackAndCheatAlwaysRecomputesTheLocks) {
    // The same code twice: the first entry turns the switch on, the second turns it off.
    for (const int32_t expected : {1, 0}) {
        records->EnterCode(14);
        Type("Kix");
        Key(10);
        EXPECT_EQ(game->build, expected);
    }
    EXPECT_EQ(Commands(), (std::vector<std::string>{"14 -1", "14 -1"}));

    // A course that needs five stars, none found.
    beach->level = -5;
    struct Case {
        int32_t before;
        int32_t after;
        int32_t locked;
    };
    // Values other than 0 count as on, so 5 goes to 0 as 1 does. With the cheat on, the course
    // opens in spite of the missing stars; with it off, it locks again.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{5, 0, 1}}) {
        SCOPED_TRACE(c.before);
        game->cheat = c.before;
        // Starts as the opposite of what is expected, so a lock that was not recomputed fails.
        // Clearing progressDirty shows that the recomputing does not wait for that mark.
        beach->locked = 1 - c.locked;
        game->progressDirty = 0;
        records->EnterCode(14);
        Type("Marmalade");
        Key(10);
        EXPECT_EQ(game->cheat, c.after);
        EXPECT_EQ(beach->locked, c.locked);
    }
}

// ---- New and copied courses and stunts

TEST_F(RecordsTest, NewStuntsSaveUniqueMapsOfAPlayAreaUnderClouds) {
    HoleInfo* playing = game->holeRecord;
    records->NewStunt();
    // Made while the editor of the first is still open. The names may be alike, but the maps are
    // files and must differ, so the second becomes "UnnamedStunt1".
    records->NewStunt();
    ASSERT_EQ(beach->holes.Count(), 4);
    // Adding holes must leave the one being played as it is, both its record and its map.
    EXPECT_EQ(beach->holes[0], playing);
    EXPECT_EQ(Text(playing->map), "Loop");
    EXPECT_EQ(Text(beach->holes[2]->map), "UnnamedStunt");
    EXPECT_EQ(Text(beach->holes[3]->map), "UnnamedStunt1");
    for (const int32_t h : {2, 3}) {
        EXPECT_EQ(Text(beach->holes[h]->name), "Unnamed Stunt");
    }
    EXPECT_EQ(beach->focus, 3);
    EXPECT_EQ(UserHoles(), (std::set<std::string>{"UnnamedStunt.cog", "UnnamedStunt1.cog"}));
    EXPECT_EQ(Editor().Record(), beach->holes[3]);
    EXPECT_EQ(records->LogoShown, 0);
    EXPECT_TRUE(Commands().empty());

    // Read back from the file and not from memory, so what was written is what is checked.
    const Ref<Hole> saved = ReadText<Hole>(Read(std::string(kUserHoles) + "UnnamedStunt.cog"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(Text(saved->Template), "Clouds");
    const Box* area = ObjectCast<Box>(saved->Volume.Get());
    ASSERT_NE(area, nullptr);
    // Half sizes about a centre at height 6: the area runs from -15 to 15 across, from -4 to 16 in
    // height and half a unit to either side in depth.
    EXPECT_EQ((std::vector<float>{area->half.x, area->half.y, area->half.z}), (std::vector<float>{15, 10, 0.5f}));
    EXPECT_EQ((std::vector<float>{area->centre.x, area->centre.y, area->centre.z}), (std::vector<float>{0, 6, 0}));
}

TEST_F(RecordsTest, CopiedStuntsTakeCopyNamesAndMapsOfTheirOwn) {
    HoleInfo* playing = game->holeRecord;
    HoleInfo* loop = beach->holes[0];
    loop->AddResult(3, 900, 2.0f, true);
    loop->starsNeeded = 4;
    loop->readOnly = 1;
    records->CopyStunt(loop);
    ASSERT_EQ(beach->holes.Count(), 3);
    HoleInfo* copy = beach->holes[2];
    EXPECT_EQ(Text(copy->name), "Loop Copy");
    EXPECT_EQ(Text(copy->map), "Loop1");
    EXPECT_EQ(copy->playCount, 3);
    EXPECT_EQ(copy->starsNeeded, 4);
    // The copy keeps the play count and the stars needed but not the read-only mark.
    EXPECT_EQ(copy->readOnly, 0);
    // The map's contents are copied from the root module into the user's folder, byte for byte.
    EXPECT_EQ(Read(std::string(kUserHoles) + "Loop1.cog"), "loop");
    EXPECT_EQ(Editor().Record(), copy);

    // Copying a copy does not pile up the word "Copy" in the name. The map still needs a free
    // name, so a 1 is added to "Loop1", giving "Loop11".
    records->CopyStunt(copy);
    ASSERT_EQ(beach->holes.Count(), 4);
    EXPECT_EQ(Text(beach->holes[3]->name), "Loop Copy");
    EXPECT_EQ(Text(beach->holes[3]->map), "Loop11");
    EXPECT_EQ(beach->focus, 3);
    EXPECT_EQ(beach->holes[0], playing);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(RecordsTest, ACopiedCourseIsCurrentWithAMapForEachHoleAndNoFile) {
    // The original has a file name, so an empty one on the copy shows that it was not carried
    // over; otherwise both courses would claim the same file.
    beach->SetFileName(String::Wrap("Beach"));
    records->CopyCourse(beach.Get());
    ASSERT_EQ(game->courses.Count(), 2);
    WobbleCourse* copy = game->courses[1].Get();
    EXPECT_EQ(game->course.Get(), copy);
    EXPECT_EQ(Text(copy->name), "Beach Copy");
    EXPECT_TRUE(copy->fileName.IsEmpty());
    EXPECT_EQ(Text(copy->holes[0]->map), "Loop1");
    EXPECT_EQ(Text(copy->holes[1]->map), "Ridge1");
    EXPECT_EQ(UserHoles(), (std::set<std::string>{"Loop1.cog", "Ridge1.cog"}));
    EXPECT_EQ(Editor().Record(), copy);

    records->CopyCourse(copy);
    ASSERT_EQ(game->courses.Count(), 3);
    EXPECT_EQ(Text(game->courses[2]->name), "Beach Copy");
    EXPECT_TRUE(Commands().empty());
}

// A copy of a course that opens by the level rule opens as a new course
// does; one of a course that opens by stars needs them still.
TEST_F(RecordsTest, ACopiedCourseOfALevelHasLevelZeroAndOneOfStarsKeepsNeedingThem) {
    // Pairs of the original's level and the copy's: those above 0 become 0, while a negative one,
    // a number of stars, is kept.
    const int32_t levels[][2] = {{1, 0}, {7, 0}, {0, 0}, {-3, -3}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level[0]);
        beach->level = level[0];
        records->CopyCourse(beach.Get());
        ASSERT_NE(game->course.Get(), beach.Get());
        EXPECT_EQ(game->course->level, level[1]);
        EXPECT_EQ(beach->level, level[0]);
        // Copying made the copy current. Going back to the original restores the start for the
        // next pass, which checks that the current course changes.
        game->course = beach;
    }
}

TEST_F(RecordsTest, WhatCannotBeWrittenAddsNoRecordAndSaysSoBeforeTheCourseList) {
    LockUser();
    HoleInfo* playing = game->holeRecord;
    LogCapture log;
    // Each says why in a dialog whose button shows the course list.
    const auto told = [&](const char* sentence) {
        ASSERT_TRUE(records->Notice());
        EXPECT_EQ(Text(records->Notice()->Sentence()), sentence);
        ASSERT_EQ(records->Count(), 2);
        EXPECT_EQ(records->At(0), records->Notice());
        EXPECT_EQ(records->At(1)->Action().id, WobbleUI::kEditCourse);
        EXPECT_EQ(records->At(1)->Action().value, -1);
        EXPECT_EQ(records->Mode(), WobbleUI::kDialog);
        // Leaves the dialog, so the next refusal has to put up a notice of its own.
        records->SetMode(WobbleUI::kTitle);
    };
    records->CopyStunt(beach->holes[1]);
    told("Not copied: the holes folder cannot be written");
    records->CopyCourse(beach.Get());
    told("Not copied: the holes folder cannot be written");
    records->NewStunt();
    told("Not made: the holes folder cannot be written");
    EXPECT_EQ(log.Count("**ERR** WobbleUI::NewStunt unable to save UnnamedStunt"), 1);
    EXPECT_EQ(log.Count("**ERR** WobbleUI::CopyStunt unable to copy the map Ridge"), 1);
    // After three refusals no half-made record remains: the same two holes, one course, and the
    // focus where it was.
    EXPECT_EQ(beach->holes.Count(), 2);
    EXPECT_EQ(beach->focus, 0);
    EXPECT_EQ(beach->holes[0], playing);
    EXPECT_EQ(game->courses.Count(), 1);
    EXPECT_EQ(game->course.Get(), beach.Get());
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(UserHoles().empty());
}

// Enter on a course whose hand-edited name the commit would trim, where the
// course cannot be written: the name stays as it was, and so it was not
// saved, not renamed.
TEST_F(RecordsTest, EnterOnANameTheCommitWouldChangeWhereNothingCanBeWrittenSaysNotSaved) {
    // Known contents, to show at the end that the failed commit left the file alone.
    Write(std::string(kUserCourses) + "Beach.cog", "old");
    beach->SetFileName(String::Wrap("Beach"));
    beach->name = String::Wrap(" Beach");
    LockUser();
    const LogCapture log;
    records->EditRecordForCommand(beach.Get(), WobbleUI::kEditCourse);
    // Enter without typing: the leading blank is the one thing the commit would change.
    Key(10);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(log.Count("**ERR** WobbleCourse::CommitEdits Unable to create/open ObjectStream for Beach.cog"), 1);
    ASSERT_TRUE(records->Notice());
    EXPECT_EQ(Text(records->Notice()->Sentence()), "Not saved: the courses folder cannot be written");
    EXPECT_EQ(Text(beach->name), " Beach");
    EXPECT_EQ(Read(std::string(kUserCourses) + "Beach.cog"), "old");
}

TEST_F(RecordsTest, ANewCourseLeftWithoutEnterStaysListedWithoutAFile) {
    records->NewCourse();
    ASSERT_EQ(game->courses.Count(), 2);
    WobbleCourse* made = game->courses[1].Get();
    EXPECT_EQ(game->course.Get(), made);
    EXPECT_EQ(Text(made->name), "Unnamed Course");
    EXPECT_EQ(made->locked, 0);
    EXPECT_TRUE(made->fileName.IsEmpty());
    EXPECT_EQ(Editor().Record(), made);
    // Leaves by a change of mode and not by Enter, so nothing is committed: the course stays in
    // the list, but no file is written.
    records->SetMode(WobbleUI::kTitle);
    EXPECT_EQ(game->courses[1].Get(), made);
    EXPECT_TRUE(UserCourses().empty());
}

// ---- Typed names reach files only as unique identifiers in "User"

TEST_F(RecordsTest, TypedNamesWriteUniqueIdentifierFilesInUser) {
    // These take the name "SeaCave" in both folders before anything is typed.
    Write(std::string(kUserHoles) + "SeaCave.cog", "kept hole");
    Write(std::string(kUserCourses) + "SeaCave.cog", "kept course");
    struct Case {
        const char* typed;
        const char* map;
        const char* courseFile;
    };
    const Case cases[] = {
        {"Sea Cave", "SeaCave1", "SeaCave1"},
        {"???", "UnnamedStunt", "Course"},
        {"a a", "aa", "aa"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The pass before made a new course the current one; new stunts are to go into Beach.
        game->course = beach;
        records->NewStunt();
        // The cast to a hole is sound because NewStunt has just opened the editor on one. Without
        // an icon the pointer stays null and the next line ends the test.
        HoleInfo* hole = Editor().ShownIcon() ? static_cast<HoleInfo*>(Editor().Record()) : nullptr;
        ASSERT_NE(hole, nullptr);
        Type(c.typed);
        Key(10);
        EXPECT_EQ(Text(hole->map), c.map);
        EXPECT_TRUE(Exists(std::string(kUserHoles) + c.map + ".cog"));

        records->NewCourse();
        WobbleCourse* course = game->course.Get();
        Type(c.typed);
        Key(10);
        EXPECT_EQ(Text(course->fileName), c.courseFile);
        EXPECT_TRUE(Exists(std::string(kUserCourses) + c.courseFile + ".cog"));
    }
    EXPECT_EQ(Read(std::string(kUserHoles) + "SeaCave.cog"), "kept hole");
    EXPECT_EQ(Read(std::string(kUserCourses) + "SeaCave.cog"), "kept course");
    // Typed names must not reach the root module: its two maps are still its only ones, and it has
    // no courses.
    EXPECT_EQ(FilesIn(folder + kRootHoles), (std::set<std::string>{"Loop.cog", "Ridge.cog"}));
    EXPECT_TRUE(FilesIn(folder + kRootCourses).empty());
}

TEST_F(RecordsTest, TheEditorListsCommandsOpenTheEditorsOverTheirRecords) {
    struct Case {
        int32_t command;
        int32_t value;
        int32_t after;
    };
    // Command 25 makes a course and 31 a hole; 32 copies the hole at the given index; 33 and 27
    // edit an existing hole and course, adding nothing. Holes return to their list by 30, courses
    // by 24.
    for (const Case& c : {Case{25, -1, 24}, Case{31, -1, 30}, Case{32, 1, 30}, Case{33, 0, 30}, Case{27, 0, 24}}) {
        SCOPED_TRACE(c.command);
        game->course = beach;
        const int32_t courses = game->courses.Count();
        const int32_t holes = beach->holes.Count();
        // Past the moment a list shown last blocks input.
        EngineClock()->realTime += 1000;
        WidgetAction press;
        press.target = records.Get();
        press.id = c.command;
        press.value = c.value;
        records->HandleAction(&press);
        ASSERT_TRUE(EditorOpen());
        EXPECT_EQ(game->courses.Count(), courses + (c.command == 25 ? 1 : 0));
        EXPECT_EQ(beach->holes.Count(), holes + (c.command == 31 || c.command == 32 ? 1 : 0));
        // Drops the press itself, so that what remains is the command Enter runs.
        records->commands.clear();
        Key(10);
        EXPECT_EQ(Commands(), (std::vector<std::string>{std::to_string(c.after) + " -1"}));
    }
    EngineClock()->realTime += 1000;
    WidgetAction codes;
    codes.target = records.Get();
    codes.id = 23;
    codes.value = -1;
    records->HandleAction(&codes);
    EXPECT_TRUE(records->CodeEditor().IsAttachedTo(&keyboard));
    EXPECT_EQ(Text(records->CodeEditor().Text()), "Enter Code: ");
}

}  // namespace
