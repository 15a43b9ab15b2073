#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"
#include "core/Ref.h"

class ImageBytes;

// A FourCC code: its four characters as a little-endian word.
constexpr uint32_t DdsFourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// Reads the top level of a DDS file (no mipmaps; the slices of a volume one
// after another): uncompressed pixels as stored, block-compressed (DXT1 to
// DXT5) and palette-indexed pixels decoded to bytes blue, green, red, alpha.
// Made on the caller's stack for one file. The data must cover the whole
// image, whatever its form.
class DdsImage {
public:
    // What the result's bytes hold.
    enum Layout : int32_t {
        kUnrecognisedMasks = 0,
        kSingleChannel = 1,
        kBGR = 2,
        kABGR = 4,
        kBGRA = 5,
        kFromBlocks = 6,
        kFromPalette = 7,
    };

    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kFailed = -1;

    static constexpr int32_t kHeaderBytes = 128;
    static constexpr int32_t kMaxDimension = 16384;
    static constexpr int32_t kMaxDepth = 2048;

    // Header flags: the pitch field holds the compressed data's size.
    static constexpr uint32_t kLinearSizeGiven = 0x80000;
    // Pixel-format flags.
    static constexpr uint32_t kAlphaPixels = 0x1;
    static constexpr uint32_t kFourCCGiven = 0x4;
    static constexpr uint32_t kPalette4 = 0x8;
    static constexpr uint32_t kPaletteIndexed4 = 0x10;
    static constexpr uint32_t kPalette8 = 0x20;
    static constexpr uint32_t kUncompressedRGB = 0x40;

    // "DXT1" .. "DXT5".
    static constexpr uint32_t kDXT1 = DdsFourCC("DXT1");
    static constexpr uint32_t kDXT2 = DdsFourCC("DXT2");
    static constexpr uint32_t kDXT3 = DdsFourCC("DXT3");
    static constexpr uint32_t kDXT4 = DdsFourCC("DXT4");
    static constexpr uint32_t kDXT5 = DdsFourCC("DXT5");

    DdsImage() = default;
    DdsImage(const DdsImage&) = delete;
    DdsImage& operator=(const DdsImage&) = delete;

    // Reads the whole file and decodes it; kFailed, with nothing logged,
    // when it cannot be read.
    int32_t Load(const char* path);
    // Decodes a whole file held in memory: kLoaded or kFailed.
    int32_t Decode(const uint8_t* bytes, int32_t length);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetDepth() const { return depth; }
    // Height x the number of slices.
    int32_t GetRows() const { return rows; }
    int32_t GetChannels() const { return channels; }
    int32_t GetRowBytes() const { return rowBytes; }
    int32_t GetBytesPerPixel() const { return bytesPerPixel; }
    Layout GetLayout() const { return layout; }
    // The header as read, with the bit count and alpha flag of a decoded image.
    const uint8_t* GetHeader() const { return header; }
    // At least rows x row bytes, and width x rows x channels, bytes; or null.
    ByteBuffer* GetPixels() const { return pixels; }

    // Decodes a top level of blocks in file order, band after band of four
    // rows, into width x rows pixels of four bytes; the parts of edge blocks
    // outside the image are dropped. The blocks must hold
    // BlockDataSize(fourCC, width, rows) bytes. False for a FourCC that is
    // not DXT1 to DXT5.
    static bool DecodeBlocks(uint32_t fourCC, const uint8_t* blocks, int32_t width, int32_t rows, uint8_t* pixels);
    static bool IsBlockFormat(uint32_t fourCC);
    static int64_t BlockDataSize(uint32_t fourCC, int32_t width, int32_t rows);

    // Each writes a 4 x 4 block as four rows of four pixels, stride bytes
    // apart.
    static void DecodeColourBlock(const uint8_t* block, uint8_t* destination, int64_t stride, bool threeColour);
    static void DecodeExplicitAlphaBlock(const uint8_t* block, uint8_t* destination, int64_t stride,
                                         bool premultiplied);
    static void DecodeInterpolatedAlphaBlock(const uint8_t* block, uint8_t* destination, int64_t stride,
                                             bool premultiplied);

private:
    // Back to an empty record: no pixels, no sizes.
    void Reset();
    bool ReadUncompressed(ImageBytes& in);
    bool ReadCompressed(ImageBytes& in);
    bool ReadPaletted(ImageBytes& in);
    // Sets up four decoded bytes per pixel and makes their buffer.
    bool MakeDecodedPixels(Layout decodedLayout);
    uint32_t HeaderWord(int32_t offset) const;
    void SetHeaderWord(int32_t offset, uint32_t value);

    Ref<ByteBuffer> pixels;
    uint8_t header[kHeaderBytes] = {};
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t rows = 0;
    int32_t channels = 0;
    int32_t rowBytes = 0;
    int32_t bytesPerPixel = 0;
    Layout layout = kUnrecognisedMasks;
};
