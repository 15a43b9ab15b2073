#include "EditorVisit.h"

#include <SDL2/SDL.h>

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
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"
#include "render/Overlay.h"
#include "scene/Container.h"
#include "scene/Viewport.h"
#include "ui/Icon.h"

namespace {

// How far the tile is dragged on screen, and over how many passes.
constexpr int32_t kDragX = 80;
constexpr int32_t kDragY = -40;
constexpr int32_t kDragPasses = 10;
// How near on screen the dragged tile must end to the finger, in pixels.
constexpr int32_t kFollow = 4;
// The most passes a screen may take to come up.
constexpr int32_t kScreenPasses = 300;

std::string Said(const Vector& at) {
    std::ostringstream text;
    text << at.x << "," << at.y << "," << at.z;
    return text.str();
}

// A placement as the hole file writes it.
std::string PositionElement(const Vector& at) {
    return "<Position>" + Said(at) + "</Position>";
}

// The characters of the text; empty for the empty String, which has none.
std::string Plain(const String& text) {
    return text.IsEmpty() ? std::string() : std::string(text.Text());
}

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
    const bool done = ReachMainMenu() && EnterBuildCode() && OpenHole() && Screenshot() && MoveTile() &&
                      SaveHole(moved, "the moved tile") && UndoMove() && SaveHole(before, "the tile back") &&
                      PlayTest() && ExitEditor() && BackToTitle();
    tile = nullptr;
    return done;
}

bool EditorVisit::Screenshot() {
    Screen screen;
    return TakeScreen(run, checks, "editor", screen);
}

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
    const bool open = WaitFor([&] { return ui.Count() == 1 && ui.At(0) == &code; }, 30);
    checks.Expect(open, "editor: the code line did not open");
    checks.Expect(run.System().KeyboardDevice().IsShown(), "editor: the code line shows no keyboard");
    if (!open) {
        return false;
    }
    run.TypeText("Kix");
    checks.Expect(code.Code() == "Kix", "editor: the code line holds \"" + Plain(code.Code()) + "\", not \"Kix\"");
    run.PressKey(SDLK_RETURN);
    checks.Expect(!run.System().KeyboardDevice().IsShown(), "editor: the keyboard stayed after the code");
    checks.Expect(Game().build == 1, "editor: \"Kix\" did not switch the Build setting on");
    const bool built = WaitFor([&] { return ui.Mode() == WobbleUI::kTitle && run.FindCommand(WobbleUI::kCourseEditor); },
                               kScreenPasses);
    checks.Expect(built, "editor: no \"Build\" in the main menu after the code (mode " + std::to_string(ui.Mode()) +
                             ")");
    return built;
}

bool EditorVisit::OpenHole() {
    Note("a hole opened");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    // The lists open at the course and hole last stepped to: the first of
    // each is scrolled into sight as a player would.
    bool listed = run.TapCommand(WobbleUI::kCourseEditor);
    if (listed) {
        run.RevealInRow(WobbleUI::kEditCourse, 0);
        listed = run.TapCommand(WobbleUI::kEditCourse, 0);
    }
    if (listed) {
        run.RevealInRow(WobbleUI::kEditStunt, 0);
        listed = run.TapCommand(WobbleUI::kEditStunt, 0);
    }
    checks.Expect(listed, "editor: the editor's lists did not lead to the first hole (mode " +
                              std::to_string(run.UI().Mode()) + ")");
    if (!listed) {
        return false;
    }
    HoleInfo* first = game.courses.Count() > 0 ? game.courses[0]->holes.At(0) : nullptr;
    const bool editing = WaitFor([&] { return Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kEditing; }, 30);
    checks.Expect(editing, "editor: the editor is not editing (mode " + std::to_string(editor.Mode()) + ")");
    checks.Expect(first && editor.holeRecord == first, "editor: the editor holds another hole than the first");
    checks.Expect(!Overlay::IsShown(&run.UI()), "editor: the game's interface shows over the editor");
    checks.Expect(!editor.Undos().UndoHead() && !editor.Undos().RedoHead(), "editor: a new hole has a history");
    // The hole stands still while it is edited; the camera settles.
    run.Passes(30);
    return editing && first && editor.holeRecord == first;
}

