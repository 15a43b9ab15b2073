/*
 * Drives the hole editor the way a player would, by taps, drags and typed keys, and reports to the
 * shared checks whatever does not come out as expected. Run chains the steps so that each starts
 * on the screen and in the hole the one before it left, and the first step to return false ends
 * the visit. The steps also hand on state: the picked tile, the placed piece, the tile's position
 * before and after its drag, and the progress text taken before the editor opens. Most waiting
 * goes through WaitFor, which runs passes of the program until a condition holds, and most editor
 * buttons go through EditorMode and EditorCommand.
 */
#include "EditorVisit.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Checks.h"
#include "ProgramRun.h"
#include "Screens.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"
#include "persist/XMLObjectStream.h"
#include "render/Overlay.h"
#include "scene/Container.h"
#include "scene/Viewport.h"
#include "core/Random.h"
#include "ui/Icon.h"
#include "ui/Icon3d.h"

namespace {

// How far the tile is dragged on screen, and over how many passes.
constexpr int32_t kDragX = 80;
constexpr int32_t kDragY = -40;
// Both the tile's drag and the second leg of the piece's pull take this many moves, so the editor
// sees a path of positions and not one jump.
constexpr int32_t kDragPasses = 10;
// How near on screen the dragged tile must end to the finger, in pixels.
constexpr int32_t kFollow = 4;
// The most passes a screen may take to come up.
constexpr int32_t kScreenPasses = 300;
// The name typed for the hole "Save As" makes.
constexpr const char* kCopyName = "My Hop";
// The names typed for the player's own course and its new stunt.
constexpr const char* kOwnCourse = "Mine";
constexpr const char* kOwnStunt = "Leap";
// The drag on the new stunt's tee: back and down, for a shot up and on.
constexpr int32_t kNewHoleShot[2] = {-60, 60};
// The play-through's seed at a hole's opening, and the first hole's drag up
// to its star (as the scripts hold it).
constexpr uint32_t kHoleSeed = 20261215u;
// Screen pixels from the tee to where the finger lets go. The shot counts on kHoleSeed being set
// before play begins, so the two belong together: changing either can make PlayTestStar miss the
// star.
constexpr int32_t kStarShot[2] = {49, 49};

// For failure messages only. The stream's default precision may round the values, so text meant to
// be found in a hole file comes from PositionElement instead.
std::string Said(const Vector& at) {
    std::ostringstream text;
    text << at.x << "," << at.y << "," << at.z;
    return text.str();
}

// A placement as the hole file writes it, each Real in the writer's form.
std::string PositionElement(const Vector& at) {
    // The saved file is searched for this exact text, so the numbers have to pass through the same
    // FormatReal the stream offers; another formatting of an equal value would not be found.
    // FormatReal returns the length, which is why the string is built from a pointer and a count.
    const float values[] = {at.x, at.y, at.z};
    std::string element = "<Position>";
    for (int32_t i = 0; i < 3; ++i) {
        char text[XMLObjectStream::kRealTextSize];
        element += std::string(text, static_cast<size_t>(XMLObjectStream::FormatReal(values[i], text)));
        element += i < 2 ? "," : "</Position>";
    }
    return element;
}

// The characters of the text; empty for the empty String, which has none.
std::string Plain(const String& text) {
    // The empty case is answered before Text() is asked for, so callers can compare and join names
    // without testing for it themselves.
    return text.IsEmpty() ? std::string() : std::string(text.Text());
}

// Each axis is compared by itself and must differ by less than 0.0001: 2.00005 matches 2.0, while
// 2.001 does not. This is for positions that should have come back unchanged, not for where a drag
// ends, which is judged in screen pixels.
bool Near(const Vector& a, const Vector& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

}  // namespace

EditorVisit::EditorVisit(ProgramRun& run_, Checks& checks_) : run(run_), checks(checks_) {}

Tumblequince& EditorVisit::Game() const {
    return run.Game();
}

WobbleEd& EditorVisit::Editor() const {
    return run.Game().CourseEditor();
}

void EditorVisit::Note(const std::string& what) const {
    run.Note("editor: " + what);
}

// The condition is tested before each pass and once more after the last, so one that already holds
// costs no pass, and a count of 30 gives 31 tests. A pass that returns false ends the wait with
// false at once. A timeout is not reported here: the caller makes the check with its own message.
bool EditorVisit::WaitFor(const std::function<bool()>& holds, int32_t passes) {
    for (int32_t i = 0; i < passes; ++i) {
        if (holds()) {
            return true;
        }
        if (!run.Pass()) {
            return false;
        }
    }
    return holds();
}

bool EditorVisit::Run() {
    // The order matters. SaveHole(moved) needs the position MoveTile has just stored, and
    // SaveHole(before) needs the tile undone. PlayTest looks for the redo step UndoMove leaves,
    // and DeleteTwo needs the piece from PlacePiece. ProgressKept comes before NewStunt, because a
    // new course would change the progress text. Because of the && chain, a step runs only when
    // all those before it returned true.
    const bool done = ReachMainMenu() && EnterBuildCode() && OpenHole() && Screenshot() && MoveTile() &&
                      SaveHole(moved, "the moved tile") && UndoMove() && SaveHole(before, "the tile back") &&
                      PlayTest() && PlacePiece() && DeleteTwo() && PlayTestStar() && SaveAs() && ExitEditor() &&
                      BackToTitle() && ProgressKept() && ReachMainMenu() && NewStunt() && PlayTestNewStunt() &&
                      ExitEditor() && BackToTitle();
    // The visit object may outlive the hole, so its references to nodes are let go here, whether
    // the visit got to its end or stopped early.
    tile = nullptr;
    piece = nullptr;
    return done;
}

bool EditorVisit::Screenshot() {
    Screen screen;
    return TakeScreen(run, checks, "editor", screen);
}

// Works from whichever screen is up by tapping one way back per round. Each round first waits up
// to 60 passes for the title with its options entry, which also gives the screen change from the
// last tap time to finish.
bool EditorVisit::ReachMainMenu() {
    Note("to the main menu");
    WobbleUI& ui = run.UI();
    // Back through whatever screen shows: results, the lists, the options.
    const int32_t ways[][2] = {{WobbleUI::kMenu, ProgramRun::kAnyValue},
                               {WobbleUI::kCourseList, ProgramRun::kAnyValue},
                               {WobbleUI::kCourseListFromHoles, ProgramRun::kAnyValue},
                               {WobbleUI::kEditCourse, -1},
                               {WobbleUI::kMainMenu, ProgramRun::kAnyValue}};
    for (int32_t round = 0; round < 10; ++round) {
        if (WaitFor([&] { return ui.Mode() == WobbleUI::kTitle && run.FindCommand(WobbleUI::kOptions); }, 60)) {
            return true;
        }
        for (const auto& way : ways) {
            // The first way found in the list's order is taken, and only one per round, since the
            // tap may replace the screen and with it the other buttons. The back icon of the stunt
            // list is asked for by its value -1, because the same command with a course's index
            // opens that course.
            if (run.FindCommand(way[0], way[1])) {
                run.TapCommand(way[0], way[1]);
                break;
            }
        }
    }
    checks.Expect(false, "editor: no main menu (mode " + std::to_string(ui.Mode()) + ")");
    return false;
}

bool EditorVisit::EnterBuildCode() {
    WobbleUI& ui = run.UI();
    // The entry's presence stands for the setting being on, so a run in which the code was already
    // typed skips the whole entry. Typing is tested only when the entry is missing.
    if (run.FindCommand(WobbleUI::kCourseEditor)) {
        // The code was typed before: "Build" is there already.
        return true;
    }
    Note("the code Kix");
    checks.Expect(Game().build == 0, "editor: the Build setting is on without the \"Build\" entry");
    if (!run.TapCommand(WobbleUI::kOptions) || !run.TapCommand(WobbleUI::kSecretCodes)) {
        checks.Expect(false, "editor: no options or no \"Secret Codes\" (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    SecretCodeEditor& code = ui.CodeEditor();
    // The code line counts as open once it is the interface's one widget. Keys tapped before that
    // would have no line to go to, so the visit stops here if it does not open.
    const bool open = WaitFor([&] { return ui.Count() == 1 && ui.At(0) == &code; }, 30);
    checks.Expect(open, "editor: the code line did not open");
    checks.Expect(run.System().KeyboardDevice().IsShown(), "editor: the code line shows no keyboard");
    if (!open) {
        return false;
    }
    const bool typed = TapKeys("Kix", VirtualKeyboard::kEnterKey, "code-keys");
    // The text is judged only when all the keys were tapped. If one was missing, TapKeys has
    // reported it already, and a half-typed code would only add a second failure for the same
    // cause.
    checks.Expect(code.Code() == "Kix" || !typed,
                  "editor: the code line holds \"" + Plain(code.Code()) + "\", not \"Kix\"");
    if (!typed) {
        return false;
    }
    checks.Expect(!run.System().KeyboardDevice().IsShown(), "editor: the keyboard stayed after the code");
    checks.Expect(Game().build == 1, "editor: \"Kix\" did not switch the Build setting on");
    const bool built = WaitFor([&] { return ui.Mode() == WobbleUI::kTitle && run.FindCommand(WobbleUI::kCourseEditor); },
                               kScreenPasses);
    checks.Expect(built, "editor: no \"Build\" in the main menu after the code (mode " + std::to_string(ui.Mode()) +
                             ")");
    return built;
}

// Types by tapping the drawn keys at their centres, saves a screenshot while the keyboard is still
// up, and then taps the end key. The end key differs by caller: Enter for the code and the new
// names, Hide for \"Save As\". False means the keyboard was not visible or a key was not found; a
// wrong colour is reported but does not stop the typing.
bool EditorVisit::TapKeys(const std::string& text, int32_t endKey, const std::string& screenshot) {
    VirtualKeyboard& keys = run.System().ScreenKeyboard();
    checks.Expect(keys.IsVisible(), "editor: no on-screen keyboard for " + screenshot);
    if (!keys.IsVisible()) {
        return false;
    }
    const auto tap = [&](int32_t code) {
        const VirtualKeyboard::Key* key = keys.FindKey(code);
        checks.Expect(key != nullptr, "editor: the on-screen keyboard has no key " + std::to_string(code));
        if (key) {
            run.Tap(key->x + key->width / 2, key->y + key->height / 2);
        }
        return key != nullptr;
    };
    for (const char c : text) {
        // A capital takes two taps, Shift and then the letter under its own capital code. \"Kix\"
        // becomes Shift, K, i, x. Shift is tapped anew for each capital, so \"My Hop\" taps it
        // before the M and again before the H.
        if (((c >= 'A' && c <= 'Z') && !tap(VirtualKeyboard::kShiftKey)) || !tap(c)) {
            return false;
        }
    }
    // Drawn over everything: the key's own colour just inside its corner.
    Screen screen;
    // The q key serves as a sample of the whole keyboard. If it cannot be found in the layout now
    // showing, or the screenshot fails, the colour is not looked at and typing goes on to the end
    // key.
    const VirtualKeyboard::Key* key = keys.FindKey('q');
    if (key && TakeScreen(run, checks, screenshot, screen)) {
        // Pixels are four bytes each, row after row. For a key at 10, 200 on a screen 800 wide,
        // the pixel looked at is 13, 203, which starts at byte 4 * (203 * 800 + 13) = 649652.
        // Three pixels in from the corner keeps clear of the letter in the middle.
        const uint8_t* pixel = &screen.rgba[4 * (static_cast<size_t>(key->y + 3) * screen.width + key->x + 3)];
        const uint32_t colour = VirtualKeyboard::kKeyColour;
        // The colour is packed with red in the top byte, then green, then blue. Each channel may
        // be off by up to 7, and the lowest byte is not compared.
        const bool drawn = std::abs(pixel[0] - static_cast<int32_t>(colour >> 24)) < 8 &&
                           std::abs(pixel[1] - static_cast<int32_t>((colour >> 16) & 0xFF)) < 8 &&
                           std::abs(pixel[2] - static_cast<int32_t>((colour >> 8) & 0xFF)) < 8;
        checks.Expect(drawn, "editor: the on-screen keyboard is not drawn for " + screenshot);
    }
    // Tapped last, since ending the entry puts the keyboard away and there would be nothing left
    // to photograph.
    return tap(endKey);
}

// Writes the totals, the courses and their holes as text, so that two states can be compared as
// strings and a difference can be read straight from the failure message. A value added here is
// covered by ProgressKept without further work.
std::string EditorVisit::Progress() const {
    Tumblequince& game = Game();
    // The dirty mark is set first so that the update does its work even if nothing has marked the
    // progress as changed; otherwise the totals printed below could be older than the holes' own
    // numbers.
    game.progressDirty = 1;
    game.UpdateProgress(nullptr);
    std::ostringstream text;
    text << "totals " << game.totals.starsFound << " stars, " << game.totals.playCount << " plays, "
         << game.totals.completeCount << " completed, " << game.totals.totalTime << " ms\n";
    for (const Ref<WobbleCourse>& course : game.courses) {
        text << Plain(course->GetName()) << ": " << course->starsFound << " stars, " << course->playCount
             << " plays, " << course->completeCount << " completed, " << course->totalTime << " ms, locked "
             << course->locked << "\n";
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            const HoleInfo& hole = *course->holes[h];
            // The copy "Save As" made is a new hole, not progress.
            if (Plain(hole.name) == kCopyName) {
                // Left out by name, so the text taken after \"Save As\" can equal the one taken
                // before it. A hole of the game's own with this name would be left out as well.
                continue;
            }
            text << "  " << Plain(hole.map) << ": stars " << hole.tokens.Count() << ", plays " << hole.playCount
                 << ", completed " << hole.completeCount << ", " << hole.totalTime << " ms, best " << hole.score.y
                 << "\n";
        }
    }
    return text.str();
}

bool EditorVisit::OpenHole() {
    Note("a hole opened");
    Tumblequince& game = Game();
    // Has to be taken before the editor opens: ProgressKept compares against it after the play
    // tests and \"Save As\", which are the steps that could change it.
    progressBefore = Progress();
    WobbleEd& editor = Editor();
    // The lists open at the course and hole last stepped to: the first of
    // each is scrolled into sight as a player would.
    const bool listed = run.OpenInEditor(0, 0);
    checks.Expect(listed, "editor: the editor's lists did not lead to the first hole (mode " +
                              std::to_string(run.UI().Mode()) + ")");
    if (!listed) {
        return false;
    }
    // Fetched from the course list and not from the editor, so that the check below compares the
    // editor's record with an independent source.
    HoleInfo* first = game.courses.Count() > 0 ? game.courses[0]->holes.At(0) : nullptr;
    const bool editing = WaitFor([&] { return Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kEditing; }, 30);
    checks.Expect(editing, "editor: the editor is not editing (mode " + std::to_string(editor.Mode()) + ")");
    checks.Expect(first && editor.holeRecord == first, "editor: the editor holds another hole than the first");
    checks.Expect(!Overlay::IsShown(&run.UI()), "editor: the game's interface shows over the editor");
    // An empty history at this point is what lets UndoMove later expect that a single undo leaves
    // nothing more to undo.
    checks.Expect(!editor.Undos().UndoHead() && !editor.Undos().RedoHead(), "editor: a new hole has a history");
    // The hole stands still while it is edited; the camera settles.
    run.Passes(30);
    // Only the conditions the next steps depend on decide the result. The interface showing over
    // the editor or a leftover history is reported, but the visit goes on.
    return editing && first && editor.holeRecord == first;
}

bool EditorVisit::MoveTile() {
    Note("a tile moved");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    // The first of the hole's own plain nodes (the template's are never
    // picked) that stands on screen clear of the editor's widgets.
    Container* hole = game.hole.Get();
    // A missing hole gives an empty list, so the loop finds no tile and the check after it reports
    // the failure.
    const Array<Ref<Node>> kids = hole ? hole->GetKids() : Array<Ref<Node>>();
    int32_t at[2] = {0, 0};
    for (const Ref<Node>& kid : kids) {
        // The class must be Node itself: an object of a derived class, such as a tee, is passed
        // over.
        if (!kid || kid->GetClass() != Node::StaticClass() || (kid->flags & Hole::kTemplateNode) != 0) {
            continue;
        }
        run.System().ScreenViewport().WorldToScreen(at, kid->WorldPosition());
        const bool onScreen = at[0] > 0 && at[1] > 0 && at[0] < run.System().ScreenWidth() &&
                              at[1] < run.System().ScreenHeight();
        // A tap on a spot covered by a widget would go to the widget and not to the hole. Leaving
        // the loop here also keeps this tile's screen point in at, which the tap and the drag
        // below both start from.
        if (onScreen && !editor.FindWidgetAt(at, true, 0)) {
            tile = kid;
            break;
        }
    }
    checks.Expect(tile != nullptr, "editor: no tile of the hole on screen");
    if (!tile) {
        return false;
    }
    // Stored before anything touches the tile. Undo, the second save, the play test and the undone
    // deletion are all measured against this position.
    before = tile->WorldPosition();
    run.Tap(at[0], at[1]);
    const bool picked = editor.Selection().Count() == 1 && editor.Selection()[0].Get() == tile.Get();
    checks.Expect(picked, "editor: tapping the tile at " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
                              " did not select it alone (" + std::to_string(editor.Selection().Count()) +
                              " selected)");
    if (!picked) {
        return false;
    }
    // Keeps the selecting tap and the press that starts the drag apart by some passes.
    run.Passes(10);
    run.Drag(at[0], at[1], at[0] + kDragX, at[1] + kDragY, kDragPasses);
    moved = tile->WorldPosition();
    // The tile follows the finger on screen, whatever the view's angle.
    int32_t now[2];
    run.System().ScreenViewport().WorldToScreen(now, moved);
    // Two things must hold: the tile left its place in the world, and it ended under the finger.
    // Starting from 400, 300 the finger ends at 480, 260, so the tile may stand at 476 to 484
    // across and 256 to 264 down.
    const bool dragged = !Near(moved, before) && std::abs(now[0] - (at[0] + kDragX)) <= kFollow &&
                         std::abs(now[1] - (at[1] + kDragY)) <= kFollow;
    checks.Expect(dragged, "editor: the drag from " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
                               " left the tile at " + std::to_string(now[0]) + " " + std::to_string(now[1]) + " (" +
                               Said(moved) + ")");
    checks.Expect(editor.Undos().UndoHead() != nullptr, "editor: the drag left no step to undo");
    checks.Expect(editor.Mode() == WobbleEd::kEditing, "editor: the drag left the editing mode");
    return dragged;
}

// The button must be among those the editor shows now, so callers bring it to the right mode with
// EditorMode first. The result tells only that the button was tapped, not that the command did its
// work; that is for the caller to check.
bool EditorVisit::EditorCommand(int32_t command, const char* what) {
    const bool tapped = run.TapCommandIn(Editor(), command);
    checks.Expect(tapped, std::string("editor: no button for ") + what + " (mode " +
                              std::to_string(Editor().Mode()) + ")");
    return tapped;
}

// Does nothing but confirm the mode if the editor is in it already, because the button toggles and
// a needless tap would lead away. One tap is made at most, so this serves to go between editing
// and the menu, not to leave a mode the button does not switch.
bool EditorVisit::EditorMode(int32_t mode) {
    WobbleEd& editor = Editor();
    if (editor.Mode() != mode && !EditorCommand(WobbleEd::kToggleMenu, "the mode button")) {
        return false;
    }
    const bool reached = WaitFor([&] { return editor.Mode() == mode; }, 30);
    checks.Expect(reached, "editor: the mode button left the editor in mode " + std::to_string(editor.Mode()) +
                               ", not " + std::to_string(mode));
    return reached;
}

// Looks through the data folder below the working directory for a file named after the hole's map,
// whatever its extension, and returns the text of the first one met. No record, no folder, a
// failed walk and no match all give the empty string, which SaveHole reports as nothing written.
std::string EditorVisit::SavedHole() const {
    namespace fs = std::filesystem;
    const HoleInfo* record = Editor().holeRecord;
    std::error_code error;
    if (!record || !fs::exists("data", error)) {
        return std::string();
    }
    const std::string map = Plain(record->map);
    // The walk takes an error code for opening and stepping, so a folder that cannot be read ends
    // the search instead of throwing.
    for (fs::recursive_directory_iterator it("data", error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().stem().string() == map) {
            std::ifstream file(it->path());
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }
    }
    return std::string();
}

// Called twice, with the dragged position and again with the restored one. The second call shows
// that a save replaces what the first wrote, since the restored position must then be in the file.
bool EditorVisit::SaveHole(const Vector& expected, const char* what) {
    Note(std::string("\"Save\" with ") + what);
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kSaveCommand, "\"Save\"")) {
        return false;
    }
    run.Passes(5);
    const std::string text = SavedHole();
    checks.Expect(!text.empty(), "editor: \"Save\" wrote no hole file under data");
    // A search for text, not a parse of the file: the position must appear exactly as
    // PositionElement writes it.
    const bool holds = text.find(PositionElement(expected)) != std::string::npos;
    checks.Expect(holds, std::string("editor: the saved hole has not ") + what + " at " + Said(expected));
    checks.Expect(tile && Near(tile->WorldPosition(), expected),
                  std::string("editor: saving moved ") + what + " to " + Said(tile->WorldPosition()));
    return !text.empty() && holds;
}

