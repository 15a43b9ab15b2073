/*
 * Shows the log in a panel that slides down from the top of the screen, with the command line at
 * its top and log lines below, newest first. Draw also drives the slide and hides the panel once
 * it has closed. KeyDown edits typedText; Enter echoes the command line into the log's ring,
 * remembers it and then runs it. The history holds ring positions rather than text, so
 * RecallCommand reads a command back out of the ring.
 */
#include "ui/ConsoleIO.h"

#include <cstring>

#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "render/Font.h"
#include "render/ScreenPainter.h"
#include "ui/Joystick.h"
#include "ui/UIScheme.h"

namespace {

// Drawn after the frame-rate overlay (1).
constexpr int16_t kPriority = 3;
// Black, at alpha 187 along the top edge and fully transparent along the
// bottom one (0xRRGGBBAA; top left, top right, bottom left, bottom right).
constexpr uint32_t kShade[4] = {187, 187, 0, 0};
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// An echoed command line has this many characters before the command itself; RecallCommand skips
// them.
constexpr int32_t kPrompt = 2;

int32_t Smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}

int32_t Larger(int32_t a, int32_t b) {
    return a > b ? a : b;
}

}  // namespace

ConsoleIO::ConsoleIO() : Overlay(kPriority) {
    x = 8;
    height = 0;
}

// The font goes first; the input handler and overlay parts then leave the
// devices and the shown list, before the log itself.
ConsoleIO::~ConsoleIO() {
    font = nullptr;
}

void ConsoleIO::Toggle() {
    AttachToAll(0);
}

// Opens the panel, or starts closing it when it is already open. A call during closing clears the
// flag and opens it again. With kNotice the panel appears without taking the keyboard.
void ConsoleIO::AttachToAll(int32_t mode) {
    if (Overlay::IsShown(this) && !(flags & kClosing)) {
        flags |= kClosing;
        return;
    }
    flags &= ~kClosing;
    if (!font) {
        AcquireFont();
    }
    Overlay::Show(this);
    Keyboard* keyboard = CurrentKeyboardDevice();
    if (mode != kNotice && keyboard && !keyboard->IsHeld(kIgnored)) {
        Attach(keyboard, mode);
    }
}

// Tries the current scheme, then a newly made one, then the painter's first font. If all fail font
// stays null: Draw shows only the shade, and the next opening tries again.
void ConsoleIO::AcquireFont() {
    if (UIScheme* scheme = CurrentUIScheme()) {
        font = scheme->GetFont(UIScheme::kConsoleSlot);
    }
    if (!font) {
        const Ref<Object> made(Class::CreateByName(String::Wrap("SystemUI")));
        if (made && made->IsA(UIScheme::StaticClass())) {
            font = static_cast<UIScheme*>(made.Get())->GetFont(UIScheme::kConsoleSlot);
        }
    }
    if (!font) {
        if (ScreenPainter* painter = ScreenPainter::Current()) {
            font = painter->FirstFont();
        }
    }
}

void ConsoleIO::Layout() {
    panelHeight = static_cast<int32_t>(0.4f * static_cast<float>(ScreenSize.height));
    // Places the panel just out of view, so that Draw has the whole distance to slide. The 16
    // taken off the width leaves 8 pixels on each side, matching x.
    y = ScreenSize.height;
    width = ScreenSize.width - 16;
}

int32_t ConsoleIO::SlideStep() const {
    // A full slide takes 600 units of TimeStep: a panel of 240 and a TimeStep of 25 give 240 * 25
    // * 1000 / 600000 = 10 pixels. A result of 0 becomes 1, so the slide cannot stall.
    const int64_t step = static_cast<int64_t>(panelHeight) * EngineClock()->TimeStep * 1000 / 600000;
    return step == 0 ? 1 : static_cast<int32_t>(step);
}

