#pragma once

#include <cstdint>

#include "render/Font.h"

// The program's font: the metrics of a font description, each glyph drawn as
// a textured quad in screen pixels, up to kBatch glyphs to a draw from one
// scratch buffer that every font shares.
//
// A run of queued texts sets the font's GL state up once and keeps it until
// Flush; the texture binding and the array pointers are set again before
// every batch, so other drawing between two queued texts does not spoil the
// run. Only one font may be in a run at a time: they share the buffer.
class OpenGLBitmapFont : public BitmapFont {
public:
    static constexpr int32_t kBatch = 100;

    OpenGLBitmapFont(const String& fontName, const String& path) : BitmapFont(fontName, path) {}
    OpenGLBitmapFont(const String& fontName, ByteBuffer* description) : BitmapFont(fontName, description) {}
    ~OpenGLBitmapFont() override = default;

    void DrawTextLines(const char* text, int32_t x, int32_t y, uint32_t colour, const int32_t* offsets,
                       int32_t offsetCount) override;
    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override;
    void QueueText(const char* text, int32_t x, int32_t y, uint32_t colour) override;
    void QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) override;
    void Flush() override;

    // Whether the font's state is set up and the screen projection pushed.
    bool Started() const { return started; }

    // The shared scratch buffer: four (x, y, s, t) vertices per glyph place.
    static const float* BatchVertices();

protected:
    // Draws the first count places of the scratch buffer, setting the font's
    // state up when the run has not started.
    virtual void DrawBatch(int32_t count);

private:
    class Layout;

    // Pops the screen projection when the run had started.
    void Restore();

    bool started = false;
};
