#pragma once

#include <cstdint>

#include "core/String.h"

class Font;

// Where a caption sits on its picture. The numbers are the stored ones.
enum class CaptionPlacement : int32_t {
    kTop = 0,
    kCentre = 1,
    kBottom = 2,
};

// The text of a captioned picture fitted to one or two lines, each centred
// on the widget's position: a line is drawn with its top-left corner at
// (x - its x offset, y - its y offset). The font is not owned.
class Caption {
public:
    // Sets the font and lays the text out for a picture of that size: a
    // text wider than 0.6 of the picture is broken at the most balanced
    // space, else after an apostrophe, comma or hyphen, else before a
    // capital. Without a font it logs an error and leaves no lines.
    void Set(const String& text, Font* font, int32_t pictureWidth, int32_t pictureHeight);
    // Whether the caption of a widget at (x, y) reaches onto the screen.
    bool Visible(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) const;
    // Queues the lines in the font, when it is the caption's.
    void Queue(Font* drawn, int32_t x, int32_t y, uint32_t colour) const;

    Font* GetFont() const { return font; }
    const String& Line1() const { return line1; }
    const String& Line2() const { return line2; }
    int32_t Line1X() const { return line1X; }
    int32_t Line1Y() const { return line1Y; }
    int32_t Line2X() const { return line2X; }
    int32_t Line2Y() const { return line2Y; }
    // The wider line's width and 4.
    int32_t Width() const { return width; }
    CaptionPlacement Placement() const { return placement; }
    // Takes effect at the next Set.
    void SetPlacement(CaptionPlacement where) { placement = where; }

    // The position the text breaks at, or -1 for none: the characters
    // before it make line 1; line 2 starts there, past a space.
    static int32_t FindBreak(const Font& font, const char* text, int32_t length, int32_t textWidth);

private:
    Font* font = nullptr;
    String line1;
    String line2;
    int32_t line1X = 0;
    int32_t line1Y = 0;
    int32_t line2X = 0;
    int32_t line2Y = 0;
    int32_t width = 0;
    CaptionPlacement placement = CaptionPlacement::kCentre;
};
