#include <cstdint>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "persist/XMLObjectStream.h"
#include "render/Font.h"
#include "render/RenderCaches.h"
#include "render/Texture.h"

namespace {

using State = XMLObjectStream::State;

// An integer attribute and where its value goes.
struct Slot {
    const char* name;
    int32_t* value;
};

// The values a description carries from element to element: an attribute
// an element leaves out keeps the value the one before gave. Each
// description starts them at 0.
struct Working {
    int32_t pageX = 0;
    int32_t pageY = 0;
    int32_t scaleW = 0;
    int32_t scaleH = 0;
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xAdvance = 0;
    int32_t first = 0;
    int32_t second = 0;
    int32_t amount = 0;
};

// A texture coordinate: the page offset, the position and the extent over
// the texture's side, summed without overflow; 0 for a side of 0 or less.
float Coordinate(int32_t offset, int32_t position, int32_t extent, int32_t side) {
    if (side <= 0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<int64_t>(offset) + position + extent) / static_cast<float>(side);
}

// An integer as the object reader reads one: an optional '-', then decimal
// digits, or "0x" and hexadecimal digits, up to the first other character;
// an overlong number wraps.
int32_t IntegerOf(const String& text) {
    const char* c = text.Text();
    const char* end = c + text.Length();
    uint32_t value = 0;
    if (end - c >= 2 && c[0] == '0' && c[1] == 'x') {
        for (c += 2; c < end; ++c) {
            const char d = *c;
            const int32_t digit = d >= '0' && d <= '9'   ? d - '0'
                                  : d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                         : -1;
            if (digit < 0) {
                break;
            }
            value = value * 16u + static_cast<uint32_t>(digit);
        }
        return static_cast<int32_t>(value);
    }
    const bool negative = c < end && *c == '-';
    for (c += negative ? 1 : 0; c < end && *c >= '0' && *c <= '9'; ++c) {
        value = value * 10u + static_cast<uint32_t>(*c - '0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The text attributes an element may carry.
struct Texts {
    String outline;
    String file;
    bool hasFile = false;
};

// Walks a description element by element. Every reader of an element is
// called just after its name was read and leaves the stream past the
// element's end, advanced once more, as the object readers do.
class DescriptionReader {
public:
    DescriptionReader(XMLObjectStream& stream_, BitmapFont& font_) : stream(stream_), font(font_) {}

    void ReadAll() {
        while (stream.GetState() == State::kElement) {
            const String name = stream.NextElement();
            if (name.IsEmpty()) {
                break;
            }
            if (name.EqualsTextNoCase("Font")) {
                ReadFont();
            } else {
                stream.SkipElement();
            }
        }
    }

private:
    // The attributes of the element just named: those in the slots are read
    // as integers, the rest as text, kept in the texts when the caller asks
    // for them ("Outline", "File") and dropped otherwise.
    void ReadAttributes(const Slot* slots, int32_t count, Texts* texts = nullptr) {
        while (stream.GetState() == State::kAttribute) {
            const String name = stream.ReadAttributeName();
            if (name.IsEmpty()) {
                break;
            }
            // Every value is read as text: the text reader passes the tag's
            // end alone, so what follows tells whether children come.
            const String text = stream.ReadString();
            bool read = false;
            for (int32_t i = 0; i < count && !read; ++i) {
                if (name.EqualsTextNoCase(slots[i].name)) {
                    *slots[i].value = IntegerOf(text);
                    read = true;
                }
            }
            if (read || !texts) {
                continue;
            }
            if (name.EqualsTextNoCase("Outline")) {
                texts->outline = text;
            } else if (name.EqualsTextNoCase("File")) {
                texts->file = text;
                texts->hasFile = true;
            }
        }
        // A name without a value leaves the tag unfinished: the rest goes.
        if (stream.GetState() == State::kAttribute) {
            stream.EnterElement();
        }
    }

    // Past whatever the element still holds and its end.
    void Finish() {
        if (stream.GetState() == State::kEndOfElement) {
            stream.Advance();
        } else if (stream.GetState() != State::kEndOfStream) {
            stream.SkipElement();
        }
    }

    // The children of the element just entered, each handed to the member
    // by name; then past the element's end.
    template <class Handler>
    void ReadChildren(Handler handle) {
        while (stream.GetState() == State::kElement) {
            const String child = stream.NextElement();
            if (child.IsEmpty()) {
                break;
            }
            handle(child);
        }
        Finish();
    }

    void ReadFont() {
        work.pageX = 0;
        work.pageY = 0;
        ReadAttributes(nullptr, 0);
        ReadChildren([this](const String& child) {
            if (child.EqualsTextNoCase("Info")) {
                ReadInfo();
            } else if (child.EqualsTextNoCase("Common")) {
                const Slot slots[] = {{"ScaleW", &work.scaleW}, {"ScaleH", &work.scaleH}};
                ReadAttributes(slots, 2);
                Finish();
            } else if (child.EqualsTextNoCase("Pages")) {
                ReadAttributes(nullptr, 0);
                ReadChildren([this](const String& page) { ReadMember(page, "Page", &DescriptionReader::ReadPage); });
            } else if (child.EqualsTextNoCase("Chars")) {
                ReadAttributes(nullptr, 0);
                ReadChildren([this](const String& c) { ReadMember(c, "Char", &DescriptionReader::ReadChar); });
            } else if (child.EqualsTextNoCase("kernings")) {
                ReadKernings();
            } else {
                stream.SkipElement();
            }
        });
    }

    void ReadMember(const String& name, const char* expected, void (DescriptionReader::*read)()) {
        if (name.EqualsTextNoCase(expected)) {
            (this->*read)();
        } else {
            stream.SkipElement();
        }
    }

    void ReadInfo() {
        int32_t size = font.size;
        int32_t italic = (font.style & Font::kItalic) ? 1 : 0;
        int32_t bold = (font.style & Font::kBold) ? 1 : 0;
        const Slot slots[] = {{"Size", &size}, {"Italic", &italic}, {"Bold", &bold}};
        Texts texts;
        ReadAttributes(slots, 3, &texts);
        font.size = size;
        font.lineHeight = size;
        font.style = (italic ? Font::kItalic : 0u) | (bold ? Font::kBold : 0u);
        if (!texts.outline.IsEmpty()) {
            font.outline = texts.outline.ToInt();
        }
        Finish();
    }

    void ReadPage() {
        const Slot slots[] = {{"x", &work.pageX}, {"y", &work.pageY}};
        Texts texts;
        ReadAttributes(slots, 2, &texts);
        // A later page replaces the texture.
        if (texts.hasFile) {
            font.texture = ResourceManager::GetTexture(texts.file);
            if (!font.texture) {
                Log() << "**ERR** " << "Unable to resolve Font texture: " << texts.file << EndLine;
            }
        }
        Finish();
    }

    void ReadChar() {
        const Slot slots[] = {{"id", &work.id},           {"x", &work.x},
                              {"y", &work.y},             {"width", &work.width},
                              {"height", &work.height},   {"xOffset", &work.xOffset},
                              {"yOffset", &work.yOffset}, {"xAdvance", &work.xAdvance}};
        ReadAttributes(slots, 8);
        Finish();
        if (work.id < Font::kFirst || work.id >= Font::kFirst + Font::kGlyphs) {
            return;
        }
        Font::Glyph& glyph = font.glyphs[work.id - Font::kFirst];
        glyph.advance = work.xAdvance;
        if (font.outline > 0 && glyph.advance < INT32_MAX) {
            ++glyph.advance;
        }
        glyph.left = static_cast<float>(work.xOffset);
        glyph.top = static_cast<float>(work.yOffset);
        glyph.right = static_cast<float>(static_cast<int64_t>(work.xOffset) + work.width);
        glyph.bottom = static_cast<float>(static_cast<int64_t>(work.yOffset) + work.height);
        glyph.textureLeft = Coordinate(work.pageX, work.x, 0, work.scaleW);
        glyph.textureTop = Coordinate(work.pageY, work.y, 0, work.scaleH);
        glyph.textureRight = Coordinate(work.pageX, work.x, work.width, work.scaleW);
        glyph.textureBottom = Coordinate(work.pageY, work.y, work.height, work.scaleH);
    }

    void ReadKernings() {
        int32_t fill = 0;
        const Slot slots[] = {{"default", &fill}};
        ReadAttributes(slots, 1);
        if (fill != 0) {
            for (Font::Glyph& glyph : font.glyphs) {
                for (int32_t& entry : glyph.kerning) {
                    entry = fill;
                }
            }
        }
        ReadChildren([this](const String& child) { ReadMember(child, "kerning", &DescriptionReader::ReadPair); });
    }

    void ReadPair() {
        const Slot slots[] = {{"first", &work.first}, {"second", &work.second}, {"amount", &work.amount}};
        ReadAttributes(slots, 3);
        Finish();
        // A pair naming a character the font has no glyph for is ignored.
        const int32_t before = work.first - Font::kFirst;
        const int32_t glyph = work.second - Font::kFirst;
        if (before < 0 || before >= Font::kGlyphs || glyph < 0 || glyph >= Font::kGlyphs) {
            return;
        }
        font.glyphs[glyph].kerning[before] = work.amount;
    }

    XMLObjectStream& stream;
    BitmapFont& font;
    Working work;
};

}  // namespace

BitmapFont::BitmapFont(const String& fontName, const String& path) : Font(fontName) {
    ReadDescription(path);
}

BitmapFont::BitmapFont(const String& fontName, ByteBuffer* description) : Font(fontName) {
    ReadDescriptionText(description);
}

bool BitmapFont::ReadDescription(const String& path) {
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetMode(ObjectStream::kRead);
    if (!stream->Open(path)) {
        return false;
    }
    ReadFrom(*stream);
    return true;
}

bool BitmapFont::ReadDescriptionText(ByteBuffer* description) {
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    if (!description || !stream->OpenBuffer(description, ObjectStream::kRead)) {
        return false;
    }
    ReadFrom(*stream);
    return true;
}

void BitmapFont::ReadFrom(XMLObjectStream& stream) {
    DescriptionReader(stream, *this).ReadAll();
}