// Needs the drag to be the newest step in the history. The save in between must not have added one
// of its own, which the check on the two heads would show: after one undo there must be nothing
// left to undo and something to redo.
bool EditorVisit::UndoMove() {
    Note("undo");
    WobbleEd& editor = Editor();
    if (!EditorMode(WobbleEd::kEditing) || !EditorCommand(WobbleEd::kUndoCommand, "\"Undo\"")) {
        return false;
    }
    const bool back = Near(tile->WorldPosition(), before);
    checks.Expect(back, "editor: after undo the tile is at " + Said(tile->WorldPosition()) + ", not " +
                            Said(before));
    checks.Expect(!editor.Undos().UndoHead() && editor.Undos().RedoHead(),
                  "editor: the drag is not the one step undone");
    return back;
}

// Starts a play test from the editor's menu, lets it run for a while, stops it with the pause
// button and checks that the editor comes back as it was: the same hole, the tile in place and the
// history kept.
bool EditorVisit::PlayTest() {
    Note("play test");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleUI& ui = run.UI();
    // Kept only to compare identities: the play test must run in a different container, and this
    // very one must be back afterwards. An equal copy would not do, since tile belongs to this
    // container.
    const Container* edited = game.hole.Get();
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kPlayTestCommand, "\"Play Test\"")) {
        return false;
    }
    checks.Expect(editor.playTest != 0 && game.playMode == Tumblequince::kPlayTest,
                  "editor: \"Play Test\" started no play test");
    checks.Expect(!Overlay::IsShown(&editor) && Overlay::IsShown(&ui),
                  "editor: the editor still shows over the play test");
    checks.Expect(game.hole && game.hole.Get() != edited, "editor: the play test plays the edited hole itself");
    // Through the hole's tutorial, should it show, to its opening.
    const bool opened = run.ReachOpening(kScreenPasses);
    checks.Expect(opened, "editor: the play test has no opening (mode " + std::to_string(ui.Mode()) + ")");
    const bool playing = run.TapIntoPlay();
    checks.Expect(playing, "editor: the play test does not play (mode " + std::to_string(ui.Mode()) + ")");
    if (!playing) {
        return false;
    }
    run.Passes(60);
    // After 60 passes without input the test must still be running, so that the stop seen below is
    // the work of the pause button.
    checks.Expect(ui.Mode() == WobbleUI::kPlaying && game.playMode == Tumblequince::kPlayTest && editor.playTest != 0,
                  "editor: the play test stopped by itself (mode " + std::to_string(ui.Mode()) + ")");

    Note("play test stopped");
    run.WaitForInput();
    run.TapWidget(IconAtlas::Get(IconAtlas::kPauseButton));
    const bool stopped = WaitFor([&] { return editor.playTest == 0; }, 30);
    checks.Expect(stopped, "editor: the pause button did not stop the play test (mode " + std::to_string(ui.Mode()) +
                               ")");
    if (!stopped) {
        return false;
    }
    checks.Expect(game.playMode == Tumblequince::kNormalPlay, "editor: the play mode stayed " +
                                                                  std::to_string(game.playMode));
    checks.Expect(Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kMenu,
                  "editor: the editor's menu is not back after the play test (mode " +
                      std::to_string(editor.Mode()) + ")");
    checks.Expect(game.hole.Get() == edited, "editor: the edited hole is not back after the play test");
    checks.Expect(tile && Near(tile->WorldPosition(), before),
                  "editor: the play test moved the edited tile to " + Said(tile->WorldPosition()));
    // The redo step is the one UndoMove left. It is the history's whole content at this point, so
    // its survival stands for that of the history.
    checks.Expect(editor.Undos().RedoHead() != nullptr, "editor: the play test dropped the history");
    return stopped;
}

