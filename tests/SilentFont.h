/*
 * Derives two font classes whose three drawing overrides have empty bodies, while constructors and
 * all other behaviour are inherited unchanged from the base.
 */
#pragma once

#include <cstdint>

#include "render/Font.h"

// Fonts with metrics only, for tests that need a font but not its drawing.
class SilentFont : public Font {
public:
    using Font::Font;
    void DrawTextLines(const char*, int32_t, int32_t, uint32_t, const int32_t*, int32_t) override {}
    void DrawString(const String&, int32_t, int32_t, uint32_t) override {}
    void QueueTextTransformed(const char*, const Matrix3&, uint32_t) override {}
};

// Derives from BitmapFont itself, so it can stand where that type is required, which a SilentFont
// cannot.
class SilentBitmapFont : public BitmapFont {
public:
    using BitmapFont::BitmapFont;
    void DrawTextLines(const char*, int32_t, int32_t, uint32_t, const int32_t*, int32_t) override {}
    void DrawString(const String&, int32_t, int32_t, uint32_t) override {}
    void QueueTextTransformed(const char*, const Matrix3&, uint32_t) override {}
};
