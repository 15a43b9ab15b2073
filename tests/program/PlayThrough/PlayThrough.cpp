// The whole game played by its program: the real platform System on an SDL
// window (under a virtual X server), Mesa's GL ES, OpenAL Soft's null back
// end, the game over its content module in a scratch runtime folder. The run
// goes from the title through the first course, finds three stars, plays the
// second course's first hole, visits the editor and exits; a second run of
// the program then resumes the saved progress. Each run is a process of its
// own.
//
//   play_through                  both runs, checked; status 0 when all holds
//   play_through --search LABEL   plays up to the hole of the label, then
//                                 tries aims until one ends the hole as its
//                                 script says, and prints its script line
//   play_through --editor         from the title straight to the editor
//                                 visit, checked, then exits
//   play_through --progress       at the title marks the first course
//                                 complete and saves, for the resumed run
//                                 that follows
//
// For a developer: TQ_PLAY_TRACE=1 says each shot and the flight;
// TQ_PLAY_TRY=dx,dy makes a search try that one drag only (the script's
// steps after its shot following it); TQ_PLAY_ANGLES=a,b,... gives a search
// its angles; TQ_PLAY_SHOT=dx,dy,first,last makes it keep the drag and try
// the tap that lets a bubble or rope go at every fourth pass from the first
// to the last; TQ_PLAY_FROM=label starts the first run at that stage, as a
// search goes to its hole, and plays on from there; TQ_PLAY_SCREENS=n
// with TQ_PLAY_FRAMEBUFFER naming the frame buffer file of an X server
// started with -fbdir copies the screen every n passes beside the scratch
// folder. A search may run without a display: SDL_VIDEODRIVER=offscreen.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BubbleScreen.h"
#include "Checks.h"
#include "EditorVisit.h"
#include "FlightScreen.h"
#include "HoleScripts.h"
#include "ProgramRun.h"
#include "PullScreen.h"
#include "Screens.h"
#include "backend/GLDriver.h"
#include "core/Random.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"
#include "ui/Icon.h"
#include "game/objects/Barrel.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "scene/Physics.h"
#include "scene/Viewport.h"

TQ_GL_LEAK_SUPPRESSIONS

namespace {

const char kScripts[] = TQ_PLAY_SCRIPTS;

// Passes a drag of a shot takes, and the most a hole may take from its
// opening to its results.
constexpr int32_t kDragPasses = 12;
constexpr int32_t kHolePasses = 2400;

// The generator's state as each hole's opening shows, whatever came before:
// a hole's script holds on its own, and a search may go straight to it.
constexpr uint32_t kHoleSeed = 20261215u;

// With TQ_PLAY_TRACE set the shots and the character's flight are said.
bool Tracing() {
    return std::getenv("TQ_PLAY_TRACE") != nullptr;
}

// The error line the game logs by design on the way: each particle preset
// notes that its bounds are unlimited.
const char* const kDesignedErrors[] = {
    "**ERR** Work out when/how to calculate ParticleSystem volume",
};

// A hole's label: its course's file name and its number from 1, as
// "FirstFlight3" for the third hole of "Courses/FirstFlight.cog".
std::string HoleLabel(const Tumblequince& game, int32_t course, int32_t hole) {
    const String& file = game.courses[course]->fileName;
    return std::string(file.Text() ? file.Text() : "", static_cast<size_t>(file.Length())) + std::to_string(hole + 1);
}

// A star's label: its hole's label and "-star", as "FirstFlight3-star" for
// the star of the first course's third hole, found once the course is
// complete. The hole's label of either.
const char kStarSuffix[] = "-star";

bool IsStarLabel(const std::string& label) {
    const size_t n = sizeof kStarSuffix - 1;
    return label.size() > n && label.compare(label.size() - n, n, kStarSuffix) == 0;
}

std::string HoleOf(const std::string& label) {
    return IsStarLabel(label) ? label.substr(0, label.size() - (sizeof kStarSuffix - 1)) : label;
}

// The shipped course files, in the game's order.
const char* const kCourseFileNames[] = {"FirstFlight", "StarTrail"};
// The stars the first run finds once the first course is complete, in
// turn: the third opens the second course.
const char* const kStarLabels[] = {"FirstFlight1-star", "FirstFlight8-star", "FirstFlight4-star"};

std::string ModeList(const std::vector<int32_t>& modes) {
    std::string text;
    for (const int32_t mode : modes) {
        text += (text.empty() ? "" : " ") + std::to_string(mode);
    }
    return text;
}

class PlayThrough {
public:
    PlayThrough(ProgramRun& run_, const std::map<std::string, HoleScript>& scripts_, Checks& checks_,
                const std::string& searched_)
        : run(run_), scripts(scripts_), checks(checks_), searched(searched_) {}

    // True while the run goes on: a search ends it at its hole.
    bool Going() const { return !stopped; }

