#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

struct TextRing;

// A bitmap font made from a font description file. The engine caches fonts by
// name and by the size they were made with. The metrics cover the characters
// 32 to 126; the back end that owns the glyph images draws them.
class Font : public Object {
public:
    static constexpr int32_t kFirst = 32;
    static constexpr int32_t kGlyphs = 95;
    // Starts a new line within a drawn text.
    static constexpr char kNewLine = static_cast<char>(129);

    Font() = default;
    Font(const String& name_, int32_t size_) : name(name_), size(size_) {}
    ~Font() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name; }

    // Draws the text at once, through DrawString on a ring that does not
    // wrap. Colours are 0xAARRGGBB.
    void DrawText(const char* text, int32_t x, int32_t y, uint32_t colour);
    // Draws from the ring's cursor up to the first NUL, moving the cursor
    // (and wrapping it at the ring's size when it has one); characters below
    // 32 are skipped, and kNewLine starts a new line. Here the cursor only
    // moves: a back end draws the glyphs.
    virtual void DrawString(TextRing& ring, int32_t x, int32_t y, uint32_t colour);

    // The pixels the glyph of a character moves the pen, and the kerning of
    // a character after another; 0 outside 32 to 126.
    int32_t Advance(char c) const;
    int32_t Kerning(char c, char before) const;

    String name;
    int32_t size = 0;
    int32_t lineHeight = 0;
    int32_t advances[kGlyphs] = {};
    // [glyph][the glyph before it].
    int32_t kerning[kGlyphs][kGlyphs] = {};
};
