/*
 * Drives a ConsoleIO through keys and drawn frames and checks what it shows, remembers and runs. A
 * test console notes the lines it would run, while a noting font and painter record the text and
 * rectangles that Draw asks for. The fixture installs font, painter, keyboard and a 640 by 480
 * screen as globals, so they have to be in place before a console is toggled. Toggle only starts a
 * slide; the panel then moves one clock step per Draw, which tests call by hand or leave to
 * Settle.
 */
#include "ui/ConsoleIO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SilentFont.h"
#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "render/Font.h"
#include "scene/Renderer.h"
#include "render/ScreenPainter.h"
#include "ui/Joystick.h"
#include "ui/InputTesting.h"
#include "ui/UIScheme.h"

namespace {

// A font that notes what it is asked to draw.
class ConsoleNotingFont : public SilentFont {
public:
    struct Drawn {
        std::string text;
        int32_t x;
        int32_t y;
        uint32_t colour;
    };

    // The expected rows lie 17 pixels apart, this height plus one, so a change here shifts both
    // the rows and the fade the tests work out.
    ConsoleNotingFont() { lineHeight = 16; }

    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override {
        // The text is copied, so the note stays good after the caller's String is gone. The empty
        // literal stands in for a null text pointer, which std::string does not accept.
        drawn.push_back({std::string(text.Text() ? text.Text() : "", static_cast<size_t>(text.Length())), x, y,
                         colour});
    }

    std::vector<Drawn> drawn;
};

// A painter that notes the rectangles it fills.
class NotingPainter : public ScreenPainter {
public:
    struct Fill {
        int32_t x, y, width, height;
        uint32_t colours[4];
    };

    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override {
        // The colours arrive as a bare pointer, so the four values are copied out rather than the
        // pointer kept.
        fills.push_back({x, y, width, height, {colours[0], colours[1], colours[2], colours[3]}});
    }

    std::vector<Fill> fills;
};

// A console whose typed lines are noted instead of run.
class TestConsole : public ConsoleIO {
public:
    // Enter ends up here with the typed text alone, without the prompt, so no script has to exist
    // for a line to be "run".
    void RunLine(const char* text, int32_t length) override { ran.emplace_back(text, static_cast<size_t>(length)); }

    void Type(const std::string& text) {
        for (char c : text) {
            // The cast keeps characters above 127 from turning into negative key codes where char
            // is signed.
            KeyDown(static_cast<unsigned char>(c), 0);
        }
    }
    void Enter(const std::string& text) {
        Type(text);
        KeyDown(kEnter, 0);
    }
    // Draws frames until the panel rests or leaves; the frames drawn.
    int Settle(int limit = 1000) {
        int frames = 0;
        int32_t last = y;
        Renderer renderer;
        while (frames < limit && Overlay::IsShown(this)) {
            Draw(renderer);
            ++frames;
            // Rest is recognised by a frame that leaves y unchanged, so opening takes one frame
            // more than the moves: from 475 to 280 by fives is 39 moves, and the 40th notices.
            // While kClosing is set an unmoved y does not end the loop; only leaving the overlay
            // list or reaching the limit does.
            if (y == last && !(flags & kClosing)) {
                break;
            }
            last = y;
        }
        return frames;
    }
    // The text of the line echoed at a ring position.
    std::string LineAt(int32_t position) const {
        // A line in the ring ends at a zero byte and may cross the buffer's end, so the index
        // wraps from size - 1 to 0. The position must be the start of a line; the -1 of an unused
        // history slot must not be passed.
        std::string text;
        for (int32_t p = position; ring.buffer[p]; p = (p + 1) % ring.size) {
            text += ring.buffer[p];
        }
        return text;
    }
    int32_t GetY() const { return y; }
    int32_t GetHeight() const { return height; }
    int32_t GetWidth() const { return width; }

    std::vector<std::string> ran;
};

class Consoles : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ScreenSize;
        savedStep = EngineClock()->TimeStep;
        ScreenSize = {640, 480};
        EngineClock()->TimeStep = 16;
        CurrentKeyboardDevice() = &keyboard;
        services.AddDevice(&keyboard);
        ScreenPainter::SetCurrent(&painter);
        scheme = new UIScheme();
        // The console takes its font from this slot of the current scheme, which is why a test
        // that wants no font removes the scheme before making its console.
        scheme->SetFont(font.Get(), UIScheme::kConsoleSlot);
        CurrentUIScheme() = scheme;
    }
    void TearDown() override {
        // Cleared while the fixture's members still exist; left set, the device and painter
        // globals would point at objects destroyed with the fixture.
        CurrentUIScheme() = nullptr;
        CurrentKeyboardDevice() = nullptr;
        ScreenPainter::SetCurrent(nullptr);
        ScreenSize = saved;
        EngineClock()->TimeStep = savedStep;
    }

    ScreenDimensions saved = {0, 0};
    int32_t savedStep = 0;
    Keyboard keyboard;
    TestInputServices services;
    NotingPainter painter;
    Ref<ConsoleNotingFont> font = new ConsoleNotingFont();
    Ref<UIScheme> scheme;
};

}  // namespace