void ConsoleIO::Draw(Renderer&) {
    const int32_t screenHeight = ScreenSize.height;
    const int32_t step = SlideStep();
    if (flags & kClosing) {
        y += step;
        if (y >= screenHeight) {
            flags &= ~kClosing;
            Overlay::Hide(this);
            return;
        }
        // Only the part already on the screen is filled. On a screen 600 high with a panel of 240,
        // y = 590 gives 10 rows from row 0; at rest y is 352 and all 240 rows start at row 8.
        height = Smaller(panelHeight, screenHeight - y);
    } else if (y >= screenHeight - panelHeight - 7) {
        // The resting place leaves 8 pixels above the panel.
        y = Larger(y - step, screenHeight - panelHeight - 8);
        height = Smaller(panelHeight, screenHeight - y);
    }
    // The panel's place counts up from the bottom of the screen; the
    // System draws with rows counted down from the top.
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        painter->FillGradientRect(x, screenHeight - y - height, width, height, kShade);
    }
    if (!font) {
        return;
    }
    const int32_t lineHeight = font->lineHeight;
    // Measured from panelHeight, not the visible height, so the text slides along with the panel.
    const int32_t commandY = y + panelHeight - lineHeight - 8;
    font->DrawText(commandLine, x + 8, screenHeight - commandY - lineHeight, kWhite);

    // The newest lines below the command line, each older one fainter.
    ring.cursor = ring.lineStart = ring.writePosition;
    for (int32_t skipped = 0; skipped < scrollOffset; ++skipped) {
        if (PreviousLine() == 0) {
            return;
        }
    }
    // Spreads a loss of 187 over the panel's height: with a line height of 15 and a panel of 240
    // each line loses 187 * 16 / 240 = 12, so alpha runs 255, 243, 231.
    const int32_t fade = panelHeight > 0 ? 187 * (lineHeight + 1) / panelHeight : 0;
    int32_t alpha = 255;
    for (int32_t lineY = commandY - (lineHeight + 1); lineY > y; lineY -= lineHeight + 1) {
        if (PreviousLine() == 0) {
            return;
        }
        // Alpha is the top byte here, whereas the shade's corner colours carry it in the lowest.
        const uint32_t colour = (static_cast<uint32_t>(alpha) << 24) | (kWhite & 0xFFFFFFu);
        font->DrawString(RingLine(), x + 8, screenHeight - lineY - lineHeight, colour);
        alpha = Larger(alpha - fade, 0);
    }
}

String ConsoleIO::RingLine() const {
    // A ring holds at most its size of characters: a line without a NUL
    // ends where the walk comes round.
    if (!ring.buffer || ring.size <= 0) {
        return String();
    }
    const int32_t start = ring.cursor;
    int32_t length = 0;
    while (length < ring.size && ring.buffer[(start + length) % ring.size]) {
        ++length;
    }
    // The characters before the ring's end. In a ring of 100, a line of 12 starting at 95 has 5
    // here and 7 more from the ring's start.
    const int32_t straight = Smaller(length, ring.size - start);
    if (straight == length) {
        return String::WrapData(ring.buffer + start, length);
    }
    // A line that runs past the ring's end continues at its start.
    String line = String::Copy(ring.buffer + start, straight);
    line.Append(String::WrapData(ring.buffer, length - straight));
    return line;
}

int32_t ConsoleIO::KeyDown(int32_t key, int32_t value) {
    switch (key) {
        case kBackspace:
            if (typedLength > 0) {
                typedText[--typedLength] = 0;
            }
            break;
        case kEnter: {
            // Taken before the echo moves the write position, so it marks where the echoed line
            // starts. The command is remembered before it runs, as its output may write to the
            // ring, and typedText is cleared only after the runner has read it.
            const int32_t echoed = ring.writePosition;
            AppendText(commandLine);
            EndLine();
            ring.lineStart = ring.cursor = echoed;
            RememberCommand(echoed);
            RunLine(typedText, typedLength);
            scrollOffset = 0;
            typedLength = 0;
            typedText[0] = 0;
            break;
        }
        case kIgnored:
            break;
        case kScrollBack:
            ++scrollOffset;
            break;
        case kScrollForward:
            scrollOffset = Larger(scrollOffset - 1, 0);
            break;
        case kHistoryPrevious:
        case kHistoryNext:
            if (history[historyCursor] >= 0) {
                RecallCommand(key == kHistoryPrevious ? -1 : 1);
            }
            break;
        case kConsoleKey:
            // Lets go of the input devices at once, while the panel is still sliding away.
            flags |= kClosing;
            DetachFromAll();
            break;
        default:
            // The base handler has first refusal; what it leaves is typed. The terminator is
            // rewritten after each character, so typedText needs room for kMaxTyped characters and
            // one more.
            if (!InputHandler::KeyDown(key, value) && typedLength < kMaxTyped) {
                typedText[typedLength++] = static_cast<char>(key);
                typedText[typedLength] = 0;
            }
            break;
    }
    return 1;
}

