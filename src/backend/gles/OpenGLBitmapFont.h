#pragma once

#include <cstdint>

#include "render/Font.h"

// The program's font: the metrics of a font description, drawn through GL.
// Until the glyph texture is uploaded by the texture loader, a font measures
// and lays out text but puts no pixels on the screen.
class OpenGLBitmapFont : public BitmapFont {
public:
    OpenGLBitmapFont(const String& fontName, const String& path) : BitmapFont(fontName, path) {}

    void DrawTextLines(const char* text, int32_t x, int32_t y, uint32_t colour, const int32_t* offsets,
                       int32_t offsetCount) override;
    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override;
    void QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) override;
};
