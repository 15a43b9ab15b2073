#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/platform/Blackberry.h"
#include "core/Ref.h"

class Tumblequince;
class Widget;
class WidgetContainer;
class WobbleUI;

// The real program run in this process, pass by pass: the platform System
// on an SDL window, the game over the content module, on a clock that moves
// 16 ms a pass, with the generator's fixed seed. The touches are the SDL
// mouse events this run pushes, so a run given the same touches repeats
// exactly.
class ProgramRun : public PassClock {
public:
    static constexpr uint32_t kPassTime = 16000;

    // The folder is the runtime folder (ending in '/'); the content module
    // is copied into it when it holds none yet. The program's working
    // folder becomes it.
    explicit ProgramRun(const std::string& folder);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The time of the pass; the first reading in a pass the window is away
    // for (the loop's noting its going) gives the time it went, and the
    // clock is on by the time away after it.
    uint32_t Microseconds() override;

    // The program's start-up up to its first pass; false, with the reason
    // printed, when it has no window.
    bool Start();
    // Passes; false once the program asked to end.
    bool Pass();
    void Passes(int32_t count);
    // The program's shut-down.
    void Exit();

    Tumblequince& Game() const;
    WobbleUI& UI() const;
    Blackberry& System() const { return *system; }
    int32_t PassCount() const { return passes; }

    // A pass in which the window is minimised and brought back after the
    // milliseconds, as a player's window manager does it.
    void PassAway(uint32_t milliseconds);

    // Left-button events at window pixels, each followed by a pass.
    void Press(int32_t x, int32_t y);
    void Move(int32_t x, int32_t y);
    void Release(int32_t x, int32_t y);
    // Press, pass, release, pass.
    void Tap(int32_t x, int32_t y);

    // The first widget on screen whose action runs the interface's command
    // with the value (any value for kAnyValue); null when none shows.
    static constexpr int32_t kAnyValue = -1000000;
    Widget* FindCommand(int32_t command, int32_t value = kAnyValue) const;
    // Waits (up to the passes) for the command's widget to show and stand
    // still and for the interface to take input, then taps its middle;
    // false when it never showed.
    bool TapCommand(int32_t command, int32_t value = kAnyValue, int32_t passes = 300);
    // As a hurried player: taps the command's widget where it is, the pass
    // after it first shows, whether the menu still moves or not. The
    // milliseconds of the clock from its showing to the tap's release go
    // to the last argument; false when it never showed.
    bool TapCommandAtOnce(int32_t command, int32_t value, int32_t passes, int32_t& elapsed);
    // A point of the screen that no widget of the interface covers.
    void FreePoint(int32_t point[2]) const;
    // Passes until the interface is in the mode; false when the passes ran
    // out first.
    bool WaitForMode(int32_t mode, int32_t passes);
    // Passes until the interface takes input again.
    void WaitForInput(int32_t passes = 100);

    // The interface's modes since the last clearing, each once as it came.
    const std::vector<int32_t>& Modes() const { return modes; }
    void ClearModes() { modes.clear(); }

    // Marks the log (and says on the standard output) where the run is: an
    // error logged is named after the stage it came in.
    void Note(const std::string& stage);
    // The "**ERR** " lines of the whole log once the run has ended, each
    // with its stage.
    const std::vector<std::string>& Errors() const { return errors; }

    // ---- Typing, keys, drags and the widgets of other containers (the
    // editor's), for the editor visit.

    // Each character as the window's text input, a pass after each.
    void TypeText(const std::string& text);
    // The window's key (an SDL key code) pressed and let go, a pass after
    // each.
    void PressKey(int32_t sdlKey);
    // Press at the start, moves over the passes to the end, release there.
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t passes);
    // As FindCommand and TapCommand, over the widgets of the container.
    Widget* FindCommandIn(WidgetContainer& root, int32_t command, int32_t value = kAnyValue) const;
    bool TapCommandIn(WidgetContainer& root, int32_t command, int32_t value = kAnyValue, int32_t passes = 300);
    // What TapCommandIn waits for before its tap: the command's widget
    // shown, standing still and taking input; its middle goes to point.
    // False when the passes ran out first.
    bool WaitForCommandIn(WidgetContainer& root, int32_t command, int32_t value, int32_t passes, int32_t point[2]);
    // The widget's middle on screen.
    static void Middle(const Widget& widget, int32_t point[2]);
    // Taps the widget's middle.
    void TapWidget(const Widget& widget);
    // Passes, through a tutorial's dialogs, until the hole's opening pop-up
    // shows; false when the passes ran out first.
    bool ReachOpening(int32_t passes);
    // Once the opening takes input, the tap where no widget is that starts
    // play; false when play did not start.
    bool TapIntoPlay();
    // From the main menu's "Build" through the editor's lists, each
    // scrolled to it as a player would, the course's hole opened in the
    // editor; false when a list or its icon never showed.
    bool OpenInEditor(int32_t course, int32_t hole);
    // Drags a row of the command's icons (a list of courses or holes)
    // sideways from the screen's middle, as a player scrolls it, until the
    // middle of the icon of the value shows; a row of one screen stays.
    void RevealInRow(int32_t command, int32_t value);

private:
    void PushButton(uint32_t type, int32_t x, int32_t y);

    std::string folder;
    Ref<Blackberry> system;
    uint32_t now = 1000000;
    // Microseconds the window is away for in the pass under way.
    uint32_t away = 0;
    int32_t passes = 0;
    bool running = false;
    std::vector<int32_t> modes;
    std::vector<std::string> errors;
};