// Empties the selection so that the palette shows, finds a \"Wall\" in it, pulls it into the hole
// and checks that this added one node, selected it and made one step in the history. The piece is
// kept for DeleteTwo, which also relies on that step being the newest.
bool EditorVisit::PlacePiece() {
    Note("a piece pulled from the palette");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    if (!EditorMode(WobbleEd::kEditing)) {
        return false;
    }
    // A tap where no node is empties the selection, and the palette shows.
    const int32_t empties[][2] = {{run.System().ScreenWidth() / 2, 60}, {60, 60}, {run.System().ScreenWidth() - 200, 200},
                                  {run.System().ScreenWidth() / 2, run.System().ScreenHeight() / 2}};
    for (const auto& empty : empties) {
        // Any one of the spots may lie over a node and select it, so they are tried in turn until
        // the selection is empty. If it was empty from the start, no tap is made.
        if (editor.Selection().Count() == 0) {
            break;
        }
        run.Tap(empty[0], empty[1]);
        run.Passes(5);
    }
    checks.Expect(editor.Selection().Count() == 0, "editor: no tap emptied the selection");
    run.Passes(60);
    // The first tile of the palette row that shows whole.
    RowMenu& row = editor.PlainRow();
    const Widget* item = nullptr;
    // The palette scrolled along its band, as a player looks for a piece.
    for (int32_t round = 0; round < 8 && !item; ++round) {
        // Only an item well inside the screen is taken, so that the press lands on it. On a screen
        // 800 wide its middle must lie between 60 and 740.
        for (int32_t i = 0; i < row.Count() && !item; ++i) {
            const Widget* candidate = row.At(i);
            Icon3d* picture = ObjectCast<Icon3d>(const_cast<Widget*>(candidate));
            if (picture && picture->GetNode() && Plain(picture->GetNode()->GetName()) == "Wall" &&
                candidate->X() > 60 && candidate->X() < run.System().ScreenWidth() - 60) {
                item = candidate;
            }
        }
        if (!item) {
            // The row is dragged to the left to bring later pieces into sight, then given 90
            // passes to come to rest, since a position read while it still rolls would be stale by
            // the time of the press.
            run.Drag(run.System().ScreenWidth() - 150, row.Y(), 150, row.Y(), 10);
            run.Passes(90);
        }
    }
    // A last look after the scrolling with narrower margins: on the same 800 wide screen, 20 to
    // 780 now counts.
    for (int32_t i = 0; i < row.Count() && !item; ++i) {
        const Widget* candidate = row.At(i);
        Icon3d* picture = ObjectCast<Icon3d>(const_cast<Widget*>(candidate));
        if (picture && picture->GetNode() && Plain(picture->GetNode()->GetName()) == "Wall" && candidate->X() > 20 &&
            candidate->X() < run.System().ScreenWidth() - 20) {
            item = candidate;
        }
    }
    checks.Expect(item != nullptr, "editor: no \"Wall\" in the palette on screen");
    if (!item) {
        return false;
    }
    Container* hole = game.hole.Get();
    const int32_t kidsBefore = hole ? hole->GetKids().Count() : 0;
    // May be null, when nothing is left to undo. The walk over the new records below ends there
    // just as well, at the end of the list.
    const Undoable* historyBefore = editor.Undos().UndoHead();
    // Up out of the row, then on into the hole's middle, and let go.
    const int32_t from[2] = {item->X(), row.Y()};
    const int32_t to[2] = {run.System().ScreenWidth() / 2 + 60, run.System().ScreenHeight() / 2 - 40};
    // The way goes in two legs within one press. The first is straight up by 4 * 30 = 120 pixels,
    // which takes the piece out of the row; a sideways start could be taken for scrolling the row.
    run.Press(from[0], from[1]);
    for (int32_t i = 1; i <= 4; ++i) {
        run.Move(from[0], from[1] - 30 * i);
    }
    for (int32_t i = 1; i <= kDragPasses; ++i) {
        // Runs from the end of the first leg to the target in equal parts. From a row at 560 to a
        // target at 260, the first leg ends at 440, the first move here goes to 440 - 18 = 422 and
        // the tenth to 440 - 180 = 260, exactly the point of release.
        run.Move(from[0] + (to[0] - from[0]) * i / kDragPasses, from[1] - 120 + (to[1] - from[1] + 120) * i / kDragPasses);
    }
    run.Release(to[0], to[1]);
    run.Passes(5);
    const int32_t kidsAfter = hole ? hole->GetKids().Count() : 0;
    checks.Expect(kidsAfter == kidsBefore + 1, "editor: the pull from the palette left " + std::to_string(kidsAfter) +
                                                   " nodes in the hole, not " + std::to_string(kidsBefore + 1));
    // The piece is known only through the selection, since the palette's item is a picture of it
    // and not the node put in the hole. With none or several selected it becomes null, and the
    // step fails.
    piece = editor.Selection().Count() == 1 ? editor.Selection()[0] : Ref<Node>();
    const bool placed = piece && piece->GetParent() == hole && kidsAfter == kidsBefore + 1;
    checks.Expect(placed, "editor: the pulled piece is not the one node selected in the hole");
    if (!placed) {
        return false;
    }
    int32_t now[2];
    run.System().ScreenViewport().WorldToScreen(now, piece->WorldPosition());
    checks.Expect(std::abs(now[0] - to[0]) <= kFollow && std::abs(now[1] - to[1]) <= kFollow,
                  "editor: the piece was let go at " + std::to_string(to[0]) + " " + std::to_string(to[1]) +
                      " but stands at " + std::to_string(now[0]) + " " + std::to_string(now[1]));
    // Pulled and dragged: one step.
    const Undoable* step = editor.Undos().UndoHead();
    int32_t records = 0;
    // Goes from the newest record back to the one that was newest before the pull. One step may be
    // several records, with the last of the group marked. The newest may carry that mark; finding
    // it on an older one means that another group ended earlier, so there are two steps.
    while (step && step != historyBefore) {
        ++records;
        if (step != editor.Undos().UndoHead() && step->Has(Undoable::kLastInGroup)) {
            checks.Expect(false, "editor: placing the piece made more than one step");
            break;
        }
        step = step->next;
    }
    checks.Expect(records > 0, "editor: placing the piece left no step to undo");
    return placed;
}

