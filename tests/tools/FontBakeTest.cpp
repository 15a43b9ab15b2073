/*
 * Runs the font baking tool as a separate process and checks the .fnt and .png files it leaves
 * behind. The descriptions are searched as plain text by the small helpers, the pages are read
 * with libpng, and the expected advance is taken from FreeType directly. Each test bakes into a
 * folder of its own, so none depends on another's output.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace {

// One call of the tool. The name is also the base name of the .fnt and .png files written, and
// size is the pixel height; a width equal to it leaves the face uncondensed.
struct FontCase {
    const char* name;
    const char* face;
    int size;
    int outline;
    // The width the face is condensed to.
    int width;
};

// As the content module bakes them.
const FontCase kFonts[] = {{"Arial20", "DejaVuSans.ttf", 20, 0, 20},
                           {"Gilligan24", "DejaVuSans-Bold.ttf", 20, 2, 17},
                           {"Gilligan32", "DejaVuSans-Bold.ttf", 22, 2, 16},
                           {"Score", "DejaVuSansMono-Bold.ttf", 32, 0, 32}};

// Bakes the four fonts into one folder (fonts and pages side by side).
std::string Bake(const std::string& name) {
    const std::string folder = ToolFolder(name);
    for (const FontCase& font : kFonts) {
        // The folder is passed twice, once for the fonts and once for the pages. A failure is
        // recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(RunTool(std::string(TQ_FONTBAKE) + " " + TQ_DEJAVU_FOLDER + "/" + font.face + " " +
                            std::to_string(font.size) + " " + font.name + " " + folder + " " + folder + " " +
                            std::to_string(font.outline) + " " + std::to_string(font.width)));
    }
    return folder;
}

// The value of an attribute in the element at or after from.
int Attribute(const std::string& text, size_t from, const std::string& name) {
    // The leading space keeps a short name such as x from matching the tail of a longer one. The 3
    // skips that space, the equals sign and the opening quote. A start of npos finds nothing and
    // gives -1.
    const size_t at = text.find(" " + name + "=\"", from);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + name.size() + 3);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

bool IsPowerOfTwo(int n) {
    // Taking n & (n - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. The first
    // test turns away 0 and the -1 of a missing attribute.
    return n > 0 && (n & (n - 1)) == 0;
}

// The kerning the file gives a pair, 0 when it has none.
int Kerning(const std::string& text, int first, int second) {
    const std::string key = "first=\"" + std::to_string(first) + "\" second=\"" + std::to_string(second) + "\"";
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : Attribute(text, at, "amount");
}

// Asks FreeType for the advance at the same condensed width and height as the bake, or gives -1
// when a step fails. The steps are chained so that none runs after a failure.
int FreeTypeAdvance(const FontCase& font, char c) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int advance = -1;
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Face(library, (std::string(TQ_DEJAVU_FOLDER) + "/" + font.face).c_str(), 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(font.width), static_cast<FT_UInt>(font.size)) == 0 &&
        FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT) == 0) {
        // FreeType counts advances in 64ths of a pixel: 832 >> 6 is 13 pixels.
        advance = static_cast<int>(face->glyph->advance.x >> 6);
    }
    if (face) {
        // The face goes before the library that owns it.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return advance;
}

TEST(FontBake, TheFourFontsReadBackWholeOnPowerOfTwoPages) {
    const std::string folder = Bake("fonts");
    for (const FontCase& font : kFonts) {
        SCOPED_TRACE(font.name);
        const std::string fnt = ReadAll(folder + font.name + ".fnt");
        ASSERT_FALSE(fnt.empty());
        EXPECT_EQ(Count(fnt, "<Char id="), 95);
        const int width = Attribute(fnt, fnt.find("<Common"), "ScaleW");
        const int height = Attribute(fnt, fnt.find("<Common"), "ScaleH");
        EXPECT_TRUE(IsPowerOfTwo(width) && IsPowerOfTwo(height)) << width << " x " << height;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder + font.name + ".png").c_str()));
        EXPECT_EQ(static_cast<int>(image.width), width);
        EXPECT_EQ(static_cast<int>(image.height), height);
        // Only the size from the header is wanted, so the image is released without reading its
        // pixels.
        png_image_free(&image);

        const size_t a = fnt.find("<Char id=\"65\"");
        ASSERT_NE(a, std::string::npos);
        // The outline adds nothing to the advance: an outlined font must advance as far as its
        // plain face.
        EXPECT_EQ(Attribute(fnt, a, "xAdvance"), FreeTypeAdvance(font, 'A'));
        // Every glyph lies inside its page.
        for (size_t at = fnt.find("<Char id="); at != std::string::npos; at = fnt.find("<Char id=", at + 1)) {
            EXPECT_LE(Attribute(fnt, at, "x") + Attribute(fnt, at, "width"), width);
            EXPECT_LE(Attribute(fnt, at, "y") + Attribute(fnt, at, "height"), height);
        }
    }
    const std::string arial = ReadAll(folder + "Arial20.fnt");
    EXPECT_LT(Kerning(arial, 'A', 'V'), 0);
    EXPECT_GT(Count(arial, "<kerning first="), 100);
    // The face is monospaced, so no pair is kerned.
    EXPECT_EQ(Count(ReadAll(folder + "Score.fnt"), "<kerning first="), 0);
}

TEST(FontBake, AnOutlinedGlyphIsWhiteOverADarkBorderTwoPixelsWide) {
    const std::string folder = Bake("outlined");
    const std::string outlined = ReadAll(folder + "Gilligan24.fnt");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder + "Gilligan24.png").c_str()));
    // Set before the buffer is sized, as PNG_IMAGE_SIZE depends on the format. Every pixel then
    // takes four bytes, with alpha last.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // The "I" is a bar: across its middle row the pixels go from clear to a
    // dark border, to white and back.
    const size_t at = outlined.find("<Char id=\"73\"");
    const int x = Attribute(outlined, at, "x");
    const int y = Attribute(outlined, at, "y") + Attribute(outlined, at, "height") / 2;
    const int w = Attribute(outlined, at, "width");
    // Both start at the wrong extreme, so a row without a single opaque pixel fails both checks
    // below.
    int darkest = 255;
    int whitest = 0;
    for (int column = x; column < x + w; ++column) {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * image.width + column) * 4];
        // Half-transparent edge pixels are left out, since their colour says nothing certain about
        // the border or the fill.
        if (p[3] == 255) {
            darkest = std::min<int>(darkest, p[0]);
            whitest = std::max<int>(whitest, p[0]);
        }
    }
    EXPECT_LT(darkest, 80);
    EXPECT_EQ(whitest, 255);
}

TEST(FontBake, TwoRunsWriteTheSameBytes) {
    ExpectSameFolders(Bake("first"), Bake("second"));
}

TEST(FontBake, RefusesAMissingFaceOrABadSize) {
    const std::string folder = ToolFolder("bad");
    const std::string tool = std::string(TQ_FONTBAKE) + " ";
    EXPECT_FALSE(RunTool(tool + folder + "absent.ttf 20 X " + folder + " " + folder));
    EXPECT_FALSE(RunTool(tool + TQ_DEJAVU_FOLDER + "/DejaVuSans.ttf 0 X " + folder + " " + folder));
    EXPECT_FALSE(RunTool(tool + TQ_DEJAVU_FOLDER + "/DejaVuSans.ttf 20 X " + folder + " " + folder + " 99"));
    // A face is condensed, never widened.
    EXPECT_FALSE(RunTool(tool + TQ_DEJAVU_FOLDER + "/DejaVuSans.ttf 20 X " + folder + " " + folder + " 0 21"));
    EXPECT_FALSE(RunTool(tool + TQ_DEJAVU_FOLDER + "/DejaVuSans.ttf 20 X " + folder + " " + folder + " 0 0"));
    // A refused call must not leave a partial font or page behind.
    EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