TEST_F(Consoles, ThePanelSlidesDownRestsAndSlidesOut) {
    TestConsole console;
    EXPECT_FALSE(Overlay::IsShown(&console));
    console.Toggle();
    ASSERT_TRUE(Overlay::IsShown(&console));
    EXPECT_TRUE(console.IsAttachedTo(&keyboard));
    EXPECT_EQ(console.GetFont(), font.Get());
    EXPECT_EQ(console.PanelHeight(), 192);
    // The console's y counts upwards from the bottom of the screen, so 480 puts the panel just
    // above the visible area. Its width is the screen's 640 less 8 at either side.
    EXPECT_EQ(console.GetY(), 480);
    EXPECT_EQ(console.GetWidth(), 624);
    EXPECT_EQ(console.SlideStep(), 5);

    Renderer renderer;
    console.Draw(renderer);
    // One step of 5 takes y from 480 to 475, and the height covers only the visible part, 480 -
    // 475 = 5. At rest, 280 + 192 = 472 leaves a gap of 8 below the screen's top.
    EXPECT_EQ(console.GetY(), 475);
    EXPECT_EQ(console.GetHeight(), 5);
    ASSERT_EQ(painter.fills.size(), 1u);
    const NotingPainter::Fill& fill = painter.fills[0];
    // Drawn in the System's rows, counted from the top: the first five rows,
    // dark along the screen's top edge.
    EXPECT_EQ(fill.x, 8);
    EXPECT_EQ(fill.y, 0);
    EXPECT_EQ(fill.width, 624);
    EXPECT_EQ(fill.height, 5);
    EXPECT_EQ(fill.colours[0], 187u);
    EXPECT_EQ(fill.colours[1], 187u);
    EXPECT_EQ(fill.colours[2], 0u);
    EXPECT_EQ(fill.colours[3], 0u);

    console.Settle();
    EXPECT_EQ(console.GetY(), 280);
    EXPECT_EQ(console.GetHeight(), 192);

    // The console key detaches at once; the panel leaves the list only when
    // it has slid out above the top.
    console.KeyDown(InputHandler::kConsoleKey, 0);
    EXPECT_FALSE(console.IsAttachedTo(&keyboard));
    EXPECT_TRUE(Overlay::IsShown(&console));
    console.Draw(renderer);
    EXPECT_EQ(console.GetY(), 285);
    EXPECT_TRUE(Overlay::IsShown(&console));
    console.Settle();
    EXPECT_FALSE(Overlay::IsShown(&console));
    EXPECT_FALSE(console.GetFlags() & ConsoleIO::kClosing);
}

TEST_F(Consoles, AToggleWhileClosingTurnsThePanelBack) {
    TestConsole console;
    console.Toggle();
    console.Settle();
    console.Toggle();
    EXPECT_TRUE(console.GetFlags() & ConsoleIO::kClosing);
    // Still attached: only the console key detaches.
    EXPECT_TRUE(console.IsAttachedTo(&keyboard));
    Renderer renderer;
    console.Draw(renderer);
    EXPECT_EQ(console.GetY(), 285);
    // The panel turns round where it stands, from 285 back to 280, without first sliding out.
    // Toggle changes only the flag; the next Draw makes the move.
    console.Toggle();
    EXPECT_FALSE(console.GetFlags() & ConsoleIO::kClosing);
    console.Draw(renderer);
    EXPECT_EQ(console.GetY(), 280);
}

TEST_F(Consoles, TheSlideStepFollowsTheClock) {
    TestConsole console;
    // Nothing toggles the panel in this test, so it is laid out by hand before the step is asked
    // for.
    console.Layout();
    struct Case {
        int32_t step;
        // The values fit 0.32 pixels per millisecond, cut to whole pixels but at least 1: 16 ms
        // gives 5.12 and so 5, 100 ms gives 32, and 3 ms gives 0.96, raised to 1. The minimum
        // keeps the panel moving even when the clock's step is 0.
        int32_t slide;
    } cases[] = {{16, 5}, {0, 1}, {3, 1}, {100, 32}};
    for (const Case& c : cases) {
        EngineClock()->TimeStep = c.step;
        EXPECT_EQ(console.SlideStep(), c.slide) << c.step;
    }
}

