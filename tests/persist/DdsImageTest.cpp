/*
 * Builds DDS files in memory, decodes them and checks the pixels, layout and row sizes that come
 * out, or the log line a refused file leaves. A DdsFile is filled by hand or by Compressed(),
 * Encode() turns it into bytes, Decode() hands them to a DdsImage, and Pixel() or Pixels() reads
 * the result. Many tests decode into one image again and again, so each decode must replace the
 * last result, and a failed one must leave no pixels. A LogCapture has to be made before the
 * decode whose lines it is to hold.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ImageFiles.h"
#include "LogCapture.h"
#include "persist/DdsImage.h"

namespace {

int32_t Decode(DdsImage& image, const Bytes& file) {
    return image.Decode(file.data(), static_cast<int32_t>(file.size()));
}

// An image without pixels gives empty Bytes, so a comparison fails instead of reading through
// null.
Bytes Pixels(const DdsImage& image) {
    const ByteBuffer* pixels = image.GetPixels();
    return pixels ? Bytes(pixels->Data(), pixels->Data() + pixels->Length()) : Bytes();
}

// Pixel (x, y) of a decoded image: blue, green, red, alpha.
Bytes Pixel(const DdsImage& image, int x, int y) {
    // Rows are stepped by the image's own row size but pixels by 4 bytes, so this suits
    // four-channel images only. The image must hold pixels, which is why callers assert kLoaded
    // first.
    const uint8_t* at = image.GetPixels()->Data() + (static_cast<size_t>(y) * image.GetRowBytes() + 4u * x);
    return Bytes(at, at + 4);
}

// A compressed 4 x 4 image of one block, its size given.
DdsFile Compressed(uint32_t fourCC, const Bytes& block) {
    DdsFile file;
    file.flags = DdsImage::kLinearSizeGiven;
    file.linearSize = static_cast<uint32_t>(block.size());
    file.formatFlags = DdsImage::kFourCCGiven;
    file.fourCC = fourCC;
    file.data = block;
    return file;
}

// An alpha half (8 bytes) before a colour block of white.
Bytes WithWhite(const Bytes& alpha) {
    Bytes block = alpha;
    // Both ends are white and each index is 0, so the colour is the same throughout and only alpha
    // varies.
    Append(block, ColourBlock(0xffff, 0xffff, 0));
    return block;
}

TEST(DdsImage, ColourBlocksExpandTheirEndColoursToBlueGreenRedAlpha) {
    DdsImage image;
    // Equal end colours make a four-colour block: index 3 is the colour too.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT1, ColourBlock(0xffff, 0xffff, 3)).Encode()),
              DdsImage::kLoaded);
    EXPECT_EQ(image.GetChannels(), 4);
    EXPECT_EQ(image.GetLayout(), DdsImage::kFromBlocks);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Pixel(image, i % 4, i / 4), Bytes({255, 255, 255, 255}));
    }

    // Red below blue: a three-colour block whose index 3 is transparent black.
    const int indices[16] = {0, 1, 2, 3};
    // The two end colours are compared as 16-bit numbers: 0x001f comes first and is the smaller,
    // which selects the three-colour form.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT1, ColourBlock(0x001f, 0xf800, indices)).Encode()),
              DdsImage::kLoaded);
    EXPECT_EQ(Pixel(image, 0, 0), Bytes({255, 0, 0, 255}));
    EXPECT_EQ(Pixel(image, 1, 0), Bytes({0, 0, 255, 255}));
    // Index 2 is the midpoint, rounded down: (255 + 0) / 2 = 127.
    EXPECT_EQ(Pixel(image, 2, 0), Bytes({127, 0, 127, 255}));
    EXPECT_EQ(Pixel(image, 3, 0), Bytes({0, 0, 0, 0}));

    // Red above blue: four colours, thirds between.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT1, ColourBlock(0xf800, 0x001f, indices)).Encode()),
              DdsImage::kLoaded);
    // Index 2 lies nearer the first end, red: 2 * 255 / 3 = 170 of red and 255 / 3 = 85 of blue.
    // Index 3 is the reverse.
    EXPECT_EQ(Pixel(image, 2, 0), Bytes({85, 0, 170, 255}));
    EXPECT_EQ(Pixel(image, 3, 0), Bytes({170, 0, 85, 255}));
}

TEST(DdsImage, AlphaBlocksGiveTheirAlphas) {
    DdsImage image;
    // Explicit: nibbles 15 and 1 for the first two pixels.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT3, WithWhite({0x1f, 0, 0, 0, 0, 0, 0, 0})).Encode()),
              DdsImage::kLoaded);
    EXPECT_EQ(Pixel(image, 0, 0)[3], 255);
    // A nibble is widened by 17, so 15 gives 255 and 1 gives 17. The low nibble of 0x1f belongs to
    // the first pixel.
    EXPECT_EQ(Pixel(image, 1, 0)[3], 17);
    EXPECT_EQ(Pixel(image, 2, 0)[3], 0);

    // Interpolated: 200 over 100, indices 0, 1, 2 for the first pixels.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT5, WithWhite({200, 100, 0x88, 0, 0, 0, 0, 0})).Encode()),
              DdsImage::kLoaded);
    EXPECT_EQ(Pixel(image, 0, 0)[3], 200);
    EXPECT_EQ(Pixel(image, 1, 0)[3], 100);
    // Indices are three bits each, lowest first, so 0x88 followed by 0 reads 0, 1, 2. Index 2 is
    // (6 * 200 + 100) / 7 = 185, rounded down.
    EXPECT_EQ(Pixel(image, 2, 0)[3], 185);
    EXPECT_EQ(Pixel(image, 0, 0)[0], 255);

    // Equal ends take the eight-value table: every index gives the value.
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT5, WithWhite({50, 50, 0x88, 0xc6, 0xfa, 0x88, 0xc6, 0xfa}))
                                .Encode()),
              DdsImage::kLoaded);
    // The three bytes 0x88, 0xc6, 0xfa hold the indices 0 to 7 in order, and come twice. In the
    // six-value table pixels 6 and 7 would be 0 and 255, so this fails if equal ends pick that
    // one.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Pixel(image, i % 4, i / 4)[3], 50) << i;
    }

    // 100 below 200: six values between, then 0 and 255 (indices 6 and 7).
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT5, WithWhite({100, 200, 0xd6, 0x01, 0, 0, 0, 0})).Encode()),
              DdsImage::kLoaded);
    EXPECT_EQ(Pixel(image, 0, 0)[3], 0);
    // The bytes 0xd6, 0x01 read as indices 6, 2, 7. Index 2 is a fifth of the way up: (4 * 100 +
    // 200) / 5 = 120.
    EXPECT_EQ(Pixel(image, 1, 0)[3], 120);
    EXPECT_EQ(Pixel(image, 2, 0)[3], 255);
}

TEST(DdsImage, PremultipliedColourIsDividedByAlpha) {
    // Grey 0x8410 is 131, 129, 131; the first two pixels' alphas 136 and 0.
    DdsImage image;
    for (uint32_t fourCC : {DdsImage::kDXT2, DdsImage::kDXT4}) {
        // Both forms give the same alphas: the explicit nibble 8 is 8 * 17 = 136, and the
        // interpolated block has 136 and 0 as its ends.
        Bytes alpha = fourCC == DdsImage::kDXT2 ? Bytes({0x08, 0, 0, 0, 0, 0, 0, 0})
                                                 : Bytes({136, 0, 0x08, 0, 0, 0, 0, 0});  // index 1: 0
        Append(alpha, ColourBlock(0x8410, 0x8410, 0));
        ASSERT_EQ(Decode(image, Compressed(fourCC, alpha).Encode()), DdsImage::kLoaded);
        // The quotient is rounded, not cut: 131 * 255 / 136 is 245.6 and gives 246, and 129 * 255
        // / 136 is 241.9 and gives 242.
        EXPECT_EQ(Pixel(image, 0, 0), Bytes({246, 242, 246, 136})) << fourCC;
        // Zero alpha cannot be divided by; the colour becomes 0 instead.
        EXPECT_EQ(Pixel(image, 1, 0), Bytes({0, 0, 0, 0})) << fourCC;
    }
    // A component equal to its alpha gives 255.
    Bytes block = {0xff, 0, 0, 0, 0, 0, 0, 0};
    Append(block, ColourBlock(0xffff, 0xffff, 0));
    ASSERT_EQ(Decode(image, Compressed(DdsImage::kDXT2, block).Encode()), DdsImage::kLoaded);
    EXPECT_EQ(Pixel(image, 0, 0), Bytes({255, 255, 255, 255}));
}

TEST(DdsImage, EdgeBlocksAreClippedToTheImage) {
    // 6 x 6: four blocks, each a colour of its own; with no linear size
    // the data is as long as the blocks.
    DdsFile file;
    // Six pixels need two blocks each way, the second only half used, so the data is 4 * 8 = 32
    // bytes.
    file.width = file.height = 6;
    file.flags = DdsImage::kLinearSizeGiven;
    file.formatFlags = DdsImage::kFourCCGiven;
    file.fourCC = DdsImage::kDXT1;
    const uint16_t colours[4] = {0xf800, 0x07e0, 0x001f, 0xffff};
    for (uint16_t colour : colours) {
        Append(file.data, ColourBlock(colour, colour, 0));
    }
    DdsImage image;
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    // The blocks cover 8 x 8 pixels, but only the 6 x 6 of the image are kept: 144 bytes, not 256.
    EXPECT_EQ(image.GetPixels()->Length(), 6 * 6 * 4);
    // The last pixel of the first block; the three below fall in the second, third and fourth,
    // which shows that blocks run left to right, then down.
    EXPECT_EQ(Pixel(image, 3, 3), Bytes({0, 0, 255, 255}));
    EXPECT_EQ(Pixel(image, 5, 0), Bytes({0, 255, 0, 255}));
    EXPECT_EQ(Pixel(image, 0, 5), Bytes({255, 0, 0, 255}));
    EXPECT_EQ(Pixel(image, 5, 5), Bytes({255, 255, 255, 255}));

    // Straight into a buffer of exactly the image's size.
    Bytes exact(6 * 6 * 4);
    // DecodeBlocks takes the bare blocks without a header. With 144 bytes there is no room for the
    // clipped columns and rows, so a write of a whole edge block would run past the end.
    ASSERT_TRUE(DdsImage::DecodeBlocks(DdsImage::kDXT1, file.data.data(), 6, 6, exact.data()));
    EXPECT_EQ(exact, Pixels(image));

    // Data short of the blocks the image needs, by its linear size or by the
    // file's end.
    const Bytes whole = file.Encode();
    // The first file has 31 of the 32 bytes needed; the second has them all but claims 24, one
    // block too few.
    for (const Bytes& shortened : {Bytes(whole.begin(), whole.end() - 1), [&] {
                                       DdsFile sized = file;
                                       sized.linearSize = 24;
                                       return sized.Encode();
                                   }()}) {
        LogCapture log;
        EXPECT_EQ(Decode(image, shortened), DdsImage::kFailed);
        // The image still held the pixels of the decode above, so this shows that a failure drops
        // them.
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(log.Lines(), std::vector<std::string>({"--DBG-- Error loading DDS pixel data"}));
    }
}

TEST(DdsImage, UncompressedPixelsAreKeptAsStored) {
    DdsFile file;
    file.width = 2;
    file.height = 1;
    file.formatFlags = DdsImage::kUncompressedRGB;
    file.bitCount = 24;
    file.masks[0] = 0xff0000;
    file.masks[1] = 0xff00;
    file.masks[2] = 0xff;
    file.data = {1, 2, 3, 4, 5, 6};
    DdsImage image;
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    EXPECT_EQ(image.GetChannels(), 3);
    // Pixels are little-endian, so the blue mask 0xff is the first byte and red the third.
    EXPECT_EQ(image.GetLayout(), DdsImage::kBGR);
    // Two pixels of three bytes, with no padding to a multiple of four.
    EXPECT_EQ(image.GetRowBytes(), 6);
    EXPECT_EQ(Pixels(image), Bytes({1, 2, 3, 4, 5, 6}));

    // Data that ends early is refused, as compressed data is.
    file.data.resize(5);
    {
        LogCapture log;
        EXPECT_EQ(Decode(image, file.Encode()), DdsImage::kFailed);
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"--DBG-- Error loading DDS pixel data"});
    }

    // A red mask alone: one channel.
    file.bitCount = 8;
    file.masks[0] = 0xff;
    file.masks[1] = file.masks[2] = 0;
    file.data = {7, 8};
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    EXPECT_EQ(image.GetChannels(), 1);
    EXPECT_EQ(image.GetLayout(), DdsImage::kSingleChannel);
    EXPECT_EQ(Pixels(image), Bytes({7, 8}));

    // Sixteen bits a pixel, three channels: room for three bytes a pixel.
    file.bitCount = 16;
    file.masks[0] = 0xf800;
    file.data = {1, 2, 3, 4};
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    EXPECT_EQ(image.GetLayout(), DdsImage::kUnrecognisedMasks);
    // A row is as stored, 2 * 16 bits = 4 bytes, while the buffer has 2 * 3 = 6, so the last two
    // stay zero.
    EXPECT_EQ(image.GetRowBytes(), 4);
    EXPECT_EQ(Pixels(image), Bytes({1, 2, 3, 4, 0, 0}));

    // Masks stand in the order red, green, blue, alpha, and the layout names bytes from the
    // lowest: alpha under 0xff and red under 0xff000000 is ABGR.
    const struct {
        uint32_t masks[4];
        DdsImage::Layout layout;
    } alphaCases[] = {{{0xff000000, 0xff0000, 0xff00, 0xff}, DdsImage::kABGR},
                      {{0xff0000, 0xff00, 0xff, 0xff000000}, DdsImage::kBGRA}};
    file.data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& c : alphaCases) {
        file.formatFlags = DdsImage::kUncompressedRGB | DdsImage::kAlphaPixels;
        file.bitCount = 32;
        std::copy(c.masks, c.masks + 4, file.masks);
        ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
        EXPECT_EQ(image.GetChannels(), 4);
        EXPECT_EQ(image.GetLayout(), c.layout);
    }
}

TEST(DdsImage, VolumeSlicesFollowOneAnother) {
    DdsFile file;
    file.width = 1;
    file.height = 2;
    file.depth = 4;
    file.bitCount = 8;
    file.masks[0] = 0xff;
    file.data = {1, 2, 3, 4, 5, 6, 7, 8};
    DdsImage image;
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    // The row count takes in each slice: 2 rows * 4 slices = 8.
    EXPECT_EQ(image.GetRows(), 8);
    EXPECT_EQ(Pixels(image), file.data);
}

TEST(DdsImage, PalettedPixelsCopyTheirEntries) {
    DdsFile file;
    file.width = 3;
    file.height = 1;
    file.formatFlags = DdsImage::kPalette4;
    for (int e = 0; e < 16; ++e) {
        // Entry e carries its own number and 255 - e, so a pixel shows which entry it was copied
        // from. The 16 entries come before the indices.
        Append(file.data, {static_cast<uint8_t>(e), 0, 0, static_cast<uint8_t>(255 - e)});
    }
    // Three nibbles, low first: 1, 2, then 15 in the last byte's low half.
    Append(file.data, {0x21, 0x0f});
    DdsImage image;
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    EXPECT_EQ(image.GetLayout(), DdsImage::kFromPalette);
    EXPECT_EQ(Pixels(image), Bytes({1, 0, 0, 254, 2, 0, 0, 253, 15, 0, 0, 240}));
    // Three four-bit pixels need two bytes: with one the third has none.
    {
        DdsFile cut = file;
        cut.data.pop_back();
        LogCapture log;
        EXPECT_EQ(Decode(image, cut.Encode()), DdsImage::kFailed);
        EXPECT_EQ(log.Count("--DBG-- Error loading DDS pixel data"), 1);
    }

    file.formatFlags = DdsImage::kPalette8;
    // The new palette of 256 four-byte entries also throws out the old palette and nibbles.
    file.data.assign(256 * 4, 0);
    // Entry 200 starts at byte 800; the others stay zero, so index 0 gives a zero pixel.
    file.data[4 * 200] = 9;
    Append(file.data, {200, 0, 200});
    ASSERT_EQ(Decode(image, file.Encode()), DdsImage::kLoaded);
    EXPECT_EQ(Pixels(image), Bytes({9, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0}));

    // Two index bytes are left for three pixels.
    file.data.pop_back();
    LogCapture log;
    EXPECT_EQ(Decode(image, file.Encode()), DdsImage::kFailed);
    EXPECT_EQ(log.Count("--DBG-- Error loading DDS pixel data"), 1);
}

TEST(DdsImage, FailuresAreSilentOrTraced) {
    const DdsFile good = Compressed(DdsImage::kDXT1, ColourBlock(0, 0, 0));
    const Bytes goodBytes = good.Encode();
    // Each case changes its own copy of the good file, so no change carries over into the next.
    auto with = [&](auto change) {
        DdsFile file = good;
        change(file);
        return file.Encode();
    };
    // A header cut to 127 of its 128 bytes, an empty size or an unmatched format fails without a
    // word; the other cases log one line. Sizes up to 16384 and depths up to 2048 pass the size
    // check and can then fail for memory. The unknown format is logged as a number: the letters
    // ATI2, first one lowest, are 0x32495441 = 843666497.
    const struct {
        const char* name;
        Bytes file;
        const char* line;  // null: nothing logged
    } cases[] = {
        {"short header", Bytes(goodBytes.begin(), goodBytes.begin() + 127), nullptr},
        {"empty", with([](DdsFile& f) { f.width = 0; }), nullptr},
        {"unmatched format", with([](DdsFile& f) { f.fourCC = 0, f.flags = 0, f.formatFlags = 0; }), nullptr},
        {"negative", with([](DdsFile& f) { f.height = -4; }), "--DBG-- Unsupported DDS image size 4x-4x0"},
        {"too wide", with([](DdsFile& f) { f.width = 16385; }), "--DBG-- Unsupported DDS image size 16385x4x0"},
        {"too deep", with([](DdsFile& f) { f.depth = 2049; }), "--DBG-- Unsupported DDS image size 4x4x2049"},
        {"beyond the pool", with([](DdsFile& f) { f.width = f.height = 16384; }),
         "--DBG-- Insufficient memory to load DDS file"},
        {"linear size beyond the pool",
         with([](DdsFile& f) { f.linearSize = 0x7fffffff; }),
         "--DBG-- Insufficient memory to load DDS file"},
        {"uncompressed beyond the pool",
         with([](DdsFile& f) {
             f.formatFlags = DdsImage::kUncompressedRGB;
             // Sixteen pixels of this many bits need about 8.6 billion bytes, more than 32 bits
             // can count, so a wrapped size could look small enough to accept.
             f.bitCount = 0xffffffff;
         }),
         "--DBG-- Insufficient memory to load DDS file"},
        {"uncompressed volume of a huge bit count",
         with([](DdsFile& f) {
             f.formatFlags = DdsImage::kUncompressedRGB;
             f.bitCount = 0xffffffff;
             f.width = f.height = 16384;
             // 2^39 pixels of nearly 2^32 bits come to about 2^68 bytes, beyond 64 bits as well;
             // the refusal must not depend on a plain product.
             f.depth = 2048;
         }),
         "--DBG-- Insufficient memory to load DDS file"},
        // A header alone that claims a quarter of a gigabyte of pixels.
        {"uncompressed header alone", UncompressedHeaderAlone().Encode(), "--DBG-- Error loading DDS pixel data"},
        {"unknown compression", with([](DdsFile& f) { f.fourCC = DdsFourCC("ATI2"); }),
         "--DBG-- Unrecognised DDS compression format 843666497 - unable to load DDS texture"},
    };
    for (const auto& c : cases) {
        DdsImage image;
        LogCapture log;
        EXPECT_EQ(Decode(image, c.file), DdsImage::kFailed) << c.name;
        EXPECT_EQ(image.GetPixels(), nullptr) << c.name;
        // The whole log is compared, so a second line fails the case as surely as a wrong one.
        EXPECT_EQ(log.Lines(), c.line ? std::vector<std::string>({c.line}) : std::vector<std::string>()) << c.name;
    }
}

TEST(DdsImage, LoadReadsTheFileAndSaysNothingWhenItIsMissing) {
    const char* name = "DdsImage_Load.dds";
    const Bytes bytes = Compressed(DdsImage::kDXT1, ColourBlock(0xffff, 0xffff, 0)).Encode();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Load opens it. Binary mode keeps the bytes from being translated as text.
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    DdsImage image;
    ASSERT_EQ(image.Load(name), DdsImage::kLoaded);
    EXPECT_EQ(image.GetPixels()->Length(), 64);
    // With the file gone, the same name serves below as the missing one, and the image still holds
    // the first load's pixels for the failure to drop.
    std::remove(name);

    LogCapture log;
    EXPECT_EQ(image.Load(name), DdsImage::kFailed);
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_TRUE(log.Empty());
}

}  // namespace