    // From the opening of a hole (its tutorial first, when it has one) to
    // its results, by the script of the label; the modes it went through
    // checked.
    bool PlayHole(const std::string& label) {
        if (stopped) {
            return false;
        }
        run.Note("hole " + label);
        run.ClearModes();
        if (!ReachPlay(label)) {
            return false;
        }
        SceneScreens(label);
        if (label == searched) {
            Search(label);
            stopped = true;
            return false;
        }
        const auto found = scripts.find(label);
        checks.Expect(found != scripts.end(), label + ": no script");
        if (found == scripts.end()) {
            stopped = true;
            return false;
        }
        // What is looked at while the hole plays: the first hole's launcher
        // while its character flies, the sixth's at full pull, the ninth's
        // bubble while it carries the character.
        FlightScreen flight(run, checks);
        PullScreen pull(run, checks);
        BubbleScreen bubble(run, checks);
        std::vector<ScreenWatch*> watches;
        if (label == "FirstFlight1") {
            watches.push_back(&flight);
        }
        if (label == "FirstFlight6") {
            watches.push_back(&pull);
        }
        if (label == "FirstFlight9") {
            watches.push_back(&bubble);
        }
        RunSteps(found->second, watches);
        const bool ended = WaitForEnd(found->second.endMode, watches);
        for (ScreenWatch* watch : watches) {
            watch->Finish();
        }
        if (ended && label == "FirstFlight1") {
            Screen results;
            TakeScreen(run, checks, "results", results);
        }
        const std::vector<int32_t>& modes = run.Modes();
        checks.Expect(ended, label + ": the hole ended in mode " + std::to_string(run.UI().Mode()) + ", not " +
                                 std::to_string(found->second.endMode) + " (modes " + ModeList(modes) + ")");
        // The opening, the play, the results, in that order.
        size_t at = 0;
        for (const int32_t expected : {WobbleUI::kHoleOpening, WobbleUI::kPlaying, found->second.endMode}) {
            while (at < modes.size() && modes[at] != expected) {
                ++at;
            }
            checks.Expect(at < modes.size(), label + ": no mode " + std::to_string(expected) + " in the hole's modes " +
                                                 ModeList(modes));
        }
        if (!ended) {
            stopped = true;
        }
        return ended;
    }

    // The hole's first shot played again twice, from its results, with the
    // window going while the character flies: minimised for 6 s in play,
    // and for 3 s behind the pause menu opened in flight, which stays open
    // over a still scene until Resume. Each play's score is the plain one's
    // within two passes, its time holds none of the seconds away, and the
    // hole's best stays.
    void WindowAway(const std::string& label) {
        const auto found = scripts.find(label);
        if (stopped || found == scripts.end() || found->second.steps.empty() ||
            found->second.steps[0].kind != ScriptStep::kShot) {
            return;
        }
        Tumblequince& game = run.Game();
        const float plainScore = game.run.score;
        const int32_t plainTime = game.run.holeTimer;
        const float best = game.holeRecord ? game.holeRecord->score.x : 0.0f;
        // Two passes: the pass the window goes in may end the flight's
        // frame either side of the plain one's.
        const float withinPasses = 2.0f * ProgramRun::kPassTime * 1e-6f;
        for (const bool behindMenu : {false, true}) {
            const std::string stage = label + (behindMenu ? ", the window away behind the pause menu"
                                                          : ", the window away in flight");
            run.Note(stage);
            Reopen(label, WobbleUI::kResults);
            std::vector<ScreenWatch*> none;
            Act(found->second.steps[0], none);
            run.Passes(38);
            if (behindMenu) {
                run.TapWidget(IconAtlas::Get(IconAtlas::kPauseButton));
                checks.Expect(run.WaitForMode(WobbleUI::kPauseMenu, 60), stage + ": the pause button did not pause");
                WobbleTot* character = game.Character();
                const Vector before = character ? character->WorldPosition() : Vector{};
                run.PassAway(3000);
                run.Passes(60);
                const Vector after = character ? character->WorldPosition() : Vector{};
                checks.Expect(run.UI().Mode() == WobbleUI::kPauseMenu && game.IsPaused(),
                              stage + ": the game runs on behind the menu (mode " +
                                  std::to_string(run.UI().Mode()) + ")");
                checks.Expect(before.x == after.x && before.y == after.y, stage + ": the character moved while paused");
                // The menu takes no input for a while after it opened.
                run.WaitForInput();
                run.TapWidget(IconAtlas::Get(IconAtlas::kResumeButton));
                checks.Expect(run.WaitForMode(WobbleUI::kPlaying, 60), stage + ": the resume button did not resume");
            } else {
                run.PassAway(6000);
            }
            HoleScript rest = found->second;
            rest.steps.erase(rest.steps.begin());
            RunSteps(rest, none);
            const bool ended = WaitForEnd(found->second.endMode, none);
            checks.Expect(ended, stage + ": the hole did not end as without the wait");
            checks.Expect(std::fabs(game.run.score - plainScore) <= withinPasses,
                          stage + ": score " + std::to_string(game.run.score) + ", without the wait " +
                              std::to_string(plainScore));
            // The play before the shot takes the same passes as the plain
            // one's, give or take a few; the wait's seconds must not count.
            checks.Expect(std::abs(game.run.holeTimer - plainTime) <= 500,
                          stage + ": the hole's time " + std::to_string(game.run.holeTimer) + " ms, without the wait " +
                              std::to_string(plainTime) + " ms");
            const float now = game.holeRecord ? game.holeRecord->score.x : 0.0f;
            checks.Expect(std::fabs(now - best) <= withinPasses,
                          stage + ": the hole's best became " + std::to_string(now) + ", was " + std::to_string(best));
        }
    }

