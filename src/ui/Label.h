#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "ui/Widget.h"

// One line of text in a bitmap font, centred on the position. The label
// does not own its font: the font cache keeps it alive.
class Label : public Widget {
public:
    Label() = default;
    // The source's widget fields, text, font and colour.
    Label(const Label& other);
    ~Label() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Font" by name and "Colour".
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    // The text's advances and kernings; 0 without a font.
    int32_t Width() const override;
    // The font's line height; 0 without a font.
    int32_t Height() const override;
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    void Draw(WidgetRenderer* renderer) override;
    void DrawText(Font* font) override;

    void SetText(const String& text_) { text = text_; }
    const String& Text() const { return text; }
    void SetFont(Font* font_) { font = font_; }
    Font* GetFont() const { return font; }
    void SetColour(uint32_t colour_) { colour = colour_; }
    uint32_t GetColour() const { return colour; }

    // The width of a text on one line in the font: each printable
    // character's advance and its kerning after the printable character
    // before it (the first after the start of a line). Other characters add
    // nothing and leave the one before as it was.
    static int32_t TextWidth(const Font& font, const char* text, int32_t length);

private:
    String text;
    Font* font = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
};

// A text wrapped to the width of a box, the block centred on the position
// by its widest line, lines left-aligned within it. The layout is kept in
// the text itself: each line but the last ends at a line-break mark.
// Made only in code.
class TextBox : public Widget {
public:
    TextBox() = default;
    ~TextBox() override = default;

    int32_t Width() const override { return boxWidth; }
    int32_t Height() const override { return boxHeight; }
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    void Draw(WidgetRenderer* renderer) override;
    void DrawText(Font* font) override;

    // Keeps a copy of the text and the box's size, and lays the text out
    // to the box's width. Set the font first.
    void SetText(const String& text, const int32_t size[2]);
    // The box's size as fractions of the screen's.
    void SetTextFraction(const String& text, const float size[2]);
    // Lays a NUL-terminated text out in the box's font to the limit,
    // marking line ends in it; the widest line and the total height out.
    // Marks of an earlier layout become spaces first. A word wider than the
    // limit stays whole on a line that ends at its next break.
    void Wrap(char* text, int32_t limit, int32_t& width, int32_t& height) const;

    void SetFont(Font* font_) { font = font_; }
    Font* GetFont() const { return font; }
    void SetColour(uint32_t colour_) { colour = colour_; }
    // The laid-out text; null when none was set.
    const char* LaidOutText() const { return text.IsEmpty() ? nullptr : text.Data(); }
    int32_t TextWidth() const { return textWidth; }
    int32_t TextHeight() const { return textHeight; }

private:
    // The characters and a NUL.
    Array<char> text;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    Font* font = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
};
