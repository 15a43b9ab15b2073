/*
 * Turns the merged picture of a PSD file into interleaved pixels of one byte per channel. Decode
 * clears the object and reads the sections in file order through one ImageBytes reader, so each
 * step must leave that reader where the next section starts. The colour table and colour count
 * picked up on the way serve indexed pictures, and layers are passed over. ReadImageData checks
 * sizes, channels and depth before ConvertPixels, which relies on those checks. A result of
 * kLoaded doesn't promise pixels: some damage is logged, or passed silently, and leaves them null.
 */
#include "persist/PsdImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "persist/ImageBytes.h"

namespace {

// The header: signature, version, six reserved bytes, then the image's
// numbers, all big-endian.
constexpr int32_t kHeaderBytes = 26;
constexpr int32_t kVersionAt = 4;
constexpr int32_t kReservedAt = 6;
constexpr int32_t kChannelsAt = 12;
constexpr int32_t kHeightAt = 14;
constexpr int32_t kWidthAt = 18;
constexpr int32_t kDepthAt = 22;
constexpr int32_t kModeAt = 24;
constexpr uint16_t kVersion = 1;

// The compression field of the image data.
constexpr uint16_t kRaw = 0;
constexpr uint16_t kRunLength = 1;
constexpr uint16_t kZipPlain = 2;
constexpr uint16_t kZipPredicted = 3;

// Image resources that the reader looks into.
constexpr uint16_t kThumbnailResource = 1033;
constexpr uint16_t kThumbnailResource2 = 1036;
constexpr uint16_t kColourCountResource = 1046;
constexpr uint32_t kThumbnailHeaderBytes = 28;

// The length of the indexed colour table: 256 reds, 256 greens, 256 blues.
constexpr int32_t kColourTableBytes = 768;

// Hands the result back so that a caller can log and return in one statement. Called with kLoaded,
// it logs damage that still counts as a load, only without pixels.
int32_t Damaged(const char* step, int32_t result) {
    Log() << "**ERR** " << "PSD file damaged: " << step << EndLine;
    return result;
}

int32_t UnsupportedDepth(int16_t depth) {
    Log() << "**ERR** " << "Unsupported PSD image depth: " << static_cast<int32_t>(depth) << EndLine;
    return PsdImage::kUnsupportedDepth;
}

// The cast drops the fraction, so a caller that wants rounding must do it first.
uint8_t ClampByte(double value) {
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, value)));
}

// One subtractive ink as a byte: 255 x (1 - (K' + ink x (1 - K'))), rounded.
uint8_t InkToByte(double ink, double black) {
    // With ink 0.25 and black 0.5 the covered part is 0.5 + 0.25 x 0.5 = 0.625, so 255 x 0.375 =
    // 95.625 and the byte is 96.
    return ClampByte(std::floor(0.5 + 255.0 * (1.0 - (black + ink * (1.0 - black)))));
}

}  // namespace

int32_t PsdImage::Load(const char* path) {
    Ref<ByteBuffer> bytes;
    if (ReadImageFile(path, bytes) < 0) {
        // Decode does its own reset, but it isn't reached here; without this call a failed load
        // would leave the previous picture in place.
        Reset();
        return kCannotOpen;
    }
    return Decode(bytes ? bytes->Data() : nullptr, bytes ? bytes->Length() : 0);
}

void PsdImage::Reset() {
    pixels = nullptr;
    colourModeData = nullptr;
    channels = height = width = 0;
    depth = colourMode = 0;
    // -1 means that no colour count was read. ConvertPixels uses the colour table only with a
    // count above 0.
    colourCount = -1;
}

int32_t PsdImage::Decode(const uint8_t* bytes, int32_t length) {
    Reset();
    ImageBytes in(bytes, length);
    int32_t result = ReadHeader(in);
    if (result == kLoaded) {
        result = ReadColourModeData(in);
    }
    if (result == kLoaded) {
        result = ReadResources(in);
    }
    // Failing to pass the layers returns the result so far, which is kLoaded, with no pixels.
    if (result != kLoaded || !SkipLayers(in)) {
        return result;
    }
    return ReadImageData(in);
}