    // Taps the command's button, scrolling a row of icons to it first as a
    // player would; a failure stops the run.
    bool Command(int32_t command, int32_t value, const std::string& what) {
        if (stopped) {
            return false;
        }
        if (command == WobbleUI::kPlayHole || command == WobbleUI::kHoleList) {
            run.RevealInRow(command, value);
        }
        // A hole's world starts from the same generator state whichever way
        // it is opened: what moves before play (a rope settling while the
        // hole opens) draws from it too.
        if (command == WobbleUI::kPlayHole || command == WobbleUI::kNext) {
            RandomSeed = kHoleSeed;
        }
        const bool tapped = run.TapCommand(command, value);
        checks.Expect(tapped, "no button for " + what + " (mode " + std::to_string(run.UI().Mode()) + ")");
        stopped = !tapped;
        return tapped;
    }

    // As Command, by a player who taps the button the moment it shows
    // (within 100 ms), the menu still opening: the tap must be obeyed, as
    // the button of the next screen (the command shown) tells.
    bool HurriedCommand(int32_t command, int32_t value, int32_t shownNext, const std::string& what) {
        if (stopped) {
            return false;
        }
        int32_t elapsed = 0;
        const bool tapped = run.TapCommandAtOnce(command, value, 300, elapsed);
        checks.Expect(tapped, "no button for " + what + " (mode " + std::to_string(run.UI().Mode()) + ")");
        checks.Expect(!tapped || elapsed <= 100, what + " tapped " + std::to_string(elapsed) + " ms after it showed");
        bool obeyed = false;
        for (int32_t i = 0; tapped && i < 30 && !obeyed; ++i) {
            obeyed = run.FindCommand(shownNext) != nullptr;
            if (!obeyed) {
                run.Pass();
            }
        }
        checks.Expect(obeyed, what + " tapped as it showed did nothing");
        stopped = !obeyed;
        return obeyed;
    }

    void Stop() { stopped = true; }

    // The first, third and ninth holes of the first course as play shows
    // them once the camera has settled, checked for the tee and for what
    // the scene fails to draw; the third one's pause menu over it.
    void SceneScreens(const std::string& label) {
        const char* name = label == "FirstFlight1"   ? "hole-1-1"
                           : label == "FirstFlight3" ? "hole-1-3"
                           : label == "FirstFlight9" ? "hole-1-9"
                                                     : nullptr;
        if (!name) {
            return;
        }
        Screen screen;
        if (TakeScreen(run, checks, name, screen)) {
            CheckHoleFrame(run, screen, checks, label);
        }
        if (label != "FirstFlight3") {
            return;
        }
        run.WaitForInput();
        run.TapWidget(IconAtlas::Get(IconAtlas::kPauseButton));
        const bool paused = run.WaitForMode(WobbleUI::kPauseMenu, 60);
        checks.Expect(paused, label + ": the pause button did not open the pause menu");
        if (paused) {
            TakeScreen(run, checks, "pause-menu", screen);
            run.WaitForInput();
            run.TapWidget(IconAtlas::Get(IconAtlas::kResumeButton));
            const bool resumed = run.WaitForMode(WobbleUI::kPlaying, 120);
            checks.Expect(resumed, label + ": the resume button did not return to play");
            run.Passes(30);
        }
    }
    const std::string& Searched() const { return searched; }

private:
    // Through the tutorial and the opening pop-up into play.
    bool ReachPlay(const std::string& label) {
        const bool opened = run.ReachOpening(600);
        checks.Expect(opened, label + ": no opening pop-up (mode " + std::to_string(run.UI().Mode()) + ")");
        RandomSeed = kHoleSeed;
        const bool playing = run.TapIntoPlay();
        checks.Expect(playing, label + ": the opening's tap did not start play (mode " +
                                   std::to_string(run.UI().Mode()) + ")");
        if (!playing) {
            stopped = true;
            return false;
        }
        // The play camera settles on the Tee.
        run.Passes(60);
        return true;
    }

