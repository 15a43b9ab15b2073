/*
 * Supplies the parts of a font that need no drawing: glyph lookup, advances, kerning, scaling of
 * the metrics, and the splitting of a text into placed lines. The text calls here funnel into
 * DrawString, which a derived class supplies. TextLines reads the line step once, when it is made,
 * so a later Scale does not change a walk in progress.
 */
#include "render/Font.h"

#include <cmath>
#include <cstdint>


namespace {

// The integer part of 0.5 + value x factor, held inside the 32-bit range.
int32_t ScaledWhole(int32_t value, float factor) {
    const double scaled = 0.5 + static_cast<double>(value) * static_cast<double>(factor);
    // The limits are tested before the cast, because converting an out-of-range double to int32_t
    // is undefined.
    if (scaled >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    if (scaled <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(scaled);
}

}  // namespace

bool Font::IsPrintable(char c) {
    const int32_t code = static_cast<unsigned char>(c);
    return code >= kFirst && code < kFirst + kGlyphs;
}

const Font::Glyph* Font::GlyphOf(char c) const {
    return IsPrintable(c) ? &glyphs[static_cast<unsigned char>(c) - kFirst] : nullptr;
}

void Font::Scale(float factor) {
    // Written as a negation so that a NaN is refused too.
    if (!(factor > 1.0f) || !std::isfinite(factor)) {
        return;
    }
    size = ScaledWhole(size, factor);
    lineHeight = ScaledWhole(lineHeight, factor);
    for (Glyph& glyph : glyphs) {
        glyph.advance = ScaledWhole(glyph.advance, factor);
        glyph.left *= factor;
        glyph.top *= factor;
        glyph.right *= factor;
        glyph.bottom *= factor;
        for (int32_t& entry : glyph.kerning) {
            entry = ScaledWhole(entry, factor);
        }
    }
}

void Font::DrawText(const char* text, int32_t x, int32_t y, uint32_t colour) {
    if (!text) {
        return;
    }
    DrawString(String::Wrap(text), x, y, colour);
}

int32_t Font::LineStep() const {
    // A height of 20 gives 23.5, cut to 23.
    return static_cast<int32_t>(0.5 + static_cast<double>(lineHeight) * 1.15);
}

void Font::QueueText(const char* text, int32_t x, int32_t y, uint32_t colour) {
    DrawText(text, x, y, colour);
}

void Font::Flush() {}

int32_t Font::Advance(char c) const {
    const Glyph* glyph = GlyphOf(c);
    return glyph ? glyph->advance : 0;
}

int32_t Font::Kerning(char c, char before) const {
    const Glyph* glyph = GlyphOf(c);
    return glyph && IsPrintable(before) ? glyph->kerning[static_cast<unsigned char>(before) - kFirst] : 0;
}

TextLines::TextLines(const Font& font, const char* text, int32_t x, int32_t y, const int32_t* offsets_,
                     int32_t offsetCount_)
    : next(text),
      originX(x),
      originY(y),
      step(font.LineStep()),
      offsets(offsets_),
      offsetCount(offsets_ ? offsetCount_ : 0) {}

bool TextLines::Next() {
    if (!next) {
        return false;
    }
    // With offsets {0, 0, 5, 0, 40, 10} the second line starts at x + 5, one step down; the 0 at
    // index 3 then puts the third at x + 10, y + 40, and later lines return to x, each one step
    // lower.
    if (!started) {
        started = true;
        lineY = originY + Offset(0);
        penX = originX + Offset(1);
    } else if (nextOffset >= offsetCount || Offset(nextOffset) != 0) {
        penX = originX + Offset(nextOffset);
        lineY += step;
        ++nextOffset;
    } else {
        lineY = originY + Offset(nextOffset + 1);
        penX = originX + Offset(nextOffset + 2);
        nextOffset += 3;
    }
    line = next;
    length = 0;
    while (line[length] && !IsBreak(line[length])) {
        ++length;
    }
    // A break at the very end leaves next on the terminator, so "a\n" yields "a" and then an empty
    // line.
    next = line[length] ? line + length + 1 : nullptr;
    return true;
}