int32_t PsdImage::ReadHeader(ImageBytes& in) {
    const uint8_t* header = in.Take(kHeaderBytes);
    if (!header || std::memcmp(header, "8BPS", 4) != 0 || ImageBytes::Big16(header + kVersionAt) != kVersion) {
        // A wrong signature or version is answered without a log line, whereas bad dimensions
        // under a good signature are logged as damage.
        return kBadHeader;
    }
    for (int32_t i = kReservedAt; i < kChannelsAt; ++i) {
        if (header[i] != 0) {
            return kBadHeader;
        }
    }
    channels = static_cast<int16_t>(ImageBytes::Big16(header + kChannelsAt));
    // A height or width with its top bit set turns negative in the cast and is caught by the test
    // for less than 1. Depth and colour mode are not checked here; ReadImageData deals with them.
    height = static_cast<int32_t>(ImageBytes::Big32(header + kHeightAt));
    width = static_cast<int32_t>(ImageBytes::Big32(header + kWidthAt));
    depth = static_cast<int16_t>(ImageBytes::Big16(header + kDepthAt));
    colourMode = static_cast<int16_t>(ImageBytes::Big16(header + kModeAt));
    if (channels < 1 || channels > kMaxChannels || height < 1 || height > kMaxDimension || width < 1 ||
        width > kMaxDimension) {
        return Damaged("header", kBadHeader);
    }
    return kLoaded;
}

int32_t PsdImage::ReadColourModeData(ImageBytes& in) {
    uint32_t length = 0;
    if (!in.ReadBig32(length)) {
        return Damaged("colour mode data", kBadColourModeData);
    }
    // A length with its top bit set is taken as no data, and not skipped.
    if (length == 0 || (length & 0x80000000u) != 0) {
        return kLoaded;
    }
    const uint8_t* data = in.Take(length);
    if (!data) {
        return Damaged("colour mode data", kBadColourModeData);
    }
    colourModeData = ByteBuffer::Allocate(static_cast<int32_t>(length), false);
    std::memcpy(colourModeData->Data(), data, length);
    colourModeData->SetLength(static_cast<int32_t>(length));
    return kLoaded;
}

int32_t PsdImage::ReadResources(ImageBytes& in) {
    uint32_t sectionLength = 0;
    // Testing against the bytes left also keeps the cast to int32_t below in range, since the
    // reader's own length is an int32_t.
    if (!in.ReadBig32(sectionLength) || sectionLength > in.Left()) {
        return Damaged("image resources", kBadResources);
    }
    // The blocks must fill the section exactly.
    ImageBytes section(in.Position(), static_cast<int32_t>(sectionLength));
    // The main reader passes the whole section at once, so nothing in the blocks can shift where
    // the layer section is looked for.
    in.Skip(sectionLength);
    while (!section.AtEnd()) {
        if (!ReadResourceBlock(section)) {
            return Damaged("image resources", kBadResources);
        }
    }
    return kLoaded;
}

bool PsdImage::ReadResourceBlock(ImageBytes& section) {
    const uint8_t* signature = section.Take(4);
    if (!signature) {
        return false;
    }
    // Anything but a block passes as its four bytes alone.
    if (std::memcmp(signature, "8BIM", 4) != 0) {
        // The next call then looks for a signature four bytes further on.
        return true;
    }
    uint16_t id = 0;
    const uint8_t* nameLength = nullptr;
    if (!section.ReadBig16(id) || !(nameLength = section.Take(1))) {
        return false;
    }
    // The name's length byte and text are padded to an even count.
    const int64_t namePadding = (*nameLength & 1) ? 0 : 1;
    uint32_t size = 0;
    // A name of 4 bytes makes 5 with its length byte, so one padding byte follows; a name of 3
    // makes 4 and needs none.
    if (!section.Skip(*nameLength + namePadding) || !section.ReadBig32(size)) {
        return false;
    }
    // Data is padded to an even count too, so a size of 5 takes 6 bytes. The sum is made in 64
    // bits because the largest size plus 1 would wrap to 0 in 32.
    const int64_t dataBytes = static_cast<int64_t>(size) + (size & 1);
    const uint8_t* data = section.Take(dataBytes);
    if (!data) {
        return false;
    }
    switch (id) {
        case kThumbnailResource:
        case kThumbnailResource2:
            // Data shorter than a thumbnail's own header is no thumbnail.
            return size == 0 || size >= kThumbnailHeaderBytes;
        case kColourCountResource:
            // Shorter data leaves the count as it was, and a later block of this id replaces an
            // earlier one's count.
            if (size >= 2) {
                colourCount = static_cast<int16_t>(ImageBytes::Big16(data));
            }
            return true;
        default:
            return true;
    }
}

