/*
 * Decodes a DDS image from a file or from memory into one block of pixels. Decode copies the
 * header, checks the sizes and picks one of three readers by the format flags; ImageBytes hands
 * each reader the data that follows the header. Uncompressed pixels are kept as stored, with
 * layout telling their byte order, while compressed and paletted ones are expanded to four bytes a
 * pixel in a buffer that MakeDecodedPixels prepares. The readers rely on the header, width, rows
 * and channels that Decode has set, so they cannot run before it.
 */
#include "persist/DdsImage.h"

#include <algorithm>
#include <cstring>

#include "core/Console.h"
#include "persist/ImageBytes.h"

namespace {

// Byte offsets of the header words that are read.
constexpr int32_t kHeaderFlags = 8;
constexpr int32_t kHeight = 12;
constexpr int32_t kWidth = 16;
constexpr int32_t kLinearSize = 20;
constexpr int32_t kDepth = 24;
constexpr int32_t kPixelFormatFlags = 80;
constexpr int32_t kFourCC = 84;
constexpr int32_t kBitCount = 88;
constexpr int32_t kRedMask = 92;
constexpr int32_t kGreenMask = 96;
constexpr int32_t kBlueMask = 100;
constexpr int32_t kAlphaMask = 104;

constexpr int32_t kBytesPerPixelDecoded = 4;

Console& Trace() {
    return Log() << "--DBG-- " << Log().IndentText();
}

// Answers false so that a reader can report and refuse in one return statement.
bool NoMemory() {
    Trace() << "Insufficient memory to load DDS file" << EndLine;
    return false;
}

bool DataMissing() {
    Trace() << "Error loading DDS pixel data" << EndLine;
    return false;
}

// A 565 colour widened to bytes blue, green, red, alpha 255.
void Expand565(uint32_t colour, uint8_t* bgra) {
    bgra[0] = static_cast<uint8_t>((colour & 0x1f) * 255 / 31);
    bgra[1] = static_cast<uint8_t>((colour >> 5 & 0x3f) * 255 / 63);
    bgra[2] = static_cast<uint8_t>((colour >> 11) * 255 / 31);
    bgra[3] = 255;
}

// Undoes colour premultiplied by alpha; with no alpha there is no colour.
void Unpremultiply(uint8_t* bgra) {
    const uint32_t alpha = bgra[3];
    for (int32_t i = 0; i < 3; ++i) {
        // Alpha 128 turns a stored 64 into 64 * 256 / 128 = 128. The limit is needed because 255
        // at alpha 255 gives 256, which would wrap to 0 in a byte.
        bgra[i] = alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, bgra[i] * 256u / alpha));
    }
}

