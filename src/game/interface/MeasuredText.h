#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "render/Font.h"

// A text the interface draws every frame, with its width in one font. The
// width is measured again only when the text or the font changes: the text
// is held, so a buffer it shares is never written in place, and the same
// buffer is the same text without comparing characters.
class MeasuredText {
public:
    // The text's width in the font (glyph advances and kerning; 0 without a
    // font), measured when either differs from the last call. The text is
    // kept.
    int32_t Measure(Font* font, const String& text);
    const String& Text() const { return text; }

private:
    String text;
    // Held, so that no other font takes its place at the same address; its
    // line height stands for its scale.
    Ref<Font> font;
    int32_t lineHeight = 0;
    int32_t width = 0;
};