TEST_F(Consoles, TheKeyboardIsLeftAloneForANoticeOrWhileTheIgnoredKeyIsHeld) {
    TestConsole held;
    // The key has to be down before Toggle, since that is when attaching is decided. It is
    // released afterwards so that the second half depends on kNotice alone.
    keyboard.SetHeld(ConsoleIO::kIgnored, true);
    held.Toggle();
    EXPECT_TRUE(Overlay::IsShown(&held));
    EXPECT_FALSE(held.IsAttachedTo(&keyboard));
    keyboard.SetHeld(ConsoleIO::kIgnored, false);

    TestConsole noticed;
    noticed.AttachToAll(InputHandler::kNotice);
    EXPECT_TRUE(Overlay::IsShown(&noticed));
    EXPECT_FALSE(noticed.IsAttachedTo(&keyboard));
}

TEST_F(Consoles, TheCommandLineHoldsAtMost124TypedCharacters) {
    TestConsole console;
    EXPECT_STREQ(console.CommandLine(), "> ");
    console.KeyDown(ConsoleIO::kBackspace, 0);
    EXPECT_EQ(console.TypedLength(), 0);

    // TypedLength leaves out the two characters of the prompt, so a full line is 126 characters
    // long. A further character is dropped rather than replacing the last, and Backspace on an
    // empty line stops short of the prompt.
    const std::string full(124, 'a');
    console.Type(full);
    EXPECT_EQ(console.TypedLength(), 124);
    console.Type("b");
    EXPECT_EQ(console.TypedLength(), 124);
    EXPECT_EQ(std::string(console.CommandLine()), "> " + full);
    console.KeyDown(ConsoleIO::kBackspace, 0);
    EXPECT_EQ(console.TypedLength(), 123);
    EXPECT_EQ(std::string(console.CommandLine()), "> " + std::string(123, 'a'));

    // The hot keys are taken, never typed; the ignored key does nothing.
    console.KeyDown(InputHandler::kScreenshotKey, 0);
    console.KeyDown(ConsoleIO::kIgnored, 0);
    EXPECT_EQ(console.TypedLength(), 123);
    EXPECT_EQ(console.KeyDown('x', 0), 1);
}

TEST_F(Consoles, EnterEchoesRemembersAndRunsTheLine) {
    TestConsole console;
    // Scrolling first means the zero offset at the end is checked after a scroll key, not on an
    // untouched console.
    console.KeyDown(ConsoleIO::kScrollBack, 0);
    // The echo will begin at the present write position. A history slot holds that ring position,
    // not a copy of the text, so recalling a line depends on its echo.
    const int32_t start = console.Ring().writePosition;
    console.Enter("Print(1)");
    EXPECT_EQ(console.LineAt(start), "> Print(1)");
    EXPECT_EQ(console.Ring().lineStart, start);
    EXPECT_EQ(console.HistorySlot(9), start);
    EXPECT_EQ(console.HistoryCursor(), 9);
    ASSERT_EQ(console.ran, std::vector<std::string>{"Print(1)"});
    EXPECT_EQ(console.TypedLength(), 0);
    EXPECT_STREQ(console.CommandLine(), "> ");
    EXPECT_EQ(console.ScrollOffset(), 0);
}

TEST_F(Consoles, TheHistoryKeepsTenLinesAndRecallsThem) {
    TestConsole console;
    // Nothing to recall yet.
    console.KeyDown(ConsoleIO::kHistoryPrevious, 0);
    EXPECT_EQ(console.TypedLength(), 0);

    // The same line twice keeps one slot, with the newer position.
    console.Enter("a");
    // A repeated line is echoed again, so its slot has to move on to the second echo while slot 8
    // stays unused at -1.
    const int32_t second = console.Ring().writePosition;
    console.Enter("a");
    EXPECT_EQ(console.HistorySlot(9), second);
    EXPECT_EQ(console.HistorySlot(8), -1);

    // Slots fill downwards from 9: "b" goes to slot 8 and "j" to slot 0. That gives the 'j' - slot
    // below, with 'a' for slot 9.
    for (int i = 1; i < 10; ++i) {
        console.Enter(std::string(1, static_cast<char>('a' + i)));
    }
    for (int slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(console.LineAt(console.HistorySlot(slot)), "> " + std::string(1, static_cast<char>('j' - slot)));
    }
    // The eleventh replaces the oldest ("a", in slot 9).
    console.Enter("k");
    EXPECT_EQ(console.HistoryCursor(), 9);
    EXPECT_EQ(console.LineAt(console.HistorySlot(9)), "> k");
    EXPECT_EQ(console.LineAt(console.HistorySlot(8)), "> b");

    // Recall the line under the cursor, then step to the next used slot
    // down (wrapping) or up.
    console.KeyDown(ConsoleIO::kHistoryPrevious, 0);
    EXPECT_STREQ(console.CommandLine(), "> k");
    EXPECT_EQ(console.HistoryCursor(), 8);
    console.KeyDown(ConsoleIO::kHistoryPrevious, 0);
    EXPECT_STREQ(console.CommandLine(), "> b");
    console.KeyDown(ConsoleIO::kHistoryNext, 0);
    EXPECT_STREQ(console.CommandLine(), "> c");
    EXPECT_EQ(console.HistoryCursor(), 8);
}

