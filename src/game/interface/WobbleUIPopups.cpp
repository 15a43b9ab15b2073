/*
 * Draws the pop-ups before and after a hole: the opening's band at the left edge, and the results,
 * whose banner and lines drop onto the screen above a resting menu. Both run on the shared Fade,
 * from 0 to 1, and both cycle through the game's result sheet with LineIndex and LineTimer, which
 * are reset when a pop-up is entered. Drawing a line also moves the cycle on, so a pop-up should
 * be drawn once per frame.
 */
#include <cmath>

#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "game/Tumblequince.h"
#include "game/interface/WobbleUI.h"
#include "object/Clock.h"
#include "render/ScreenPainter.h"
#include "ui/Icon.h"

namespace {

// Black at the alpha, as FillRect takes it (0xRRGGBBAA).
uint32_t BlackAt(int32_t alpha) {
    return static_cast<uint32_t>(alpha) & 0xFFu;
}

// White at the alpha, as fonts take it (0xAARRGGBB).
uint32_t WhiteText(int32_t alpha) {
    return (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
}

// A missing font counts as height 0, so the layouts can still be worked out.
int32_t LineHeight(const Font* font) {
    return font ? font->lineHeight : 0;
}

// Draws at once, unlike Queue, whose texts wait for the font's Flush.
void DrawWords(Font* font, const String& text, int32_t x, int32_t y, uint32_t colour) {
    if (font && !text.IsEmpty()) {
        font->DrawText(text.Text(), x, y, colour);
    }
}

void Queue(Font* font, const String& text, int32_t x, int32_t y, uint32_t colour) {
    if (font && !text.IsEmpty()) {
        font->QueueText(text.Text(), x, y, colour);
    }
}

}  // namespace

// Takes a fraction of a full turn: 0.25 becomes about 16384 angle units, a quarter turn, and gives
// about 0.
float TurnCosine(float turns) {
    // 10430.06 angle units to the radian.
    const float radians = turns * 6.2831855f;
    return TableCos(static_cast<int32_t>(0.5f + radians * 10430.06f));
}

// With leftAligned x is the left edge, otherwise the centre of label and value together. The
// colour comes with its alpha last and is turned round for the fonts: 0xFFFFFF80 becomes
// 0x80FFFFFF.
void WobbleUI::DrawLabelValue(const RefPair<String, String>& line, int32_t x, int32_t y, bool leftAligned,
                              uint32_t rgba) {
    const uint32_t colour = (rgba >> 8) | (rgba << 24);
    // The line shown stays the same for seconds: its widths are kept.
    const int32_t wl = resultLabel.Measure(smallFont.Get(), line.key);
    if (!line.value.IsEmpty()) {
        const int32_t wv = resultValue.Measure(captionFont.Get(), line.value);
        if (!leftAligned) {
            // Widths of 60 and 40 around x = 200 put the label at 150 and the value at 210.
            x -= (wl + wv) >> 1;
        }
        DrawWords(captionFont.Get(), line.value, x + wl, y, colour);
    } else if (!leftAligned) {
        x -= wl >> 1;
    }
    DrawWords(smallFont.Get(), line.key, x, y, colour);
}

void WobbleUI::DrawResultLine(int32_t x, int32_t y, bool leftAligned) {
    if (!game || game->results.lines.Count() == 0) {
        return;
    }
    const Map<String, String>& lines = game->results.lines;
    const int32_t n = lines.Count();
    // A sheet changed behind the cycle's back starts it over.
    if (LineIndex < 0 || LineIndex >= n) {
        LineIndex = 0;
    }
    // A single line has nothing to alternate with: it stands at full strength, whatever Fade and
    // the timer say.
    if (n == 1) {
        DrawLabelValue(lines[LineIndex], x, y, leftAligned, 0xFFFFFFFFu);
        return;
    }
    LineTimer -= EngineClock()->TimeStep;
    if (LineTimer < 0) {
        // Adding the full time instead of setting it keeps the overrun, so slow frames do not
        // stretch the cycle.
        LineTimer += kLineTime;
        LineIndex = LineIndex + 1 < n ? LineIndex + 1 : 0;
    }
    const float t = static_cast<float>(LineTimer);
    const float fade = static_cast<float>(kLineFade);
    float envelope = 1.0f;
    // The timer runs down, so this is the line's end, fading out; the branch below is its
    // beginning, fading in.
    if (LineTimer < kLineFade) {
        envelope = t / fade;
    } else if (LineTimer > kLineTime - kLineFade) {
        envelope = (static_cast<float>(kLineTime) - t) / fade;
    }
    const int32_t alpha = static_cast<int32_t>(Fade * envelope * 255.0f);
    DrawLabelValue(lines[LineIndex], x, y, leftAligned, 0xFFFFFF00u | BlackAt(alpha));
}

void WobbleUI::DrawHoleStartPopup() {
    ScreenPainter* painter = ScreenPainter::Current();
    if (Fade == 0.0f || !painter) {
        return;
    }
    const float H = static_cast<float>(ScreenSize.height);
    const int32_t L20 = LineHeight(smallFont.Get());
    const int32_t L32 = LineHeight(largeFont.Get());
    const bool hasLines = game && game->results.lines.Count() > 0;
    const int32_t resultRow = static_cast<int32_t>(0.5f + 1.15f * static_cast<float>(L20));
    int32_t h = static_cast<int32_t>(static_cast<float>(L32) + 2.0f * (static_cast<float>(L20) + 5.0f + 0.025f * H));
    if (hasLines) {
        h += resultRow;
    }
    // Centres the band at 70% of the screen's height: H = 1000 and h = 100 give 650.
    const int32_t y0 = static_cast<int32_t>(0.7f * H - static_cast<float>(h >> 1));

    // A band from the left edge: solid for 100 pixels, fading over 200.
    const int32_t a = static_cast<int32_t>(Fade * 136.0f);
    painter->FillRect(0, y0, 100, h, BlackAt(a));
    const uint32_t corners[4] = {BlackAt(a), BlackAt(0), BlackAt(a), BlackAt(0)};
    painter->FillGradientRect(100, y0, 200, h, corners);

    const uint32_t colour = WhiteText(static_cast<int32_t>(Fade * 255.0f));
    const int32_t Y = static_cast<int32_t>(static_cast<float>(y0) + 0.025f * H);
    const int32_t Y2 = Y + L20 + 10 + static_cast<int32_t>(0.5f + 1.15f * static_cast<float>(L32));
    DrawWords(largeFont.Get(), holeName, 20, Y + L20 + 5, colour);
    Queue(smallFont.Get(), holeLabel, 20, Y, colour);
    Queue(smallFont.Get(), distanceText, 20, Y2, colour);
    // The queued label and distance go out here, before DrawResultLine draws directly with the
    // same font.
    if (smallFont) {
        smallFont->Flush();
    }
    if (hasLines) {
        DrawResultLine(20, Y2 + resultRow, true);
    }
}

void WobbleUI::DrawResultsPopup(Icon& banner) {
    ScreenPainter* painter = ScreenPainter::Current();
    if (!painter) {
        return;
    }
    const int32_t W = ScreenSize.width;
    const int32_t H = ScreenSize.height;
    const int32_t L20 = LineHeight(smallFont.Get());
    const int32_t b = banner.Height();
    const int32_t m = resultsMenu.Height();
    const int32_t f = (L20 >> 1) + LineHeight(captionFont.Get()) + b + m;

    // The stack drops from below and bounces at a quarter and three
    // quarters of the way; the menu stays where it rests.
    const float k = std::fabs(TurnCosine(Fade));
    // The drop is half the screen or the whole stack, whichever is more. With H = 800 and f = 300,
    // top starts at -150, rests at 250 when Fade is 0.25, is back at 50 at 0.5 and rests again
    // from 0.75 to 1 only at those ends.
    const int32_t fall = (H >> 1) > f ? H >> 1 : f;
    const int32_t off = static_cast<int32_t>(static_cast<float>(fall) * (1.0f - Fade) * k);
    const int32_t top = ((H - f) >> 1) - off;
    // The menu's centre at rest, half its height above the stack's bottom; off is left out, so it
    // does not move.
    const int32_t menuY = f - (m >> 1) + ((H - f) >> 1);
    // Placing the menu walks every button; a menu at rest stays put.
    if (resultsMenu.X() != 0 || resultsMenu.Y() != menuY) {
        const int32_t menuAt[2] = {0, menuY};
        resultsMenu.SetPosition(menuAt);
    }

    const int32_t y1 = static_cast<int32_t>(static_cast<float>(top) + 0.56f * static_cast<float>(b));
    // The band ends at menuY - off, so it travels with the banner and reaches the menu's centre at
    // rest.
    painter->FillRect(0, y1, W, menuY - y1 - off, BlackAt(102));
    const int32_t bannerAt[2] = {W >> 1, top + (b >> 1)};
    banner.SetPosition(bannerAt);
    banner.DrawImages(uiTexture.Get());
    DrawResultLine(W >> 1, top + b + (L20 >> 1), false);
}
