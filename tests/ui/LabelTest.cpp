/*
 * Checks the text widgets: how a label measures and colours its single line, and how a text box
 * breaks its text into lines. NotingFont supplies glyph widths and records the strings queued for
 * drawing, so positions can be compared with sums done by hand. Text boxes are judged by their
 * laid-out text, in which the break marks are made visible, and by the width and height of the
 * block.
 */
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <string>

#include "WidgetTesting.h"
#include "object/Property.h"
#include "ui/WidgetRenderer.h"
#include "PropertyTesting.h"

namespace {

// The laid-out text with the line-break marks shown as "|".
std::string Shown(const TextBox& box) {
    // A box may have no laid-out text, and a string can't be built from a null pointer. The marks
    // are replaced in a copy, so the box stays as it was.
    std::string out = box.LaidOutText() ? box.LaidOutText() : "";
    for (char& c : out) {
        if (c == Font::kNewLine) {
            c = '|';
        }
    }
    return out;
}

}  // namespace

TEST(Label, MeasuresAdvancesAndKerningFromTheStartOfTheLine) {
    NotingFont font("F");
    font.glyphs['A' - 32].advance = 12;
    font.glyphs['V' - 32].advance = 11;
    // Entry 94 is the one that counts when a character starts the line, so the A is 3 pixels wider
    // here.
    font.glyphs['A' - 32].kerning[94] = 3;
    // Kerning is kept with the later glyph and looked up by the one before it: V after A moves 4
    // pixels closer. In all that makes 12 + 3 + 11 - 4 = 22.
    font.glyphs['V' - 32].kerning['A' - 32] = -4;
    Ref<Label> label = new Label();
    label->SetFont(&font);
    label->SetText(String::Wrap("AV"));
    EXPECT_EQ(12 + 3 + 11 - 4, label->Width());
    // A character without a glyph adds nothing and keeps the one before.
    label->SetText(String::Wrap("A\x01V"));
    EXPECT_EQ(12 + 3 + 11 - 4, label->Width());
    label->SetText(String());
    EXPECT_EQ(0, label->Width());
    // The height comes from the font's line and doesn't drop to zero with the text.
    EXPECT_EQ(20, label->Height());
}

TEST(Label, IsCentredOnItsPositionAndDimmedWhenDisabled) {
    NotingFont font("F");
    // An odd width shows the rounding: half of 101 is cut to 50 on both sides, so the extents span
    // only 100.
    font.glyphs['x' - 32].advance = 101;
    Ref<Label> label = new Label();
    label->SetFont(&font);
    label->SetText(String::Wrap("x"));
    label->SetColour(0xFF123456u);
    const int32_t at[2] = {200, 100};
    label->SetPosition(at);
    int32_t min[2];
    int32_t max[2];
    label->GetExtents(min, max);
    EXPECT_EQ(-50, min[0]);
    EXPECT_EQ(50, max[0]);
    label->SetEnabled(false, false);
    WidgetRenderer renderer;
    label->Draw(&renderer);
    renderer.Flush();
    ASSERT_EQ(1u, font.queued.size());
    // The text is placed by its top left corner: 200 - 50 = 150 and 100 - 10 = 90.
    EXPECT_EQ(150, font.queued[0].x);
    EXPECT_EQ(90, font.queued[0].y);
    // Disabling halves the alpha with the fraction cut off, so 0xFF becomes 0x7F.
    EXPECT_EQ(0x7F123456u, font.queued[0].colour);
    // Asked for another font, it draws nothing.
    NotingFont other("G");
    label->DrawText(&other);
    EXPECT_TRUE(other.queued.empty());
}

TEST(Label, ColourPropertyClampsAndRounds) {
    Ref<Label> label = new Label();
    // Red is too high and is held at 1, blue is below zero and is held at 0, and 0.5 * 255 = 127.5
    // rounds to 128.
    const Colour written = {1.2f, 0.5f, -1.0f, 1.0f};
    Member(label.Get(), "Colour").Store(&written, sizeof(written));
    EXPECT_EQ(0xFFFF8000u, label->GetColour());
    Colour read = {0.0f, 0.0f, 0.0f, 0.0f};
    Member(label.Get(), "Colour").GetColour(read);
    EXPECT_FLOAT_EQ(1.0f, read.r);
    // What comes back is the stored byte, 128 / 255, and not the 0.5 that was written.
    EXPECT_NEAR(0.50196f, read.g, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, read.b);
    EXPECT_FLOAT_EQ(1.0f, read.a);
}

