#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "render/Texture.h"

class ByteBuffer;
class XMLObjectStream;
struct Matrix3;

// The metrics of a bitmap font: one glyph record for each printable
// character 32 to 126, each with its kerning row. The engine caches fonts by
// name and by the size they were made with; the back end that owns the glyph
// images draws them. It is no class of its own: it answers Object's.
class Font : public Object {
public:
    static constexpr int32_t kFirst = 32;
    static constexpr int32_t kGlyphs = 95;
    // Starts a new line within a drawn text.
    static constexpr char kNewLine = static_cast<char>(129);
    // Style bits.
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;

    struct Glyph {
        // Pixels the pen moves after the glyph.
        int32_t advance;
        // The quad relative to the pen: left and top are the character's
        // offsets, right and bottom add its width and height.
        float left;
        float top;
        float right;
        float bottom;
        // Texture coordinates of the quad.
        float textureLeft;
        float textureTop;
        float textureRight;
        float textureBottom;
        // Entry k: pixels added to the pen before this glyph when the
        // character before it is 32 + k.
        int32_t kerning[kGlyphs];
    };

    Font() = default;
    explicit Font(const String& name_) : name(name_) {}
    Font(const String& name_, int32_t size_) : name(name_), size(size_) {}
    ~Font() override = default;

    String GetName() const override { return name; }

    // Enlarges the metrics by a finite factor above 1; any other factor
    // changes nothing. Texture coordinates stay.
    virtual void Scale(float factor);
    // Draws the text at once: DrawString on the characters, not copied.
    // Colours are 0xAARRGGBB; a null text draws nothing.
    virtual void DrawText(const char* text, int32_t x, int32_t y, uint32_t colour);
    // Draws the text at once, line by line as TextLines places them: a
    // newline or kNewLine starts the next line at its offset.
    virtual void DrawTextLines(const char* text, int32_t x, int32_t y, uint32_t colour, const int32_t* offsets,
                               int32_t offsetCount) = 0;
    // Draws the characters at once with the pen starting at (x, y);
    // characters outside 32 to 126 are not drawn, and kNewLine starts a new
    // line at x, LineStep lower.
    virtual void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) = 0;
    // Draws now or batches until Flush; here DrawText.
    virtual void QueueText(const char* text, int32_t x, int32_t y, uint32_t colour);
    // As QueueText with the pen starting at (0, 0) and every point carried
    // through the 2-D transform (a row vector times its rows).
    virtual void QueueTextTransformed(const char* text, const Matrix3& transform, uint32_t colour) = 0;
    // Draws what was batched; nothing here.
    virtual void Flush();

    // Pixels between the tops of two drawn lines.
    int32_t LineStep() const;

    // The pixels the glyph of a character moves the pen, and the kerning of
    // a character after another; 0 outside 32 to 126.
    int32_t Advance(char c) const;
    int32_t Kerning(char c, char before) const;
    // The record of a character, or null outside 32 to 126.
    const Glyph* GlyphOf(char c) const;
    // Whether a character has a glyph.
    static bool IsPrintable(char c);

    String name;
    int32_t size = 0;
    uint32_t style = 0;
    int32_t lineHeight = 0;
    Glyph glyphs[kGlyphs] = {};
};

// The lines of a text as DrawTextLines places them. The offsets are the
// first line's y and x offsets from (x, y), then one x offset per later
// line, which starts LineStep below the one before; an offset of 0 instead
// introduces an explicit y, x pair from (x, y). Offsets the list does not
// hold count as 0 in a pair and as a plain next line otherwise.
class TextLines {
public:
    TextLines(const Font& font, const char* text, int32_t x, int32_t y, const int32_t* offsets, int32_t offsetCount);

    // Moves to the next line (the first, on the first call): false when the
    // text has no more.
    bool Next();
    // The line's characters, up to its break, and where its pen starts.
    const char* Text() const { return line; }
    int32_t Length() const { return length; }
    int32_t X() const { return penX; }
    int32_t Y() const { return lineY; }

    static bool IsBreak(char c) { return c == '\n' || c == Font::kNewLine; }

private:
    int32_t Offset(int32_t index) const { return index >= 0 && index < offsetCount ? offsets[index] : 0; }

    const char* next;
    const char* line = nullptr;
    int32_t length = 0;
    int32_t originX;
    int32_t originY;
    int32_t penX = 0;
    int32_t lineY = 0;
    int32_t step;
    const int32_t* offsets;
    int32_t offsetCount;
    int32_t nextOffset = 2;
    bool started = false;
};

// A font whose metrics come from a font description: an object file whose
// "Font" elements say where each character lies in the glyph texture, how
// to place it and how far to advance, with kerning between pairs. The back
// end derives its drawing font from it.
class BitmapFont : public Font {
public:
    // Reads the description file at the path (which is not kept).
    BitmapFont(const String& fontName, const String& path);
    // Reads the description from the text in the buffer.
    BitmapFont(const String& fontName, ByteBuffer* description);
    ~BitmapFont() override = default;

    // Fills the metrics from the description; false when it could not be
    // opened. Names are compared without case.
    bool ReadDescription(const String& path);
    bool ReadDescriptionText(ByteBuffer* description);

    Ref<Texture> texture;
    // The outline's width; above 0 every advance is one pixel larger.
    int32_t outline = 0;

private:
    void ReadFrom(XMLObjectStream& stream);
};
