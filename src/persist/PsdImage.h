#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"
#include "core/Ref.h"

class ImageBytes;

// Reads the flattened image of a PSD file (the composite stored after the
// layers), raw or run-length compressed, and converts its colour mode to
// bytes per pixel for the texture loader. Made on the caller's stack for one
// file. Damaged files are refused before anything is allocated for them.
class PsdImage {
public:
    // The header's colour modes; 5 and 6 are not converted.
    enum ColourMode : int16_t {
        kBitmap = 0,
        kGreyscale = 1,
        kIndexed = 2,
        kRGB = 3,
        kCMYK = 4,
        kMultichannel = 7,
        kDuotone = 8,
        kLab = 9,
    };

    // Results of Load and Decode. Only kLoaded leaves anything to use.
    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kCannotOpen = -1;
    static constexpr int32_t kBadHeader = -2;
    static constexpr int32_t kBadColourModeData = -3;
    static constexpr int32_t kBadResources = -4;
    static constexpr int32_t kBadImageSize = -6;
    static constexpr int32_t kUnsupportedDepth = -8;
    static constexpr int32_t kZip = -10;
    static constexpr int32_t kZipWithPrediction = -11;
    static constexpr int32_t kUnknownCompression = -12;

    // The format's own limits.
    static constexpr int32_t kMaxDimension = 30000;
    static constexpr int32_t kMaxChannels = 56;

    PsdImage() = default;
    PsdImage(const PsdImage&) = delete;
    PsdImage& operator=(const PsdImage&) = delete;

    // Reads the whole file and decodes it; kCannotOpen, with nothing
    // logged, when it cannot be read.
    int32_t Load(const char* path);
    // Decodes a whole file held in memory. On kLoaded the pixels may still
    // be none (the file had no usable image data); the caller then shows
    // its placeholder.
    int32_t Decode(const uint8_t* bytes, int32_t length);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The bytes per result pixel: the file's channels, 3 for indexed images.
    int32_t GetChannels() const { return channels; }
    int32_t GetDepth() const { return depth; }
    int32_t GetColourMode() const { return colourMode; }
    int32_t GetColourCount() const { return colourCount; }
    // Width x height x channels bytes from the top row down, or null.
    ByteBuffer* GetPixels() const { return pixels; }

    // Lab with L in 0..100 and a, b in -128..127 to sRGB bytes.
    static void LabToRgb(int32_t l, int32_t a, int32_t b, uint8_t* rgb);

private:
    // Back to an empty record: no pixels, no sizes.
    void Reset();
    int32_t ReadHeader(ImageBytes& in);
    int32_t ReadColourModeData(ImageBytes& in);
    int32_t ReadResources(ImageBytes& in);
    bool ReadResourceBlock(ImageBytes& in);
    bool SkipLayers(ImageBytes& in);
    int32_t ReadImageData(ImageBytes& in);
    // Fills planes (channel after channel, each width x height samples)
    // from run-length data; what the data does not reach stays zero.
    void DecodeRunLength(ImageBytes& in, uint8_t* planes, int64_t size);
    // Converts channel planes of samples to interleaved result bytes.
    void ConvertPixels(const uint8_t* planes);
    // The least channels the colour mode's conversion reads.
    int32_t ChannelsNeeded() const;

    Ref<ByteBuffer> pixels;
    Ref<ByteBuffer> colourModeData;
    int32_t channels = 0;
    int32_t height = 0;
    int32_t width = 0;
    int16_t depth = 0;
    int16_t colourMode = 0;
    int16_t colourCount = -1;
};