uint64_t Little48(const uint8_t* p) {
    uint64_t value = 0;
    // Runs from the last byte down, so that p[0] ends in the lowest bits.
    for (int32_t i = 5; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

}  // namespace

int32_t DdsImage::Load(const char* path) {
    Ref<ByteBuffer> bytes;
    if (ReadImageFile(path, bytes) < 0) {
        // Decode resets by itself; on this path it is not reached, and an earlier image must not
        // remain.
        Reset();
        return kFailed;
    }
    return Decode(bytes ? bytes->Data() : nullptr, bytes ? bytes->Length() : 0);
}

uint32_t DdsImage::HeaderWord(int32_t offset) const {
    return ImageBytes::Little32(header + offset);
}

void DdsImage::SetHeaderWord(int32_t offset, uint32_t value) {
    for (int32_t i = 0; i < 4; ++i) {
        header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Every load starts from here, so a reader that does not set layout leaves it at
// kUnrecognisedMasks.
void DdsImage::Reset() {
    pixels = nullptr;
    std::memset(header, 0, sizeof header);
    width = height = depth = rows = channels = rowBytes = bytesPerPixel = 0;
    layout = kUnrecognisedMasks;
}

int32_t DdsImage::Decode(const uint8_t* bytes, int32_t length) {
    Reset();
    ImageBytes in(bytes, length);
    const uint8_t* read = in.Take(kHeaderBytes);
    if (!read) {
        return kFailed;
    }
    std::memcpy(header, read, kHeaderBytes);
    width = static_cast<int32_t>(HeaderWord(kWidth));
    height = static_cast<int32_t>(HeaderWord(kHeight));
    depth = static_cast<int32_t>(HeaderWord(kDepth));
    // Header words of 2^31 and more turn negative in the casts above, so the tests below 0 catch
    // them.
    if (width < 0 || height < 0 || depth < 0 || width > kMaxDimension || height > kMaxDimension ||
        depth > kMaxDepth) {
        Trace() << "Unsupported DDS image size " << width << "x" << height << "x" << depth << EndLine;
        return kFailed;
    }
    const uint32_t formatFlags = HeaderWord(kPixelFormatFlags);
    channels = (formatFlags & kAlphaPixels) ? 4 : 3;
    // Depth slices lie one under another as a single tall image: height 16 with depth 4 gives 64
    // rows. A depth of 0 counts as 1.
    rows = height * std::max(depth, 1);
    // Also keeps the area that ReadUncompressed divides by from being 0.
    if (width == 0 || rows == 0) {
        return kFailed;
    }

    bool done = false;
    // The order decides when several flags are set: the uncompressed flag wins over a
    // four-character code, and that code, with a linear size, over a palette. The last two
    // branches serve headers whose flags settle nothing, going by whether the linear size and the
    // code are 0. If no branch applies, the load fails.
    if (formatFlags & kUncompressedRGB) {
        done = ReadUncompressed(in);
    } else if ((HeaderWord(kHeaderFlags) & kLinearSizeGiven) && (formatFlags & kFourCCGiven)) {
        done = ReadCompressed(in);
    } else if (formatFlags & (kPalette4 | kPaletteIndexed4 | kPalette8)) {
        done = ReadPaletted(in);
    } else if (HeaderWord(kLinearSize) == 0) {
        done = ReadUncompressed(in);
    } else if (HeaderWord(kFourCC) != 0) {
        done = ReadCompressed(in);
    }
    if (!done) {
        // A reader may fail after its buffer was made, so the pixels are dropped here; the header
        // and sizes stay as read.
        pixels = nullptr;
        return kFailed;
    }
    return kLoaded;
}

bool DdsImage::ReadUncompressed(ImageBytes& in) {
    const uint32_t bitCount = HeaderWord(kBitCount);
    // Uses channels as the flags gave it, before a red-only mask lowers it to 1: a bit count of 0
    // without alpha means 3 bytes a pixel.
    const int64_t pixelBytes = bitCount < 8 ? channels : bitCount / 8;

    const uint32_t red = HeaderWord(kRedMask);
    const uint32_t green = HeaderWord(kGreenMask);
    const uint32_t blue = HeaderWord(kBlueMask);
    const uint32_t alpha = HeaderWord(kAlphaMask);
    const bool redOnly = red == 0xff && green == 0 && blue == 0 && alpha == 0;
    // Masks apply to little-endian pixels, so a blue mask of 0xff means that blue is the first
    // byte. Masks that match no case keep kUnrecognisedMasks, and the pixels are still loaded.
    if (channels == 3 && red == 0xff0000 && green == 0xff00 && blue == 0xff) {
        layout = kBGR;
    } else if (channels == 4 && red == 0xff000000 && green == 0xff0000 && blue == 0xff00 && alpha == 0xff) {
        layout = kABGR;
    } else if (channels == 4 && red == 0xff0000 && green == 0xff00 && blue == 0xff && alpha == 0xff000000) {
        layout = kBGRA;
    } else if (redOnly) {
        layout = kSingleChannel;
        channels = 1;
    }

    // Room for width x rows x channels bytes as well, which formats of fewer
    // bytes per pixel than channels would not otherwise give.
    // The bit count is the file's own word: the area is checked against it
    // by division so that a huge count cannot wrap the product.
    const int64_t area = static_cast<int64_t>(width) * rows;
    if (pixelBytes > ByteBuffer::kMaxSize / area) {
        return NoMemory();
    }
    const int64_t storedBytes = pixelBytes * area;
    // A 4 x 4 image of 16-bit pixels with 3 channels stores 32 bytes but gets a buffer of 48.
    const int64_t size = std::max(storedBytes, static_cast<int64_t>(channels) * area);
    if (size >= ByteBuffer::kMaxSize) {
        return NoMemory();
    }
    // As for compressed data: a header alone once held hundreds of
    // megabytes of zeros for as long as its texture lived.
    const uint8_t* stored = in.Take(storedBytes);
    if (!stored) {
        return DataMissing();
    }
    bytesPerPixel = static_cast<int32_t>(pixelBytes);
    rowBytes = static_cast<int32_t>(pixelBytes * width);
    pixels = ByteBuffer::Allocate(static_cast<int32_t>(size), true);
    pixels->SetLength(static_cast<int32_t>(size));
    std::memcpy(pixels->Data(), stored, static_cast<size_t>(storedBytes));
    return true;
}

// Sets up the four-byte form that the block and palette readers share. The header is changed to
// match, to 32 bits with alpha, so that it describes the decoded pixels and no longer the stored
// ones.
bool DdsImage::MakeDecodedPixels(Layout decodedLayout) {
    channels = 4;
    bytesPerPixel = kBytesPerPixelDecoded;
    layout = decodedLayout;
    SetHeaderWord(kBitCount, 32);
    SetHeaderWord(kPixelFormatFlags, HeaderWord(kPixelFormatFlags) | kAlphaPixels);
    // Worked out in 64 bits and checked before the casts below, which a larger size would not
    // survive.
    const int64_t size = static_cast<int64_t>(kBytesPerPixelDecoded) * width * rows;
    if (size >= ByteBuffer::kMaxSize) {
        return NoMemory();
    }
    rowBytes = kBytesPerPixelDecoded * width;
    // Every pixel is written by the decoders.
    pixels = ByteBuffer::Allocate(static_cast<int32_t>(size), false);
    pixels->SetLength(static_cast<int32_t>(size));
    return true;
}

// Must name the same formats as the switch in DecodeBlocks: one missing here would skip the length
// test in ReadCompressed, and the decoder could read past the data.
bool DdsImage::IsBlockFormat(uint32_t fourCC) {
    return fourCC == kDXT1 || fourCC == kDXT2 || fourCC == kDXT3 || fourCC == kDXT4 || fourCC == kDXT5;
}

// Partial blocks are stored whole, so both sides round up to blocks of 4: 10 x 6 pixels in kDXT1
// take 3 * 2 * 8 = 48 bytes.
int64_t DdsImage::BlockDataSize(uint32_t fourCC, int32_t width, int32_t rows) {
    const int64_t blockBytes = fourCC == kDXT1 ? 8 : 16;
    return (static_cast<int64_t>(width) + 3) / 4 * ((static_cast<int64_t>(rows) + 3) / 4) * blockBytes;
}

bool DdsImage::ReadCompressed(ImageBytes& in) {
    if (!MakeDecodedPixels(kFromBlocks)) {
        return false;
    }
    const uint32_t fourCC = HeaderWord(kFourCC);
    const int64_t needed = BlockDataSize(fourCC, width, rows);
    const uint32_t linearSize = HeaderWord(kLinearSize);
    // The header's own size is taken when it gives one, and may exceed what the blocks need; the
    // excess is not decoded.
    const int64_t dataSize = linearSize != 0 ? linearSize : needed;
    if (dataSize >= ByteBuffer::kMaxSize) {
        return NoMemory();
    }
    const uint8_t* data = in.Take(dataSize);
    // A size too small for the image is refused only for known formats; an unknown one goes on to
    // DecodeBlocks, which turns it down so that its code is traced.
    if (!data || (IsBlockFormat(fourCC) && dataSize < needed)) {
        return DataMissing();
    }
    if (!DecodeBlocks(fourCC, data, width, rows, pixels->Data())) {
        Trace() << "Unrecognised DDS compression format " << fourCC << " - unable to load DDS texture" << EndLine;
        return false;
    }
    return true;
}

// blocks must hold BlockDataSize bytes and pixels width * rows * 4, as neither is checked here.
// The three decoders share one signature; option asks for the three-colour form in kDXT1 and for
// undoing premultiplied alpha in kDXT2 and kDXT4.
bool DdsImage::DecodeBlocks(uint32_t fourCC, const uint8_t* blocks, int32_t width, int32_t rows, uint8_t* pixels) {
    int32_t blockBytes = 16;
    void (*decode)(const uint8_t*, uint8_t*, int64_t, bool) = nullptr;
    bool option = false;
    switch (fourCC) {
        case kDXT1:
            blockBytes = 8;
            decode = DecodeColourBlock;
            option = true;
            break;
        case kDXT2:
        case kDXT3:
            decode = DecodeExplicitAlphaBlock;
            option = fourCC == kDXT2;
            break;
        case kDXT4:
        case kDXT5:
            decode = DecodeInterpolatedAlphaBlock;
            option = fourCC == kDXT4;
            break;
        default:
            return false;
    }
    const int64_t stride = static_cast<int64_t>(width) * kBytesPerPixelDecoded;
    // A decoder writes all 4 x 4 pixels, which at the right or bottom edge would run into the next
    // row or past the buffer. With a width of 10, the block at x = 8 decodes here and gives 2
    // columns.
    uint8_t edge[4 * 4 * kBytesPerPixelDecoded];
    for (int32_t y = 0; y < rows; y += 4) {
        uint8_t* band = pixels + y * stride;
        const int32_t bandRows = std::min(4, rows - y);
        for (int32_t x = 0; x < width; x += 4, blocks += blockBytes) {
            uint8_t* destination = band + x * kBytesPerPixelDecoded;
            const int32_t blockColumns = std::min(4, width - x);
            if (bandRows == 4 && blockColumns == 4) {
                decode(blocks, destination, stride, option);
                continue;
            }
            // An edge block: only its pixels inside the image are kept.
            decode(blocks, edge, 4 * kBytesPerPixelDecoded, option);
            for (int32_t r = 0; r < bandRows; ++r) {
                std::memcpy(destination + r * stride, edge + r * 4 * kBytesPerPixelDecoded,
                            static_cast<size_t>(blockColumns * kBytesPerPixelDecoded));
            }
        }
    }
    return true;
}

// Eight bytes: two 565 end colours, low byte first, then one byte of indices for each row. The
// other two entries are mixed from the ends.
void DdsImage::DecodeColourBlock(const uint8_t* block, uint8_t* destination, int64_t stride, bool threeColour) {
    const uint32_t c0 = static_cast<uint32_t>(block[0] | block[1] << 8);
    const uint32_t c1 = static_cast<uint32_t>(block[2] | block[3] << 8);
    uint8_t entries[4][4];
    Expand565(c0, entries[0]);
    Expand565(c1, entries[1]);
    // Equal end colours make a four-colour block.
    if (threeColour && c0 < c1) {
        for (int32_t i = 0; i < 3; ++i) {
            entries[2][i] = static_cast<uint8_t>((entries[0][i] + entries[1][i]) / 2);
            // Index 3 is clear black in this form, the only one of the two with transparent
            // pixels.
            entries[3][i] = 0;
        }
        entries[2][3] = 255;
        entries[3][3] = 0;
    } else {
        for (int32_t i = 0; i < 3; ++i) {
            // Blue ends of 0 and 255 give 85 and 170 between them.
            entries[2][i] = static_cast<uint8_t>((2 * entries[0][i] + entries[1][i]) / 3);
            entries[3][i] = static_cast<uint8_t>((entries[0][i] + 2 * entries[1][i]) / 3);
        }
        entries[2][3] = 255;
        entries[3][3] = 255;
    }
    for (int32_t r = 0; r < 4; ++r, destination += stride) {
        const uint32_t indices = block[4 + r];
        for (int32_t x = 0; x < 4; ++x) {
            // Two bits a pixel, the left one lowest: 0xe4 picks entries 0, 1, 2, 3 from left to
            // right.
            std::memcpy(destination + 4 * x, entries[indices >> (2 * x) & 3], 4);
        }
    }
}

void DdsImage::DecodeExplicitAlphaBlock(const uint8_t* block, uint8_t* destination, int64_t stride,
                                        bool premultiplied) {
    // The colours sit in the second 8 bytes and go first: they set alpha to 255, which the loop
    // then replaces, and Unpremultiply needs both. The three-colour form does not apply here,
    // whatever the order of the end colours.
    DecodeColourBlock(block + 8, destination, stride, false);
    for (int32_t r = 0; r < 4; ++r, destination += stride) {
        // Two bytes a row, the left pixel of each in the low nibble.
        const uint32_t nibbles = static_cast<uint32_t>(block[2 * r] | block[2 * r + 1] << 8);
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* pixel = destination + 4 * x;
            // 17 spreads 4 bits over the full byte: 0 stays 0, 8 gives 136 and 15 gives 255.
            pixel[3] = static_cast<uint8_t>((nibbles >> (4 * x) & 0xf) * 17);
            if (premultiplied) {
                Unpremultiply(pixel);
            }
        }
    }
}

void DdsImage::DecodeInterpolatedAlphaBlock(const uint8_t* block, uint8_t* destination, int64_t stride,
                                            bool premultiplied) {
    DecodeColourBlock(block + 8, destination, stride, false);
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint8_t table[8] = {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    // Equal end values take the eight-value form.
    if (a0 < a1) {
        for (uint32_t i = 1; i <= 4; ++i) {
            // Ends of 50 and 100 give 60, 70, 80 and 90; the last two entries are then fully clear
            // and fully opaque.
            table[1 + i] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        table[6] = 0;
        table[7] = 255;
    } else {
        for (uint32_t i = 1; i <= 6; ++i) {
            // Ends of 200 and 60 give 180, 160, 140, 120, 100 and 80.
            table[1 + i] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
    }
    // Three bits a pixel, row by row from the top left, pixel 0 lowest.
    uint64_t indices = Little48(block + 2);
    for (int32_t r = 0; r < 4; ++r, destination += stride) {
        // The shift runs on from row to row, so 16 pixels use up exactly the 48 bits.
        for (int32_t x = 0; x < 4; ++x, indices >>= 3) {
            uint8_t* pixel = destination + 4 * x;
            pixel[3] = table[indices & 7];
            if (premultiplied) {
                Unpremultiply(pixel);
            }
        }
    }
}

bool DdsImage::ReadPaletted(ImageBytes& in) {
    const uint32_t formatFlags = HeaderWord(kPixelFormatFlags);
    if (!MakeDecodedPixels(kFromPalette)) {
        return false;
    }
    const int64_t entries = (formatFlags & kPalette4) ? 16 : 256;
    const bool fourBit = (formatFlags & (kPalette4 | kPaletteIndexed4)) != 0;
    const int64_t pixelCount = static_cast<int64_t>(width) * rows;
    // Four-bit indices run on across rows, low nibble first.
    const int64_t indexBytes = fourBit ? (pixelCount + 1) / 2 : pixelCount;
    // The palette, four bytes an entry, comes right before the indices. A 5 x 3 image with
    // kPalette4 has 15 pixels in 8 index bytes, so 64 + 8 = 72 bytes are taken.
    const int64_t dataSize = entries * 4 + indexBytes;
    if (dataSize >= ByteBuffer::kMaxSize) {
        return NoMemory();
    }
    const uint8_t* palette = in.Take(dataSize);
    if (!palette) {
        return DataMissing();
    }
    const uint8_t* indices = palette + entries * 4;
    uint8_t* out = pixels->Data();
    for (int64_t k = 0; k < pixelCount; ++k, out += 4) {
        // Odd pixels take the high nibble: pixel 3 is the upper half of byte 1. An index cannot
        // leave the palette, being below 16 or below 256 by its width.
        const uint32_t index = fourBit ? (indices[k / 2] >> (4 * (k & 1)) & 0xf) : indices[k];
        std::memcpy(out, palette + 4 * index, 4);
    }
    return true;
}