// Checks that one undo brings back everything one deletion took, and that the next undo reaches
// the placing of the piece. Two undos therefore leave the hole with the tile and without the
// piece, which is what PlayTestStar then plays.
bool EditorVisit::DeleteTwo() {
    Note("two deleted, one undo");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    Container* hole = game.hole.Get();
    // Looks for the node itself among the selected, wherever it stands, so the checks do not
    // depend on the order of selection.
    const auto selected = [&](const Node* node) {
        for (int32_t i = 0; i < editor.Selection().Count(); ++i) {
            if (editor.Selection()[i].Get() == node) {
                return true;
            }
        }
        return false;
    };
    // The moved tile by a tap, the placed piece added to it. (Under the
    // virtual display a tap picks only the hole's plain meshes, and the
    // tile is the one on screen.)
    const Ref<Node> other = piece;
    // The piece has its own place to come back to; the tile's is before, as UndoMove restored it.
    const Vector otherBefore = piece->WorldPosition();
    int32_t at[2];
    run.System().ScreenViewport().WorldToScreen(at, tile->WorldPosition());
    run.Tap(at[0], at[1]);
    run.Passes(10);
    // A second tap is made only if the first did not leave the tile selected, as when it picked
    // something else at that point.
    if (!selected(tile.Get())) {
        run.Tap(at[0], at[1]);
        run.Passes(10);
    }
    // Added through the editor's own call and not by a tap, with kAdd so that the tile stays
    // selected beside it.
    editor.Select(piece.Get(), Editor::kAdd);
    editor.Refresh();
    run.Passes(30);
    const bool both = editor.Selection().Count() == 2 && selected(tile.Get()) && selected(piece.Get());
    checks.Expect(both, "editor: the tile and the piece are not the two selected (" +
                            std::to_string(editor.Selection().Count()) + " selected)");
    if (!both || !EditorCommand(WobbleEd::kDeleteCommand, "\"Delete\"")) {
        return false;
    }
    run.Passes(5);
    // A deleted node is known by having no parent. Reading it is possible because tile and other
    // are references that keep the nodes alive outside the hole.
    checks.Expect(!other->GetParent() && !tile->GetParent(), "editor: \"Delete\" left one of the two in the hole");
    if (!EditorCommand(WobbleEd::kUndoCommand, "\"Undo\"")) {
        return false;
    }
    run.Passes(5);
    const bool back = other->GetParent() == hole && tile->GetParent() == hole;
    checks.Expect(back, std::string("editor: one \"Undo\" brought back ") +
                            (other->GetParent() == hole ? "one" : tile->GetParent() == hole ? "one" : "neither") +
                            " of the two deleted");
    checks.Expect(Near(tile->WorldPosition(), before) && Near(other->WorldPosition(), otherBefore),
                  "editor: the deleted nodes came back moved");
    // One more step takes the placed piece out again: the hole is as it
    // came.
    if (!EditorCommand(WobbleEd::kUndoCommand, "\"Undo\"")) {
        return false;
    }
    run.Passes(5);
    checks.Expect(!piece->GetParent() && tile->GetParent() == hole,
                  "editor: the next \"Undo\" did not take out the placed piece, and only it");
    return back;
}

