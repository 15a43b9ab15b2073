/*
 * Decodes RGB and RGB-with-alpha PNG files through libpng into the pixels of a FileTexture. Load
 * checks the texture type and the extension and owns the open file, Decode checks the signature
 * and owns the libpng structures, and ReadImage holds the steps that can end in a libpng jump.
 * Failure comes back as false through all three, and PngRead carries what Decode must release or
 * undo afterwards.
 */
#include "backend/gles/PngImage.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "backend/gles/GLESTexture.h"
#include "core/Console.h"
#include "persist/Resource.h"
#include "render/Texture.h"

namespace {

constexpr int32_t kSignatureBytes = 8;

// What the decoding steps share. It lives in the caller's frame, so what the
// steps change survives a libpng error's jump.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop end = nullptr;
    // Allocated in ReadImage but freed in Decode, because a libpng error jumps past the rest of
    // ReadImage.
    png_bytepp rows = nullptr;
    FILE* file = nullptr;
    const String* path = nullptr;
    FileTexture* texture = nullptr;
    // The texture was given pixels that are not filled yet.
    bool sized = false;
};

// Clears alpha-0 pixels to zeros and tells whether every pixel is opaque.
bool ClearTransparent(uint8_t* pixels, int64_t count) {
    // A pixel (200, 10, 10, 0) becomes all zeros, while (200, 10, 10, 128) keeps its colour;
    // either one makes the result false.
    bool opaque = true;
    for (int64_t i = 0; i < count; ++i, pixels += 4) {
        if (pixels[3] < 255) {
            opaque = false;
            if (pixels[3] == 0) {
                pixels[0] = pixels[1] = pixels[2] = 0;
            }
        }
    }
    return opaque;
}

// The libpng steps. Nothing here has a destructor, since a libpng error
// leaves it by a jump; true when the pixels were filled.
bool ReadImage(PngRead& read) {
    // Has to come before the libpng calls below: an error in one of them returns here with a
    // nonzero value.
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    png_init_io(read.png, read.file);
    // Decode has already read these eight bytes, so libpng must not expect them again.
    png_set_sig_bytes(read.png, kSignatureBytes);
    png_read_info(read.png, read.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(read.png, read.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        Log() << "**ERR** " << "Unsupported PNG color type " << colourType << " for texture " << *read.path
              << EndLine;
        return false;
    }
    if (!GLESTexture::SizeAllowed(width, height, *read.path)) {
        return false;
    }
    png_read_update_info(read.png, read.info);
    const png_size_t rowBytes = png_get_rowbytes(read.png, read.info);
    const int32_t bytesPerPixel = static_cast<int32_t>((bitDepth / 8) * (rowBytes / width));
    uint8_t* pixels = read.texture->CreateImage(static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                bytesPerPixel);
    if (!pixels) {
        return false;
    }
    // Set as soon as the pixels exist, so that any later failure, a jump included, tells Decode
    // they are unfilled.
    read.sized = true;
    read.rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
    if (!read.rows) {
        return false;
    }
    for (png_uint_32 i = 0; i < height; ++i) {
        // Rows lie without gaps in the texture's pixels: 64 pixels of 8-bit RGBA take 256 bytes,
        // so row 2 starts at byte 512.
        read.rows[i] = pixels + static_cast<size_t>(i) * rowBytes;
    }
    png_read_image(read.png, read.rows);
    // Only four-byte pixels are scanned for alpha; the others count as opaque at once.
    const bool opaque = bytesPerPixel != 4 || ClearTransparent(pixels, static_cast<int64_t>(width) * height);
    if (opaque) {
        read.texture->flags |= Texture::kOpaque;
    }
    return true;
}

}  // namespace

bool PngImage::Load(const String& path, Texture* texture) {
    const String extension = Resource::Extension(path);
    // Drops the first character of the extension. With no extension the whole path is compared
    // instead, so a path that is just "png" passes.
    const String kind = extension.IsEmpty() ? path : extension.SubString(1, extension.Length());
    FileTexture* file = ObjectCast<FileTexture>(texture);
    if (!file || !kind.EqualsTextNoCase("png")) {
        return false;
    }
    FILE* opened = std::fopen(path.Text(), "rb");
    if (!opened) {
        return false;
    }
    const bool decoded = Decode(opened, path, file);
    std::fclose(opened);
    return decoded;
}

bool PngImage::Decode(FILE* file, const String& path, FileTexture* texture) {
    png_byte signature[kSignatureBytes];
    if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        return false;
    }
    PngRead read;
    read.file = file;
    read.path = &path;
    read.texture = texture;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (read.png) {
        read.info = png_create_info_struct(read.png);
        read.end = png_create_info_struct(read.png);
    }
    bool decoded = false;
    if (read.png && read.info && read.end) {
        decoded = ReadImage(read);
    }
    // Reached on success and failure alike; free accepts the null left when ReadImage stopped
    // before allocating the rows.
    std::free(read.rows);
    png_destroy_read_struct(read.png ? &read.png : nullptr, read.info ? &read.info : nullptr,
                            read.end ? &read.end : nullptr);
    if (!decoded && read.sized) {
        // Pixels that were never filled must not reach the screen.
        if (GLESTexture* gles = ObjectCast<GLESTexture>(texture)) {
            gles->DropImage();
        }
    }
    return decoded;
}