bool PsdImage::SkipLayers(ImageBytes& in) {
    uint32_t length = 0;
    if (!in.ReadBig32(length) || !in.Skip(length)) {
        Damaged("layer and mask section", kLoaded);
        return false;
    }
    return true;
}

// The fewest planes that ConvertPixels reads for the mode. Multichannel needs just three, because
// its fourth is read only when there is one.
int32_t PsdImage::ChannelsNeeded() const {
    switch (colourMode) {
        case kRGB:
        case kLab:
        case kMultichannel:
            return 3;
        case kCMYK:
            return 4;
        default:
            return 1;
    }
}

int32_t PsdImage::ReadImageData(ImageBytes& in) {
    uint16_t compression = 0;
    if (!in.ReadBig16(compression)) {
        // A file that ends before its image data counts as loaded, without pixels and without a
        // message.
        return kLoaded;
    }
    switch (compression) {
        case kRaw:
        case kRunLength:
            break;
        case kZipPlain:
            Log() << "**ERR** " << "PSD file unsupported: uses ZIP without prediction" << EndLine;
            return kZip;
        case kZipPredicted:
            Log() << "**ERR** " << "PSD file unsupported: uses ZIP with prediction" << EndLine;
            return kZipWithPrediction;
        default:
            Log() << "**ERR** " << "PSD file unsupported: unknown format" << EndLine;
            return kUnknownCompression;
    }

    // A depth below 8 gives 0 sample bytes and so 0 data bytes; the size test then rests on the
    // pixel count, and the depth itself is refused further down.
    const int64_t sampleBytes = depth >= 8 ? depth / 8 : 0;
    // The products are made in 64 bits so that the limit test sees their true size and not a
    // wrapped one. The later casts to int32_t depend on that test.
    const int64_t pixelCount = static_cast<int64_t>(width) * height;
    const int64_t dataBytes = pixelCount * channels * sampleBytes;
    // Indexed pictures grow when converted: 1000 pixels in one 8-bit plane are 1000 bytes of data
    // but 3000 bytes of result.
    const int64_t resultChannels = colourMode == kIndexed ? 3 : channels;
    if (dataBytes >= ByteBuffer::kMaxSize || pixelCount * resultChannels >= ByteBuffer::kMaxSize) {
        return Damaged("image size", kBadImageSize);
    }
    // Without this test ConvertPixels would read planes beyond the end of the data.
    if (channels < ChannelsNeeded()) {
        Damaged("too few channels for its colour mode", kLoaded);
        return kLoaded;
    }
    const bool supportedDepth = depth == 8 || depth == 16;

    if (compression == kRaw) {
        switch (colourMode) {
            case kGreyscale:
            case kDuotone:
            case kIndexed:
            case kCMYK:
                break;
            case kRGB:
            case kLab:
                // Only three planes are read, which must be all there are.
                if (channels != 3) {
                    return kLoaded;
                }
                break;
            // The remaining modes, multichannel among them, give no pixels when stored raw, though
            // run-length data of that mode is converted.
            default:
                return kLoaded;
        }
        // Raw planes are converted where they lie; a short file gives no image.
        const uint8_t* planes = in.Take(dataBytes);
        if (!planes) {
            return kLoaded;
        }
        if (!supportedDepth) {
            return UnsupportedDepth(depth);
        }
        ConvertPixels(planes);
        return kLoaded;
    }

    // The table of compressed row lengths: two bytes per row of every channel.
    if (!in.Skip(static_cast<int64_t>(channels) * height * 2)) {
        Damaged("row lengths", kLoaded);
        return kLoaded;
    }
    if (!supportedDepth) {
        return UnsupportedDepth(depth);
    }
    // The buffer starts as zeros, so when the data ends early the samples not reached stay 0 and
    // the picture is still converted.
    Ref<ByteBuffer> planes = ByteBuffer::Allocate(static_cast<int32_t>(dataBytes), true);
    DecodeRunLength(in, planes->Data(), dataBytes);
    ConvertPixels(planes->Data());
    return kLoaded;
}

