// Rasterises the printable characters 32 to 126 of a font file into one
// power-of-two PNG (white, coverage in alpha) and writes the ".fnt"
// description the engine's bitmap fonts read.
//
//     fontbake <font file> <pixel size> <name> <fonts folder> <textures folder> [outline] [pixel width]
//
// writes <textures folder>/<name>.png and <fonts folder>/<name>.fnt. With an
// outline of n pixels each glyph is drawn white over a dark border n pixels
// wide (the glyph's coverage widened by a disc); its advance stays the
// face's own. A pixel width below the size draws the face condensed to it,
// so that a font's words fit the buttons whose size is given.
#include <ft2build.h>
#include FT_FREETYPE_H
#include "../common/PngWrite.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kWidth = 256;
constexpr int kPadding = 1;

struct Glyph {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
    int advance = 0;
};

// The coverage of one glyph, with its border when there is one.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> fill;
    std::vector<unsigned char> border;
};

Raster Rasterise(const FT_Bitmap& bitmap, int outline) {
    Raster r;
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    r.width = width + 2 * outline;
    r.height = height + 2 * outline;
    r.fill.assign(static_cast<size_t>(r.width) * r.height, 0);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            r.fill[static_cast<size_t>(row + outline) * r.width + column + outline] =
                bitmap.buffer[row * bitmap.pitch + column];
        }
    }
    r.border = r.fill;
    if (outline > 0) {
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                int most = 0;
                for (int dy = -outline; dy <= outline; ++dy) {
                    for (int dx = -outline; dx <= outline; ++dx) {
                        const int sx = x + dx;
                        const int sy = y + dy;
                        if (dx * dx + dy * dy > outline * outline + outline || sx < 0 || sy < 0 || sx >= r.width ||
                            sy >= r.height) {
                            continue;
                        }
                        const int value = r.fill[static_cast<size_t>(sy) * r.width + sx];
                        most = value > most ? value : most;
                    }
                }
                r.border[static_cast<size_t>(y) * r.width + x] = static_cast<unsigned char>(most);
            }
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 8) {
        std::fprintf(stderr, "usage: fontbake <font file> <pixel size> <name> <fonts folder> <textures folder> "
                             "[outline] [pixel width]\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    const int outline = argc >= 7 ? std::atoi(argv[6]) : 0;
    // Narrower than the size condenses the face: glyphs, advances and
    // kerning alike.
    const int widthSize = argc == 8 ? std::atoi(argv[7]) : size;
    if (outline < 0 || outline > 8) {
        std::fprintf(stderr, "fontbake: an outline of %s pixels is out of range\n", argv[6]);
        return 1;
    }
    const std::string name = argv[3];
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (size <= 0 || widthSize <= 0 || widthSize > size || FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(widthSize), static_cast<FT_UInt>(size)) != 0) {
        std::fprintf(stderr, "fontbake: cannot open %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);

    // Glyphs are laid out in rows, left to right, then rendered into place.
    std::vector<Glyph> glyphs(kLast - kFirst + 1);
    int x = kPadding;
    int y = kPadding;
    int rowHeight = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[c - kFirst];
        const bool blank = slot->bitmap.width == 0 || slot->bitmap.rows == 0;
        g.width = blank ? 0 : static_cast<int>(slot->bitmap.width) + 2 * outline;
        g.height = blank ? 0 : static_cast<int>(slot->bitmap.rows) + 2 * outline;
        g.xOffset = slot->bitmap_left - (blank ? 0 : outline);
        g.yOffset = ascender - slot->bitmap_top - (blank ? 0 : outline);
        g.advance = static_cast<int>(slot->advance.x >> 6);
        if (x + g.width + kPadding > kWidth) {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + kPadding;
        rowHeight = rowHeight > g.height ? rowHeight : g.height;
    }
    int height = 1;
    while (height < y + rowHeight + kPadding) {
        height *= 2;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * height * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    }
    for (int c = kFirst; c <= kLast; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
            continue;
        }
        const Glyph& g = glyphs[c - kFirst];
        if (g.width == 0) {
            continue;
        }
        const Raster raster = Rasterise(face->glyph->bitmap, outline);
        for (int row = 0; row < g.height; ++row) {
            for (int column = 0; column < g.width; ++column) {
                const size_t from = static_cast<size_t>(row) * raster.width + column;
                unsigned char* pixel = &rgba[(static_cast<size_t>(g.y + row) * kWidth + g.x + column) * 4];
                if (outline > 0) {
                    // White over a dark border: the colour goes from the
                    // border's to white with the glyph's own coverage.
                    const int shade = 40 + (215 * raster.fill[from] + 127) / 255;
                    pixel[0] = pixel[1] = pixel[2] = static_cast<unsigned char>(shade);
                }
                pixel[3] = raster.border[from];
            }
        }
    }

    const std::string png = std::string(argv[5]) + "/" + name + ".png";
    if (!WritePng(png, rgba, kWidth, height)) {
        std::fprintf(stderr, "fontbake: cannot write %s\n", png.c_str());
        return 1;
    }
    const std::string fnt = std::string(argv[4]) + "/" + name + ".fnt";
    FILE* out = std::fopen(fnt.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "fontbake: cannot write %s\n", fnt.c_str());
        return 1;
    }
    std::fprintf(out, "<Font>\n\t<Info Face=\"%s\" Size=\"%d\" Bold=\"0\" Italic=\"0\"/>\n", name.c_str(), lineHeight);
    std::fprintf(out, "\t<Common LineHeight=\"%d\" ScaleW=\"%d\" ScaleH=\"%d\"/>\n", lineHeight, kWidth, height);
    std::fprintf(out, "\t<Pages>\n\t\t<Page id=\"0\" File=\"%s.png\" x=\"0\" y=\"0\"/>\n\t</Pages>\n", name.c_str());
    std::fprintf(out, "\t<Chars>\n");
    for (int c = kFirst; c <= kLast; ++c) {
        const Glyph& g = glyphs[c - kFirst];
        std::fprintf(out,
                     "\t\t<Char id=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xOffset=\"%d\" yOffset=\"%d\" "
                     "xAdvance=\"%d\"/>\n",
                     c, g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.advance);
    }
    std::fprintf(out, "\t</Chars>\n\t<kernings default=\"0\">\n");
    if (FT_HAS_KERNING(face)) {
        for (int first = kFirst; first <= kLast; ++first) {
            for (int second = kFirst; second <= kLast; ++second) {
                FT_Vector kerning{};
                FT_Get_Kerning(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(first)),
                               FT_Get_Char_Index(face, static_cast<FT_ULong>(second)), FT_KERNING_DEFAULT, &kerning);
                const int amount = static_cast<int>(kerning.x >> 6);
                if (amount != 0) {
                    std::fprintf(out, "\t\t<kerning first=\"%d\" second=\"%d\" amount=\"%d\"/>\n", first, second,
                                 amount);
                }
            }
        }
    }
    std::fprintf(out, "\t</kernings>\n</Font>\n");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return std::fclose(out) == 0 ? 0 : 1;
}
