/*
 * Checks the PSD decoder by building tiny files in memory, decoding them and comparing the result
 * code, the interleaved pixels and the captured log lines. Planes makes samples whose values tell
 * their channel and position; Deepen widens them, while RunLengthRgb and Patched work on the
 * encoded bytes to produce runs and damage that a plain encoding would not contain. Two kinds of
 * failure are kept apart: a code other than kLoaded, and kLoaded with no pixels. LogCapture is
 * made before the decode it watches, so its lines belong to that decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "ImageFiles.h"
#include "LogCapture.h"
#include "persist/PsdImage.h"

namespace {

int32_t Decode(PsdImage& image, const Bytes& file) {
    return image.Decode(file.data(), static_cast<int32_t>(file.size()));
}

// The result's bytes, or its first n.
Bytes Pixels(const PsdImage& image, int32_t n = -1) {
    const ByteBuffer* pixels = image.GetPixels();
    // A missing result becomes an empty vector, so a comparison with expected bytes fails instead
    // of reading through null.
    if (!pixels) {
        return Bytes();
    }
    return Bytes(pixels->Data(), pixels->Data() + (n < 0 ? pixels->Length() : std::min(n, pixels->Length())));
}

// A 2 x 2 image whose channel c holds 10c + 1 .. 10c + 4, top row first.
PsdFile Planes(int16_t mode, int16_t channels, uint16_t compression) {
    PsdFile file;
    file.mode = mode;
    file.channels = channels;
    file.compression = compression;
    for (int c = 0; c < channels; ++c) {
        // Channel 2, for example, holds 21, 22, 23, 24. The tens tell the channel and the units
        // the position, so a swapped plane or row shows in the expected bytes.
        const uint8_t base = static_cast<uint8_t>(10 * c);
        file.planes.push_back({static_cast<uint8_t>(base + 1), static_cast<uint8_t>(base + 2),
                               static_cast<uint8_t>(base + 3), static_cast<uint8_t>(base + 4)});
    }
    return file;
}

// The same samples at depth 16: each becomes the high byte over a low byte
// that must not show.
PsdFile Deepen(PsdFile file) {
    // The file is taken by value, so the caller's stays as it was. A second call doubles the bytes
    // again, giving four per sample, which the depth 32 case relies on.
    file.depth = 16;
    for (Bytes& plane : file.planes) {
        Bytes wide;
        for (uint8_t sample : plane) {
            wide.push_back(sample);
            wide.push_back(0x99);
        }
        plane = wide;
    }
    return file;
}

TEST(PsdImage, RgbGivesThreeBytesPerPixelFromTheTopRowRawOrRunLength) {
    for (uint16_t compression : {0, 1}) {
        PsdImage image;
        ASSERT_EQ(Decode(image, Planes(PsdImage::kRGB, 3, compression).Encode()), PsdImage::kLoaded);
        EXPECT_EQ(image.GetWidth(), 2);
        EXPECT_EQ(image.GetHeight(), 2);
        EXPECT_EQ(image.GetChannels(), 3);
        // Each pixel takes the sample at its own position from every plane: the first is 1, 11, 21
        // and the second 2, 12, 22.
        EXPECT_EQ(Pixels(image), Bytes({1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24})) << compression;
    }
}

TEST(PsdImage, AFourthRgbChannelIsKeptOnlyInRunLengthFiles) {
    PsdImage packed;
    ASSERT_EQ(Decode(packed, Planes(PsdImage::kRGB, 4, 1).Encode()), PsdImage::kLoaded);
    EXPECT_EQ(packed.GetChannels(), 4);
    EXPECT_EQ(Pixels(packed), Bytes({1, 11, 21, 31, 2, 12, 22, 32, 3, 13, 23, 33, 4, 14, 24, 34}));

    PsdImage raw;
    LogCapture log;
    // The raw form of the same four planes still returns kLoaded, but has no pixels and logs
    // nothing, so callers must test GetPixels as well as the code.
    EXPECT_EQ(Decode(raw, Planes(PsdImage::kRGB, 4, 0).Encode()), PsdImage::kLoaded);
    EXPECT_EQ(raw.GetPixels(), nullptr);
    EXPECT_TRUE(log.Empty());
}

TEST(PsdImage, SixteenBitSamplesGiveTheirHighBytesRawOrRunLength) {
    const struct {
        int16_t mode;
        int16_t channels;
        Bytes pixels;
    } cases[] = {
        {PsdImage::kRGB, 3, {1, 11, 21, 2, 12, 22, 3, 13, 23, 4, 14, 24}},
        {PsdImage::kGreyscale, 1, {1, 2, 3, 4}},
        // Grey and alpha: the grey twice, from the grey plane alone.
        {PsdImage::kGreyscale, 2, {1, 1, 2, 2, 3, 3, 4, 4}},
    };
    for (const auto& c : cases) {
        for (uint16_t compression : {0, 1}) {
            PsdImage image;
            ASSERT_EQ(Decode(image, Deepen(Planes(c.mode, c.channels, compression)).Encode()), PsdImage::kLoaded);
            EXPECT_EQ(image.GetDepth(), 16);
            // A 0x99 here would mean a low byte was taken. For grey and alpha, an 11 to 14 would
            // mean the second plane was used.
            EXPECT_EQ(Pixels(image), c.pixels) << c.mode << " " << c.channels << " " << compression;
        }
    }
    // The grey image at depth 8 gives the same four bytes as at depth 16, so the output's size
    // does not depend on the sample depth.
    PsdImage eightBit;
    ASSERT_EQ(Decode(eightBit, Planes(PsdImage::kGreyscale, 1, 0).Encode()), PsdImage::kLoaded);
    EXPECT_EQ(Pixels(eightBit), Bytes({1, 2, 3, 4}));
}

namespace {

// A 2 x 2 RGB file whose run-length planes are the given runs.
Bytes RunLengthRgb(const Bytes& runs) {
    // Encoded as raw with no planes, the file ends at its two-byte compression field. That field
    // is big-endian, so setting the last byte to 1 turns it into run-length.
    PsdFile file = Planes(PsdImage::kRGB, 3, 0);
    file.planes.clear();
    Bytes bytes = file.Encode();
    bytes.back() = 1;  // run-length
    // Two bytes for each of the 2 rows in each of the 3 channels, 12 in all. They must be present,
    // since the runs are read from behind them.
    Append(bytes, Bytes(3 * 2 * 2, 0));  // the row lengths, which are not needed
    Append(bytes, runs);
    return bytes;
}

}  // namespace

TEST(PsdImage, ARunThatOvershootsItsChannelShiftsTheNext) {
    // Five 10s for the first channel, then four bytes each for the others;
    // the last byte has no room left.
    const Bytes bytes = RunLengthRgb({252, 10, 3, 20, 21, 22, 23, 3, 30, 31, 32, 33});
    PsdImage image;
    // A count byte of 252 repeats the next byte 257 - 252 = 5 times, and 3 copies the next 4
    // bytes. Laid end to end, the planes become 10 10 10 10, then 10 20 21 22, then 23 30 31 32,
    // with 33 dropped. The first pixel is therefore 10, 10, 23.
    ASSERT_EQ(Decode(image, bytes), PsdImage::kLoaded);
    EXPECT_EQ(Pixels(image), Bytes({10, 10, 23, 10, 20, 30, 10, 21, 31, 10, 22, 32}));
}

TEST(PsdImage, ARepeatedRunThatOvershootsTheLastPlaneStopsAtItsEnd) {
    // Four literal bytes for each of the first two channels, then seven 9s
    // for the last, which has room for four.
    const Bytes bytes = RunLengthRgb({3, 1, 2, 3, 4, 3, 5, 6, 7, 8, 250, 9});
    PsdImage image;
    // The count 250 asks for 257 - 250 = 7 repeats; four fill the blue plane and the other three
    // must be dropped.
    ASSERT_EQ(Decode(image, bytes), PsdImage::kLoaded);
    EXPECT_EQ(Pixels(image), Bytes({1, 5, 9, 2, 6, 9, 3, 7, 9, 4, 8, 9}));
}

// Planes past the pool's sizes fill their buffer exactly, up to the one
// word every buffer holds past its capacity; a repeat that ran on 125 bytes
// past the last plane would write past the buffer itself.
TEST(PsdImage, ARepeatOvershootingPlanesThatFillTheirBufferStopsAtTheirEnd) {
    PsdFile file = Planes(PsdImage::kRGB, 3, 0);
    file.width = 32;
    file.height = 64;
    file.planes.clear();
    Bytes bytes = file.Encode();
    bytes.back() = 1;  // run-length
    // Row lengths for 3 channels of 64 rows, two bytes each: 384 bytes of zeros ahead of the runs.
    Append(bytes, Bytes(3 * 64 * 2, 0));
    const int plane = 32 * 64;
    // Red and green: sixteen repeats of 128 each.
    for (uint8_t value : {1, 2}) {
        // The count 129 means 257 - 129 = 128 repeats, and 2048 / 128 = 16 runs fill a plane
        // exactly, so blue starts where its plane does.
        for (int run = 0; run < plane / 128; ++run) {
            Append(bytes, {129, value});
        }
    }
    // Blue: 125 literal bytes, then repeats of 128, the last of which has
    // room for 3.
    bytes.push_back(124);
    // The literals run from 100 to 149, apart from the 1, 2 and 9 used in the repeats, so a
    // shifted plane cannot match by chance.
    for (int k = 0; k < 125; ++k) {
        bytes.push_back(static_cast<uint8_t>(100 + k % 50));
    }
    // After the 125 literals 1923 places are left. Fifteen repeats take 1920 of them, and the
    // sixteenth finds room for 3 and runs over by 125.
    for (int run = 0; run < plane / 128; ++run) {
        Append(bytes, {129, 9});
    }
    PsdImage image;
    ASSERT_EQ(Decode(image, bytes), PsdImage::kLoaded);
    const Bytes pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(3 * plane));
    for (int k = 0; k < plane; ++k) {
        const uint8_t blue = k < 125 ? static_cast<uint8_t>(100 + k % 50) : 9;
        ASSERT_EQ(Bytes(pixels.begin() + 3 * k, pixels.begin() + 3 * k + 3), Bytes({1, 2, blue})) << k;
    }
}

TEST(PsdImage, RunLengthDataThatEndsEarlyLeavesZeros) {
    Bytes bytes = Planes(PsdImage::kGreyscale, 1, 1).Encode();
    // A row of two samples packs into three bytes, a count and two literals, so this removes the
    // whole second row while its row length stays in the file.
    bytes.resize(bytes.size() - 3);  // the second row's run
    PsdImage image;
    ASSERT_EQ(Decode(image, bytes), PsdImage::kLoaded);
    EXPECT_EQ(Pixels(image), Bytes({1, 2, 0, 0}));
}

TEST(PsdImage, CmykAndMultichannelDivideBySixteenBitsOrEightAndAreOpaque) {
    PsdFile white = Planes(PsdImage::kCMYK, 5, 0);
    for (Bytes& plane : white.planes) {
        plane.assign(4, 255);
    }
    PsdImage image;
    ASSERT_EQ(Decode(image, white.Encode()), PsdImage::kLoaded);
    // A sample of 255 is 1/256 short of no ink, and 255 x (255/256) x (255/256) is about 253.01,
    // cut to 253. All pixels are alike, so a fifth byte of 255 instead of 253 shows that a pixel
    // takes five bytes, the last two of them opaque.
    EXPECT_EQ(Pixels(image, 5), Bytes({253, 253, 253, 255, 255}));

    // No ink in three channels and no black channel.
    PsdFile multi = Planes(PsdImage::kMultichannel, 3, 1);
    for (Bytes& plane : multi.planes) {
        plane.assign(4, 255);
    }
    multi.planes[0].assign(4, 0);  // full cyan
    ASSERT_EQ(Decode(image, multi.Encode()), PsdImage::kLoaded);
    // With no black channel the factor applies once: 255 x 255/256 is about 254.004, cut to 254.
    // The cyan sample of 0 is full ink and takes red down to 0.
    EXPECT_EQ(Pixels(image, 3), Bytes({0, 254, 254}));
}

TEST(PsdImage, IndexedImagesTakeTheirColoursFromTheTable) {
    PsdFile file = Planes(PsdImage::kIndexed, 1, 0);
    file.planes[0] = {0, 1, 2, 1};
    // The table holds 256 reds, then 256 greens, then 256 blues, 768 bytes in all. Index 1
    // therefore reads entries 1, 257 and 513, which give 101, 151, 201.
    file.colourModeData.assign(768, 0);
    for (int e = 0; e < 3; ++e) {
        file.colourModeData[static_cast<size_t>(e)] = static_cast<uint8_t>(100 + e);
        file.colourModeData[static_cast<size_t>(256 + e)] = static_cast<uint8_t>(150 + e);
        file.colourModeData[static_cast<size_t>(512 + e)] = static_cast<uint8_t>(200 + e);
    }
    // Resource 1046 carries the colour count as a big-endian 16-bit number, here 3.
    file.resources = ResourceBlock(1046, {0, 3});
    PsdImage image;
    ASSERT_EQ(Decode(image, file.Encode()), PsdImage::kLoaded);
    EXPECT_EQ(image.GetColourCount(), 3);
    EXPECT_EQ(image.GetChannels(), 3);
    EXPECT_EQ(Pixels(image), Bytes({100, 150, 200, 101, 151, 201, 102, 152, 202, 101, 151, 201}));

    // Without a colour count there are no colours to show.
    file.resources.clear();
    ASSERT_EQ(Decode(image, file.Encode()), PsdImage::kLoaded);
    EXPECT_EQ(image.GetChannels(), 3);
    // Still three bytes for each of the four pixels, but all zero; the missing count is not
    // treated as an error.
    EXPECT_EQ(Pixels(image), Bytes(12, 0));
}

TEST(PsdImage, LabSamplesAreScaledThenConverted) {
    uint8_t rgb[3];
    PsdImage::LabToRgb(100, 0, 0, rgb);
    EXPECT_EQ(Bytes(rgb, rgb + 3), Bytes({255, 255, 255}));
    // Dark values take f / 7.787, which leaves black grey.
    PsdImage::LabToRgb(0, 0, 0, rgb);
    EXPECT_EQ(Bytes(rgb, rgb + 3), Bytes({36, 36, 36}));

    PsdFile file = Planes(PsdImage::kLab, 3, 1);
    // The first pixel is (255, 128, 128) and the second (0, 0, 255). Lightness is scaled by
    // 100/256, so 255 becomes 99 and not 100, and the other two have 128 taken off, which gives
    // (99, 0, 0) and (0, -128, 127).
    file.planes = {{255, 0, 255, 255}, {128, 0, 128, 128}, {128, 255, 128, 128}};
    PsdImage image;
    ASSERT_EQ(Decode(image, file.Encode()), PsdImage::kLoaded);
    uint8_t expected[6];
    PsdImage::LabToRgb(99, 0, 0, expected);
    PsdImage::LabToRgb(0, -128, 127, expected + 3);
    EXPECT_EQ(Pixels(image, 6), Bytes(expected, expected + 6));
}

TEST(PsdImage, UnsupportedDepthsAndCompressionsAreReported) {
    const struct {
        int16_t depth;
        uint16_t compression;
        int32_t result;
        const char* line;
    } cases[] = {
        {32, 1, PsdImage::kUnsupportedDepth, "**ERR** Unsupported PSD image depth: 32"},
        {1, 0, PsdImage::kUnsupportedDepth, "**ERR** Unsupported PSD image depth: 1"},
        {8, 2, PsdImage::kZip, "**ERR** PSD file unsupported: uses ZIP without prediction"},
        {8, 3, PsdImage::kZipWithPrediction, "**ERR** PSD file unsupported: uses ZIP with prediction"},
        {8, 4, PsdImage::kUnknownCompression, "**ERR** PSD file unsupported: unknown format"},
    };
    for (const auto& c : cases) {
        PsdFile file = Planes(PsdImage::kGreyscale, 1, c.compression);
        file.depth = c.depth;
        // Two rounds of Deepen give the four bytes per sample that a depth of 32 calls for.
        if (c.depth == 32) {
            file = Deepen(Deepen(file));
        }
        // Deepen sets the depth to 16, so the wanted depth has to be put back before encoding.
        file.depth = c.depth;
        PsdImage image;
        LogCapture log;
        EXPECT_EQ(Decode(image, file.Encode()), c.result) << c.line;
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(log.Lines(), std::vector<std::string>({c.line}));
    }
}

// Patches a big-endian field of an encoded file.
Bytes Patched(Bytes bytes, size_t offset, uint32_t value, int size) {
    // Writes the highest byte first: 1000 in four bytes becomes 0, 0, 3, 232. The field must lie
    // within the file, as the offset is not checked.
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    }
    return bytes;
}

TEST(PsdImage, DamagedFilesGiveTheirCodeAndOneLine) {
    // With the three variable sections empty, the image data of this file starts at byte 40.
    const Bytes good = Planes(PsdImage::kRGB, 3, 1).Encode();
    // Offsets: channels 12, height 14, width 18, colour-mode length 26,
    // resources length 30, layers length 34, compression 38.
    PsdFile thumbnail = Planes(PsdImage::kRGB, 3, 0);
    thumbnail.resources = ResourceBlock(1036, Bytes(10, 0));
    PsdFile pastSection = Planes(PsdImage::kRGB, 3, 0);
    pastSection.resources = ResourceBlock(1000, Bytes(10, 0));
    Bytes blockPastSection = pastSection.Encode();
    // A length of 12 covers just the block's signature, id, name and size, so its 10 data bytes
    // lie outside the section although the file still holds them.
    blockPastSection = Patched(blockPastSection, 30, 12, 4);  // the block is 22 bytes
    // Several entries sit right at a limit: 25 bytes is one short of the 26-byte header, and a
    // length of 7 is one more than the 6 bytes left after offset 34 in a 40-byte file. 0xfffffffe
    // reads as -2 when signed. A side of 30000 is allowed, but 30000 x 30000 x 3 bytes is more
    // than a signed 32-bit size can hold, so that file fails later with its own code.
    const struct {
        const char* name;
        Bytes file;
        int32_t result;
        const char* line;  // null: nothing logged
    } cases[] = {
        {"no channels", Patched(good, 12, 0, 2), PsdImage::kBadHeader, "header"},
        {"57 channels", Patched(good, 12, 57, 2), PsdImage::kBadHeader, "header"},
        {"no rows", Patched(good, 14, 0, 4), PsdImage::kBadHeader, "header"},
        {"negative height", Patched(good, 14, 0xfffffffe, 4), PsdImage::kBadHeader, "header"},
        {"too wide", Patched(good, 18, 30001, 4), PsdImage::kBadHeader, "header"},
        {"signature", Patched(good, 0, 0x38425053 + 1, 4), PsdImage::kBadHeader, nullptr},
        {"version", Patched(good, 4, 2, 2), PsdImage::kBadHeader, nullptr},
        {"reserved", Patched(good, 8, 1, 1), PsdImage::kBadHeader, nullptr},
        {"short header", Bytes(good.begin(), good.begin() + 25), PsdImage::kBadHeader, nullptr},
        {"colour mode data past the end", Patched(good, 26, 1000, 4), PsdImage::kBadColourModeData,
         "colour mode data"},
        {"no colour mode length", Bytes(good.begin(), good.begin() + 28), PsdImage::kBadColourModeData,
         "colour mode data"},
        {"resources past the end", Patched(good, 30, 1000, 4), PsdImage::kBadResources, "image resources"},
        // The file ends within the resources: a length one past what is left.
        {"resources alone past the end", Patched(Bytes(good.begin(), good.begin() + 40), 30, 7, 4),
         PsdImage::kBadResources, "image resources"},
        {"block past its section", blockPastSection, PsdImage::kBadResources, "image resources"},
        {"short thumbnail", thumbnail.Encode(), PsdImage::kBadResources, "image resources"},
        {"image too large", Patched(Patched(good, 14, 30000, 4), 18, 30000, 4), PsdImage::kBadImageSize,
         "image size"},
    };
    for (const auto& c : cases) {
        PsdImage image;
        LogCapture log;
        EXPECT_EQ(Decode(image, c.file), c.result) << c.name;
        EXPECT_EQ(image.GetPixels(), nullptr) << c.name;
        if (c.line) {
            // Comparing the whole list also catches a second message for the same damage.
            EXPECT_EQ(log.Lines(), std::vector<std::string>({std::string("**ERR** PSD file damaged: ") + c.line}))
                << c.name;
        } else {
            EXPECT_TRUE(log.Empty()) << c.name;
        }
    }
}

TEST(PsdImage, AResourceSectionLongerThanItsBlocksIsRefused) {
    PsdFile file = Planes(PsdImage::kRGB, 3, 0);
    file.resources = ResourceBlock(1005, Bytes(16, 0));
    // Two bytes are left after the block, too few for another signature, yet the encoded section
    // length counts them.
    file.resources.resize(file.resources.size() + 2, 0);
    PsdImage image;
    LogCapture log;
    EXPECT_EQ(Decode(image, file.Encode()), PsdImage::kBadResources);
    EXPECT_EQ(log.Count("**ERR** PSD file damaged: image resources"), 1);

    // Unknown signatures pass as four bytes; odd names and sizes are padded.
    file.resources = {'A', 'B', 'C', 'D'};
    Append(file.resources, ResourceBlock(1046, {0, 7}, "x"));
    Append(file.resources, ResourceBlock(2000, {1, 2, 3}));
    Append(file.resources, ResourceBlock(1033, {}));
    ASSERT_EQ(Decode(image, file.Encode()), PsdImage::kLoaded);
    // The count is read from a block behind the unknown signature, and the decode succeeds only if
    // the later blocks are stepped over correctly too. An RGB image keeps its 12 bytes whatever
    // the count says.
    EXPECT_EQ(image.GetColourCount(), 7);
    EXPECT_EQ(Pixels(image).size(), 12u);
}

TEST(PsdImage, MissingImageDataGivesNoPixels) {
    const Bytes good = Planes(PsdImage::kRGB, 3, 1).Encode();
    // The layer section runs past the end, the row lengths run past it, the
    // file ends before the compression or inside raw data.
    const struct {
        // The compression field takes bytes 38 and 39 and the 12 bytes of row lengths follow from
        // 40, so a cut at 39 leaves half the field and a cut at 45 leaves 5 of the 12.
        const char* name;
        Bytes file;
        const char* line;
    } cases[] = {
        {"layers", Patched(good, 34, 5000, 4), "**ERR** PSD file damaged: layer and mask section"},
        {"row lengths", Bytes(good.begin(), good.begin() + 45), "**ERR** PSD file damaged: row lengths"},
        {"no compression", Bytes(good.begin(), good.begin() + 39), nullptr},
        {"short raw data", [] {
             // Built in a lambda called on the spot, because the last byte has to be removed from
             // a named copy. Raw data one byte short gives no pixels at all, unlike run-length
             // data that ends early, which is filled with zeros.
             Bytes raw = Planes(PsdImage::kRGB, 3, 0).Encode();
             raw.pop_back();
             return raw;
         }(),
         nullptr},
    };
    for (const auto& c : cases) {
        PsdImage image;
        LogCapture log;
        EXPECT_EQ(Decode(image, c.file), PsdImage::kLoaded) << c.name;
        EXPECT_EQ(image.GetPixels(), nullptr) << c.name;
        // A null line expects an empty list, so the silent cases are checked for silence as well.
        EXPECT_EQ(log.Lines(), c.line ? std::vector<std::string>({c.line}) : std::vector<std::string>()) << c.name;
    }
}

TEST(PsdImage, ModesWithTooFewChannelsGiveNoPixels) {
    const struct {
        int16_t mode;
        int16_t channels;
    } cases[] = {{PsdImage::kRGB, 2}, {PsdImage::kLab, 2}, {PsdImage::kCMYK, 3}, {PsdImage::kMultichannel, 2}};
    // Each count is one below what its mode needs: 3 for RGB, Lab and multichannel, 4 for CMYK.
    for (const auto& c : cases) {
        for (uint16_t compression : {0, 1}) {
            PsdImage image;
            LogCapture log;
            EXPECT_EQ(Decode(image, Planes(c.mode, c.channels, compression).Encode()), PsdImage::kLoaded);
            EXPECT_EQ(image.GetPixels(), nullptr) << c.mode << " " << compression;
            EXPECT_EQ(log.Count("**ERR** PSD file damaged: too few channels for its colour mode"), 1);
        }
    }
}

TEST(PsdImage, LoadReadsTheFileAndSaysNothingWhenItIsMissing) {
    const char* name = "PsdImage_Load.psd";
    const Bytes bytes = Planes(PsdImage::kRGB, 3, 1).Encode();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before Load opens it.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    PsdImage image;
    ASSERT_EQ(image.Load(name), PsdImage::kLoaded);
    EXPECT_EQ(Pixels(image).size(), 12u);
    std::remove(name);

    LogCapture log;
    // The same image is used again on purpose of the next check: a failed load must also drop the
    // pixels of the earlier one.
    EXPECT_EQ(image.Load(name), PsdImage::kCannotOpen);
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_TRUE(log.Empty());
}

}  // namespace
