// The window taken away from under what the player holds on it, in the whole
// program: the real platform System on SDL's offscreen driver, the game over
// its content module, driven by the window's own events. Whatever is held as
// the window loses the focus, is minimised or hidden (a menu button, a row
// of a list, the pause menu's "Skip Level", the results' "Next", the
// launcher's pull, an on-screen key, a tile pulled from the editor's
// palette) does nothing and counts nothing, and the next tap, pull or key
// works. Each run of the program is a process of its own.
#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Checks.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"
#include "backend/GLDriver.h"
#include "core/Random.h"
#include "game/HoleInfo.h"
#include "game/HoleRun.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/SecretCodeEditor.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "render/Overlay.h"
#include "scene/Container.h"
#include "scene/Viewport.h"
#include "ui/Icon3d.h"
#include "ui/Icon.h"

TQ_GL_LEAK_SUPPRESSIONS

namespace {

// How the window goes, and how it comes back.
struct Way {
    const char* name;
    uint8_t going;
    uint8_t coming;
};
constexpr Way kWays[] = {
    {"the focus lost", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
    {"minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
    {"hidden", SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
};

// The generator's state the play-through opens each hole with, and the
// passes a shot's drag takes.
constexpr uint32_t kHoleSeed = 20261215u;
constexpr int32_t kShotPasses = 12;
// A child's status when the offscreen driver gives no GL ES context.
constexpr int kNoWindow = 77;

using Point = std::array<int32_t, 2>;

std::string Text(const String& text) {
    return std::string(text.Text() ? text.Text() : "", static_cast<size_t>(text.Length()));
}

// The run of the program a scenario plays, with the held presses and the
// window's going it takes them through, each way in turn.
class HeldRun {
public:
    HeldRun(ProgramRun& run_, Checks& checks_) : run(run_), checks(checks_) {}

    // The button pressed at the first point and moved through the others,
    // then the window goes and comes back; SDL tells of the button's
    // release once it is back, where it was let go. A second's passes
    // follow. Answers what was done, for the checks' lines.
    std::string Across(const std::string& held, const std::vector<Point>& points) {
        run.Press(points[0][0], points[0][1]);
        for (size_t i = 1; i < points.size(); ++i) {
            run.Move(points[i][0], points[i][1]);
        }
        run.Passes(3);
        const Way& way = kWays[next++ % 3];
        for (const uint8_t what : {way.going, way.coming}) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = what;
            SDL_PushEvent(&event);
        }
        run.Pass();
        run.Release(points.back()[0], points.back()[1]);
        run.Passes(30);
        return held + ", held as the window was " + way.name;
    }

    // The interface's command held as above, once its button shows still.
    std::string Command(int32_t command, int32_t value, const std::string& held) {
        Point at{};
        const bool shown = run.WaitForCommandIn(run.UI(), command, value, 300, at.data());
        checks.Expect(shown, "no button for " + held + " (mode " + std::to_string(run.UI().Mode()) + ")");
        return shown ? Across(held, {at}) : std::string();
    }

    // Passes until the command shows; false when it never did.
    bool Shows(int32_t command, int32_t value = ProgramRun::kAnyValue) {
        Point at{};
        return run.WaitForCommandIn(run.UI(), command, value, 300, at.data());
    }

    Point PixelOf(const Vector& world) const {
        Point at{};
        run.System().ScreenViewport().WorldToScreen(at.data(), world);
        return at;
    }

    ProgramRun& run;
    Checks& checks;

private:
    int32_t next = 0;
};

// Through the hole's help and opening into play, from the generator state
// the scripts open it with; the camera settles on the tee.
bool IntoPlay(ProgramRun& run, Checks& checks) {
    const bool opened = run.ReachOpening(600);
    checks.Expect(opened, "no opening pop-up (mode " + std::to_string(run.UI().Mode()) + ")");
    RandomSeed = kHoleSeed;
    const bool playing = opened && run.TapIntoPlay();
    checks.Expect(playing, "the opening's tap did not start play");
    run.Passes(60);
    return playing;
}

// The title's "Play", a course's row and the first hole's row, each held as
// the window goes: no list opens and no hole; each tapped after, it does.
bool MenusHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    checks.Expect(run.WaitForMode(WobbleUI::kTitle, 600), "no title");
    std::string what = held.Command(WobbleUI::kPlay, ProgramRun::kAnyValue, "\"Play\"");
    checks.Expect(!run.FindCommand(WobbleUI::kHoleList), what + ": the list of courses opened");
    checks.Expect(run.TapCommand(WobbleUI::kPlay) && held.Shows(WobbleUI::kHoleList), "\"Play\" tapped after failed");

    what = held.Command(WobbleUI::kHoleList, 0, "the first course's row");
    checks.Expect(!run.FindCommand(WobbleUI::kPlayHole), what + ": the course's holes opened");
    checks.Expect(run.TapCommand(WobbleUI::kHoleList, 0) && held.Shows(WobbleUI::kPlayHole, 0),
                  "the course's row tapped after failed");

    Tumblequince& game = run.Game();
    const HoleInfo* before = game.holeRecord;
    what = held.Command(WobbleUI::kPlayHole, 0, "the first hole's row");
    checks.Expect(run.UI().Mode() == WobbleUI::kTitle && game.holeRecord == before,
                  what + ": a hole opened (mode " + std::to_string(run.UI().Mode()) + ")");
    RandomSeed = kHoleSeed;
    checks.Expect(run.TapCommand(WobbleUI::kPlayHole, 0), "the first hole's row tapped after failed");
    return checks.failures == 0 && IntoPlay(run, checks);
}

// In play on the first hole: pulls begun on the character and away from
// it, each held as the window goes, are taken back and fire no shot.
void PullsHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    Tumblequince& game = run.Game();
    Tee* tee = game.GetTee();
    WobbleTot* character = game.Character();
    checks.Expect(tee && character && tee->State() == Tee::kLoaded, "no loaded tee in play");
    if (!tee || !character) {
        return;
    }
    const Vector cup = character->WorldPosition();
    const int32_t shot = game.CurrentRun().shot;
    const int32_t plays = game.holeRecord->playCount;
    const Point on = held.PixelOf(cup);
    for (const bool onCharacter : {true, false}) {
        const Point from = onCharacter ? Point{on[0] + 4, on[1]} : Point{900, 650};
        std::vector<Point> pull = {from};
        for (int32_t step = 1; step <= 8; ++step) {
            pull.push_back({from[0] - 8 * step, from[1] + 8 * step});
        }
        const std::string what = held.Across(onCharacter ? "a pull from the character" : "a pull from elsewhere", pull);
        checks.Expect(tee->State() == Tee::kLoaded, what + ": the shot went");
        checks.Expect((character->WorldPosition() - cup).LengthSquared() < 1e-6f, what + ": not back in the cup");
        checks.Expect(game.CurrentRun().shot == shot && game.holeRecord->playCount == plays,
                      what + ": it was counted");
        checks.Expect(run.UI().Mode() == WobbleUI::kPlaying, what + ": play left");
    }
}

// The pause menu's "Skip Level", held as the window goes two ways: the menu
// stays on the same hole; "Resume" tapped after returns to play.
void SkipHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    const HoleInfo* hole = run.Game().holeRecord;
    for (int32_t time = 0; time < 2; ++time) {
        run.WaitForInput();
        run.TapWidget(IconAtlas::Get(IconAtlas::kPauseButton));
        checks.Expect(run.WaitForMode(WobbleUI::kPauseMenu, 60), "the pause button did not pause");
        const std::string what = held.Command(WobbleUI::kSkip, ProgramRun::kAnyValue, "\"Skip Level\"");
        checks.Expect(run.UI().Mode() == WobbleUI::kPauseMenu && run.Game().holeRecord == hole,
                      what + ": the hole was skipped (mode " + std::to_string(run.UI().Mode()) + ")");
        run.WaitForInput();
        run.TapWidget(IconAtlas::Get(IconAtlas::kResumeButton));
        checks.Expect(run.WaitForMode(WobbleUI::kPlaying, 120), "the resume button tapped after did not resume");
    }
}

