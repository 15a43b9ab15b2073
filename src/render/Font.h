#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "render/Texture.h"

class ByteBuffer;
class XMLObjectStream;
struct TextRing;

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
    // Draws the text at once, through DrawString on a ring that does not
    // wrap. Colours are 0xAARRGGBB.
    virtual void DrawText(const char* text, int32_t x, int32_t y, uint32_t colour);
    // Draws from the ring's cursor up to the first NUL, moving the cursor
    // (and wrapping it at the ring's size when it has one); characters
    // outside 32 to 126 are not drawn, and kNewLine starts a new line. Here
    // the cursor only moves: a back end draws the glyphs.
    virtual void DrawString(TextRing& ring, int32_t x, int32_t y, uint32_t colour);
    // Draws now or batches until Flush; here DrawText.
    virtual void QueueText(const char* text, int32_t x, int32_t y, uint32_t colour);
    // Draws what was batched; nothing here.
    virtual void Flush();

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