// Stops at the opening instead of going on into play, so that a caller can still prepare
// something, as PlayTestStar does with the random seed.
bool EditorVisit::OpenPlayTest(const std::string& what) {
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kPlayTestCommand, "\"Play Test\"")) {
        return false;
    }
    const bool opened = run.ReachOpening(kScreenPasses);
    checks.Expect(opened, "editor: " + what + " has no opening (mode " + std::to_string(run.UI().Mode()) + ")");
    return opened;
}

bool EditorVisit::PlayTestStar() {
    Note("play test to the star");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleUI& ui = run.UI();
    const bool opened = OpenPlayTest("the play test");
    // Set between the opening and the start of play, so that whatever random numbers were drawn on
    // the way here have no influence on the shot. Set earlier, the count of passes up to the
    // opening could change the outcome.
    RandomSeed = kHoleSeed;
    if (!opened || !run.TapIntoPlay()) {
        checks.Expect(false, "editor: the play test does not play (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    run.Passes(60);
    Tee* tee = game.GetTee();
    if (!tee) {
        checks.Expect(false, "editor: the play test has no tee");
        return false;
    }
    // The shot needs the character in the tee. The wait ends after 100 passes in any case, and a
    // tee still not loaded shows as a missed star.
    for (int32_t i = 0; i < 100 && tee->State() != Tee::kLoaded; ++i) {
        run.Pass();
    }
    run.Passes(30);
    int32_t from[2];
    run.System().ScreenViewport().WorldToScreen(from, tee->WorldPosition());
    run.Drag(from[0], from[1], from[0] + kStarShot[0], from[1] + kStarShot[1], 12);
    const bool star = WaitFor([&] { return ui.Mode() == WobbleUI::kTargetResults || ui.Mode() == WobbleUI::kResults; },
                              1200);
    // The wait above also ends on the plain results, so a hole that ends without the star fails
    // right away and not after 1200 passes. Only the star's own results pass this check, yet
    // either screen lets the visit go on to the way back.
    checks.Expect(star && ui.Mode() == WobbleUI::kTargetResults,
                  "editor: the play test's shot reached no star (mode " + std::to_string(ui.Mode()) + ")");
    if (!star) {
        return false;
    }
    // The results of a play test lead back to the editor.
    const bool edit = run.TapCommand(WobbleUI::kEndPlayTest);
    const bool stopped = edit && WaitFor([&] { return editor.playTest == 0 && Overlay::IsShown(&editor); }, 60);
    checks.Expect(stopped, "editor: \"Edit\" on the play test's results did not return to the editor");
    return stopped;
}

bool EditorVisit::SaveAs() {
    Note("\"Save As\"");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleCourse* course = game.course.Get();
    // Doubles as the index at which the copy must appear: with 9 holes before, the count must
    // become 10 and the copy must stand at index 9, behind the others.
    const int32_t holesBefore = course ? course->holes.Count() : 0;
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kSaveAsCommand, "\"Save As\"")) {
        return false;
    }
    run.Passes(10);
    checks.Expect(editor.Mode() == WobbleEd::kRecordEditor, "editor: \"Save As\" opened no name entry (mode " +
                                                                std::to_string(editor.Mode()) + ")");
    // Ended by the keyboard's own Hide, the user's dismissal, as Enter would.
    if (!TapKeys(kCopyName, VirtualKeyboard::kHideKey, "save-as-keys")) {
        return false;
    }
    checks.Expect(!run.System().ScreenKeyboard().IsVisible(),
                  "editor: the on-screen keyboard stayed after \"Save As\"");
    const bool named = WaitFor([&] { return editor.Mode() == WobbleEd::kMenu; }, 60);
    checks.Expect(named, "editor: the name entry did not return to the menu (mode " + std::to_string(editor.Mode()) +
                             ")");
    const HoleInfo* copy = editor.holeRecord;
    checks.Expect(copy && Plain(copy->name) == kCopyName,
                  "editor: the copy is named \"" + (copy ? Plain(copy->name) : std::string()) + "\"");
    checks.Expect(course && course->holes.Count() == holesBefore + 1 && course->holes.At(holesBefore) == copy,
                  "editor: \"Save As\" did not add one hole to the course");
    // A copy taken of a hole with stars or plays must start without them, or the player would own
    // progress in a hole never played.
    checks.Expect(copy && copy->tokens.Count() == 0 && copy->playCount == WobbleData::kNeverPlayed,
                  "editor: the copy holds the stars or plays of its hole");
    return named;
}