// A shot launched from the tee and taken by the goal in flight, as a shot
// into it is, so the game brings its results; then the results' "Next"
// held as the window goes two ways: the results stay; tapped after, "Next"
// opens the second hole.
void NextHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    Tumblequince& game = run.Game();
    const Point from = held.PixelOf(game.GetTee()->WorldPosition());
    std::vector<Point> shot = {from};
    for (int32_t i = 1; i <= kShotPasses; ++i) {
        shot.push_back({from[0] + 55 * i / kShotPasses, from[1] + 55 * i / kShotPasses});
    }
    run.Press(from[0], from[1]);
    for (size_t i = 1; i < shot.size(); ++i) {
        run.Move(shot[i][0], shot[i][1]);
    }
    run.Release(shot.back()[0], shot.back()[1]);
    run.Passes(3);
    WobbleTot* character = game.Character();
    checks.Expect(game.GetTee()->State() != Tee::kLoaded && character && game.goals.Count() > 0,
                  "the pull after the window came back launched no shot");
    if (!character || game.goals.Count() == 0) {
        return;
    }
    Goal* goal = game.goals[0];
    goal->Capture(character);
    character->SetParent(goal, ParentMode::kKeepLocal, nullptr);
    const bool ended = run.WaitForMode(WobbleUI::kResults, 300);
    checks.Expect(ended, "the shot in the goal did not end in the hole's results");
    if (!ended) {
        return;
    }
    const HoleInfo* first = game.holeRecord;
    for (int32_t time = 0; time < 2; ++time) {
        const std::string what = held.Command(WobbleUI::kNext, ProgramRun::kAnyValue, "the results' \"Next\"");
        checks.Expect(run.UI().Mode() == WobbleUI::kResults && game.holeRecord == first,
                      what + ": the next hole opened (mode " + std::to_string(run.UI().Mode()) + ")");
    }
    checks.Expect(run.TapCommand(WobbleUI::kNext) && run.ReachOpening(600) && game.holeRecord != first,
                  "\"Next\" tapped after did not open the next hole");
}

