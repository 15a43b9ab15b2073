/*
 * Font descriptions are parsed from text held in memory, and the resulting glyph tables, scaling,
 * drawing calls and line placement are checked as exact numbers. Read wraps a string in a byte
 * buffer and hands it to a SilentBitmapFont; ReadExample does the same after filling an outline
 * value into a shared description. NotingFont records what reaches DrawString, so direct and
 * queued drawing can be compared. Textures cached during a test are dropped by the fixture
 * afterwards, so that one test's pages do not turn up in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "SilentFont.h"
#include "core/ByteBuffer.h"
#include "render/Font.h"
#include "render/RenderCaches.h"

namespace {

// The description's text read into a new font.
Ref<BitmapFont> Read(const char* text) {
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // The buffer has room for one byte more than the text, but its length is set to the text
    // alone, so the terminator is not part of what the font reads.
    Ref<ByteBuffer> bytes = ByteBuffer::Allocate(length + 1, false);
    std::memcpy(bytes->Data(), text, static_cast<size_t>(length));
    bytes->SetLength(length);
    return new SilentBitmapFont(String::Wrap("Test"), bytes);
}

// This is a format for snprintf with the outline as its one argument; a literal percent sign added
// here would have to be doubled. The ids 200 and 31 lie on either side of the glyph table, and 200
// carries values of its own to show that they are dropped.
const char* const kDescription =
    "<Font>\n"
    "\t<Info Size=\"20\" Bold=\"1\" Outline=\"%s\"/>\n"
    "\t<Common ScaleW=\"256\" ScaleH=\"128\"/>\n"
    "\t<Pages>\n\t\t<Page File=\"glyphs.png\" x=\"0\" y=\"0\"/>\n\t</Pages>\n"
    "\t<Chars>\n"
    "\t\t<Char id=\"65\" x=\"10\" y=\"20\" width=\"8\" height=\"12\" xOffset=\"1\" yOffset=\"2\" xAdvance=\"9\"/>\n"
    "\t\t<Char id=\"200\" x=\"1\" y=\"1\" width=\"1\" height=\"1\" xOffset=\"1\" yOffset=\"1\" xAdvance=\"1\"/>\n"
    "\t\t<Char id=\"31\"/>\n"
    "\t</Chars>\n"
    "\t<kernings default=\"-1\">\n\t\t<kerning first=\"65\" second=\"86\" amount=\"-3\"/>\n\t</kernings>\n"
    "</Font>\n";

Ref<BitmapFont> ReadExample(const char* outline) {
    char text[1024];
    // snprintf stops at the array's size, so a description grown past 1023 characters would be cut
    // short without an error here.
    std::snprintf(text, sizeof(text), kDescription, outline);
    return Read(text);
}

// A font that notes the strings it is asked to draw.
class NotingFont : public SilentFont {
public:
    struct Drawn {
        // The pointer is kept beside a copy of the characters: it shows whether the caller's own
        // memory arrived, the copy what that memory held.
        const char* chars;
        std::string text;
        int32_t x;
        int32_t y;
        uint32_t colour;
    };
    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override {
        drawn.push_back({text.Text(), std::string(text.Text(), static_cast<size_t>(text.Length())), x, y, colour});
    }
    std::vector<Drawn> drawn;
};

class Fonts : public ::testing::Test {
protected:
    void TearDown() override { ResourceManager::ForgetTextures(); }
};

}  // namespace

TEST_F(Fonts, TheExampleDescriptionGivesGlyphsAndKerning) {
    Ref<BitmapFont> font = ReadExample("0");
    EXPECT_EQ(font->size, 20);
    EXPECT_EQ(font->lineHeight, 20);
    EXPECT_EQ(font->style, Font::kBold);
    EXPECT_TRUE(font->texture);
    const Font::Glyph& a = font->glyphs['A' - Font::kFirst];
    EXPECT_EQ(a.advance, 9);
    EXPECT_EQ(a.left, 1.0f);
    EXPECT_EQ(a.top, 2.0f);
    // Right and bottom are offset plus size: 1 + 8 = 9 and 2 + 12 = 14.
    EXPECT_EQ(a.right, 9.0f);
    EXPECT_EQ(a.bottom, 14.0f);
    // Texture coordinates are pixels divided by the Common size: 10 / 256 and 20 / 128 for one
    // corner, 18 / 256 and 32 / 128 for the opposite one. These are exact in binary, so plain
    // equality works.
    EXPECT_EQ(a.textureLeft, 0.0390625f);
    EXPECT_EQ(a.textureTop, 0.15625f);
    EXPECT_EQ(a.textureRight, 0.0703125f);
    EXPECT_EQ(a.textureBottom, 0.25f);
    // Ids 200 and 31 touch nothing: every other glyph is as it started.
    EXPECT_EQ(font->glyphs[0].advance, 0);
    EXPECT_EQ(font->glyphs[Font::kGlyphs - 1].advance, 0);
    EXPECT_EQ(font->glyphs['~' - Font::kFirst].right, 0.0f);
    // The pair 65, 86 is stored with its second character, in V's row at the index of the first,
    // 65 - 32 = 33. The default of -1 fills the remaining entries.
    for (int32_t g = 0; g < Font::kGlyphs; ++g) {
        for (int32_t k = 0; k < Font::kGlyphs; ++k) {
            const bool pair = g == 'V' - Font::kFirst && k == 33;
            ASSERT_EQ(font->glyphs[g].kerning[k], pair ? -3 : -1) << g << " " << k;
        }
    }
    EXPECT_EQ(font->Kerning('V', 'A'), -3);
    // An outline of 2 widens the advance from 9 to 10.
    EXPECT_EQ(ReadExample("2")->glyphs['A' - Font::kFirst].advance, 10);
}

TEST_F(Fonts, ScaleEnlargesOnlyByFiniteFactorsAboveOne) {
    Ref<BitmapFont> font = ReadExample("0");
    // A refused factor must leave the size alone, since the expectations for 1.5 further down
    // start from 20.
    for (float factor : {0.5f, 1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        font->Scale(factor);
        EXPECT_EQ(font->size, 20) << factor;
    }
    font->Scale(1.5f);
    EXPECT_EQ(font->size, 30);
    EXPECT_EQ(font->lineHeight, 30);
    const Font::Glyph& a = font->glyphs['A' - Font::kFirst];
    // 9 * 1.5 = 13.5 becomes 14, while the kerning's -3 * 1.5 = -4.5 becomes -4, so halves are not
    // rounded away from zero. The right edge keeps its fraction, and the texture coordinates do
    // not scale because they are relative to the page.
    EXPECT_EQ(a.advance, 14);
    EXPECT_EQ(a.right, 13.5f);
    EXPECT_EQ(a.textureRight, 0.0703125f);
    EXPECT_EQ(font->glyphs['V' - Font::kFirst].kerning[33], -4);
}

TEST_F(Fonts, NamesInAnyCaseAndValuesCarryOver) {
    Ref<BitmapFont> font = Read(
        "<FONT>\n"
        "\t<common scalew=\"100\" SCALEH=\"100\"/>\n"
        "\t<PAGES>\n\t\t<page FILE=\"one.png\"/>\n\t</PAGES>\n"
        "\t<chars>\n"
        "\t\t<CHAR ID=\"66\" X=\"10\" Y=\"10\" WIDTH=\"5\" HEIGHT=\"5\" XADVANCE=\"6\"/>\n"
        "\t\t<char id=\"67\"/>\n"
        "\t</chars>\n"
        "\t<pages>\n\t\t<Page file=\"two.png\" x=\"50\" y=\"20\"/>\n\t</pages>\n"
        "\t<Chars>\n\t\t<Char id=\"68\"/>\n\t</Chars>\n"
        "</FONT>\n");
    EXPECT_EQ(font->glyphs['B' - Font::kFirst].advance, 6);
    // Carried over from the character before.
    EXPECT_EQ(font->glyphs['C' - Font::kFirst].advance, 6);
    // x is still 10 from the character before, and 10 / 100 = 0.1.
    EXPECT_EQ(font->glyphs['C' - Font::kFirst].textureLeft, 0.1f);
    // After the second page, its offset counts and its texture is the font's.
    EXPECT_EQ(font->glyphs['D' - Font::kFirst].textureLeft, 0.6f);
    // The page's offset is added before the division: (10 + 50) / 100 = 0.6 across and (10 + 20) /
    // 100 = 0.3 down.
    EXPECT_EQ(font->glyphs['D' - Font::kFirst].textureTop, 0.3f);
    ASSERT_TRUE(font->texture);
    EXPECT_EQ(std::string(font->texture->GetName().Text()), "two");
}

TEST_F(Fonts, DamagedDescriptionsWriteNothingOutsideTheTables) {
    // Kerning pairs outside the printable characters, no texture size, no
    // values before the first character: each description starts at 0.
    Ref<BitmapFont> font = Read(
        "<Font>\n"
        "\t<Chars>\n\t\t<Char id=\"70\" x=\"4\" width=\"2\" xAdvance=\"3\"/>\n\t</Chars>\n"
        "\t<kernings>\n"
        "\t\t<kerning first=\"200\" second=\"65\" amount=\"5\"/>\n"
        "\t\t<kerning first=\"65\" second=\"-40\" amount=\"5\"/>\n"
        "\t\t<kerning first=\"31\" second=\"127\" amount=\"5\"/>\n"
        "\t</kernings>\n"
        "</Font>\n");
    const Font::Glyph& f = font->glyphs['F' - Font::kFirst];
    EXPECT_EQ(f.advance, 3);
    // x is 4 and the width 2, but no Common element gave a texture size to divide by, so the
    // coordinates stay 0.
    EXPECT_EQ(f.textureLeft, 0.0f);
    EXPECT_EQ(f.textureRight, 0.0f);
    EXPECT_EQ(f.top, 0.0f);
    // Each pair has at least one id outside the table. The valid 65 in the first two does not save
    // them: a pair is taken whole or not at all.
    for (const Font::Glyph& glyph : font->glyphs) {
        for (int32_t entry : glyph.kerning) {
            ASSERT_EQ(entry, 0);
        }
    }
    // Other elements are passed over; the default 0 changes nothing.
    Ref<BitmapFont> other = Read("<Other><Char id=\"65\" xAdvance=\"4\"/></Other>\n<Font><kernings default=\"0\"/></Font>");
    EXPECT_EQ(other->glyphs['A' - Font::kFirst].advance, 0);
    // Text that is no description leaves the font empty.
    EXPECT_EQ(Read("not a description")->size, 0);
}

TEST_F(Fonts, AFontAnswersTheClassOfObjects) {
    Ref<Font> font = new SilentFont(String::Wrap("Plain"), 12);
    EXPECT_EQ(font->GetClass(), Object::StaticClass());
    EXPECT_EQ(std::string(font->GetName().Text()), "Plain");
}

TEST_F(Fonts, DrawTextAndQueueTextHandTheCharactersUncopiedToDrawString) {
    Ref<NotingFont> font = new NotingFont;
    const char text[] = "Hi\x81there";
    font->DrawText(text, 3, 4, 0x80FF0000u);
    font->QueueText(text, 5, 6, 0xFFFFFFFFu);
    font->DrawText(nullptr, 0, 0, 0);
    font->QueueText(nullptr, 0, 0, 0);
    // Queued text need not have reached DrawString before Flush, so the count is taken after it.
    // The null texts add nothing to that count.
    font->Flush();
    ASSERT_EQ(font->drawn.size(), 2u);
    for (const NotingFont::Drawn& drawn : font->drawn) {
        // This compares addresses, the next line contents.
        EXPECT_EQ(drawn.chars, text);
        EXPECT_EQ(drawn.text, text);
    }
    EXPECT_EQ((std::vector<int32_t>{font->drawn[0].x, font->drawn[0].y}), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(font->drawn[0].colour, 0x80FF0000u);
    EXPECT_EQ((std::vector<int32_t>{font->drawn[1].x, font->drawn[1].y}), (std::vector<int32_t>{5, 6}));
}

TEST_F(Fonts, TextLinesPlaceEachLineByItsOffset) {
    Ref<Font> font = new SilentFont(String::Wrap("Lines"), 20);
    font->lineHeight = 20;
    // The step is 3 more than the line height, which gives the y values 12, 35 and 58 in the first
    // case.
    EXPECT_EQ(font->LineStep(), 23);
    struct Case {
        const char* text;
        std::vector<int32_t> offsets;
        // Text, x, y of every line.
        std::vector<std::string> lines;
    };
    // In the second case the first pair puts "ab" at the origin; the next 0 announces y 40 and x
    // 3, giving 13 50; the 6 is then a plain x offset, 10 + 6 = 16, one step down at 73. The byte
    // 0x81 breaks a line as a newline does, and its literal is split because the e and f after it
    // would be read as further hex digits.
    const Case cases[] = {
        // First line at (y, x) offsets, then an x offset per line.
        {"ab\ncd\x81" "ef", {2, 1, 5, 7}, {"ab 11 12", "cd 15 35", "ef 17 58"}},
        // A 0 introduces an explicit y, x pair from the origin.
        {"ab\ncd\ne", {0, 0, 0, 40, 3, 6}, {"ab 10 10", "cd 13 50", "e 16 73"}},
        // Offsets the list lacks count as 0 in a pair, then as plain lines.
        {"a\nb\nc", {0, 0, 0, 40}, {"a 10 10", "b 10 50", "c 10 73"}},
        {"a\nb", {}, {"a 10 10", "b 10 33"}},
        // An empty line is still a line; a text ending in a break has an
        // empty last line.
        {"\nx\n", {0, 0, 1, 2}, {" 10 10", "x 11 33", " 12 56"}},
    };
    for (const Case& c : cases) {
        TextLines lines(*font, c.text, 10, 10, c.offsets.data(), static_cast<int32_t>(c.offsets.size()));
        std::vector<std::string> placed;
        while (lines.Next()) {
            placed.push_back(std::string(lines.Text(), static_cast<size_t>(lines.Length())) + " " +
                             std::to_string(lines.X()) + " " + std::to_string(lines.Y()));
        }
        EXPECT_EQ(placed, c.lines) << c.text;
    }
    // A null text has no lines at all, whereas a text ending in a break still yields an empty one.
    TextLines none(*font, nullptr, 0, 0, nullptr, 0);
    EXPECT_FALSE(none.Next());
}
