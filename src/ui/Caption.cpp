/*
 * Splits a caption into at most two lines and stores each line's offset from the widget's
 * position, so that testing and drawing need only subtractions. Set must come first: Visible and
 * Queue rely on the font, lines and offsets it leaves. Offsets are subtracted, so a larger y
 * offset puts a line higher on the screen.
 */
#include "ui/Caption.h"

#include <cstdlib>

#include "core/Console.h"
#include "render/Font.h"
#include "ui/Label.h"

namespace {

// One of the searches for a break: keeps the candidate nearest the middle,
// strictly nearer than the best so far, so ties keep the earlier one.
template <typename Qualifies>
int32_t Nearest(const Font& font, const char* text, int32_t length, int32_t half, int32_t after, Qualifies qualifies) {
    int32_t best = half;
    int32_t at = -1;
    int32_t before = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (qualifies(text[i])) {
            const int32_t distance = std::abs(before - half);
            if (distance < best) {
                best = distance;
                at = i + after;
            }
        }
        before += font.Advance(text[i]);
    }
    return at;
}

int32_t LineWidth(const Font& font, const String& line) {
    return line.IsEmpty() ? 0 : Label::TextWidth(font, line.Text(), line.Length());
}

}  // namespace

// Each later search runs only when the one before found nothing, so an off-centre space still
// beats a central comma. With every character 10 wide, "AB CDE F" has a half of 40 and spaces
// starting at 20 and 60; both are 20 away, and the earlier, position 2, wins.
int32_t Caption::FindBreak(const Font& font, const char* text, int32_t length, int32_t textWidth) {
    const int32_t half = textWidth >> 1;
    int32_t at = Nearest(font, text, length, half, 0, [](char c) { return c == ' '; });
    if (at < 0) {
        // The mark stays at the end of line 1.
        at = Nearest(font, text, length, half, 1, [](char c) { return c == '\'' || c == ',' || c == '-'; });
    }
    if (at < 0) {
        at = Nearest(font, text, length, half, 0, [](char c) { return c >= 'A' && c <= 'Z'; });
    }
    return at;
}

void Caption::Set(const String& text, Font* font_, int32_t pictureWidth, int32_t pictureHeight) {
    font = font_;
    // Cleared before the font check, so a failed Set leaves nothing of the earlier text to show.
    line1 = String();
    line2 = String();
    if (!font) {
        // Every measure below comes from the font.
        Log() << "**ERR** " << "TextWidget::SetText has no font" << EndLine;
        width = 0;
        return;
    }
    const int32_t w = LineWidth(*font, text);
    int32_t at = -1;
    if (!text.IsEmpty() && static_cast<float>(w) > 0.6f * static_cast<float>(pictureWidth)) {
        at = FindBreak(*font, text.Text(), text.Length(), w);
    }
    if (at < 0) {
        line1 = text;
    } else {
        line1 = text.SubString(0, at);
        line2 = text.SubString(text.Text()[at] == ' ' ? at + 1 : at, -1);
    }
    const int32_t w1 = LineWidth(*font, line1);
    const int32_t w2 = LineWidth(*font, line2);
    width = (w1 > w2 ? w1 : w2) + 4;
    line1X = w1 >> 1;
    if (!line2.IsEmpty()) {
        line2X = w2 >> 1;
    }
    const int32_t lh = font->lineHeight;
    const bool twoLines = !line2.IsEmpty();
    switch (placement) {
        case CaptionPlacement::kCentre:
            if (twoLines) {
                // Halving and doubling rounds an odd height down, yet the lines stay exactly one
                // height apart: a line height of 15 gives offsets 14 and -1.
                line1Y = 2 * (lh >> 1);
                line2Y = 2 * (lh >> 1) - lh;
            } else {
                line1Y = lh >> 1;
            }
            break;
        case CaptionPlacement::kBottom: {
            // Puts the last line's lower edge 2 pixels inside the picture's bottom. For a picture
            // 100 high and a line height of 16, e is -32: the line covers y + 32 to y + 48, and
            // the picture ends at y + 50.
            const int32_t e = lh + 2 + ((-pictureHeight) >> 1);
            if (twoLines) {
                line2Y = e;
                line1Y = e + lh;
            } else {
                line1Y = e;
            }
            break;
        }
        case CaptionPlacement::kTop:
            line1Y = (pictureHeight >> 1) - 2;
            if (twoLines) {
                line2Y = line1Y + lh;
            }
            break;
    }
}

bool Caption::Visible(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) const {
    if (!font || line1.IsEmpty()) {
        return false;
    }
    const bool twoLines = !line2.IsEmpty();
    const int32_t hx = twoLines && line2X > line1X ? line2X : line1X;
    if (x + hx < 0 || x - hx >= screenWidth) {
        return false;
    }
    // Each line is one line height tall from its top.
    const int32_t lh = font->lineHeight;
    const int32_t top1 = y - line1Y;
    if (top1 < screenHeight && top1 + lh > 0) {
        return true;
    }
    // With one line, line2Y may be left from an earlier text, so the result counts only when there
    // are two.
    const int32_t top2 = y - line2Y;
    return twoLines && top2 < screenHeight && top2 + lh > 0;
}

void Caption::Queue(Font* drawn, int32_t x, int32_t y, uint32_t colour) const {
    if (!drawn || drawn != font) {
        return;
    }
    font->QueueText(line1.Text(), x - line1X, y - line1Y, colour);
    if (!line2.IsEmpty()) {
        font->QueueText(line2.Text(), x - line2X, y - line2Y, colour);
    }
}