// The secret-code line: an on-screen key held as the window goes types
// nothing; the code typed after opens the editor's "Build".
bool KeyHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    WobbleUI& ui = run.UI();
    checks.Expect(run.WaitForMode(WobbleUI::kTitle, 600), "no title");
    if (!run.TapCommand(WobbleUI::kOptions) || !run.TapCommand(WobbleUI::kSecretCodes)) {
        checks.Expect(false, "no options or no \"Secret Codes\"");
        return false;
    }
    run.Passes(30);
    VirtualKeyboard& keys = run.System().ScreenKeyboard();
    checks.Expect(keys.IsVisible(), "no on-screen keyboard for the code");
    const auto middle = [&](int32_t code) {
        const VirtualKeyboard::Key* key = keys.FindKey(code);
        return key ? Point{key->x + key->width / 2, key->y + key->height / 2} : Point{-1, -1};
    };
    for (const int32_t code : {int32_t{'x'}, VirtualKeyboard::kEnterKey, int32_t{VirtualKeyboard::kHideKey}}) {
        const std::string what = held.Across("the on-screen key " + std::to_string(code), {middle(code)});
        checks.Expect(Text(ui.CodeEditor().Code()).empty(), what + ": \"" + Text(ui.CodeEditor().Code()) + "\" typed");
        checks.Expect(keys.IsVisible() && ui.Count() == 1 && ui.At(0) == &ui.CodeEditor(),
                      what + ": the code line closed");
    }
    for (const int32_t code : {int32_t{VirtualKeyboard::kShiftKey}, int32_t{'k'}, int32_t{'i'}, int32_t{'x'},
                               VirtualKeyboard::kEnterKey}) {
        const Point at = middle(code);
        run.Tap(at[0], at[1]);
    }
    const bool built = held.Shows(WobbleUI::kCourseEditor);
    checks.Expect(built, "the code typed after the window came back opened no \"Build\"");
    return built;
}