TEST(Label, AnEmptyFontNameLeavesNoFont) {
    NotingFont font("F");
    Ref<Label> label = new Label();
    label->SetFont(&font);
    // Read as text, the property gives the name the font was created with.
    EXPECT_EQ("F", std::string(Member(label.Get(), "Font").GetText().Text()));
    Member(label.Get(), "Font").SetText(String());
    EXPECT_EQ(nullptr, label->GetFont());
    EXPECT_TRUE(Member(label.Get(), "Font").GetText().IsEmpty());
}

TEST(TextBox, WrapsAtTheLastBreakBeforeTheLineIsFull) {
    NotingFont font("F");
    // Lines after the first add 1.15 times the font's height of 20, rounded to 23, so three lines
    // are 20 + 2 * 23 = 66 high.
    const int32_t step = static_cast<int32_t>(0.5f + 20 * 1.15f);
    struct Case {
        const char* text;
        int32_t limit;
        const char* laid;
        int32_t width;
        int32_t lines;
    } cases[] = {
        // Three short words, one to a line.
        {"ab cd ef", 25, "ab|cd|ef", 20, 3},
        {"ab cd ef", 55, "ab cd|ef", 50, 2},
        {"ab cd ef", 200, "ab cd ef", 80, 1},
        // A line feed ends a line where it stands.
        {"ab\ncd", 200, "ab\ncd", 20, 2},
        // A word wider than the box overflows until its next break.
        {"abcdefgh ij", 25, "abcdefgh|ij", 80, 2},
        {"ab abcdefgh ij", 25, "ab|abcdefgh|ij", 80, 3},
        {"abcdefgh", 25, "abcdefgh", 80, 1},
    };
    for (const Case& c : cases) {
        Ref<TextBox> box = new TextBox();
        box->SetFont(&font);
        const int32_t size[2] = {c.limit, 100};
        box->SetText(String::Wrap(c.text), size);
        // A line feed in the text is kept as it is and only the breaks made by wrapping show as
        // "|", so the two can be told apart.
        EXPECT_EQ(c.laid, Shown(*box)) << c.text << " in " << c.limit;
        EXPECT_EQ(c.width, box->TextWidth()) << c.text << " in " << c.limit;
        EXPECT_EQ(20 + (c.lines - 1) * step, box->TextHeight()) << c.text << " in " << c.limit;
    }
}

TEST(TextBox, ALaterLayoutUndoesTheEarlierOne) {
    NotingFont font("F");
    Ref<TextBox> box = new TextBox();
    box->SetFont(&font);
    const int32_t narrow[2] = {25, 100};
    box->SetText(String::Wrap("ab cd ef gh"), narrow);
    std::string laid = box->LaidOutText();
    int32_t width = 0;
    int32_t height = 0;
    // Wrap works in place on text that still carries the marks of the narrow layout. It has to
    // turn them back into spaces first, or "ab" and "cd" would stay apart although 55 has room for
    // both. Width and height are handed back through the last two arguments.
    box->Wrap(&laid[0], 55, width, height);
    Ref<TextBox> once = new TextBox();
    once->SetFont(&font);
    const int32_t wide[2] = {55, 100};
    once->SetText(String::Wrap("ab cd ef gh"), wide);
    // The reference is a box laid out only once at 55, so any trace of the narrow layout would
    // show up as a difference.
    EXPECT_EQ(std::string(once->LaidOutText()), laid);
    EXPECT_EQ(once->TextWidth(), width);
    EXPECT_EQ(once->TextHeight(), height);
}

TEST(TextBox, DrawsTheBlockCentredByItsWidestLine) {
    NotingFont font("F");
    Ref<TextBox> box = new TextBox();
    box->SetFont(&font);
    const int32_t size[2] = {25, 100};
    box->SetText(String::Wrap("ab cd"), size);
    const int32_t at[2] = {100, 100};
    box->SetPosition(at);
    WidgetRenderer renderer;
    box->Draw(&renderer);
    renderer.Flush();
    ASSERT_EQ(1u, font.queued.size());
    // The widest line is 20, so the block starts at 100 - 10 = 90.
    EXPECT_EQ(90, font.queued[0].x);
    // Two lines make 20 + 23 = 43, half of which is cut to 21, so the block starts at 79.
    EXPECT_EQ(100 - ((20 + 23) >> 1), font.queued[0].y);
    // The whole block is queued as one string with the break mark inside. The literal is split
    // because c and d are hexadecimal digits and would otherwise be read as part of the escape.
    EXPECT_EQ(std::string("ab\x81" "cd"), font.queued[0].text);
}