// Unpacks the planes one after another, each until it has its full byte count. The row lengths
// that the caller skipped play no part, so a run may cross the end of a row.
void PsdImage::DecodeRunLength(ImageBytes& in, uint8_t* planes, int64_t size) {
    const int64_t channelBytes = static_cast<int64_t>(width) * height * (depth / 8);
    uint8_t* out = planes;
    const uint8_t* const end = planes + size;
    // A channel whose last run overshoots its plane pushes the next channel
    // along by as much, as the data says.
    for (int32_t c = 0; c < channels; ++c) {
        int64_t produced = 0;
        while (produced < channelBytes) {
            const uint8_t* header = in.Take(1);
            if (!header || out == end) {
                return;
            }
            const int64_t room = end - out;
            // A header below 128 announces that many bytes plus one to copy as they are: 2 copies
            // 3. The count is capped by the input left and the room in the buffer.
            if (*header < 128) {
                const int64_t count = std::min<int64_t>({*header + 1, in.Left(), room});
                std::memcpy(out, in.Take(count), static_cast<size_t>(count));
                out += count;
                produced += count;
            } else if (*header > 128) {
                // Above 128 the next byte is repeated 257 minus the header times: 254 gives 3
                // copies. A header of exactly 128 matches neither branch and is consumed without
                // output.
                const uint8_t* value = in.Take(1);
                if (!value) {
                    return;
                }
                const int64_t count = std::min<int64_t>(257 - *header, room);
                std::memset(out, *value, static_cast<size_t>(count));
                out += count;
                produced += count;
            }
        }
    }
}