    // The watches look after each pass of the drag too.
    void Shot(int32_t dx, int32_t dy, const std::vector<ScreenWatch*>& watches) {
        Tee* tee = run.Game().GetTee();
        if (!tee) {
            checks.Expect(false, "no tee for a shot");
            return;
        }
        int32_t from[2];
        run.System().ScreenViewport().WorldToScreen(from, tee->WorldPosition());
        run.Press(from[0], from[1]);
        if (Tracing()) {
            int32_t at[2] = {0, 0};
            if (run.Game().Character()) {
                run.System().ScreenViewport().WorldToScreen(at, run.Game().Character()->WorldPosition());
            }
            int32_t goal[2] = {0, 0};
            if (run.Game().goals.Count() > 0) {
                run.System().ScreenViewport().WorldToScreen(goal, run.Game().goals[0]->WorldPosition());
            }
            std::printf("play-through: shot from %d %d (character at %d %d, goal at %d %d), controls %d\n", from[0],
                        from[1], at[0], at[1], goal[0], goal[1], run.Game().Controls().state);
        }
        for (int32_t i = 1; i <= kDragPasses; ++i) {
            run.Move(from[0] + dx * i / kDragPasses, from[1] + dy * i / kDragPasses);
            for (ScreenWatch* watch : watches) {
                watch->AfterPass();
            }
        }
        run.Release(from[0] + dx, from[1] + dy);
        if (Tracing()) {
            std::printf("play-through: shot state %d\n", run.Game().shotState);
        }
    }

    // The passes a step lets go by before it acts.
    static int32_t Lead(const ScriptStep& step) { return step.kind == ScriptStep::kShot ? 0 : step.a; }

    // What a step does once its passes have gone by, the watches looking
    // after the passes of its drag.
    void Act(const ScriptStep& step, const std::vector<ScreenWatch*>& watches) {
        switch (step.kind) {
            case ScriptStep::kShot:
                // As the search took it: from the loaded tee with the
                // camera settled, so the drag means the same pull.
                BackAtTee();
                Shot(step.a, step.b, watches);
                break;
            case ScriptStep::kWait:
                break;
            case ScriptStep::kTap: {
                int32_t free[2];
                run.FreePoint(free);
                run.Tap(free[0], free[1]);
                break;
            }
        }
    }

    // A pass, the watches looking after it; false once the program asked
    // to end.
    bool Pass(const std::vector<ScreenWatch*>& watches) {
        const bool going = run.Pass();
        for (ScreenWatch* watch : watches) {
            watch->AfterPass();
        }
        return going;
    }

    void RunSteps(const HoleScript& script, const std::vector<ScreenWatch*>& watches) {
        for (const ScriptStep& step : script.steps) {
            int32_t waited = 0;
            while (waited < Lead(step) && Pass(watches)) {
                ++waited;
            }
            Act(step, watches);
        }
    }

    bool WaitForEnd(int32_t endMode, const std::vector<ScreenWatch*>& watches) {
        for (int32_t i = 0; i < kHolePasses; ++i) {
            const int32_t mode = run.UI().Mode();
            if (mode == WobbleUI::kResults || mode == WobbleUI::kTargetResults) {
                return mode == endMode;
            }
            Pass(watches);
        }
        return false;
    }

    // Back at the tee with the interface playing; a pop-up on the way (the
    // fifth attempt's help) is closed. The loaded tee says it, not the shot
    // state: a hole just opened keeps the one its predecessor left.
    void BackAtTee() {
        Tumblequince& game = run.Game();
        for (int32_t i = 0; i < kHolePasses; ++i) {
            const int32_t mode = run.UI().Mode();
            if (mode == WobbleUI::kPlayDialog) {
                run.TapCommand(WobbleUI::kResume);
                continue;
            }
            if (mode == WobbleUI::kPlaying && game.GetTee() && game.GetTee()->State() == Tee::kLoaded) {
                break;
            }
            run.Pass();
        }
        if (Tracing()) {
            std::printf("play-through: at the tee at pass %d: mode %d, shot %d, tee %d\n", run.PassCount(),
                        run.UI().Mode(), game.shotState, game.GetTee() ? game.GetTee()->State() : -1);
        }
        run.Passes(30);
    }

    // Where a search aims: the hole's star for a star's label, else its
    // goal; the tee when it has neither.
    Vector Target(const std::string& label) const {
        Tumblequince& game = run.Game();
        const Hole* hole = ObjectCast<Hole>(game.hole.Get());
        if (IsStarLabel(label) && hole && hole->Tokens().Count() > 0) {
            return hole->Tokens()[0]->WorldPosition();
        }
        if (!IsStarLabel(label) && game.goals.Count() > 0) {
            return game.goals[0]->WorldPosition();
        }
        return game.GetTee()->WorldPosition();
    }

