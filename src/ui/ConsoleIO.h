#pragma once

#include <cstdint>

#include "core/Console.h"
#include "core/Ref.h"
#include "render/Overlay.h"
#include "ui/InputHandler.h"

class Font;

// The one concrete console: the log, and at the same time the panel that
// shows it over the scene and the input handler that takes typed lines.
// Toggled by the console key, it slides down from the top of the screen,
// shows the newest lines of the log ring under a "> " command line, fading
// as they get older, and takes typed text; Enter echoes the line into the
// log, remembers it in a ten-slot history and runs it as a script.
//
// Screen coordinates are pixels with the origin at the bottom left, y
// growing upward; the panel waits just above the top edge while hidden.
class ConsoleIO : public Console, public Overlay, public InputHandler {
public:
    // Keys the console takes for itself.
    static constexpr int32_t kBackspace = 8;
    static constexpr int32_t kEnter = 10;
    static constexpr int32_t kIgnored = 224;
    static constexpr int32_t kScrollBack = 229;
    static constexpr int32_t kScrollForward = 230;
    static constexpr int32_t kHistoryPrevious = 231;
    static constexpr int32_t kHistoryNext = 232;
    // The flags bit of a panel sliding out.
    static constexpr int32_t kClosing = 0x80;
    static constexpr int32_t kMaxTyped = kCommandLineSize - 4;

    // Not shown, 8 pixels from the left edge, nothing of it on screen.
    ConsoleIO();
    ~ConsoleIO() override;

    // Opens the panel, or closes an open one.
    void Toggle() override;
    // An open panel starts closing. Otherwise the panel opens (a closing one
    // turns back), and unless the mode is a notice or the keyboard holds the
    // ignored key, the console hears the keyboard first.
    void AttachToAll(int32_t mode) override;

    // The panel's height and width for the screen, waiting above its top.
    void Layout() override;
    // Slides the panel by one step, then fills it and writes the command
    // line and as many log lines as fit.
    void Draw(Renderer& renderer) override;
    // Every key is taken.
    int32_t KeyDown(int32_t key, int32_t value) override;

    // Puts the ring position of a new echoed line into the history.
    void RememberCommand(int32_t position);
    // Copies the history entry under the history cursor into the typed text,
    // then moves the cursor by the direction (-1 or 1) to the next used slot.
    void RecallCommand(int32_t direction);

    // The slide of one drawn frame at the clock's current step: the panel
    // moves its own height in 600 ms, at least 1 pixel a frame.
    int32_t SlideStep() const;

    const char* CommandLine() const { return commandLine; }
    int32_t TypedLength() const { return typedLength; }
    int32_t HistorySlot(int32_t i) const { return history[i]; }
    int32_t HistoryCursor() const { return historyCursor; }
    int32_t ScrollOffset() const { return scrollOffset; }
    int32_t PanelHeight() const { return panelHeight; }
    Font* GetFont() const { return font; }

    // How typed lines run: the script machine's runner, which the system
    // installs at start-up; until then a typed line is only echoed.
    using LineRunner = void (*)(const char* text, int32_t length);
    static void SetLineRunner(LineRunner runner);

protected:
    // Runs a typed line as a script.
    virtual void RunLine(const char* text, int32_t length);

private:
    // The first font of the UI scheme, of a "SystemUI" scheme, or the first
    // font the resources offer.
    void AcquireFont();
    // The ring's line from its cursor up to the NUL, unwrapped.
    String RingLine() const;
    // Whether the entry's line reads as the line at the position.
    bool SameLine(int32_t entry, int32_t position) const;

    Ref<Font> font;
};