TEST_F(Consoles, TheNewestLinesShowBelowTheCommandLineFading) {
    TestConsole console;
    console.Toggle();
    console.Settle();
    for (int i = 1; i <= 5; ++i) {
        console << "line " << i << EndLine;
    }
    console.Type("go");
    Renderer renderer;
    // Settle's frames have drawn text too; clearing makes index 0 this frame's command line, with
    // the newest echoed line at index 1.
    font->drawn.clear();
    console.Draw(renderer);
    ASSERT_GE(font->drawn.size(), 6u);
    const ConsoleNotingFont::Drawn& command = font->drawn[0];
    EXPECT_EQ(command.text, "> go");
    EXPECT_EQ(command.x, 16);
    // The panel rests 8 rows below the screen's top, the command line 8
    // rows inside it; rows count down from the top.
    EXPECT_EQ(command.y, 8 + 8);
    EXPECT_EQ(command.colour, 0xFFFFFFFFu);
    // Whole-number division gives 3179 / 192 = 16, so the alphas in the top byte run 255, 239,
    // 223, 207, 191.
    const int32_t fade = 187 * 17 / 192;
    for (int i = 0; i < 5; ++i) {
        const ConsoleNotingFont::Drawn& line = font->drawn[1 + i];
        EXPECT_EQ(line.text, "line " + std::to_string(5 - i));
        EXPECT_EQ(line.y, command.y + 17 * (i + 1));
        EXPECT_EQ(line.colour >> 24, static_cast<uint32_t>(255 - fade * i));
    }
    // Lines are drawn only while they lie above the panel's bottom.
    EXPECT_LT(font->drawn.back().y + 16, 480 - 280);

    // Scrolled back by three, the three newest are not shown.
    for (int i = 0; i < 3; ++i) {
        console.KeyDown(ConsoleIO::kScrollBack, 0);
    }
    font->drawn.clear();
    console.Draw(renderer);
    ASSERT_GE(font->drawn.size(), 3u);
    EXPECT_EQ(font->drawn[1].text, "line 2");
    EXPECT_EQ(font->drawn[2].text, "line 1");
    // Two more steps forward than were taken back, so the offset must stop at 0 instead of
    // reaching -2.
    for (int i = 0; i < 5; ++i) {
        console.KeyDown(ConsoleIO::kScrollForward, 0);
    }
    EXPECT_EQ(console.ScrollOffset(), 0);
}

TEST_F(Consoles, ALineRunningPastTheRingsEndIsDrawnWhole) {
    TestConsole console;
    console.Toggle();
    console.Settle();
    // This has to be a reference: the loop below waits for writePosition to change as lines are
    // added, and a copy would never move.
    const TextRing& ring = console.Ring();
    while (ring.writePosition < TextRing::kSize - 10) {
        console << "filler" << EndLine;
    }
    // These 31 characters start within the ring's last ten places, so they have to wrap. The small
    // write position checked next proves that they did.
    console << "a line that runs round the ring" << EndLine;
    ASSERT_LT(ring.writePosition, 40);
    Renderer renderer;
    font->drawn.clear();
    console.Draw(renderer);
    ASSERT_GE(font->drawn.size(), 3u);
    EXPECT_EQ(font->drawn[1].text, "a line that runs round the ring");
    EXPECT_EQ(font->drawn[2].text, "filler");
}

TEST_F(Consoles, WithoutAFontThePanelIsDrawnWithoutText) {
    // The fixture's font still exists, so its empty list shows that nothing was drawn through it,
    // while the panel's one rectangle is still filled.
    CurrentUIScheme() = nullptr;
    TestConsole console;
    console.Toggle();
    EXPECT_EQ(console.GetFont(), nullptr);
    Renderer renderer;
    console.Draw(renderer);
    EXPECT_EQ(painter.fills.size(), 1u);
    EXPECT_TRUE(font->drawn.empty());
}