    // One attempt: the results mode it ended in (0 for none), and how far
    // towards the target the character got where it last came down through
    // the target's height (or where the shot ended), as a part of the way.
    int32_t Attempt(const std::string& label, int32_t dx, int32_t dy, const HoleScript& after, float& reached) {
        Tumblequince& game = run.Game();
        BackAtTee();
        const Vector tee = game.GetTee()->WorldPosition();
        const Vector goal = Target(label);
        const float way = goal.x - tee.x;
        Shot(dx, dy, {});
        reached = 0.0f;
        float lastY = tee.y;
        bool launched = false;
        // Without a way down through the target's height, where the shot
        // ended: none for one that never rose to it.
        bool crossed = false;
        bool rose = false;
        size_t next = 0;
        int32_t waited = 0;
        for (int32_t i = 0; i < kHolePasses; ++i) {
            // The steps after the shot, each in its pass, as RunSteps takes
            // them.
            while (next < after.steps.size() && waited >= Lead(after.steps[next])) {
                Act(after.steps[next++], {});
                waited = 0;
            }
            const int32_t mode = run.UI().Mode();
            if (mode == WobbleUI::kResults || mode == WobbleUI::kTargetResults) {
                return mode;
            }
            if (game.Character()) {
                const Vector at = game.Character()->WorldPosition();
                if (Tracing() && i % 4 == 0) {
                    std::printf("play-through:   %d: %.2f %.2f shot %d\n", i, static_cast<double>(at.x),
                                static_cast<double>(at.y), game.shotState);
                }
                if (game.shotState == Tumblequince::kLaunched) {
                    launched = true;
                    rose = rose || at.y >= goal.y;
                    if (way != 0.0f && rose && (!crossed || (at.y < goal.y && lastY >= goal.y))) {
                        crossed = at.y < goal.y && lastY >= goal.y;
                        reached = (at.x - tee.x) / way;
                    }
                    lastY = at.y;
                } else if (launched) {
                    break;
                }
            }
            if (mode == WobbleUI::kOutOfBounds) {
                break;
            }
            run.Pass();
            ++waited;
        }
        return 0;
    }

    // Drags at a few angles, each's length halved towards the one whose
    // flight comes down at the goal, until one ends the hole as the script
    // says; the drag pulls away from the goal on screen, as a sling.
    void Search(const std::string& label) {
        const auto found = scripts.find(label);
        const int32_t endMode = found != scripts.end() ? found->second.endMode
                                : IsStarLabel(label)  ? WobbleUI::kTargetResults
                                                      : WobbleUI::kResults;
        // The steps after the script's first shot (a tap that fires a
        // cannon, say) follow every drag tried, as they stand.
        HoleScript after;
        if (found != scripts.end()) {
            const std::vector<ScriptStep>& steps = found->second.steps;
            for (size_t i = 0; i < steps.size(); ++i) {
                if (steps[i].kind == ScriptStep::kShot) {
                    after.steps.assign(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end());
                    break;
                }
            }
        }
        Tumblequince& game = run.Game();
        int32_t teePixel[2];
        int32_t goalPixel[2] = {0, 0};
        run.System().ScreenViewport().WorldToScreen(teePixel, game.GetTee()->WorldPosition());
        run.System().ScreenViewport().WorldToScreen(goalPixel, Target(label));
        const float away = goalPixel[0] < teePixel[0] ? 1.0f : -1.0f;
        std::vector<int32_t> angles = {45, 55, 35, 65, 25, 75};
        if (const char* only = std::getenv("TQ_PLAY_ANGLES")) {
            // The angles to try, for a developer: "a,b,...".
            angles.clear();
            for (const char* at = only; at; at = std::strchr(at, ',')) {
                at += *at == ',' ? 1 : 0;
                angles.push_back(std::atoi(at));
            }
        }
        if (const char* only = std::getenv("TQ_PLAY_TRY")) {
            // One drag, for a developer: "dx,dy".
            int32_t dx = 0;
            int32_t dy = 0;
            if (std::sscanf(only, "%d,%d", &dx, &dy) == 2) {
                float reached = 0.0f;
                const int32_t mode = Attempt(label, dx, dy, after, reached);
                std::printf("play-through: aim %d %d: mode %d, %.2f of the way (pass %d)\n", dx, dy, mode,
                            static_cast<double>(reached), run.PassCount());
            }
            angles.clear();
        } else if (const char* shot = std::getenv("TQ_PLAY_SHOT")) {
            // A shot that catches a bubble or a rope, for a developer:
            // "dx,dy,first,last", the tap that lets go tried at every
            // fourth pass from the first to the last after the release.
            int32_t dx = 0;
            int32_t dy = 0;
            int32_t tap = 0;
            int32_t last = -1;
            if (std::sscanf(shot, "%d,%d,%d,%d", &dx, &dy, &tap, &last) == 4) {
                for (; tap <= last; tap += 4) {
                    HoleScript tapped;
                    ScriptStep step;
                    step.kind = ScriptStep::kTap;
                    step.a = tap;
                    tapped.steps.push_back(step);
                    float reached = 0.0f;
                    const int32_t mode = Attempt(label, dx, dy, tapped, reached);
                    std::printf("play-through: aim %d %d tap %d: mode %d, %.2f of the way\n", dx, dy, tap, mode,
                                static_cast<double>(reached));
                    if (mode == endMode) {
                        std::printf("play-through: found:\nhole %s %d\nshot %d %d\ntap %d\n", label.c_str(), mode,
                                    dx, dy, tap);
                        return;
                    }
                    Reopen(label, mode);
                }
            }
            angles.clear();
        }
        for (const int32_t degrees : angles) {
            const float turn = static_cast<float>(degrees) * 3.14159265f / 180.0f;
            float shortest = 20.0f;
            float longest = 420.0f;
            for (int32_t step = 0; step < 9; ++step) {
                const float length = 0.5f * (shortest + longest);
                const int32_t dx = static_cast<int32_t>(std::lround(away * length * std::cos(turn)));
                const int32_t dy = static_cast<int32_t>(std::lround(length * std::sin(turn)));
                float reached = 0.0f;
                const int32_t mode = Attempt(label, dx, dy, after, reached);
                std::printf("play-through: aim %d %d: mode %d, %.2f of the way (pass %d)\n", dx, dy, mode,
                            static_cast<double>(reached), run.PassCount());
                if (mode == endMode) {
                    std::printf("play-through: found:\nhole %s %d\nshot %d %d\n", label.c_str(), mode, dx, dy);
                    for (const ScriptStep& step : after.steps) {
                        std::printf("%s\n", StepLine(step).c_str());
                    }
                    return;
                }
                // Every drag is tried as the run takes it: from the hole's
                // opening, with the generator and the camera as they are
                // there.
                // A drag that ended otherwise than wanted (at the goal when
                // the star was wanted) still says how far it got.
                Reopen(label, mode);
                (reached < 1.0f ? shortest : longest) = length;
            }
        }
        std::printf("play-through: no aim ends %s\n", label.c_str());
    }