namespace {

ConsoleIO::LineRunner lineRunner = nullptr;

Console* MakeConsole() {
    return new ConsoleIO();
}

// Installed before main runs, so the first use of the log makes the panel.
const bool kMakerInstalled = (Console::SetMaker(&MakeConsole), true);

}  // namespace

void ConsoleIO::SetLineRunner(LineRunner runner) {
    lineRunner = runner;
}

void ConsoleIO::RunLine(const char* text, int32_t length) {
    // Until a runner is set, a command is echoed and remembered but does nothing.
    if (lineRunner) {
        lineRunner(text, length);
    }
}

bool ConsoleIO::SameLine(int32_t entry, int32_t position) const {
    // Bounded by the ring's size, so two lines without a terminator still end the comparison, as
    // equal.
    for (int32_t i = 0; i < ring.size; ++i) {
        const char a = ring.buffer[(entry + i) % ring.size];
        const char b = ring.buffer[(position + i) % ring.size];
        if (a != b) {
            return false;
        }
        if (a == 0) {
            return true;
        }
    }
    return true;
}

void ConsoleIO::RememberCommand(int32_t position) {
    for (int32_t slot = kHistorySize - 1; slot >= 0; --slot) {
        if (history[slot] >= 0 && SameLine(history[slot], position)) {
            // A repeated command keeps its one slot but points at the newest echo, which the ring
            // will overwrite last.
            history[slot] = position;
            historyCursor = slot;
            return;
        }
    }
    for (int32_t slot = kHistorySize - 1; slot >= 0; --slot) {
        if (history[slot] < 0) {
            history[slot] = position;
            historyCursor = slot;
            return;
        }
    }
    // Full: the entry furthest behind the new one goes, the higher slot on
    // equal distances.
    int32_t oldest = -1;
    int32_t furthest = 0;
    for (int32_t slot = kHistorySize - 1; slot >= 0; --slot) {
        // How far the entry lies behind the new one, going round the ring. In a ring of 1000,
        // position 50 and an entry at 900 give -850, then 150.
        const int32_t distance = ((position - history[slot]) % ring.size + ring.size) % ring.size;
        if (distance > furthest) {
            furthest = distance;
            oldest = slot;
        }
    }
    // Reached when every entry stands at the new position itself, since a distance of 0 is never
    // picked.
    if (oldest < 0) {
        oldest = historyCursor;
    }
    history[oldest] = position;
    historyCursor = oldest;
}

void ConsoleIO::RecallCommand(int32_t direction) {
    // Copies the entry under the cursor first and moves the cursor afterwards, so the first recall
    // after Enter brings back the command just run, in either direction.
    const int32_t entry = history[historyCursor];
    if (entry < 0 || !ring.buffer || ring.size <= 0) {
        return;
    }
    int32_t n = 0;
    for (int32_t p = (entry + kPrompt) % ring.size; n < kMaxTyped && ring.buffer[p]; p = (p + 1) % ring.size) {
        typedText[n++] = ring.buffer[p];
    }
    typedLength = n;
    typedText[n] = 0;
    for (int32_t step = 1; step < kHistorySize; ++step) {
        // Adding the size before the second remainder keeps a step below slot 0 in range: with 8
        // slots, -1 becomes 7. Empty slots are passed over, and with no other entry the cursor
        // stays.
        const int32_t slot = ((historyCursor + direction * step) % kHistorySize + kHistorySize) % kHistorySize;
        if (history[slot] >= 0) {
            historyCursor = slot;
            return;
        }
    }
}