// Rearranges the data from whole planes to pixels with their channels side by side. The depth must
// be 8 or 16 and the planes complete, as ReadImageData ensures.
void PsdImage::ConvertPixels(const uint8_t* planes) {
    const int64_t pixelCount = static_cast<int64_t>(width) * height;
    const int64_t sampleBytes = depth / 8;
    // Sample i of pixel k: depth 16 samples are big-endian, so the first
    // byte is the high one either way.
    auto sample = [&](int64_t k, int32_t i) { return planes + (i * pixelCount + k) * sampleBytes; };
    auto value = [&](int64_t k, int32_t i) {
        const uint8_t* p = sample(k, i);
        return sampleBytes == 2 ? ImageBytes::Big16(p) : *p;
    };
    // Sample values are divided by 2^depth, as the files were always read.
    const double divisor = sampleBytes == 2 ? 65536.0 : 256.0;

    const int32_t resultChannels = colourMode == kIndexed ? 3 : channels;
    pixels = ByteBuffer::Allocate(static_cast<int32_t>(pixelCount * resultChannels), true);
    pixels->SetLength(static_cast<int32_t>(pixelCount * resultChannels));
    uint8_t* out = pixels->Data();
    // Grey is repeated over at most three channels: with two channels both get it, with four the
    // last stays 0.
    const int32_t colours = std::min(channels, 3);

    switch (colourMode) {
        case kGreyscale:
        case kDuotone:
            for (int64_t k = 0; k < pixelCount; ++k, out += channels) {
                std::memset(out, *sample(k, 0), static_cast<size_t>(colours));
            }
            break;
        case kIndexed: {
            // From here on the member describes the result, three bytes per pixel, and no longer
            // the file. It is set before the table is checked so that a black picture has the
            // right layout too.
            channels = 3;
            const bool haveTable = colourModeData && colourModeData->Length() == kColourTableBytes && colourCount > 0;
            if (!haveTable) {
                break;  // black
            }
            const uint8_t* table = colourModeData->Data();
            for (int64_t k = 0; k < pixelCount; ++k, out += 3) {
                // At depth 16 the index is the high byte of the sample. Each entry's red, green
                // and blue lie 256 bytes apart in the table.
                const uint8_t e = *sample(k, 0);
                out[0] = table[e];
                out[1] = table[256 + e];
                out[2] = table[512 + e];
            }
            break;
        }
        case kRGB:
            for (int64_t k = 0; k < pixelCount; ++k, out += channels) {
                // A fourth channel is copied along only when there are exactly four; with five or
                // more, the channels after blue stay 0.
                for (int32_t i = 0; i < (channels == 4 ? 4 : 3); ++i) {
                    out[i] = *sample(k, i);
                }
            }
            break;
        case kCMYK:
        case kMultichannel:
            for (int64_t k = 0; k < pixelCount; ++k, out += channels) {
                // Inks are stored inverted, 0 being full ink. At depth 8 a sample of 64 is ink
                // 0.75 and a black sample of 128 is 0.5, which gives 255 x 0.125 = 31.875 and so
                // the byte 32. For multichannel, the test on the channel count keeps a missing
                // fourth plane from being read.
                const double black = colourMode == kCMYK || channels > 3 ? 1.0 - value(k, 3) / divisor : 0.0;
                for (int32_t i = 0; i < 3; ++i) {
                    out[i] = InkToByte(1.0 - value(k, i) / divisor, black);
                }
                // The black plane has been mixed into the colours, so its byte and those of
                // further channels are set to 255. ChannelsNeeded guarantees at least three
                // channels, so the count isn't negative.
                std::memset(out + 3, 255, static_cast<size_t>(channels - 3));
            }
            break;
        case kLab:
            for (int64_t k = 0; k < pixelCount; ++k, out += channels) {
                // Brings the samples to lightness 0 to 100 and to a and b around zero: at depth 8,
                // 128 in all three planes gives 50, 0 and 0.
                const int32_t l = static_cast<int32_t>(value(k, 0) * 100.0 / divisor);
                const int32_t a = static_cast<int32_t>(value(k, 1) * 256.0 / divisor - 128.0);
                const int32_t b = static_cast<int32_t>(value(k, 2) * 256.0 / divisor - 128.0);
                LabToRgb(l, a, b, out);
            }
            break;
        default:
            break;  // modes without a conversion stay zero
    }
}

// Goes from Lab through XYZ and linear RGB to gamma-encoded sRGB. It writes exactly three bytes,
// so further channels of the pixel stay 0.
void PsdImage::LabToRgb(int32_t l, int32_t a, int32_t b, uint8_t* rgb) {
    const double fy = (l + 16) / 116.0;
    const double f[3] = {fy + a / 500.0, fy, fy - b / 200.0};
    double t[3];
    for (int32_t i = 0; i < 3; ++i) {
        const double cube = f[i] * f[i] * f[i];
        t[i] = cube > 0.008856 ? cube : f[i] / 7.787;
    }
    const double x = t[0] * 95.047 / 100.0;
    const double y = t[1] * 100.0 / 100.0;
    const double z = t[2] * 108.883 / 100.0;
    const double linear[3] = {
        3.2406 * x - 1.5372 * y - 0.4986 * z,
        -0.9689 * x + 1.8758 * y + 0.0415 * z,
        0.0557 * x - 0.2040 * y + 1.0570 * z,
    };
    for (int32_t i = 0; i < 3; ++i) {
        const double c = linear[i];
        // Strong colours can make a linear value negative. Those take the straight-line branch, so
        // pow isn't given a negative base.
        const double encoded = c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
        // The scale is 256 and the fraction is dropped: 0.5 becomes 128, while 1.0 becomes 256,
        // which ClampByte brings down to 255. Negative values end at 0.
        rgb[i] = ClampByte(static_cast<double>(static_cast<int32_t>(encoded * 256.0)));
    }
}