    // The hole opened again after an attempt that ended in the mode (0:
    // none), into play as the run takes it.
    void Reopen(const std::string& label, int32_t mode) {
        // From the generator state the run opens the hole with, as Command
        // does: the rope settles while the hole opens.
        RandomSeed = kHoleSeed;
        if (mode != 0) {
            run.TapCommand(WobbleUI::kReplay);
        } else {
            run.Game().PlayHole(run.Game().holeRecord, true);
        }
        // As the run takes it: the screens it takes at some holes let passes
        // go by before the shot, and a drag short of full power flies
        // otherwise after them.
        if (ReachPlay(label)) {
            SceneScreens(label);
        }
    }

    ProgramRun& run;
    const std::map<std::string, HoleScript>& scripts;
    Checks& checks;
    std::string searched;
    bool stopped = false;
};

// The course and hole of a label; false when no hole has it.
bool FindHole(const Tumblequince& game, const std::string& label, int32_t& courseIndex, int32_t& holeIndex) {
    for (int32_t c = 0; c < game.courses.Count(); ++c) {
        const WobbleCourse& course = *game.courses[c];
        for (int32_t h = 0; h < course.holes.Count(); ++h) {
            if (HoleOf(label) == HoleLabel(game, c, h)) {
                courseIndex = c;
                holeIndex = h;
                return true;
            }
        }
    }
    return false;
}

// A search goes straight to its hole: the holes before it in the course
// are marked complete (every hole of the course for a star, which shows
// once the course is complete; and, for a later course, every hole of the
// courses before it is complete with its stars found), and the hole is
// opened from its course's hole list. Each hole starts from the same
// generator state, so what the search finds plays the same way after the
// holes before it.
void StraightTo(PlayThrough& play, ProgramRun& run, Checks& checks, const std::string& label) {
    Tumblequince& game = run.Game();
    int32_t courseIndex = -1;
    int32_t holeIndex = -1;
    const bool found = FindHole(game, label, courseIndex, holeIndex);
    checks.Expect(found, "no hole of the label " + label);
    if (!found) {
        play.Stop();
        return;
    }
    for (int32_t c = 0; c <= courseIndex; ++c) {
        WobbleCourse& course = *game.courses[c];
        const bool whole = c < courseIndex || IsStarLabel(label);
        for (int32_t h = 0; h < (whole ? course.holes.Count() : holeIndex); ++h) {
            HoleInfo& hole = *course.holes[h];
            hole.completeCount = 1;
            hole.playCount = 1;
            if (c < courseIndex) {
                // Each hole of the courses holds one star.
                hole.tokens.Resize(0, false);
                hole.tokens.Resize(1, true);
            }
        }
    }
    // The stars the run finds before this one.
    for (const char* star : kStarLabels) {
        int32_t c = 0;
        int32_t h = 0;
        if (!IsStarLabel(label) || label == star || !FindHole(game, star, c, h)) {
            break;
        }
        game.courses[c]->holes[h]->tokens.Resize(0, false);
        game.courses[c]->holes[h]->tokens.Resize(1, true);
    }
    game.progressDirty = 1;
    game.UpdateProgress(nullptr);
    run.Note("straight to " + label);
    play.Command(WobbleUI::kPlay, ProgramRun::kAnyValue, "Play");
    play.Command(WobbleUI::kHoleList, courseIndex, "the hole's course");
    play.Command(WobbleUI::kPlayHole, holeIndex, "the hole");
    play.PlayHole(label);
}

// From the results of the hole before, the hole of the label opened: the
// next hole of a course by "Next", else from its course's hole list.
void OpenHole(PlayThrough& play, ProgramRun& run, Checks& checks, const std::string& label, bool next) {
    int32_t c = 0;
    int32_t h = 0;
    if (next || !FindHole(run.Game(), label, c, h)) {
        play.Command(WobbleUI::kNext, ProgramRun::kAnyValue, "Next");
        return;
    }
    play.Command(WobbleUI::kMenu, ProgramRun::kAnyValue, "Menu");
    if (run.Game().course != run.Game().courses[c]) {
        play.Command(WobbleUI::kCourseList, ProgramRun::kAnyValue, "the course list");
        Screen screen;
        TakeScreen(run, checks, "course-list", screen);
        play.Command(WobbleUI::kHoleList, c, "the course of " + label);
    }
    play.Command(WobbleUI::kPlayHole, h, label);
}

// What the results of the label show: the celebration at the end of the
// first course, the unlock banner with the second course open at the
// third star.
void CheckResults(PlayThrough& play, ProgramRun& run, Checks& checks, const std::string& label) {
    if (!play.Going()) {
        return;
    }
    const Tumblequince& game = run.Game();
    if (label == "FirstFlight10") {
        checks.Expect(game.results.celebrate != 0, "no celebration banner at the end of the first course");
    }
    if (label == kStarLabels[2]) {
        const bool unlocked = game.results.courseUnlocked != 0 && game.results.lines.Count() > 0 &&
                              game.results.lines[0].key.EqualsText("You've unlocked ");
        checks.Expect(unlocked, "no unlock banner with the third star");
        checks.Expect(game.courses.Count() == 2 && game.courses[1]->locked == 0,
                      "the second course is not open after the third star");
    }
}

// The first run: from an empty "data/User", the title, then the first
// course hole by hole, each results' "Next" opening the next hole, to the
// celebration of the course complete; three holes again for their stars,
// the third opening the second course; its first hole. For a developer,
// TQ_PLAY_FROM=label goes straight to that stage (as a search does) and
// plays on from it.
void FirstRun(PlayThrough& play, ProgramRun& run, Checks& checks) {
    run.Note("title");
    checks.Expect(run.WaitForMode(WobbleUI::kTitle, 600), "no title");
    run.Passes(120);
    Screen title;
    TakeScreen(run, checks, "title", title);
    if (!play.Searched().empty()) {
        StraightTo(play, run, checks, play.Searched());
        return;
    }
    std::vector<std::string> stages;
    for (int32_t hole = 1; hole <= 10; ++hole) {
        stages.push_back("FirstFlight" + std::to_string(hole));
    }
    stages.insert(stages.end(), std::begin(kStarLabels), std::end(kStarLabels));
    stages.push_back("StarTrail1");
    const char* from = std::getenv("TQ_PLAY_FROM");
    size_t at = 0;
    if (from) {
        while (at < stages.size() && stages[at] != from) {
            ++at;
        }
        checks.Expect(at < stages.size(), std::string("no stage ") + from);
        if (at == stages.size()) {
            return;
        }
        StraightTo(play, run, checks, stages[at]);
    } else {
        play.HurriedCommand(WobbleUI::kPlay, ProgramRun::kAnyValue, WobbleUI::kHoleList, "Play");
        play.HurriedCommand(WobbleUI::kHoleList, 0, WobbleUI::kPlayHole, "the first course");
        play.Command(WobbleUI::kPlayHole, 0, "the first hole");
        play.PlayHole(stages[at]);
    }
    CheckResults(play, run, checks, stages[at]);
    if (stages[at] == "FirstFlight1") {
        play.WindowAway(stages[at]);
    }
    for (++at; at < stages.size() && play.Going(); ++at) {
        OpenHole(play, run, checks, stages[at], at < 10);
        play.PlayHole(stages[at]);
        CheckResults(play, run, checks, stages[at]);
    }
    if (play.Going()) {
        EditorVisit(run, checks).Run();
    }
}

// The second run: the progress the first one saved is read back.
void ResumedRun(ProgramRun& run, Checks& checks) {
    run.Note("title, resumed");
    checks.Expect(run.WaitForMode(WobbleUI::kTitle, 600), "no title");
    const Tumblequince& game = run.Game();
    // The two shipped courses, and the one the editor visit made.
    const WobbleCourse* shipped[2] = {nullptr, nullptr};
    for (const Ref<WobbleCourse>& course : game.courses) {
        for (int32_t c = 0; c < 2; ++c) {
            if (course->fileName.EqualsNoCase(String::Wrap(kCourseFileNames[c]))) {
                shipped[c] = course.Get();
            }
        }
    }
    checks.Expect(shipped[0] && shipped[1], "the courses were not both read");
    checks.Expect(game.courses.Count() == 3, "the course the editor visit made was not read back");
    if (shipped[0] && shipped[1]) {
        const WobbleCourse& first = *shipped[0];
        // Its ten holes; the editor visit's "Save As" adds an eleventh.
        bool complete = first.holes.Count() >= 10;
        for (int32_t i = 0; complete && i < 10; ++i) {
            complete = complete && first.holes[i]->completeCount > 0;
        }
        checks.Expect(complete, "the first course is not complete after the restart");
        checks.Expect(shipped[1]->locked == 0, "the second course is not open after the restart");
    }
}

// For a developer: the progress the first run leaves (the first course
// complete, a star found in each of its first three holes), saved.
void CompleteFirstCourse(ProgramRun& run, Checks& checks) {
    Tumblequince& game = run.Game();
    checks.Expect(game.courses.Count() > 0, "no courses to complete");
    for (int32_t i = 0; game.courses.Count() > 0 && i < game.courses[0]->holes.Count(); ++i) {
        HoleInfo& hole = *game.courses[0]->holes[i];
        hole.completeCount = 1;
        if (i < 3 && hole.tokens.Size() > 0) {
            hole.tokens.Set(0);
        }
    }
    game.progressDirty = 1;
    game.SaveState();
}

// The program run to its end in a child process; its failures are the
// status. A developer's shortcut ("--editor", "--progress") goes from the
// title to its own step.
int32_t RunProgram(const std::string& folder, const std::string& searched, bool resume, const std::string& shortcut) {
    std::map<std::string, HoleScript> scripts;
    if (!ReadHoleScripts(kScripts, scripts)) {
        return 1;
    }
    KeepGLDriverLoaded();
    Checks checks;
    ProgramRun run(folder);
    if (!run.Start()) {
        return 1;
    }
    PlayThrough play(run, scripts, checks, searched);
    if (resume) {
        ResumedRun(run, checks);
    } else if (!shortcut.empty()) {
        run.Note("title");
        checks.Expect(run.WaitForMode(WobbleUI::kTitle, 600), "no title");
        if (shortcut == "--editor") {
            EditorVisit(run, checks).Run();
        } else {
            CompleteFirstCourse(run, checks);
        }
    } else {
        FirstRun(play, run, checks);
    }
    run.Note("exit");
    run.Exit();
    if (searched.empty()) {
        for (const std::string& error : run.Errors()) {
            bool designed = false;
            for (const char* line : kDesignedErrors) {
                designed = designed || error.find(line) != std::string::npos;
            }
            checks.Expect(designed, "logged: " + error);
        }
    }
    std::printf("play-through: %d passes, %d failures\n", run.PassCount(), checks.failures);
    return checks.failures == 0 ? 0 : 1;
}

int32_t InChild(const std::string& folder, const std::string& searched, bool resume,
                const std::string& shortcut = std::string()) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        _exit(RunProgram(folder, searched, resume, shortcut));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string searched;
    std::string shortcut;
    if (argc == 3 && std::strcmp(argv[1], "--search") == 0) {
        searched = argv[2];
    } else if (argc == 2 && (std::strcmp(argv[1], "--editor") == 0 || std::strcmp(argv[1], "--progress") == 0)) {
        shortcut = argv[1];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--search LABEL | --editor | --progress]\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    // The screenshots stay in the working folder (the run's scratch folder)
    // to be looked at; the runtime folder goes at the end.
    SetScreenFolder((fs::current_path() / "screens").string() + "/");
    const std::string folder = (fs::temp_directory_path() / ("tq_play_" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(folder);
    int32_t status = InChild(folder, searched, false, shortcut);
    if (searched.empty() && shortcut != "--editor" && status == 0) {
        status = InChild(folder, searched, true);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("play-through: %s\n", status == 0 ? "passed" : "FAILED");
    return status;
}