bool EditorVisit::ProgressKept() {
    Note("progress after the visit");
    const std::string after = Progress();
    // Both texts go into the message in full, so the line that changed can be found by comparing
    // them.
    checks.Expect(after == progressBefore, "editor: the visit changed the progress from\n" + progressBefore +
                                               "to\n" + after);
    std::vector<std::string> names;
    for (const Ref<WobbleCourse>& course : Game().courses) {
        const std::string name = Plain(course->GetName());
        // Each name is compared with those before it, so a course listed twice is reported once,
        // at its second place.
        for (const std::string& seen : names) {
            checks.Expect(seen != name, "editor: the course \"" + name + "\" is listed twice");
        }
        names.push_back(name);
    }
    return after == progressBefore;
}

bool EditorVisit::NewStunt() {
    Note("a course and a stunt of the player's own");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleUI& ui = run.UI();
    // New courses are expected at the end of the list, so this count is also the index of the one
    // about to be made.
    const int32_t coursesBefore = game.courses.Count();
    if (!run.TapCommand(WobbleUI::kCourseEditor) || !run.TapCommand(WobbleUI::kNewCourse)) {
        checks.Expect(false, "editor: no \"New Course\" in the editor's lists (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    run.Passes(10);
    if (!TapKeys(kOwnCourse, VirtualKeyboard::kEnterKey, "new-course-keys")) {
        return false;
    }
    const int32_t own = coursesBefore;
    // The count is tested first, which keeps the index from being used when no course was added.
    const bool made = game.courses.Count() == coursesBefore + 1 && Plain(game.courses[own]->name) == kOwnCourse;
    checks.Expect(made, "editor: \"New Course\" made no course named " + std::string(kOwnCourse));
    if (!made) {
        return false;
    }
    // The new course stands last in the row and may be out of sight, where it could not be tapped.
    run.RevealInRow(WobbleUI::kEditCourse, own);
    if (!run.TapCommand(WobbleUI::kEditCourse, own) || !run.TapCommand(WobbleUI::kNewStunt)) {
        checks.Expect(false, "editor: no \"New Stunt\" in the new course (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    run.Passes(10);
    if (!TapKeys(kOwnStunt, VirtualKeyboard::kEnterKey, "new-stunt-keys")) {
        return false;
    }
    WobbleCourse* course = game.course.Get();
    HoleInfo* stunt = course ? course->holes.At(0) : nullptr;
    // The stunt must have gone into the course just made and be its first hole, which is also why
    // it is opened with index 0 below.
    checks.Expect(course == game.courses[own].Get() && stunt && Plain(stunt->name) == kOwnStunt,
                  "editor: \"New Stunt\" made no stunt named " + std::string(kOwnStunt) + " in the new course");
    if (!stunt || !run.TapCommand(WobbleUI::kEditStunt, 0)) {
        checks.Expect(false, "editor: the new stunt is not in the list (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    const bool editing = WaitFor([&] { return Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kEditing; }, 30);
    checks.Expect(editing && editor.holeRecord == stunt, "editor: the editor is not editing the new stunt");
    run.Passes(30);
    Screen screen;
    TakeScreen(run, checks, "new-stunt-editor", screen);
    return editing && editor.holeRecord == stunt;
}

// Shows that a stunt fresh from the editor can be played: its tee loads the character, a drag
// shoots it out, and pausing leads back to the editor. Unlike PlayTestStar it sets no seed, as it
// asks only that the character flies, not where it lands.
bool EditorVisit::PlayTestNewStunt() {
    Note("the new stunt play-tested");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleUI& ui = run.UI();
    if (!OpenPlayTest("the new stunt's play test") || !run.TapIntoPlay()) {
        checks.Expect(false, "editor: the new stunt's play test does not play (mode " + std::to_string(ui.Mode()) + ")");
        return false;
    }
    Tee* tee = game.GetTee();
    WobbleTot* character = game.Character();
    for (int32_t i = 0; i < 100 && tee && tee->State() != Tee::kLoaded; ++i) {
        run.Pass();
    }
    checks.Expect(tee && character && tee->State() == Tee::kLoaded, "editor: the new stunt's tee holds no character");
    if (!tee || !character || tee->State() != Tee::kLoaded) {
        return false;
    }
    run.Passes(30);
    // Taken after the 30 passes of settling, as the start from which the flight is measured. The
    // squared distance must exceed 4, so more than 2 units: a move of 1 and 1 gives 2 and is too
    // short, 1.5 and 1.5 gives 4.5 and counts. The tee must also be empty, so being pulled about
    // in the seat is not enough.
    const Vector seated = character->WorldPosition();
    int32_t from[2];
    run.System().ScreenViewport().WorldToScreen(from, tee->WorldPosition());
    run.Drag(from[0], from[1], from[0] + kNewHoleShot[0], from[1] + kNewHoleShot[1], 12);
    // Out of the launcher and on, a body's length and more from its seat.
    const bool flies = WaitFor(
        [&] { return tee->State() == Tee::kEmpty && (character->WorldPosition() - seated).LengthSquared() > 4.0f; }, 60);
    checks.Expect(flies, "editor: the new stunt's shot stayed in the launcher (tee state " +
                             std::to_string(tee->State()) + ", the character at " + Said(character->WorldPosition()) +
                             ", seated at " + Said(seated) + ")");
    Screen screen;
    TakeScreen(run, checks, "new-stunt-flight", screen);
    if (!flies) {
        return false;
    }
    run.WaitForInput();
    // The pause widget is looked up by its command first; the atlas icon serves when no widget
    // with that command is found.
    if (const Widget* pause = run.FindCommand(WobbleUI::kPause)) {
        run.TapWidget(*pause);
    } else {
        run.TapWidget(IconAtlas::Get(IconAtlas::kPauseButton));
    }
    const bool stopped = WaitFor([&] { return editor.playTest == 0 && Overlay::IsShown(&editor); }, 60);
    checks.Expect(stopped, "editor: the new stunt's play test did not stop (mode " + std::to_string(ui.Mode()) + ")");
    return stopped;
}

bool EditorVisit::ExitEditor() {
    Note("exit editor");
    WobbleEd& editor = Editor();
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kExitCommand, "\"Exit Editor\"")) {
        return false;
    }
    // The edited hole is being left, so the reference to its node is dropped before the wait;
    // kept, it would hold the node alive past its hole.
    tile = nullptr;
    const bool left = WaitFor([&] { return !Overlay::IsShown(&editor) && run.FindCommand(WobbleUI::kEditStunt, 0); },
                              kScreenPasses);
    checks.Expect(left, "editor: \"Exit Editor\" did not return to the stunt list (mode " +
                            std::to_string(run.UI().Mode()) + ")");
    checks.Expect(Overlay::IsShown(&run.UI()), "editor: the game's interface is not back");
    checks.Expect(run.UI().Mode() == WobbleUI::kTitle && !Game().IsPaused(),
                  "editor: the stunt list shows in mode " + std::to_string(run.UI().Mode()) +
                      (Game().IsPaused() ? ", paused" : ""));
    // The undo records belong to the hole just left. If they stayed, an undo in the next hole
    // opened could act on nodes that are not part of it.
    checks.Expect(!editor.Undos().UndoHead() && !editor.Undos().RedoHead(), "editor: the history outlived the editor");
    return left;
}

bool EditorVisit::BackToTitle() {
    Note("back at the title");
    WobbleUI& ui = run.UI();
    const bool back = run.TapCommand(WobbleUI::kEditCourse, -1) && run.TapCommand(WobbleUI::kMainMenu);
    checks.Expect(back, "editor: the lists' back icons did not lead to the main menu");
    // The \"Build\" entry is asked for along with the mode, because the lists show in the title
    // mode too and the mode alone would not tell them from the main menu.
    const bool title = WaitFor([&] { return ui.Mode() == WobbleUI::kTitle && run.FindCommand(WobbleUI::kCourseEditor); },
                               kScreenPasses);
    checks.Expect(title, "editor: not back at the title (mode " + std::to_string(ui.Mode()) + ")");
    checks.Expect(Game().courseEditor == 0, "editor: the main menu left the editing flag set");
    return back && title;
}