bool EditorVisit::MoveTile() {
    Note("a tile moved");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    // The first of the hole's own plain nodes (the template's are never
    // picked) that stands on screen clear of the editor's widgets.
    Container* hole = game.hole.Get();
    const Array<Ref<Node>> kids = hole ? hole->GetKids() : Array<Ref<Node>>();
    int32_t at[2] = {0, 0};
    for (const Ref<Node>& kid : kids) {
        if (!kid || kid->GetClass() != Node::StaticClass() || (kid->flags & Hole::kTemplateNode) != 0) {
            continue;
        }
        run.System().ScreenViewport().WorldToScreen(at, kid->WorldPosition());
        const bool onScreen = at[0] > 0 && at[1] > 0 && at[0] < run.System().ScreenWidth() &&
                              at[1] < run.System().ScreenHeight();
        if (onScreen && !editor.FindWidgetAt(at, true, 0)) {
            tile = kid;
            break;
        }
    }
    checks.Expect(tile != nullptr, "editor: no tile of the hole on screen");
    if (!tile) {
        return false;
    }
    before = tile->WorldPosition();
    run.Tap(at[0], at[1]);
    const bool picked = editor.Selection().Count() == 1 && editor.Selection()[0].Get() == tile.Get();
    checks.Expect(picked, "editor: tapping the tile at " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
                              " did not select it alone (" + std::to_string(editor.Selection().Count()) +
                              " selected)");
    if (!picked) {
        return false;
    }
    run.Passes(10);
    run.Drag(at[0], at[1], at[0] + kDragX, at[1] + kDragY, kDragPasses);
    moved = tile->WorldPosition();
    // The tile follows the finger on screen, whatever the view's angle.
    int32_t now[2];
    run.System().ScreenViewport().WorldToScreen(now, moved);
    const bool dragged = !Near(moved, before) && std::abs(now[0] - (at[0] + kDragX)) <= kFollow &&
                         std::abs(now[1] - (at[1] + kDragY)) <= kFollow;
    checks.Expect(dragged, "editor: the drag from " + std::to_string(at[0]) + " " + std::to_string(at[1]) +
                               " left the tile at " + std::to_string(now[0]) + " " + std::to_string(now[1]) + " (" +
                               Said(moved) + ")");
    checks.Expect(editor.Undos().UndoHead() != nullptr, "editor: the drag left no step to undo");
    checks.Expect(editor.Mode() == WobbleEd::kEditing, "editor: the drag left the editing mode");
    return dragged;
}

bool EditorVisit::EditorCommand(int32_t command, const char* what) {
    const bool tapped = run.TapCommandIn(Editor(), command);
    checks.Expect(tapped, std::string("editor: no button for ") + what + " (mode " +
                              std::to_string(Editor().Mode()) + ")");
    return tapped;
}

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

std::string EditorVisit::SavedHole() const {
    namespace fs = std::filesystem;
    const HoleInfo* record = Editor().holeRecord;
    std::error_code error;
    if (!record || !fs::exists("data", error)) {
        return std::string();
    }
    const std::string map = Plain(record->map);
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

bool EditorVisit::SaveHole(const Vector& expected, const char* what) {
    Note(std::string("\"Save\" with ") + what);
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kSaveCommand, "\"Save\"")) {
        return false;
    }
    run.Passes(5);
    const std::string text = SavedHole();
    checks.Expect(!text.empty(), "editor: \"Save\" wrote no hole file under data");
    const bool holds = text.find(PositionElement(expected)) != std::string::npos;
    checks.Expect(holds, std::string("editor: the saved hole has not ") + what + " at " + Said(expected));
    checks.Expect(tile && Near(tile->WorldPosition(), expected),
                  std::string("editor: saving moved ") + what + " to " + Said(tile->WorldPosition()));
    return !text.empty() && holds;
}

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

bool EditorVisit::PlayTest() {
    Note("play test");
    Tumblequince& game = Game();
    WobbleEd& editor = Editor();
    WobbleUI& ui = run.UI();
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
    checks.Expect(editor.Undos().RedoHead() != nullptr, "editor: the play test dropped the history");
    return stopped;
}

bool EditorVisit::ExitEditor() {
    Note("exit editor");
    WobbleEd& editor = Editor();
    if (!EditorMode(WobbleEd::kMenu) || !EditorCommand(WobbleEd::kExitCommand, "\"Exit Editor\"")) {
        return false;
    }
    tile = nullptr;
    const bool left = WaitFor([&] { return !Overlay::IsShown(&editor) && run.FindCommand(WobbleUI::kEditStunt, 0); },
                              kScreenPasses);
    checks.Expect(left, "editor: \"Exit Editor\" did not return to the stunt list (mode " +
                            std::to_string(run.UI().Mode()) + ")");
    checks.Expect(Overlay::IsShown(&run.UI()), "editor: the game's interface is not back");
    checks.Expect(run.UI().Mode() == WobbleUI::kTitle && !Game().IsPaused(),
                  "editor: the stunt list shows in mode " + std::to_string(run.UI().Mode()) +
                      (Game().IsPaused() ? ", paused" : ""));
    checks.Expect(!editor.Undos().UndoHead() && !editor.Undos().RedoHead(), "editor: the history outlived the editor");
    return left;
}

bool EditorVisit::BackToTitle() {
    Note("back at the title");
    WobbleUI& ui = run.UI();
    const bool back = run.TapCommand(WobbleUI::kEditCourse, -1) && run.TapCommand(WobbleUI::kMainMenu);
    checks.Expect(back, "editor: the lists' back icons did not lead to the main menu");
    const bool title = WaitFor([&] { return ui.Mode() == WobbleUI::kTitle && run.FindCommand(WobbleUI::kCourseEditor); },
                               kScreenPasses);
    checks.Expect(title, "editor: not back at the title (mode " + std::to_string(ui.Mode()) + ")");
    checks.Expect(Game().courseEditor == 0, "editor: the main menu left the editing flag set");
    return back && title;
}
