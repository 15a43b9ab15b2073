#include "render/Font.h"

#include "core/Console.h"
#include "object/ClassOrder.h"

namespace {

// The glyph index of a character, or -1 outside the font.
int32_t GlyphOf(char c) {
    const int32_t code = static_cast<unsigned char>(c);
    return code >= Font::kFirst && code < Font::kFirst + Font::kGlyphs ? code - Font::kFirst : -1;
}

}  // namespace

Class* Font::StaticClass() {
    return ClassRecordOf<Font>("Font", Object::StaticClass(), nullptr, nullptr);
}

void Font::DrawText(const char* text, int32_t x, int32_t y, uint32_t colour) {
    if (!text) {
        return;
    }
    TextRing ring;
    ring.buffer = const_cast<char*>(text);
    ring.size = -1;
    ring.cursor = 0;
    ring.writePosition = -1;
    DrawString(ring, x, y, colour);
}

void Font::DrawString(TextRing& ring, int32_t, int32_t, uint32_t) {
    if (!ring.buffer) {
        return;
    }
    // A ring holds at most its size of characters: one without a NUL ends
    // where the walk came round.
    for (int32_t walked = 0; ring.buffer[ring.cursor] && walked != ring.size; ++walked) {
        if (++ring.cursor == ring.size) {
            ring.cursor = 0;
        }
    }
}

int32_t Font::Advance(char c) const {
    const int32_t glyph = GlyphOf(c);
    return glyph < 0 ? 0 : advances[glyph];
}

int32_t Font::Kerning(char c, char before) const {
    const int32_t glyph = GlyphOf(c);
    const int32_t previous = GlyphOf(before);
    return glyph < 0 || previous < 0 ? 0 : kerning[glyph][previous];
}
