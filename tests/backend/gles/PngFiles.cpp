/*
 * Builds PNG files in memory with libpng and writes bytes to disk, so that tests can decode images
 * of a chosen format. EncodePng gives libpng a vector as its output, and Append grows it while the
 * header, the rows and the end are written in that order. A libpng error raised after the jump
 * point is set comes back into EncodePng, which then returns an empty vector.
 */
#include "PngFiles.h"

#include <png.h>

#include <fstream>

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The vector has nothing to flush, but with no function given libpng would use its own flush,
// which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

int32_t SamplesPerPixel(int32_t colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

}  // namespace

PngBytes EncodePng(int32_t width, int32_t height, int32_t colourType, int32_t bitDepth, const PngBytes& samples) {
    PngBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return PngBytes();
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            palette[i].red = palette[i].green = palette[i].blue = static_cast<png_byte>(i);
        }
        png_set_PLTE(png, info, palette, 1 << bitDepth);
    }
    png_write_info(png, info);
    // Bytes in one packed row: two RGB pixels at depth 16 take 2 * 3 * 16 / 8 = 12. Row y starts y
    // times this into the samples, which must hold height rows.
    const size_t rowBytes = static_cast<size_t>(width) * SamplesPerPixel(colourType) * bitDepth / 8;
    for (int32_t y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(samples.data() + y * rowBytes));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WriteFile(const std::string& path, const PngBytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