// In the editor on the first hole: a tile pulled up out of the palette and
// dragged into the hole, held as the window goes, is not placed; the next
// pull places one, as one step.
void PaletteHeld(HeldRun& held) {
    ProgramRun& run = held.run;
    Checks& checks = held.checks;
    Tumblequince& game = run.Game();
    WobbleEd& editor = game.CourseEditor();
    checks.Expect(run.OpenInEditor(0, 0), "the editor's lists did not lead to the first hole");
    for (int32_t i = 0; i < 60 && !(Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kEditing); ++i) {
        run.Pass();
    }
    checks.Expect(Overlay::IsShown(&editor) && editor.Mode() == WobbleEd::kEditing, "the editor is not editing");
    run.Passes(60);
    RowMenu& row = editor.PlainRow();
    const Widget* tile = nullptr;
    for (int32_t i = 0; i < row.Count() && !tile; ++i) {
        const Widget* item = row.At(i);
        if (ObjectCast<Icon3d>(const_cast<Widget*>(item)) && item->X() > 60 &&
            item->X() < run.System().ScreenWidth() - 60) {
            tile = item;
        }
    }
    checks.Expect(tile != nullptr, "no tile of the palette on screen");
    Container* hole = game.hole.Get();
    if (!tile || !hole) {
        return;
    }
    const Point from = {tile->X(), row.Y()};
    const Point to = {run.System().ScreenWidth() / 2 + 60, run.System().ScreenHeight() / 2 - 40};
    std::vector<Point> pull = {from};
    for (int32_t i = 1; i <= 4; ++i) {
        pull.push_back({from[0], from[1] - 30 * i});
    }
    for (int32_t i = 1; i <= 8; ++i) {
        pull.push_back({from[0] + (to[0] - from[0]) * i / 8, from[1] - 120 + (to[1] - from[1] + 120) * i / 8});
    }
    const int32_t kids = hole->GetKids().Count();
    const Undoable* history = editor.Undos().UndoHead();
    const std::string what = held.Across("a tile pulled from the palette", pull);
    checks.Expect(hole->GetKids().Count() == kids, what + ": it was placed");
    checks.Expect(editor.Undos().UndoHead() == history && !editor.Undos().RedoHead(), what + ": a step was left");
    checks.Expect(editor.Selection().Count() == 0, what + ": something is selected");
    // The next pull places one.
    run.Press(from[0], from[1]);
    for (size_t i = 1; i < pull.size(); ++i) {
        run.Move(pull[i][0], pull[i][1]);
    }
    run.Release(to[0], to[1]);
    run.Passes(5);
    checks.Expect(hole->GetKids().Count() == kids + 1, "the pull after the window came back placed no tile");
}

// The scenario played on the program in a child process, in a runtime
// folder of the test's own in the scratch folder, removed after (two tests
// of the program run at once by ctest share its working folder): 0 when every
// check held (each failure is said on the standard error stream), 1 when
// one failed, kNoWindow without a GL ES context.
int RunInChild(void (*scenario)(HeldRun&)) {
    const std::string folder = ScratchPath("window-run/");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        KeepGLDriverLoaded();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        Checks checks;
        checks.name = "window";
        ProgramRun run(folder);
        if (!run.Start()) {
            _exit(kNoWindow);
        }
        HeldRun held(run, checks);
        scenario(held);
        run.Exit();
        for (const std::string& error : run.Errors()) {
            checks.Expect(error.find("Work out when/how to calculate ParticleSystem volume") != std::string::npos,
                          "logged: " + error);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(checks.failures == 0 ? 0 : 1);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

#define RUN_IN_CHILD(scenario)                                                            \
    do {                                                                                  \
        const int status = RunInChild(scenario);                                          \
        if (status == kNoWindow) {                                                        \
            GTEST_SKIP() << "no GL ES context on the offscreen video driver";             \
        }                                                                                 \
        EXPECT_EQ(status, 0) << "the failed checks are said above, each with what was held"; \
    } while (false)

TEST(WindowGoing, MenusAPullAndTheResultsNextHeldOnTheFirstHoleDoNothing) {
    RUN_IN_CHILD([](HeldRun& held) {
        if (MenusHeld(held)) {
            PullsHeld(held);
            SkipHeld(held);
            NextHeld(held);
        }
    });
}

TEST(WindowGoing, AKeyAndAPaletteTileHeldInTheEditorDoNothing) {
    RUN_IN_CHILD([](HeldRun& held) {
        if (KeyHeld(held)) {
            PaletteHeld(held);
        }
    });
}
