/*
 * Drives the hole editor end to end, against a temporary tree of root and User files, and checks
 * the scene, the undo history, the palette and the files written. A test opens a record with
 * EditHole, selects nodes by name or feeds touches, sends commands through Run, then compares a
 * one-line summary from State, log lines or saved text. The fixture keeps the course, its records
 * and the current pointer device in step, and TearDown lets go of them in a set order. Small
 * doubles stand in for an animator, a touch screen and the progress host, so that calls can be
 * counted and fingers placed exactly.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "../CourseTesting.h"
#include "../HoleTesting.h"
#include "EditorOverlayTesting.h"
#include "FileTrouble.h"
#include "LogCapture.h"
#include "animation/Animator.h"
#include "editor/Tool.h"
#include "editor/TransformEdits.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/ProgressHost.h"
#include "game/WobbleCourse.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "persist/StreamTranslator.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Start.h"
#include "scene/Signal.h"
#include "skeleton/Skeleton.h"
#include "ui/Icon3d.h"
#include "ui/Mouse.h"

namespace {

// These paths are relative to the fixture's folder and end in a slash, because file names are
// appended to them directly. Calls that go straight to std::filesystem need the folder put in
// front; Read, Write and Exists are given the relative path.
constexpr const char* kRootHolesDir = "app/native/Resources/Holes/";
constexpr const char* kRootTemplatesDir = "app/native/Resources/Templates/";
constexpr const char* kUserHolesDir = "data/User/Holes/";
constexpr const char* kUserCoursesDir = "data/User/Courses/";

// An animator that notes the signals whose animation it is asked to drop.
class NotingAnimator : public Animator {
public:
    // Reporting no animations leaves the removal calls as the one thing this animator shows. The
    // index is noted even though there is nothing to remove.
    int32_t AnimationCount() const override { return 0; }
    Animation* GetAnimation(int32_t) override { return nullptr; }
    void RemoveAnimation(Signal id) override { removed.push_back(id.index); }
    std::vector<int32_t> removed;
};

// Counts steps as the user sees them, not records: only a record that begins a group adds one, so
// a delete of three nodes that is stored as one group counts as 1. The redo side is not looked at,
// so an undo lowers the number.
int32_t Steps(const UndoQueue& queue) {
    int32_t steps = 0;
    for (const Undoable* record = queue.UndoHead(); record; record = record->next) {
        steps += record->Has(Undoable::kFirstInGroup) ? 1 : 0;
    }
    return steps;
}

// Joins the two lines with a bar so that expected lists can be written as plain strings: "Play"
// over "Test" becomes "Play|Test", and a caption with one line gets no bar.
std::string CaptionLines(const Caption& caption) {
    const std::string second = Text(caption.Line2());
    return Text(caption.Line1()) + (second.empty() ? "" : "|" + second);
}

// Tries the widget types in turn; a popup is named after its header in brackets, as in "[Goal]". A
// null or other widget gives "?", since each cast then yields null. Inside this namespace the
// plain name Caption means this function from here on, so CaptionLines, which needs the type of
// that name, stands above it.
std::string Caption(const Widget* widget) {
    if (const auto* text = dynamic_cast<const TextWidget<Icon>*>(widget)) {
        return CaptionLines(text->GetCaption());
    }
    if (const auto* tile = dynamic_cast<const TextWidget<Icon3d>*>(widget)) {
        return CaptionLines(tile->GetCaption());
    }
    if (const auto* popup = dynamic_cast<const Popup*>(widget)) {
        return "[" + Caption(popup->Header()) + "]";
    }
    return "?";
}

// "caption id" of each item of a container.
std::vector<std::string> Items(const WidgetContainer& container) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < container.Count(); ++i) {
        const Widget* item = container.At(i);
        const Popup* popup = dynamic_cast<const Popup*>(item);
        // A popup is judged by its header's action, which is why the palette lists "[Goal] 20/0"
        // with the goal command although the popup holds five items with values of their own.
        const WidgetAction& action = popup ? popup->Header()->Action() : item->Action();
        items.push_back(Caption(item) + " " + std::to_string(action.id) + "/" + std::to_string(action.value));
    }
    return items;
}

// One finger on a touch screen, where the device keeps it.
class OneFinger : public TouchScreen {
public:
    // The device reports a touch only between a call of At and the moment a test sets down to
    // false, so a lifted finger is gone for code that asks the screen.
    int32_t TouchCount() const override { return down ? 1 : 0; }
    TouchPoint* Touch(int32_t index) override { return index == 0 && down ? &finger : nullptr; }
    // The finger goes down at the point, or has moved to it.
    void At(int32_t px, int32_t py) {
        // The start point and press time belong to the press, not to the move, so they are taken
        // only on the first call after a lift. A drag calls At again and again and must keep them,
        // or it would look like a fresh press at each place.
        if (!down) {
            finger.startX = px;
            finger.startY = py;
            finger.pressTime = EngineClock()->realTime;
        }
        down = true;
        // The place is kept twice, in the finger and in the device itself, since handlers may ask
        // either one.
        finger.x = x = px;
        finger.y = y = py;
    }

    TouchPoint finger;
    bool down = false;
};

}  // namespace

// The editor over a root module with the "World" library (Rock, Plank), the
// "Others" library (Crate) and two characters, and a User module holding
// the hole "Lagoon" (a Rock, no Start) of the course "Isle".
class HoleEditingTest : public EditorOverlayTest {
protected:
    // The order matters: the object kinds are registered and the folders made before files are
    // written, and the libraries and characters are on disk before FindCharacters looks for them.
    // The mouse goes in last as the current pointer device, and touch tests replace it with a
    // screen.
    void SetUp() override {
        EditorOverlayTest::SetUp();
        GameKinds::RegisterAll();
        for (const char* path : {kRootHolesDir, kRootTemplatesDir, kUserHolesDir, kUserCoursesDir}) {
            std::filesystem::create_directories(folder + path);
        }
        WriteObjects("World.cog", NodeLibrary({"Rock", "Plank"}));
        Write(std::string(kUserHolesDir) + "Lagoon.cog", TemplateText({"Rock"}));
        WriteCharacters({"Quince", "Quince2"}, {"Crate"});
        game->FindCharacters();
        // The course is made in memory and handed to the game directly, so no course file exists
        // until something commits it. Tests use that to see whether a save wrote "Isle.cog".
        course = new WobbleCourse();
        course->name = String::Wrap("Isle");
        game->course = course;
        lagoon = AddRecord("Lagoon", "Lagoon");
        // A run past its start, which saves the game.
        game->saveNeeded = 1;
        pointer = new Mouse();
        CurrentPointerDevice() = pointer.Get();
    }
    // Undoes the setup from the outside in. The stream opener goes back first, since one test
    // replaces it with an opener that yields nothing, and the editor is hidden before the game
    // unloads the hole it shows. The record and course are let go before the base class takes the
    // rest down.
    void TearDown() override {
        StreamTranslator::SetOpener(nullptr);
        CurrentPointerDevice() = nullptr;
        ed->HideEditor();
        game->Unload();
        game->holeRecord = nullptr;
        game->course = nullptr;
        course = nullptr;
        PhysicsWorld::ReleaseCurrent();
        EditorOverlayTest::TearDown();
    }

    // The name is what the player reads and the map is the hole file's name without ".cog"; the
    // two may differ. The local reference ends with the call, so the pointer returned is good for
    // as long as the course's list holds the record.
    HoleInfo* AddRecord(const char* name, const char* map) {
        const Ref<HoleInfo> record = new HoleInfo();
        record->name = String::Copy(name);
        record->map = String::Copy(map);
        course->holes.Append(record.Get());
        return record.Get();
    }
    // Opened on the record, then the nodes A (plain) and B (with a body)
    // added; the facade's outline counted as built.
    void OpenWithNodes(HoleInfo* record) {
        // Opening comes first because it replaces the scene; nodes added before it would belong to
        // the previous hole. A stands at (1, 2, 0) and B at (3, 4, 0), so copies and undone moves
        // can be told apart by place.
        ed->EditHole(record, WidgetAction(), false);
        Hole* scene = Scene();
        NamedNode("A", {1.0f, 2.0f, 0.0f}, scene);
        BodyNode("B", {3.0f, 4.0f, 0.0f}, 0, scene);
        // Set by hand so that a command which drops the outline shows up as "outline 0" in State,
        // while one that leaves it alone shows "outline 1".
        scene->facade.OutlineBuilt = true;
    }
    Hole* Scene() const { return ObjectCast<Hole>(game->hole.Get()); }
    // Looks at direct kids only and returns the first with the name, or null. A copy bears the
    // name of its source, so after a copy this finds the one standing earlier in the list;
    // KidsNamed tells how many there are.
    Node* Kid(const char* name) const {
        for (const Ref<Node>& kid : Scene()->GetKids()) {
            if (Text(kid->GetName()) == name) {
                return kid.Get();
            }
        }
        return nullptr;
    }
    int32_t KidsNamed(const char* name) const {
        int32_t count = 0;
        for (const Ref<Node>& kid : Scene()->GetKids()) {
            count += Text(kid->GetName()) == name ? 1 : 0;
        }
        return count;
    }
    // The editor open on Lagoon with the screen as its pointer, the palette
    // scrolled to its first tile.
    RowMenu& OpenOnPalette(OneFinger* screen) {
        // The screen replaces the mouse for the rest of the test, and the tests that use it put
        // the mouse back as their last act, before their reference to the screen ends.
        CurrentPointerDevice() = screen;
        ed->EditHole(lagoon, WidgetAction(), false);
        RowMenu& row = ed->PlainRow();
        row.ScrollTo(0.0f, 0, false);
        // One Animate follows the jump without a glide, before callers read the tiles' positions
        // to aim a finger at them.
        row.Animate(EngineClock()->realTime, 0);
        return row;
    }
    // A short tap of the screen's finger at the point, a second after the
    // last, as the device hands it to the editor.
    void Tap(OneFinger& screen, int32_t px, int32_t py) {
        // The clock moves on by 1000 before the press and by 50 during it, so successive taps
        // stand well apart and each is a short one. Times here are milliseconds.
        EngineClock()->realTime += 1000;
        screen.At(px, py);
        ed->TouchDown(&screen.finger, 0, &screen);
        EngineClock()->realTime += 50;
        ed->TouchUp(&screen.finger, 0, &screen);
        // The finger is lifted only after TouchUp has returned, so the editor can still find it on
        // the device while it handles the release.
        screen.down = false;
    }
    // Replaces the selection and then adds the names in order, so Selection()[0] is the first name
    // given. An empty list leaves nothing selected. Names must be direct kids of the hole, as Kid
    // looks no deeper.
    void Select(const std::vector<std::string>& names) {
        ed->ClearSelection();
        for (const std::string& name : names) {
            ed->Select(Kid(name.c_str()), Editor::kAdd);
        }
    }
    // Sends the command the way a button would, with the editor as target. The result is 1 for a
    // command the editor accepts, even one that finds nothing to do, and 0 for a refusal such as
    // placing an item that is no tile.
    int32_t Run(int32_t id, int32_t value = -1, intptr_t extra = 0) {
        WidgetAction action;
        action.target = ed.Get();
        action.id = id;
        action.value = value;
        action.extra = extra;
        return ed->RunCommand(action);
    }
    // The sentence of the notice the editor shows on the screen; empty when
    // none is shown.
    std::string NoticeShown() const {
        // This looks at the widgets really on the editor, whereas Notice() gives the stored
        // sentence; the two differ while the menu is closed.
        for (int32_t i = 0; i < ed->Count(); ++i) {
            if (const NoticeBox* box = dynamic_cast<const NoticeBox*>(ed->At(i))) {
                return Text(box->Sentence());
            }
        }
        return std::string();
    }
    // The hole's kids but the Tee (a '*' for a body of its own, '@z' off
    // the plane), the selection, the steps, the tool, the mode and whether
    // the facade's outline stands.
    std::string State() const {
        std::ostringstream out;
        out << "kids";
        for (const Ref<Node>& kid : Scene()->GetKids()) {
            // The launcher is a kid of the hole while it is edited, but no part of what a command
            // is expected to change, so it is left out.
            if (ObjectCast<Tee>(kid.Get())) {
                continue;
            }
            out << " " << Text(kid->GetName());
            // A body owned by another node does not earn the star; the owner has to be this very
            // kid.
            if (kid->physics && kid->physics->owner == kid.Get()) {
                out << "*";
            }
            // The tolerance hides rounding noise on the plane, while the depth step of 0.05 prints
            // as "@0.05" or "@-0.05".
            if (std::fabs(kid->WorldPosition().z) > 1e-6f) {
                out << "@" << kid->WorldPosition().z;
            }
        }
        out << "; sel";
        for (const std::string& name : SelectedNames()) {
            out << " " << name;
        }
        // The tool is given by its place in the editor's list, and -1 means the current tool is
        // not in that list.
        int32_t tool = -1;
        for (int32_t i = 0; i < ed->Tools().Count(); ++i) {
            tool = ed->Tools()[i].Get() == ed->CurrentTool() ? i : tool;
        }
        out << "; steps " << Steps(ed->Undos()) << "; tool " << tool << "; mode " << ed->Mode() << "; outline "
            << (Scene()->facade.OutlineBuilt ? 1 : 0);
        return out.str();
    }

    // Keeps the course, and through its list the records, alive across the test. The plain pointer
    // to Lagoon below depends on that.
    Ref<WobbleCourse> course;
    HoleInfo* lagoon = nullptr;
    Ref<Mouse> pointer;
};

// Opens the hole twice: the first time to check the state and each row of controls, the second to
// see that the controls are kept and not built again.
TEST_F(HoleEditingTest, OpeningLoadsTheHolePausedWithTheTeeEmptyAndBuildsTheControlsOnce) {
    // A record is put in the history beforehand, so the empty history found below shows that
    // opening cleared it.
    ed->Undos().Add(new NoEdit());
    ed->EditHole(lagoon, WidgetAction(), false);
    ASSERT_NE(Scene(), nullptr);
    EXPECT_NE(Kid("Rock"), nullptr);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(game->tee->State(), Tee::kEmpty);
    // With the launcher empty, no character stands in the scene either.
    EXPECT_EQ(game->character->GetParent(), nullptr);
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);
    EXPECT_EQ(ed->Mode(), WobbleEd::kEditing);
    EXPECT_EQ(Text(ed->EditMenu().title), "Lagoon");
    EXPECT_EQ(ed->EditMenu().font, overlay->largeFont.Get());

    const std::vector<std::string> plain = {"Rock -1/0",       "Plank -1/0",       "[Character] 18/0",
                                            "[Theme] 19/0",    "[Goal] 20/0",      "Thumbnail 25/-1",
                                            "Aim|Zone 26/-1",   "Play|Zone 27/-1"};
    // Tiles carry no action of their own; a tile pulled out of the row fires 17.
    std::vector<std::string> shown = Items(ed->PlainRow());
    // Cuts each tile's text down to its caption and puts in a fixed "-1/0", so a tile's own action
    // takes no part in the comparison. "Rock 5/3" would become "Rock -1/0"; the other items are
    // compared as they are.
    for (std::string& item : shown) {
        if (item.rfind("Rock", 0) == 0 || item.rfind("Plank", 0) == 0) {
            item = item.substr(0, item.find(' ')) + " -1/0";
        }
    }
    EXPECT_EQ(shown, plain);
    // The row's own action and its pull action both name the place command, and the pull action
    // must also name the editor, or a tile pulled out would reach nobody.
    EXPECT_EQ(ed->PlainRow().Action().id, WobbleEd::kPlaceTile);
    EXPECT_EQ(ed->PlainRow().pullAction.target, static_cast<Receiver*>(ed.Get()));
    EXPECT_EQ(ed->PlainRow().pullAction.id, WobbleEd::kPlaceTile);
    EXPECT_EQ(Items(ed->SelectionRow()),
              (std::vector<std::string>{"Move 3/-1", "Rotate 6/-1", "Left/|Right 4/-1", "Up/|Down 5/-1", "Copy 7/-1",
                                        "Delete 8/-1", "Dynamic 9/-1", "[Animate] 0/0", "[Deanimate] 0/0",
                                        "Depth -1/-1"}));
    // Depth is the tenth item, hence index 9. It is one widget with two halves, so it lists no
    // action of its own and the two commands are read from its upper and lower parts.
    auto* depth = dynamic_cast<UpDownWidget<TextWidget<Icon>>*>(ed->SelectionRow().At(9));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Upper().id, WobbleEd::kDepthUp);
    EXPECT_EQ(depth->Lower().id, WobbleEd::kDepthDown);
    EXPECT_EQ(Items(ed->EditMenu()), (std::vector<std::string>{"Play|Test 2/-1", "Save 12/-1", "Save|As 13/-1",
                                                                "Revert 15/-1", "Exit|Editor 16/-1"}));
    // The numbers of these signals are looked up by name, so the expected texts do not depend on
    // the order in which signals were registered. Idle is expected at the fixed index 2.
    const int32_t ready = Signal(String::Wrap("Ready")).index;
    const int32_t aim = Signal(String::Wrap("Aim")).index;
    EXPECT_EQ(Items(*ed->AnimatePopup()),
              (std::vector<std::string>{"Idle 23/2", "Ready 23/" + std::to_string(ready),
                                        "Aim 23/" + std::to_string(aim)}));
    // Only the first entry is checked here, which is enough to see that this popup sends command
    // 24 where the other one sends 23.
    EXPECT_EQ(Items(*ed->DeanimatePopup()).front(), "Idle 24/2");

    // Redo is the back image mirrored.
    float undoSource[4];
    float redoSource[4];
    // The source rectangle is compared by its elements 0 and 2: mirrored left to right, the redo
    // image has them swapped.
    ed->UndoButton()->GetSource(undoSource);
    ed->RedoButton()->GetSource(redoSource);
    EXPECT_EQ(redoSource[0], undoSource[2]);
    EXPECT_EQ(redoSource[2], undoSource[0]);

    // A second open makes nothing new.
    const Widget* move = ed->SelectionRow().At(0);
    // The same widget address and unchanged counts show that the second open reused the rows;
    // building again would have doubled the palette to 16 items and the menu to 10.
    ed->EditHole(lagoon, WidgetAction(), false);
    EXPECT_EQ(ed->SelectionRow().At(0), move);
    EXPECT_EQ(ed->PlainRow().Count(), 8);
    EXPECT_EQ(ed->EditMenu().Count(), 5);
}

TEST_F(HoleEditingTest, AStuntChosenInTheListOpensTheEditorOnTheViewTheGameShows) {
    // The director's own view, which need not look at the hole at all.
    ed->EditCamera().desiredDistance = 3.0f;
    // No hole is chosen yet, so the index 0 found afterwards must have come from the command.
    game->holeIndex = -1;
    // The overlay holds back input until a set time; the clock is moved to that moment so the
    // command is taken.
    EngineClock()->realTime = overlay->InputBlockedUntil;
    ASSERT_TRUE(overlay->RunCommand(WobbleUI::kEditStunt, 0));
    EXPECT_EQ(ed->holeRecord, lagoon);
    EXPECT_EQ(game->holeIndex, 0);
    EXPECT_TRUE(Overlay::IsShown(ed.Get()));
    // The distance was set to 3 by hand, so a different value shows that the editor took over
    // another view instead of keeping its camera's old one.
    EXPECT_NE(ed->EditCamera().desiredDistance, 3.0f);
}

// A table of commands run from one known state. Each row names the selection, the command, the
// State expected afterwards and, where the command can be undone, the State after one undo. The
// rows share a single editor, so the loop sets up hole, tool and selection anew and puts the mode
// back at its end.
TEST_F(HoleEditingTest, CommandsChangeTheHoleAndTheEditorAsTabled) {
    struct Case {
        std::vector<std::string> selected;
        int32_t id;
        int32_t value;
        std::string after;
        // After one undo; empty: not undone.
        std::string undone;
    };
    const std::string start = "kids Rock A B*; sel; steps 0; tool 0; mode 0; outline 1";
    const int32_t ready = Signal(String::Wrap("Ready")).index;
    // Some rows show more than their command. Copies enter the scene as "B* A", the reverse of the
    // selection, which still reads A B. A deleted node returns at the end of the list and is not
    // selected again. The dynamic command flips each node by itself, so A gains a body while B
    // loses one. Depth up lowers z by 0.05 and depth down raises it. Undo and redo drop the
    // outline even when the history is empty.
    const std::vector<Case> cases = {
        {{}, WobbleEd::kSetMode, 2, "kids Rock A B*; sel; steps 0; tool 0; mode 2; outline 1", ""},
        {{}, WobbleEd::kToggleMenu, -1, "kids Rock A B*; sel; steps 0; tool 0; mode 2; outline 1", ""},
        {{}, WobbleEd::kRotateCommand, -1, "kids Rock A B*; sel; steps 0; tool 1; mode 0; outline 1", ""},
        {{}, WobbleEd::kAlongXCommand, -1, "kids Rock A B*; sel; steps 0; tool 2; mode 0; outline 1", ""},
        {{}, WobbleEd::kAlongYCommand, -1, "kids Rock A B*; sel; steps 0; tool 3; mode 0; outline 1", ""},
        {{"A", "B"}, WobbleEd::kCopyCommand, -1, "kids Rock A B* B* A; sel A B; steps 1; tool 0; mode 0; outline 1",
         "kids Rock A B*; sel A B; steps 0; tool 0; mode 0; outline 1"},
        {{"A"}, WobbleEd::kDeleteCommand, -1, "kids Rock B*; sel; steps 1; tool 0; mode 0; outline 0",
         "kids Rock B* A; sel; steps 0; tool 0; mode 0; outline 0"},
        {{"A", "B"}, WobbleEd::kDynamicCommand, -1, "kids Rock A* B; sel A B; steps 1; tool 0; mode 0; outline 1",
         "kids Rock A B*; sel A B; steps 0; tool 0; mode 0; outline 1"},
        {{}, WobbleEd::kUndoCommand, -1, "kids Rock A B*; sel; steps 0; tool 0; mode 0; outline 0", ""},
        {{}, WobbleEd::kRedoCommand, -1, "kids Rock A B*; sel; steps 0; tool 0; mode 0; outline 0", ""},
        {{}, WobbleEd::kRecordEditorClosed, -1, "kids Rock A B*; sel; steps 0; tool 0; mode 2; outline 1", ""},
        {{"A"}, WobbleEd::kDepthUp, -1, "kids Rock A@-0.05 B*; sel A; steps 1; tool 0; mode 0; outline 1",
         "kids Rock A B*; sel A; steps 0; tool 0; mode 0; outline 1"},
        {{"A", "B"}, WobbleEd::kDepthDown, -1,
         "kids Rock A@0.05 B*@0.05; sel A B; steps 1; tool 0; mode 0; outline 1",
         "kids Rock A B*; sel A B; steps 0; tool 0; mode 0; outline 1"},
        {{"A"}, WobbleEd::kAnimateCommand, ready, "kids Rock A B*; sel A; steps 0; tool 0; mode 1; outline 1", ""},
        {{"A"}, WobbleEd::kViewToggle, -1, "kids Rock A B*; sel A; steps 0; tool 0; mode 0; outline 1", ""},
        {{"A"}, 99, -1, "kids Rock A B*; sel A; steps 0; tool 0; mode 0; outline 1", ""},
        // Commands that find no selection add no step.
        {{}, WobbleEd::kCopyCommand, -1, start, ""},
        {{}, WobbleEd::kDynamicCommand, -1, start, ""},
        {{}, WobbleEd::kDepthUp, -1, start, ""},
    };
    for (const Case& c : cases) {
        // Opening again empties the history and loads Lagoon's file anew, so nodes and steps of
        // the previous row cannot leak into this one.
        OpenWithNodes(lagoon);
        // Rows that choose a tool change the shared editor, so the first tool is chosen again
        // before the starting state is checked.
        ed->SetTool(ed->Tools()[0].Get());
        Select(c.selected);
        // The start is checked for each row, so a wrong result below is the command's doing and
        // not the setup's.
        ASSERT_EQ(State(), "kids Rock A B*; sel" + std::string(c.selected.empty() ? "" : " ") +
                               (c.selected.empty() ? "" : c.selected.size() == 1 ? "A" : "A B") +
                               "; steps 0; tool 0; mode 0; outline 1");
        EXPECT_EQ(Run(c.id, c.value), 1) << c.id;
        EXPECT_EQ(State(), c.after) << c.id;
        if (!c.undone.empty()) {
            Run(WobbleEd::kUndoCommand);
            // Undo drops the outline, so the flag is set again before comparing with rows that
            // expect "outline 1". The delete row is left with "outline 0", as its expected text
            // says.
            Scene()->facade.OutlineBuilt = c.id != WobbleEd::kDeleteCommand;
            EXPECT_EQ(State(), c.undone) << c.id;
        }
        // Commands may leave the menu or animating mode behind, and the next row expects mode 0.
        ed->SetMode(WobbleEd::kEditing);
    }
}

// Follows two copies through the selection and the current node, then through one undo. The
// copies' pointers are used again after the undo has taken them out of the hole, which relies on
// the copies outliving their removal.
TEST_F(HoleEditingTest, CopiesSitOnTheirOriginalsAndOneUndoTakesBothOut) {
    OpenWithNodes(lagoon);
    Node* a = Kid("A");
    Node* b = Kid("B");
    Select({"A", "B"});
    // B is made current although A was selected first, so the copy that becomes current must be
    // matched to its source and cannot just be the first or last made by chance of order.
    ed->SetCurrentNode(b);
    Run(WobbleEd::kCopyCommand);
    ASSERT_EQ(ed->Selection().Count(), 2);
    Node* copyA = ed->Selection()[0].Get();
    Node* copyB = ed->Selection()[1].Get();
    EXPECT_NE(copyA, a);
    EXPECT_NE(copyB, b);
    // The new selection keeps the order of the old one: index 0 is A's copy and index 1 is B's,
    // and the current node moves from B to its copy.
    EXPECT_EQ(ed->CurrentNode(), copyB);
    EXPECT_EQ(Xyz(copyA->WorldPosition()), Xyz(a->WorldPosition()));
    EXPECT_EQ(Xyz(copyB->WorldPosition()), Xyz(b->WorldPosition()));
    EXPECT_EQ(copyA->GetParent(), Scene());
    Run(WobbleEd::kUndoCommand);
    EXPECT_EQ(copyA->GetParent(), nullptr);
    EXPECT_EQ(copyB->GetParent(), nullptr);
    // The undo also gives the selection back to the sources, so repeating the copy works on the
    // same two nodes.
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A", "B"}));
}

// A depth change is a whole step in a single record, so it carries the flags for both the first
// and the last of a group and no record stands behind it. A record without the first flag would
// not be counted by Steps.
TEST_F(HoleEditingTest, DepthIsOneRecordWithBothFlagsAndTheNextPickStartsAfresh) {
    OpenWithNodes(lagoon);
    Select({"A"});
    Run(WobbleEd::kDepthUp);
    ASSERT_NE(ed->Undos().UndoHead(), nullptr);
    EXPECT_EQ(ed->Undos().UndoHead()->flags, Undoable::kAlone);
    EXPECT_EQ(ed->Undos().UndoHead()->next, nullptr);
    EXPECT_TRUE(ed->ClearsOnNextPick());
}

// Checks the request the editor prepares for each signal, then that leaving the animating mode
// empties it, and last that removal reaches the animator of a selected node.
TEST_F(HoleEditingTest, AnimateSetsTheKeyRequestBySignalAndDeanimateDropsTheSignal) {
    OpenWithNodes(lagoon);
    struct Case {
        const char* signal;
        AnimationType type;
        int32_t loopMode;
    };
    // Ready asks for a relative animation with loop mode 0, while Idle and Aim ask for absolute
    // ones with loop mode 2. A row that fell back to the defaults of another signal would be seen.
    for (const Case& c : {Case{"Ready", AnimationType::kRelative, 0}, Case{"Idle", AnimationType::kAbsolute, 2},
                          Case{"Aim", AnimationType::kAbsolute, 2}}) {
        ed->SetMode(WobbleEd::kEditing);
        const int32_t signal = Signal(String::Wrap(c.signal)).index;
        Run(WobbleEd::kAnimateCommand, signal);
        EXPECT_EQ(ed->keyRequest.id.index, signal) << c.signal;
        EXPECT_EQ(ed->keyRequest.type, c.type) << c.signal;
        EXPECT_EQ(ed->keyRequest.loopMode, c.loopMode) << c.signal;
        EXPECT_EQ(ed->Mode(), WobbleEd::kAnimating);
    }
    ed->SetMode(WobbleEd::kEditing);
    // Going back to editing sets the request's signal to 0, so a later pick cannot add keys to the
    // animation chosen before.
    EXPECT_EQ(ed->keyRequest.id.index, 0);

    Ref<NotingAnimator> animator = new NotingAnimator();
    Kid("A")->AddComponent(animator.Get(), true);
    // B has no animator of its own, yet is selected too: the command has to pass over it and still
    // reach A's. The animator then hears index 2, Idle's, exactly once.
    Select({"A", "B"});
    Run(WobbleEd::kDeanimateCommand, 2);
    EXPECT_EQ(animator->removed, std::vector<int32_t>{2});
}

TEST_F(HoleEditingTest, DynamicPassesOverANodeForWhichNoBodyCanBeMade) {
    OpenWithNodes(lagoon);
    // Makes the editor fail to create bodies. Taking a body away still works, so A stays plain, B
    // loses its body, and the command still counts as one step.
    ed->noBodies = true;
    Select({"A", "B"});
    const LogCapture log;
    Run(WobbleEd::kDynamicCommand);
    EXPECT_EQ(State(), "kids Rock A B; sel A B; steps 1; tool 0; mode 0; outline 1");
    // The log names the node that was passed over; B does not appear, because it needed no new
    // body.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"**ERR** WobbleEd::ToggleDynamic no body can be made for A"});
}

// Revert opens the file again: the added nodes A and B were never saved and vanish with the moved
// depth and the history. The new scene has no outline yet, hence "outline 0".
TEST_F(HoleEditingTest, RevertReloadsTheFileDroppingEditsAndHistory) {
    OpenWithNodes(lagoon);
    Select({"A"});
    Run(WobbleEd::kDepthUp);
    Run(WobbleEd::kRevertCommand);
    EXPECT_EQ(State(), "kids Rock; sel; steps 0; tool 0; mode 0; outline 0");
    // The menu's title follows the record after the record editor closes.
    lagoon->name = String::Wrap("Lagoon Renamed");
    // A changed name alone does not touch the menu; the title is read again when the record editor
    // reports that it closed, which also brings the menu back.
    Run(WobbleEd::kRecordEditorClosed);
    EXPECT_EQ(Text(ed->EditMenu().title), "Lagoon Renamed");
    EXPECT_EQ(ed->Mode(), WobbleEd::kMenu);
}

// Moves the launcher and a rock, saves, and reads the file back as a hole. Then it saves after an
// undo and after a redo, to see that the file follows the history and that saving does not break
// it.
TEST_F(HoleEditingTest, SaveStoresAStartWhereTheTeeStoodAndTheFileFollowsUndoAndRedo) {
    ed->EditHole(lagoon, WidgetAction(), false);
    // Elements 12 and 13 of the matrix are the x and y of the place, so the launcher now stands at
    // (3, 4) without any step in the history.
    game->tee->world.matrix.m[12] = 3.0f;
    game->tee->world.matrix.m[13] = 4.0f;
    Node* rock = Kid("Rock");
    Matrix moved = rock->LocalMatrix();
    moved.m[12] = 5.0f;
    (new EditTransform(rock, moved))->Commit(ed->Undos(), Undoable::kAlone);

    const std::string file = std::string(kUserHolesDir) + "Lagoon.cog";
    // Reads the file anew on each call. A rock that was not written gives -1, which differs from
    // both places the test expects, 0 and 5.
    const auto savedRockX = [&] {
        const Ref<Hole> saved = ReadText<Hole>(Read(file));
        for (const Ref<Node>& kid : saved->GetKids()) {
            if (Text(kid->GetName()) == "Rock") {
                return kid->WorldPosition().x;
            }
        }
        return -1.0f;
    };
    Run(WobbleEd::kSaveCommand);
    const std::string text = Read(file);
    // The launcher belongs to the game and is left out of the file; its place survives as a Start
    // node instead. Lagoon had no Start before, so the single one found must have been made by the
    // save.
    EXPECT_EQ(text.find("<Tee"), std::string::npos);
    const Ref<Hole> saved = ReadText<Hole>(text);
    Array<Node*> starts;
    saved->FindAll(Start::StaticClass(), starts);
    ASSERT_EQ(starts.Count(), 1);
    EXPECT_EQ(Xyz(starts[0]->WorldPosition()), Xyz({3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(savedRockX(), 5.0f);
    // Restarted in place: the same nodes, the history kept.
    EXPECT_EQ(Kid("Rock"), rock);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(Steps(ed->Undos()), 1);

    Run(WobbleEd::kUndoCommand);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(savedRockX(), 0.0f);
    Run(WobbleEd::kRedoCommand);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(savedRockX(), 5.0f);
}

// Follows the record's stars through saves with one star, the same star, two stars and none. In
// the record's tokens, Size is the number of stars in the hole and Count is how many of them are
// found.
TEST_F(HoleEditingTest, SaveKeepsTheRecordAndItsCourseFileInStepWithTheHolesStars) {
    // As New Stunt made it: a record of no stars.
    ed->EditHole(lagoon, WidgetAction(), false);
    ASSERT_EQ(lagoon->tokens.Size(), 0);
    const std::string courseFile = std::string(kUserCoursesDir) + "Isle.cog";
    // Adds a star straight to the scene, past the history. The count in the record changes only
    // when the hole is saved.
    const auto addStar = [&] {
        const Ref<Token> star = new Token();
        Scene()->AddKid(star, ParentMode::kKeepLocal, nullptr, true);
        return star;
    };
    const Ref<Token> first = addStar();
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(lagoon->tokens.Size(), 1);
    // The hole file goes by its file's name; the course file knows the star.
    EXPECT_NE(Read(std::string(kUserHolesDir) + "Lagoon.cog").find("<Name>Lagoon</Name>"), std::string::npos);
    ASSERT_TRUE(Exists(courseFile));
    EXPECT_NE(Read(courseFile).find("<Tokens length=\"1\">"), std::string::npos);

    // The player finds it; saving the same count keeps what was found and
    // writes no course file.
    lagoon->tokens.Set(0);
    // The course file is deleted so that its absence after the save proves nothing wrote it. A
    // save that leaves the number of stars as it was has nothing new to tell the course.
    std::filesystem::remove(folder + courseFile);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(lagoon->tokens.Size(), 1);
    EXPECT_EQ(lagoon->tokens.Count(), 1);
    EXPECT_FALSE(Exists(courseFile));

    // A second star: the first stays found, the new one is not.
    addStar();
    // Growing the marks from one to two keeps the first mark set and adds a clear one, so Size
    // becomes 2 while Count stays 1.
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(lagoon->tokens.Size(), 2);
    EXPECT_EQ(lagoon->tokens.Count(), 1);
    EXPECT_NE(Read(courseFile).find("<Tokens length=\"2\">"), std::string::npos);
    {
        // Started as a play starts it, the record and the file agree.
        const LogCapture log;
        // Loading for play compares the record's marks with the stars in the file, and a
        // difference would be logged as invalid data. The editor is opened again afterwards, since
        // this load has replaced the scene.
        game->LoadHole(lagoon);
        game->StartHoleKeepingTokens();
        for (const std::string& line : log.Lines()) {
            EXPECT_EQ(line.find("Invalid Token data"), std::string::npos) << line;
        }
        ed->EditHole(lagoon, WidgetAction(), false);
    }
    // Taken out again, both.
    Select({});
    // The stars are copied into a list of references before the loop, so the walk does not depend
    // on the scene's own list while the editor works on the selection.
    for (const Ref<Token>& star : std::vector<Ref<Token>>(Scene()->Tokens().begin(), Scene()->Tokens().end())) {
        ed->Select(star.Get(), Editor::kAdd);
    }
    Run(WobbleEd::kDeleteCommand);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(lagoon->tokens.Size(), 0);
}

// The game as the progress host, counting the saves of the game asked of it.
class CountingHost : public ProgressHost {
public:
    // Makes itself the current host on construction, so creating it before the save is enough for
    // the save to reach it.
    explicit CountingHost(Tumblequince& game_) : game(game_) { SetCurrent(this); }
    WobbleCourse* CurrentCourse() override { return game.CurrentCourse(); }
    void CourseCommitted() override { game.CourseCommitted(); }
    void HoleCommitted() override { game.HoleCommitted(); }
    // Counts the request and then passes it on, so the game is really saved and its true result is
    // returned. The other calls go through uncounted.
    bool SaveProgress() override {
        ++saves;
        return game.SaveProgress();
    }
    // A borrowed game, which must outlive the host; the fixture's game does, as the host is local
    // to a test.
    Tumblequince& game;
    int32_t saves = 0;
};

// A Save of a new count of stars saves the game once: the course's commit
// saves it and tells whether it could. A Save that changes no mark saves
// none.
TEST_F(HoleEditingTest, ASaveSavesTheGameOnce) {
    // The first save goes from no stars to one, so the course is committed and the game saved with
    // it. The second finds the same number of stars, and the count of saves stays at 1.
    ed->EditHole(lagoon, WidgetAction(), false);
    const CountingHost host(*game);
    Scene()->AddKid(Ref<Token>(new Token()), ParentMode::kKeepLocal, nullptr, true);
    EXPECT_TRUE(ed->Save());
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(Exists("data/User/Games/Tumblequince.cog"));
    EXPECT_NE(Read(std::string(kUserCoursesDir) + "Isle.cog").find("<Tokens length=\"1\">"), std::string::npos);
    EXPECT_TRUE(ed->Save());
    EXPECT_EQ(host.saves, 1);
}

// The hole holds a crate with a mass at height 5, in a scene with a solver, so any simulation
// during a save would move it. The test saves twice with frames between, and expects equal files,
// an unchanged clock and no velocity written.
TEST_F(HoleEditingTest, SavingRunsNothingOfTheHoleAndTwoSavesWriteTheSameFile) {
    Write(std::string(kRootHolesDir) + "Fall.cog",
          "<Hole id=\"0\">\n\t<Components length=\"1\">\n\t\t<WobbleSolver id=\"1\">\n\t\t</WobbleSolver>\n"
          "\t</Components>\n\t<Kids length=\"1\">\n\t\t<Node id=\"2\">\n\t\t\t<Name>Crate</Name>\n"
          "\t\t\t<Position>0,5,0</Position>\n\t\t\t<Components length=\"1\">\n\t\t\t\t<RigidBody id=\"3\">\n"
          "\t\t\t\t\t<Mass>1</Mass>\n\t\t\t\t</RigidBody>\n\t\t\t</Components>\n\t\t</Node>\n"
          "\t</Kids>\n</Hole>\n");
    HoleInfo* fall = AddRecord("Fall", "Fall");
    // Frames of a running game: a frame of no time would step by their
    // average.
    for (int i = 0; i < 10; ++i) {
        game->Tick(16);
    }
    ed->EditHole(fall, WidgetAction(), false);
    // A goal placed, whose animations the probe hears.
    const Ref<Goal> goal = new Goal();
    goal->SetName(String::Wrap("Cup"));
    // The probe sits on the goal and writes down what it hears about animation speed, so a goal
    // rewound by the save would leave an entry.
    const Ref<PlaySpeedProbe> heard = new PlaySpeedProbe();
    heard->flags |= ComponentFlag::kTransient;
    goal->AddComponent(heard.Get(), true);
    goal->SetParent(Scene(), ParentMode::kKeepLocal, nullptr);

    // Taken just before the save and compared just after it, before the ten frames below run.
    const int32_t time = EngineClock()->Time;
    const std::string file = std::string(kUserHolesDir) + "Fall.cog";
    Run(WobbleEd::kSaveCommand);
    // No frame ran and no goal was rewound.
    EXPECT_EQ(EngineClock()->Time, time);
    const std::string first = Read(file);
    // The hole is paused, so these frames must not change what the second save writes.
    for (int i = 0; i < 10; ++i) {
        game->Tick(16);
    }
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(Read(file), first);
    EXPECT_EQ(heard->heard, std::vector<std::string>());
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(first.find("<Velocity>"), std::string::npos);
    const Ref<Hole> saved = ReadText<Hole>(first);
    const Node* crate = saved->Find(String::Wrap("Crate"), nullptr);
    ASSERT_TRUE(crate);
    // The crate is still at its starting height in the file, so neither the save nor the frames
    // let it fall.
    EXPECT_EQ(Xyz(crate->WorldPosition()), Xyz({0.0f, 5.0f, 0.0f}));
}

// Gives the source record a distinct value in many fields, so that afterwards each can be seen
// either carried over or set back. The record's settings go with the copy, while what the player
// achieved does not.
TEST_F(HoleEditingTest, SaveAsMakesACopyRecordWithAUniqueFileAndOpensItsRecordEditor) {
    AddRecord("Reef", "Reef");
    ed->EditHole(lagoon, WidgetAction(), false);
    // The game stands on the source, first of two records; the copy is appended as the third, so
    // the index must move to 2.
    game->holeIndex = 0;
    // Two stars, the second found.
    for (int32_t i = 0; i < 2; ++i) {
        Scene()->AddKid(Ref<Token>(new Token()), ParentMode::kKeepLocal, nullptr, true);
    }
    lagoon->type = HoleType::kDistance;
    lagoon->score = {1.0f, 2.0f, 1.5f};
    lagoon->worldRecord = 3.5f;
    lagoon->tutorial = String::Wrap("Aiming");
    // Two slots with the second one set: the copy has to keep the length 2 but lose the mark,
    // while the source keeps its Count of 1.
    lagoon->tokens.Resize(2, false);
    lagoon->tokens.Set(1);
    lagoon->zoom = 12.0f;
    lagoon->mode = 2;
    lagoon->starsNeeded = 5;
    lagoon->playCount = 4;
    lagoon->completeCount = 2;
    lagoon->totalTime = 9000;
    lagoon->starsFound = 1;
    lagoon->starsTotal = 2;
    Run(WobbleEd::kSaveAsCommand);
    ASSERT_EQ(course->holes.Count(), 3);
    HoleInfo* copy = course->holes[2];
    EXPECT_EQ(Text(copy->name), "Lagoon Copy");
    EXPECT_EQ(copy->type, HoleType::kDistance);
    EXPECT_EQ(Xyz(copy->score), Xyz({1.0f, 2.0f, 1.5f}));
    EXPECT_EQ(copy->worldRecord, 3.5f);
    EXPECT_EQ(Text(copy->tutorial), "Aiming");
    EXPECT_EQ(copy->zoom, 12.0f);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->starsNeeded, 5);
    // The same stars, none found; no plays: each star and play counts once.
    EXPECT_EQ(copy->tokens.Size(), 2);
    EXPECT_EQ(copy->tokens.Count(), 0);
    EXPECT_EQ(copy->playCount, WobbleData::kNeverPlayed);
    EXPECT_EQ(copy->completeCount, 0);
    EXPECT_EQ(copy->totalTime, 0);
    EXPECT_EQ(copy->starsFound, 0);
    // One hole of its course, not completed.
    EXPECT_EQ(copy->holeCount, 1);
    EXPECT_EQ(copy->completedCount, 0);
    EXPECT_EQ(lagoon->tokens.Count(), 1);
    EXPECT_EQ(lagoon->playCount, 4);
    // The copy writes to a file of its own. Had it kept the name "Lagoon", both records would
    // share one file, and a later save of either would change the other.
    EXPECT_NE(Text(copy->map), "Lagoon");
    EXPECT_EQ(copy->readOnly, 0);
    EXPECT_TRUE(Exists(std::string(kUserHolesDir) + Text(copy->map) + ".cog"));
    EXPECT_EQ(Text(lagoon->name), "Lagoon");
    EXPECT_EQ(ed->holeRecord, copy);
    EXPECT_EQ(game->holeRecord, copy);
    // The game is on the copy, in its place: its play test's card numbers it.
    EXPECT_EQ(game->holeIndex, 2);
    EXPECT_EQ(course->focus, 2);
    // The file goes by its own name.
    EXPECT_NE(Read(std::string(kUserHolesDir) + Text(copy->map) + ".cog").find("<Name>" + Text(copy->map) + "</Name>"),
              std::string::npos);
    // The record editor is opened on the copy and the main editor has taken its widgets away,
    // hence a Count of 0 until the close is reported.
    EXPECT_EQ(ed->notes, std::vector<std::string>{"OpenRecordEditor"});
    EXPECT_EQ(ed->edited, copy);
    EXPECT_EQ(ed->Mode(), WobbleEd::kRecordEditor);
    EXPECT_EQ(ed->Count(), 0);
    // Stands for the player closing the record editor, which brings back the menu under the copy's
    // name.
    ed->recordClosed.Fire(false);
    EXPECT_EQ(ed->Mode(), WobbleEd::kMenu);
    EXPECT_EQ(Text(ed->EditMenu().title), "Lagoon Copy");

    // A copy of a copy keeps its name and gets a file of its own; it has
    // the stars of the hole as saved.
    Scene()->AddKid(Ref<Token>(new Token()), ParentMode::kKeepLocal, nullptr, true);
    // The star added above has not been saved by itself, yet the new record counts three: the
    // stars come from the scene being written and not from the record copied. The first copy keeps
    // its two.
    Run(WobbleEd::kSaveAsCommand);
    ASSERT_EQ(course->holes.Count(), 4);
    EXPECT_EQ(Text(course->holes[3]->name), "Lagoon Copy");
    EXPECT_NE(Text(course->holes[3]->map), Text(copy->map));
    EXPECT_NE(Text(course->holes[3]->map), "Lagoon");
    EXPECT_EQ(course->holes[3]->tokens.Size(), 3);
    EXPECT_EQ(copy->tokens.Size(), 2);
    EXPECT_EQ(game->holeIndex, 3);
    // After two Save As commands the source's file still holds exactly the text the setup wrote.
    EXPECT_EQ(TemplateText({"Rock"}), Read(std::string(kUserHolesDir) + "Lagoon.cog"));
}

// Goes through a start, a Save As inside a course read from the root, the commit of the copy, and
// a second start. The changed course is written to User, and must then replace the shipped one in
// the list without the player's progress in it.
TEST_F(HoleEditingTest, SaveAsInAShippedCourseListsTheCourseOnceAndItsFileHoldsNoProgress) {
    const std::string rootCourses = "app/native/Resources/Courses/";
    std::filesystem::create_directories(folder + rootCourses);
    Write(rootCourses + "FirstFlight.cog",
          "<Course id=\"0\">\n\t<Holes length=\"1\">\n\t\t<HoleInfo id=\"1\">\n\t\t\t<Map>FirstHop</Map>\n"
          "\t\t\t<Tokens length=\"1\">0</Tokens>\n\t\t</HoleInfo>\n\t</Holes>\n</Course>\n");
    Write(std::string(kRootHolesDir) + "FirstHop.cog", TemplateText({"Rock"}));
    LoadRootAndUser();
    // Imitates a fresh start: the editor, the game and the course list let go of what they hold
    // before the archive is scanned again. The result reads like "First Flight 1", the course's
    // name and its number of holes, so a course listed twice would show as two entries.
    const auto scan = [&] {
        ed->holeRecord = nullptr;
        game->holeRecord = nullptr;
        game->course = nullptr;
        game->courses.Clear();
        game->ScanArchive();
        std::vector<std::string> listed;
        for (const Ref<WobbleCourse>& each : game->courses) {
            listed.push_back(Text(each->GetName()) + " " + std::to_string(each->holes.Count()));
        }
        return listed;
    };
    ASSERT_EQ(scan(), std::vector<std::string>{"First Flight 1"});
    WobbleCourse* shipped = game->courses[0].Get();
    game->course = shipped;
    HoleInfo* hop = shipped->holes[0];
    // Progress is put into the live record, so that the file written later has something to leave
    // out: one found star and six plays.
    hop->tokens.Set(0);
    hop->starsFound = 1;
    hop->playCount = 6;
    ed->EditHole(hop, WidgetAction(), false);
    Run(WobbleEd::kSaveAsCommand);
    ASSERT_EQ(shipped->holes.Count(), 2);
    ASSERT_EQ(ed->edited, shipped->holes[1]);
    // The record editor's Enter commits the copy, and with it its course.
    ProgressHost* const host = ProgressHost::Current();
    ProgressHost::SetCurrent(game.Get());
    EXPECT_EQ(ed->edited->CommitEdits(1), 1);
    ProgressHost::SetCurrent(host);
    const std::string written = Read("data/User/Courses/FirstFlight.cog");
    // The written course has no play count, and its star marks end in 0, although the record in
    // memory has the star found. The slot itself must stay, because its number tells how many
    // stars the hole has.
    EXPECT_EQ(written.find("PlayCount"), std::string::npos) << written;
    EXPECT_EQ(written.find("1</Tokens>"), std::string::npos) << written;
    EXPECT_NE(written.find("<Tokens length=\"1\">0</Tokens>"), std::string::npos) << written;
    // The next start lists the changed course once, in the shipped one's
    // place.
    EXPECT_EQ(scan(), std::vector<std::string>{"First Flight 2"});
}

// Makes every attempt to open a stream fail and follows the outcome of Save and Save As: the log,
// the history, the notice and how long it lasts, and the list of records.
TEST_F(HoleEditingTest, AFailedSaveIsLoggedAndKeepsTheHistoryAndSaveAsKeepsNoRecord) {
    OpenWithNodes(lagoon);
    Select({"A"});
    Run(WobbleEd::kDepthUp);
    // The opener hands back an empty reference, which stands for a file that cannot be opened. It
    // is set after the hole was loaded, since loading needs streams too, and TearDown puts the
    // usual one back.
    StreamTranslator::SetOpener([](const String&, const String&, uint32_t, bool) { return Ref<StreamTranslator>(); });
    const LogCapture log;
    ed->SetMode(WobbleEd::kMenu);
    EXPECT_FALSE(ed->Save());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"**ERR** WobbleEd::Save unable to write Lagoon"});
    // A failed save keeps the one step, so the player can still undo, or try to save again with
    // nothing lost.
    EXPECT_EQ(Steps(ed->Undos()), 1);
    EXPECT_TRUE(game->IsPaused());
    // Told in the menu above its buttons, until the next command: the menu
    // closed and opened again still tells it, the editor shown afresh not.
    const std::string refused = "Not saved: the holes folder cannot be written";
    // Asks whether a box is on the editor, apart from whether a sentence is stored. With the menu
    // closed the sentence stays but the box is gone.
    const auto boxShown = [&] {
        for (int32_t i = 0; i < ed->Count(); ++i) {
            if (dynamic_cast<const NoticeBox*>(ed->At(i))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_EQ(Text(ed->Notice()), refused);
    EXPECT_TRUE(boxShown());
    Run(WobbleEd::kToggleMenu);
    EXPECT_EQ(ed->Mode(), WobbleEd::kEditing);
    EXPECT_FALSE(boxShown());
    Run(WobbleEd::kToggleMenu);
    EXPECT_EQ(Text(ed->Notice()), refused);
    EXPECT_TRUE(boxShown());
    // Any command but the menu toggle would do here to clear the notice; the view toggle is used
    // because it changes nothing in the hole.
    Run(WobbleEd::kViewToggle);
    EXPECT_TRUE(ed->Notice().IsEmpty());
    EXPECT_FALSE(boxShown());
    // Fails once more to have a notice again, which hiding and showing the editor then has to
    // clear.
    EXPECT_FALSE(ed->Save());
    ed->HideEditor();
    ed->ShowEditor(false);
    EXPECT_TRUE(ed->Notice().IsEmpty());
    ed->SetMode(WobbleEd::kMenu);
    EXPECT_FALSE(boxShown());

    Run(WobbleEd::kSaveAsCommand);
    // The new record must not stay in the list after its file could not be written, or the course
    // would name a hole without a file. The editor also stays on the source record, and no record
    // editor opens.
    EXPECT_EQ(course->holes.Count(), 1);
    EXPECT_EQ(ed->holeRecord, lagoon);
    EXPECT_TRUE(ed->notes.empty());
    EXPECT_EQ(ed->Mode(), WobbleEd::kMenu);
    EXPECT_EQ(Text(ed->Notice()), "Not saved: the holes folder cannot be written");
}

// The hole is read from the root, but written to the User folder; the root's text is compared in
// full to see that it was left as it was.
TEST_F(HoleEditingTest, AHoleOfTheReadOnlyRootIsSavedIntoUser) {
    Write(std::string(kRootHolesDir) + "Reef.cog", TemplateText({"Coral"}));
    LoadRootAndUser();
    HoleInfo* reef = AddRecord("Reef", "Reef");
    ed->EditHole(reef, WidgetAction(), false);
    ASSERT_NE(Kid("Coral"), nullptr);
    EXPECT_TRUE(ed->Save());
    EXPECT_EQ(Read(std::string(kRootHolesDir) + "Reef.cog"), TemplateText({"Coral"}));
    EXPECT_TRUE(Exists(std::string(kUserHolesDir) + "Reef.cog"));
}

// The player's file a hole was read from in part keeps its bytes in
// Holes/Damaged/ before Save writes over it, once: the file Save writes holds
// the hole whole. Save As writes beside it and keeps nothing; so does a Save
// of a whole file or of a shipped one (which stays the game's). Where no copy
// can be kept, Save leaves the file as it is.
TEST_F(HoleEditingTest, SaveKeepsTheBytesOfAFileReadInPartOnceOrLeavesTheFileAsItIs) {
    const std::string file = std::string(kUserHolesDir) + "Lagoon.cog";
    const std::string copies = std::string(kUserHolesDir) + "Damaged/";
    const std::string kept = "++LOG++ WobbleEd::Save keeps a copy of " + folder + file + ", read only in part, as " +
                             folder + copies + "Lagoon.damaged.cog";
    // Starts a situation afresh: writes the hole's text, clears the copies kept so far, and opens
    // the hole, which is when the editor learns whether the file was read in full.
    const auto edit = [&](const std::string& text) {
        Write(file, text);
        std::filesystem::remove_all(folder + copies);
        ed->EditHole(lagoon, WidgetAction(), false);
    };
    edit(TemplateText({"Rock", "Reed"}));
    Run(WobbleEd::kSaveCommand);
    EXPECT_FALSE(Exists(copies));

    for (const HoleFileEdit& damage : kHoleFileEdits) {
        SCOPED_TRACE(damage.what);
        const std::string edited = HandEditedHoleText(damage);
        edit(edited);
        // Reed is read in spite of the damage, so the later save has a scene worth writing.
        ASSERT_NE(Kid("Reed"), nullptr);
        {
            const LogCapture log;
            Run(WobbleEd::kSaveCommand);
            // The second save finds the file it wrote itself, which is whole, so the log line
            // about a kept copy must appear once and not twice.
            Run(WobbleEd::kSaveCommand);
            EXPECT_EQ(log.Count(kept), 1);
        }
        EXPECT_EQ(FilesIn(folder + copies), std::set<std::string>{"Lagoon.damaged.cog"});
        // The copy is compared with the exact text that was damaged, not with what the editor
        // could read from it.
        EXPECT_EQ(Read(copies + "Lagoon.damaged.cog"), edited);
        EXPECT_NE(Read(file).find("<Name>Reed</Name>"), std::string::npos);

        edit(edited);
        Run(WobbleEd::kSaveAsCommand);
        // After Save As the editor works on the new record, so the plain save that follows writes
        // the new file. The damaged one therefore still holds its bytes, and needs no copy.
        ASSERT_NE(ed->holeRecord, lagoon);
        Run(WobbleEd::kSaveCommand);
        EXPECT_EQ(Read(file), edited);
        EXPECT_FALSE(Exists(copies));
    }

    const std::string edited = HandEditedHoleText(kHoleFileEdits[0]);
    // The same damaged text as a root file: saving goes to User and overwrites nothing, so neither
    // folder gets a copy.
    Write(std::string(kRootHolesDir) + "Reef.cog", edited);
    LoadRootAndUser();
    ed->EditHole(AddRecord("Reef", "Reef"), WidgetAction(), false);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(Read(std::string(kRootHolesDir) + "Reef.cog"), edited);
    EXPECT_TRUE(Exists(std::string(kUserHolesDir) + "Reef.cog"));
    EXPECT_FALSE(Exists(std::string(kRootHolesDir) + "Damaged"));
    EXPECT_FALSE(Exists(copies));

    edit(edited);
    // This has to follow the call of edit, which clears the Damaged folder and would free the
    // place again. Afterwards Damaged cannot serve as a folder and the numbered names beside the
    // hole are used up.
    TakeEveryCopyPlace(folder + kUserHolesDir, "Lagoon");
    const LogCapture log;
    ed->SetMode(WobbleEd::kMenu);
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(Read(file), edited);
    // The menu says why: the file could not be kept aside; its folder was
    // never written to.
    EXPECT_EQ(Text(ed->Notice()), "Not saved: the hole file could not be kept");
    EXPECT_EQ(NoticeShown(), "Not saved: the hole file could not be kept");
    // The message gives the reason for both places tried, first the Damaged folder and then the
    // holes folder itself.
    EXPECT_EQ(log.Count("**ERR** WobbleEd::Save leaves " + folder + file +
                        " as it is: it was read only in part, and no copy of it could be kept (" + folder +
                        kUserHolesDir + "Damaged/ cannot take it: Not a directory; nor can " + folder +
                        kUserHolesDir + ": all 999 names are taken)"),
              1);
    // Once a copy can be kept, the next Save keeps it and writes the file.
    std::filesystem::remove(folder + kUserHolesDir + "Damaged");
    Run(WobbleEd::kSaveCommand);
    EXPECT_EQ(Read(copies + "Lagoon.damaged.cog"), edited);
    EXPECT_NE(Read(file), edited);
}

// Reads the order of the palette from the log and from the popups. The crate of the other library
// must not appear among the tiles.
TEST_F(HoleEditingTest, ThePaletteHoldsTheWorldTilesThenThePopups) {
    const LogCapture log;
    ed->EditHole(lagoon, WidgetAction(), false);
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines()) {
        if (line.find("into palette") != std::string::npos) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "--DBG-- Loading tile Rock into palette ", "--DBG-- Loading tile Plank into palette ",
                         "--DBG-- Adding hole type Cannons into palette ",
                         "--DBG-- Adding hole type Demolition into palette ",
                         "--DBG-- Adding hole type Endurance into palette ",
                         "--DBG-- Adding hole type Distance into palette ",
                         "--DBG-- Adding hole type Default into palette "}));
    // No template file was written, so the theme popup is empty, though it still has its place in
    // the row.
    EXPECT_EQ(ed->ThemePopup()->Count(), 0);
    // The goals are listed from type 4 down to 0, and each item sends its type as the value, so an
    // item's place in the list must not be taken for its type.
    EXPECT_EQ(Items(*ed->GoalPopup()), (std::vector<std::string>{"Cannons 20/4", "Demolition 20/3",
                                                                  "Endurance 20/2", "Distance 20/1",
                                                                  "Default 20/0"}));
    std::vector<std::string> characters;
    for (int32_t i = 0; i < game->Characters().Count(); ++i) {
        // For characters the value is the index in the game's list, which the character command
        // uses to look one up.
        characters.push_back(Text(game->Characters()[i]->GetName()) + " 18/" + std::to_string(i));
    }
    EXPECT_EQ(characters.size(), 2u);
    EXPECT_EQ(Items(*ed->CharacterPopup()), characters);
}

TEST_F(HoleEditingTest, AWorldLibraryAHoleReadBeforeFillsThePaletteWithoutAnError) {
    // A played hole that places a library tile reads the library first.
    Resource tile(&ResourceKind::Objects, Resource::kRead, String::Wrap("World#Rock"));
    ASSERT_TRUE(ResourceManager::Load(tile, false));
    const LogCapture log;
    ed->EditHole(lagoon, WidgetAction(), false);
    std::vector<std::string> tiles;
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("**ERR** "), std::string::npos) << line;
        if (line.find("Loading tile") != std::string::npos) {
            tiles.push_back(line);
        }
    }
    EXPECT_EQ(tiles, (std::vector<std::string>{"--DBG-- Loading tile Rock into palette ",
                                               "--DBG-- Loading tile Plank into palette "}));
}

// Lists one template file and adds it to the editor twice, once with a name and once with the name
// cleared, to see both ways a theme gets its caption.
TEST_F(HoleEditingTest, TemplatesKeepTheirNamesOrTakeTheirFileNames) {
    Write(std::string(kRootTemplatesDir) + "Beach.cog", TemplateText({"Palm"}));
    LoadRootAndUser();
    Resource request(&GameKinds::Templates(), Resource::kRead, String());
    Array<Resource> listed;
    ResourceServices::Current()->ListResources(request, listed, true);
    ASSERT_EQ(listed.Count(), 1);
    Resource named = listed[0];
    named.name = String::Wrap("Sunny");
    Resource unnamed = listed[0];
    unnamed.name = String();
    // Added before the hole is opened, because the popups are filled while the controls are being
    // built.
    ed->templates.Append(named);
    ed->templates.Append(unnamed);
    const LogCapture log;
    ed->EditHole(lagoon, WidgetAction(), false);
    // Both log lines carry the same text, so they are counted and not told apart; the captions
    // below make the difference. The number after the slash is the index in the editor's list.
    int loadingLines = 0;
    for (const std::string& line : log.Lines()) {
        loadingLines += line == "--DBG-- Loading template Hole into palette " ? 1 : 0;
    }
    EXPECT_EQ(loadingLines, 2);
    EXPECT_EQ(Items(*ed->ThemePopup()), (std::vector<std::string>{"Sunny 19/0", "Beach 19/1"}));
}

// Sends the place command directly, with the tile in the action and the mouse as the finger,
// without the row's own pulling.
TEST_F(HoleEditingTest, ADraggedTileLandsUnderTheFingerAsOneStep) {
    ed->EditHole(lagoon, WidgetAction(), false);
    Icon3d* tile = ObjectCast<Icon3d>(ed->PlainRow().At(0));
    ASSERT_NE(tile, nullptr);
    // Element 14 is the depth. The placed node must take it over, and the editor must go on
    // working at that depth.
    tile->GetNode()->world.matrix.m[14] = 0.7f;
    // The second tool is chosen first, so that the switch to the first one, which drags the new
    // node, can be seen.
    ed->SetTool(ed->Tools()[1].Get());
    // The view used here counts ten pixels to a unit, so pixel (30, 50) becomes (3, 5) in the
    // hole.
    pointer->x = 30;
    pointer->y = 50;
    // The tile is turned into a Widget pointer before it becomes a number, because the receiver
    // reads it back as a Widget. With more than one base class the two addresses can differ, and a
    // direct cast would then give a wrong pointer.
    EXPECT_EQ(Run(WobbleEd::kPlaceTile, -1, reinterpret_cast<intptr_t>(static_cast<Widget*>(tile))), 1);
    ASSERT_EQ(ed->Selection().Count(), 1);
    Node* placed = ed->Selection()[0].Get();
    EXPECT_NE(placed, tile->GetNode());
    EXPECT_EQ(placed->GetParent(), Scene());
    EXPECT_EQ(Xyz(placed->WorldPosition()), Xyz({3.0f, 5.0f, 0.7f}));
    EXPECT_EQ(ed->CurrentNode(), placed);
    EXPECT_EQ(ed->draggedNode.Get(), placed);
    EXPECT_EQ(ed->CurrentTool(), ed->Tools()[0].Get());
    EXPECT_FLOAT_EQ(ed->editDepth, 0.7f);
    EXPECT_EQ(Steps(ed->Undos()), 1);
    Run(WobbleEd::kUndoCommand);
    EXPECT_EQ(placed->GetParent(), nullptr);

    // An item that is no tile is refused.
    EXPECT_EQ(Run(WobbleEd::kPlaceTile, -1, reinterpret_cast<intptr_t>(ed->PlainRow().At(5))), 0);
}

// The same placement by touch: one finger presses a tile, leaves the row upwards and goes on over
// the hole. Pull, placement and drag must end as a single step.
TEST_F(HoleEditingTest, ATilePulledUpOutOfThePaletteAndDraggedIsOneStep) {
    const Ref<OneFinger> screen = new OneFinger();
    RowMenu& row = OpenOnPalette(screen.Get());
    const Widget* tile = row.At(0);
    const int32_t x = tile->X();
    const int32_t y = row.Y();
    const auto rocks = [&] { return KidsNamed("Rock"); };
    ASSERT_EQ(rocks(), 1);

    // Down on the tile, up out of the row, on along the hole, and up.
    screen->At(x, y);
    ed->TouchDown(&screen->finger, 0, screen.Get());
    const int32_t steps[][2] = {{x + 2, y - 100}, {x + 20, y - 150}, {x + 60, y - 200}};
    // As the device does: the handlers hear of a move before the device
    // takes its new place.
    for (const auto& step : steps) {
        // The move is reported while the device still holds the old place, and only then does the
        // device follow, so handlers can work out the distance moved.
        ed->TouchMove(&screen->finger, step, 0, screen.Get());
        screen->At(step[0], step[1]);
    }
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;

    ASSERT_EQ(rocks(), 2) << "one pull, one new node";
    ASSERT_EQ(ed->Selection().Count(), 1);
    Node* placed = ed->Selection()[0].Get();
    EXPECT_EQ(placed->GetParent(), Scene());
    // Ten pixels make a unit, so the node ends at a tenth of the finger's last pixel position:
    // what counts is where the finger was lifted and not where the pull began.
    EXPECT_NEAR(placed->WorldPosition().x, (x + 60) / 10.0f, 1e-4f);
    EXPECT_NEAR(placed->WorldPosition().y, (y - 200) / 10.0f, 1e-4f);
    EXPECT_EQ(ed->draggedNode, nullptr);
    EXPECT_EQ(Steps(ed->Undos()), 1);
    Run(WobbleEd::kUndoCommand);
    EXPECT_EQ(placed->GetParent(), nullptr);
    // The history is empty after one undo, so placing the node and dragging it left no second step
    // behind. Redo then restores the end of the drag, not the place where the tile first landed.
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);
    Run(WobbleEd::kRedoCommand);
    EXPECT_EQ(placed->GetParent(), Scene());
    EXPECT_NEAR(placed->WorldPosition().x, (x + 60) / 10.0f, 1e-4f);
    CurrentPointerDevice() = pointer.Get();
}

// Checks that a second pull by the row within the same press is not taken as a request for another
// tile, and that the node already placed keeps following the finger.
TEST_F(HoleEditingTest, APaletteThatPullsAgainInOneDragPlacesOneTileThatFollowsTheFinger) {
    const Ref<OneFinger> screen = new OneFinger();
    RowMenu& row = OpenOnPalette(screen.Get());
    const int32_t x = row.At(0)->X();
    const int32_t y = row.Y();
    const auto rocks = [&] { return KidsNamed("Rock"); };
    // As the device moves a finger: its handler hears of the move before
    // the device takes the new place.
    const auto moveTo = [&](InputHandler& handler, int32_t px, int32_t py) {
        // A result of zero would mean the handler did not take the move, and the rest of the drag
        // would prove nothing.
        EXPECT_NE(handler.TouchMove(&screen->finger, px, py, 0, screen.Get()), 0);
        screen->At(px, py);
    };

    // Down on the Rock's tile and up out of the row: the row pulls and the
    // editor places a Rock under the finger.
    screen->At(x, y);
    ed->TouchDown(&screen->finger, 0, screen.Get());
    moveTo(*ed, x + 2, y - 100);
    ASSERT_EQ(rocks(), 2);
    ASSERT_EQ(ed->Selection().Count(), 1);
    // Held by reference so that the node lives on after the undo. The comparison with the next
    // drag's node at the end could otherwise meet a new node at the same address.
    const Ref<Node> placed = ed->Selection()[0];
    EXPECT_NEAR(placed->WorldPosition().x, (x + 2) / 10.0f, 1e-4f);
    // The finger moves on; the row, hearing the same move, pulls again: the
    // tile placed stays under the finger, and no other is placed.
    const TouchPoint before = screen->finger;
    moveTo(*ed, x + 10, y - 150);
    const int32_t again[2] = {x + 10, y - 150};
    EXPECT_TRUE(row.TouchMove(&before, again, 0, screen.Get()));
    EXPECT_EQ(rocks(), 2);
    EXPECT_EQ(ed->Selection().Count(), 1);
    EXPECT_EQ(ed->Selection()[0], placed);
    EXPECT_NEAR(placed->WorldPosition().x, (x + 10) / 10.0f, 1e-4f);
    EXPECT_NEAR(placed->WorldPosition().y, (y - 150) / 10.0f, 1e-4f);
    // The move tool takes the rest of the drag from there.
    moveTo(*ed, x + 70, y - 220);
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;

    EXPECT_EQ(rocks(), 2);
    EXPECT_EQ(placed->GetParent(), Scene());
    EXPECT_NEAR(placed->WorldPosition().x, (x + 70) / 10.0f, 1e-4f);
    EXPECT_NEAR(placed->WorldPosition().y, (y - 220) / 10.0f, 1e-4f);
    EXPECT_EQ(Steps(ed->Undos()), 1);
    Run(WobbleEd::kUndoCommand);
    EXPECT_EQ(rocks(), 1);
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);

    // The next drag places a tile of its own.
    screen->At(x, y);
    ed->TouchDown(&screen->finger, 0, screen.Get());
    moveTo(*ed, x + 2, y - 100);
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;
    EXPECT_EQ(rocks(), 2);
    // A new press starts over: the guard against a second tile lasts for one drag only.
    EXPECT_NE(ed->Selection()[0], placed);
    CurrentPointerDevice() = pointer.Get();
}

// Places one tile normally, cancels the touch during the next, and then places another. The
// cancelled one must leave no trace in the scene, the selection or either side of the history.
TEST_F(HoleEditingTest, ATilePulledOutWhenTheTouchIsCancelledIsNotPlacedAndLeavesTheHistoryAsItWas) {
    const Ref<OneFinger> screen = new OneFinger();
    RowMenu& row = OpenOnPalette(screen.Get());
    const int32_t x = row.At(0)->X();
    const int32_t y = row.Y();
    const auto rocks = [&] { return KidsNamed("Rock"); };
    const auto pull = [&](int32_t toX, int32_t toY) {
        screen->At(x, y);
        ed->TouchDown(&screen->finger, 0, screen.Get());
        for (const int32_t step : {0, 1, 2}) {
            // Goes from just above the row to the goal in three moves. For a goal of (x + 60, y -
            // 200) the points are (x + 2, y - 100), (x + 32, y - 150) and (x + 62, y - 200). The
            // first one leaves the row and so causes the pull.
            const int32_t at[2] = {x + 2 + (toX - x) * step / 2, y - 100 + (toY - y + 100) * step / 2};
            ed->TouchMove(&screen->finger, at, 0, screen.Get());
            screen->At(at[0], at[1]);
        }
    };
    // A tile placed as ever: one step.
    pull(x + 60, y - 200);
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;
    ASSERT_EQ(rocks(), 2);
    // The record itself is remembered and not just the number of steps, so a cancelled step
    // replaced by another would be noticed too.
    const Undoable* placedBefore = ed->Undos().UndoHead();

    // The next one pulled out and dragged on, then cancelled: gone, with no
    // step to undo or redo, nothing selected, the palette back.
    pull(x + 120, y - 250);
    // Before the cancel the third rock really is in the hole and being dragged; otherwise the
    // checks after it would pass without a cancel having done anything.
    ASSERT_EQ(rocks(), 3);
    ASSERT_NE(ed->draggedNode, nullptr);
    ed->CancelHeld(screen.Get());
    screen->down = false;
    EXPECT_EQ(rocks(), 2);
    EXPECT_EQ(ed->draggedNode, nullptr);
    EXPECT_TRUE(ed->Selection().IsEmpty());
    EXPECT_EQ(ed->CurrentNode(), nullptr);
    EXPECT_EQ(ed->Undos().UndoHead(), placedBefore);
    // Nothing may be left to redo either. A cancel carried out as a plain undo would leave the
    // tile there, and a redo would bring it back.
    EXPECT_EQ(ed->Undos().RedoHead(), nullptr);
    EXPECT_GE(ed->IndexOf(&ed->PlainRow()), 0);
    // The tool must have ended its edit along with the touch, or the next drag would go on from a
    // node that is gone.
    EXPECT_FALSE(ed->CurrentTool()->IsEditing());

    // The next pull places a tile of its own, as one step.
    pull(x + 60, y - 200);
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;
    EXPECT_EQ(rocks(), 3);
    EXPECT_EQ(Steps(ed->Undos()), 2);
    CurrentPointerDevice() = pointer.Get();
}

TEST_F(HoleEditingTest, DeletingSeveralNodesIsOneStep) {
    OpenWithNodes(lagoon);
    Select({"Rock", "A", "B"});
    Run(WobbleEd::kDeleteCommand);
    EXPECT_EQ(State(), "kids; sel; steps 1; tool 0; mode 0; outline 0");
    Run(WobbleEd::kUndoCommand);
    // One is taken off for the launcher, which is also a kid of the hole.
    EXPECT_EQ(Scene()->GetKids().Count() - 1, 3);
    EXPECT_EQ(ed->Undos().UndoHead(), nullptr);
    // The key deletes the same way.
    Select({"A", "B"});
    // Backspace must build the same single group as the Delete button, so one undo brings back
    // both nodes.
    ed->KeyDown(KeyCode::kBackspace, 0);
    EXPECT_EQ(Steps(ed->Undos()), 1);
    Run(WobbleEd::kUndoCommand);
    EXPECT_NE(Kid("A"), nullptr);
    EXPECT_NE(Kid("B"), nullptr);
}

// The whole path as a player takes it, with touches only: two nodes picked with shift held,
// deleted by the button and then by the key, and brought back by one tap on the undo button.
TEST_F(HoleEditingTest, TwoNodesTappedAndDeletedByTheButtonOrKeyComeBackWithOneTapOfUndo) {
    const Ref<OneFinger> screen = new OneFinger();
    CurrentPointerDevice() = screen.Get();
    OpenWithNodes(lagoon);
    const auto tap = [&](int32_t px, int32_t py) { Tap(*screen, px, py); };
    // Finds the button by the first line of its caption and scrolls the row to it before tapping,
    // because a button outside the visible part of the row could not be hit. A caption that is not
    // there fails the test instead of passing silently.
    const auto tapButton = [&](RowMenu& row, const char* caption) {
        for (int32_t i = 0; i < row.ItemCount(); ++i) {
            const TextWidget<Icon>* button = dynamic_cast<const TextWidget<Icon>*>(row.At(i));
            if (button && Text(button->GetCaption().Line1()) == caption) {
                row.ScrollTo(static_cast<float>(i), 0, false);
                row.Animate(EngineClock()->realTime, 0);
                tap(row.At(i)->X(), row.Y());
                return;
            }
        }
        ADD_FAILURE() << "no " << caption;
    };
    // The hole is opened once for both rounds; the undo that ends the first round supplies the
    // nodes A and B for the second.
    for (const bool byKey : {false, true}) {
        // The shift key held, as a course maker adds to a selection.
        keyboard->SetHeld(KeyCode::kModifier, true);
        for (const char* name : {"A", "B"}) {
            // The view reports this node as the one hit, whatever the pixel, so both taps can use
            // the same point.
            view.target = Kid(name);
            tap(500, 300);
        }
        keyboard->SetHeld(KeyCode::kModifier, false);
        // Cleared before the buttons are tapped, so that those taps cannot pick a node as well.
        view.target = nullptr;
        ASSERT_EQ(ed->Selection().Count(), 2) << byKey;
        if (byKey) {
            ed->KeyDown(KeyCode::kBackspace, 0);
        } else {
            tapButton(ed->SelectionRow(), "Delete");
        }
        EXPECT_EQ(Kid("A"), nullptr) << byKey;
        EXPECT_EQ(Kid("B"), nullptr) << byKey;
        EXPECT_EQ(Steps(ed->Undos()), 1) << byKey;

        const Widget* undo = ed->UndoButton();
        tap(undo->X(), undo->Y());
        EXPECT_NE(Kid("A"), nullptr) << byKey;
        EXPECT_NE(Kid("B"), nullptr) << byKey;
        EXPECT_EQ(ed->Undos().UndoHead(), nullptr) << byKey;
    }
    CurrentPointerDevice() = pointer.Get();
}

// A drag that begins on a popup's header scrolls the row and must not leave the popup pressed. The
// test then looks for a popup opening late, when a node is tapped, when the palette returns after
// a delete, and at a tap on the empty hole.
TEST_F(HoleEditingTest, ATapAfterThePaletteIsDraggedByAPopupSelectsAndDeleteOpensNoPopup) {
    const Ref<OneFinger> screen = new OneFinger();
    CurrentPointerDevice() = screen.Get();
    OpenWithNodes(lagoon);
    RowMenu& row = ed->PlainRow();
    // Sixty frames of 16 milliseconds, close to a second, bring both rows to rest before positions
    // are read from them.
    const auto settle = [&] {
        for (int32_t i = 0; i < 60; ++i) {
            EngineClock()->realTime += 16;
            row.Animate(EngineClock()->realTime, 0);
            ed->SelectionRow().Animate(EngineClock()->realTime, 0);
        }
    };
    const auto popups = {ed->CharacterPopup(), ed->ThemePopup(), ed->GoalPopup()};
    // A popup that is only pressed counts too, since that is the state which a later touch could
    // turn into an open one.
    const auto anyOpen = [&] {
        bool open = false;
        for (const Popup* popup : popups) {
            open = open || popup->IsOpen() || popup->IsPressed();
        }
        return open;
    };
    // Scrolled to its end by a sideways drag that begins on the Goal's
    // header, as a course maker pushes the row along.
    row.ScrollTo(static_cast<float>(row.Count()), 1, false);
    settle();
    const Widget* goal = ed->GoalPopup()->Header();
    screen->At(goal->X(), row.Y());
    ed->TouchDown(&screen->finger, 0, screen.Get());
    // Makes sure the drag really begins on the popup; a press beside it would make the rest of the
    // test meaningless.
    ASSERT_TRUE(ed->GoalPopup()->IsPressed());
    for (int32_t step = 1; step <= 4; ++step) {
        // Four moves, each 30 pixels further left than the one before, measured from the header's
        // present position. The row's height is kept, so this is a sideways scroll and no pull.
        const int32_t to[2] = {goal->X() - 30 * step, row.Y()};
        ed->TouchMove(&screen->finger, to, 0, screen.Get());
        screen->At(to[0], to[1]);
    }
    ed->TouchUp(&screen->finger, 0, screen.Get());
    screen->down = false;
    settle();
    // The hole's type is still the default, so no goal was chosen by the finger passing over the
    // popup.
    EXPECT_EQ(lagoon->type, HoleType::kDefault);

    // A tap on a node selects it; no popup takes it.
    view.target = Kid("A");
    Tap(*screen, 500, 300);
    view.target = nullptr;
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(anyOpen());
    // One tap on Delete: the node goes and the palette comes back with
    // every popup closed.
    settle();
    RowMenu& selection = ed->SelectionRow();
    const Widget* remove = nullptr;
    for (int32_t i = 0; i < selection.ItemCount(); ++i) {
        const auto* button = dynamic_cast<const TextWidget<Icon>*>(selection.At(i));
        // Keeps the button found so far when another item does not match, so the walk ends with
        // the Delete button, or with null if there is none.
        remove = button && Text(button->GetCaption().Line1()) == "Delete" ? button : remove;
    }
    ASSERT_NE(remove, nullptr);
    Tap(*screen, remove->X(), selection.Y());
    EXPECT_EQ(Kid("A"), nullptr);
    EXPECT_GE(ed->IndexOf(&row), 0);
    EXPECT_FALSE(anyOpen());
    // The next tap, on the empty hole, opens nothing either.
    settle();
    Tap(*screen, 500, 300);
    EXPECT_FALSE(anyOpen());
    EXPECT_EQ(lagoon->type, HoleType::kDefault);
    CurrentPointerDevice() = pointer.Get();
}

// Sends the three palette commands and checks what each one changes: the scene's character, the
// scene's template with its nodes, and the record's type. Only the template leaves a step in the
// history.
TEST_F(HoleEditingTest, CharacterTemplateAndGoalSetTheHole) {
    Write(std::string(kRootTemplatesDir) + "Beach.cog", TemplateText({"Palm"}));
    LoadRootAndUser();
    ed->EditHole(lagoon, WidgetAction(), false);
    game->holeRecord = lagoon;

    Run(WobbleEd::kCharacterCommand, 1);
    EXPECT_EQ(Scene()->Character, game->Characters()[1]->GetName());
    EXPECT_EQ(game->Character(), game->Characters()[1].Get());
    // The first character is stored as no name at all, so a hole played by the usual character
    // does not name one in its file.
    Run(WobbleEd::kCharacterCommand, 0);
    EXPECT_EQ(Text(Scene()->Character), "");
    EXPECT_EQ(Steps(ed->Undos()), 0);

    ASSERT_EQ(ed->templates.Count(), 1);
    Run(WobbleEd::kThemeCommand, 0);
    EXPECT_EQ(Text(Scene()->Template), "Beach");
    EXPECT_NE(Kid("Palm"), nullptr);
    EXPECT_EQ(Steps(ed->Undos()), 1);
    // One undo takes back both the template's name and the nodes it brought, such as the palm.
    Run(WobbleEd::kUndoCommand);
    EXPECT_EQ(Text(Scene()->Template), "");
    EXPECT_EQ(Kid("Palm"), nullptr);

    const LogCapture log;
    // Type 3 is Demolition, as the popup lists it. The type belongs to the record, so choosing it
    // writes the course file at once.
    Run(WobbleEd::kGoalCommand, 3);
    EXPECT_EQ(log.Lines().front(), "++LOG++ Setting game type to 3");
    EXPECT_EQ(lagoon->type, HoleType::kDemolition);
    EXPECT_TRUE(Exists(std::string(kUserCoursesDir) + "Isle.cog"));
}

// Opens a record on an existing file and then changes its map, so that the save and not the load
// has to refuse. From data/User/Holes/, the map "../../Escape" leads to data/Escape.cog; the other
// places checked are those a differently joined path would reach.
TEST_F(HoleEditingTest, AMapThatLeavesTheHolesFolderIsNotWritten) {
    HoleInfo* escape = AddRecord("Escape", "Lagoon");
    ed->EditHole(escape, WidgetAction(), false);
    escape->map = String::Wrap("../../Escape");
    EXPECT_FALSE(ed->Save());
    for (const char* path : {"Escape.cog", "data/Escape.cog", "data/User/Escape.cog"}) {
        EXPECT_FALSE(Exists(path)) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "../Escape.cog"));
}

namespace {

// The launcher as the game ships it, without its looks or its idle sway: the
// upright bone at the root, the arm's pivot on it one above the origin, the
// band's anchor at the pivot, and an animator to pose them at rest.
const char kTeeText[] =
    "<Node id=\"0\">\n<Name>Tee</Name>\n<Components length=\"1\">\n<Skeleton id=\"1\">\n"
    "<Components length=\"1\">\n<SkeletonAnimator id=\"5\"></SkeletonAnimator>\n</Components>\n"
    "<Bones length=\"3\">\n"
    "<Bone id=\"2\">\n<Name>GravityOrient</Name>\n<Position>0,0,0</Position>\n"
    "<Bone id=\"3\">\n<Name>Pivot</Name>\n<Position>0,1,0</Position>\n"
    "<Bone id=\"4\">\n<Name>Anchor</Name>\n<Position>0,0,0</Position>\n</Bone>\n"
    "</Bone>\n</Bone>\n</Bones>\n</Skeleton>\n</Components>\n</Node>\n";

// The turn about z of a matrix's rotation.
Angle TurnOf(const Matrix& m) {
    // Takes the angle from the first row of the matrix, where a turn about z puts its cosine and
    // sine. No turn gives 0 and a quarter turn gives 16384, the unit used in the checks below.
    return RadiansToAngle(std::atan2(m.m[1], m.m[0]));
}

int32_t AngleApart(Angle a, Angle b) {
    // The difference is narrowed to an Angle before its size is taken, so it wraps as angles do.
    // Two close directions on either side of the wrap then count as close and not as nearly a
    // whole turn apart.
    return std::abs(static_cast<int32_t>(static_cast<Angle>(a - b)));
}

}  // namespace

// Moves and turns the empty launcher with the real tools over hundreds of frames and measures its
// arm after each one. The largest deviation is gathered in one number, so a slow drift or a short
// jump is caught even if the arm ends where it began.
TEST_F(HoleEditingTest, AnEmptyTeeMovedAndTurnedWithTheToolsKeepsItsArmAndUndoingPutsBothBack) {
    WriteObjects("Tee.cog", kTeeText);
    // The launcher's resource, tried when the characters were first found.
    ResourceManager::Clear();
    game->FindCharacters();
    const Ref<OneFinger> screen = new OneFinger();
    CurrentPointerDevice() = screen.Get();
    ed->EditHole(lagoon, WidgetAction(), false);
    Tee* tee = game->GetTee();
    ASSERT_NE(tee, nullptr);
    ASSERT_NE(tee->Arm().pivot, nullptr);
    ASSERT_EQ(tee->State(), Tee::kEmpty);
    Bone* pivot = tee->Arm().pivot;
    // Drawn, the emptied launcher shows its arm in the empty pose.
    ObjectCast<Skeleton>(tee->FindComponent(Skeleton::StaticClass()))->PoseRoots();
    // The arm's angle on the launcher, and the launcher's and the arm's turn
    // in the world.
    const auto armOnTee = [&] { return tee->Arm().PivotAngle(); };
    const auto teeTurn = [&] { return TurnOf(tee->WorldMatrix()); };
    // The bone's world matrix is worked out again before it is read, as it could otherwise still
    // be that of an earlier place of the launcher.
    const auto armTurn = [&] {
        pivot->RecomputeBoneWorld();
        return TurnOf(pivot->world.matrix);
    };
    const Angle arm = armOnTee();
    const Angle teeAtStart = teeTurn();
    const Angle armAtStart = armTurn();
    const Matrix placed = tee->WorldMatrix();
    int32_t worst = 0;
    // Keeps the worst case of the whole test and never sets it back, so the later checks also
    // cover the phases before them.
    const auto note = [&] { worst = std::max(worst, AngleApart(armOnTee(), arm)); };
    // Where the launcher is seen, and a finger there as the course maker's.
    const auto onScreen = [&](int32_t pixel[2]) { view.WorldToScreen(pixel, tee->WorldPosition()); };
    const auto press = [&](int32_t px, int32_t py) {
        EngineClock()->realTime += 1000;
        screen->At(px, py);
        ed->TouchDown(&screen->finger, 0, screen.Get());
    };
    // A frame runs after each move, so the launcher and its skeleton are updated between touches
    // as in the game, and the arm is measured in that state.
    const auto moveTo = [&](int32_t px, int32_t py) {
        const int32_t point[2] = {px, py};
        ed->TouchMove(&screen->finger, point, 0, screen.Get());
        screen->At(px, py);
        platform->Frame(16);
        note();
    };
    const auto lift = [&] {
        ed->TouchUp(&screen->finger, 0, screen.Get());
        screen->down = false;
        platform->Frame(16);
        note();
    };

    // A tap picks it.
    int32_t at[2];
    onScreen(at);
    // The tap picks the launcher because the view names it as the node hit. The target is cleared
    // afterwards, and the drags then work on the node already selected.
    view.target = tee;
    press(at[0], at[1]);
    EngineClock()->realTime += 50;
    lift();
    view.target = nullptr;
    ASSERT_EQ(ed->CurrentNode(), tee);
    ASSERT_EQ(ed->Selection().Count(), 1);

    // Ten drags of thirty steps with the Move tool, each way in turn.
    for (int32_t drag = 0; drag < 10; ++drag) {
        // The launcher has moved since the last drag, so its place on the screen is asked for anew
        // and the finger lands on it again.
        onScreen(at);
        press(at[0], at[1]);
        const bool right = drag % 2 == 0;
        for (int32_t step = 1; step <= 30; ++step) {
            // Drags to the right cover 90 pixels and those to the left 30, so ten drags end about
            // 300 pixels to the right. With equal lengths the launcher would come back, and the
            // check that it moved would fail.
            moveTo(at[0] + (right ? 3 : -1) * step, at[1] + (drag % 4 < 2 ? 1 : -1) * step);
        }
        lift();
    }
    // With 16384 to a quarter turn, a deviation of 16 is less than a tenth of a degree, room for
    // rounding but not for a drift.
    EXPECT_LE(worst, 16) << "moved";
    EXPECT_GT(std::fabs(tee->WorldPosition().x - placed.Row(3).x), 1.0f);

    // A quarter turn with the Rotate tool, a finger swept round the launcher,
    // and back: the arm turns with it.
    Run(WobbleEd::kRotateCommand);
    ASSERT_EQ(ed->CurrentTool(), ed->Tools()[1].Get());
    // The first sweep goes from 0 to a quarter turn and the second from there back to 0, each in
    // 30 steps of 3 degrees on a circle of 100 pixels round the launcher. Halfway, the finger is
    // about (71, 71) pixels from the centre.
    for (const int32_t sweep : {1, -1}) {
        onScreen(at);
        const float start = sweep > 0 ? 0.0f : 1.5707964f;
        press(at[0] + static_cast<int32_t>(std::lround(100.0f * std::cos(start))),
              at[1] + static_cast<int32_t>(std::lround(100.0f * std::sin(start))));
        for (int32_t step = 1; step <= 30; ++step) {
            const float a = start + static_cast<float>(sweep * step) * 1.5707964f / 30.0f;
            moveTo(at[0] + static_cast<int32_t>(std::lround(100.0f * std::cos(a))),
                   at[1] + static_cast<int32_t>(std::lround(100.0f * std::sin(a))));
        }
        if (sweep > 0) {
            // Measured before the finger is lifted: launcher and arm must both have turned a
            // quarter in the world. The arm's angle on the launcher, checked by note, stays the
            // same meanwhile.
            EXPECT_LE(AngleApart(teeTurn(), static_cast<Angle>(teeAtStart + 16384)), 16);
            EXPECT_LE(AngleApart(armTurn(), static_cast<Angle>(armAtStart + 16384)), 16);
        }
        lift();
    }
    EXPECT_LE(AngleApart(teeTurn(), teeAtStart), 16);
    EXPECT_LE(worst, 16) << "turned";

    // Every step undone: the launcher and its arm where they were.
    EXPECT_EQ(Steps(ed->Undos()), 12);
    // Undoes until the history is empty, with a frame and a measurement after each undo, so that
    // the arm is also followed on the way back.
    while (ed->Undos().UndoHead()) {
        Run(WobbleEd::kUndoCommand);
        platform->Frame(16);
        note();
    }
    EXPECT_NEAR(tee->WorldPosition().x, placed.Row(3).x, 1e-4f);
    EXPECT_NEAR(tee->WorldPosition().y, placed.Row(3).y, 1e-4f);
    EXPECT_LE(AngleApart(teeTurn(), teeAtStart), 16);
    EXPECT_LE(worst, 16) << "undone";
    // The arm's direction in the world is back as well, which the angle on the launcher alone
    // could not show.
    EXPECT_LE(AngleApart(armTurn(), armAtStart), 16);
    CurrentPointerDevice() = pointer.Get();
}
