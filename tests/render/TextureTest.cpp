/*
 * Checks the options that a texture reads from its file name, the placeholder image, and the pixel
 * routines that shrink and darken. The option tests parse a path on a fresh FileTexture, then
 * compare its fields, the caller's key word and the logged errors. The pixel tests call static
 * functions on small arrays, with results that can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../LogCapture.h"
#include "render/Texture.h"

namespace {

struct OptionCase {
    const char* path;
    int32_t width;
    int32_t height;
    // A name without an "n" option leaves 1 here, while a bare "-n" gives 0.
    uint16_t tiling;
    uint32_t flags;
    // The hex digits after "t" plus 0xFF000000: "tff8000" gives 0xFF8000 + 0xFF000000 =
    // 0xFFFF8000.
    uint32_t key;
    // One per character that an option cannot read. Such a character is skipped and the number
    // goes on: "w6x4" gives 64 and one error.
    int errors;
};

TEST(FileTexture, FileNameOptions) {
    const OptionCase cases[] = {
        {"wall-w64-h32.raw", 64, 32, 1, 0, 0, 0},
        {"sky-tff8000.png", 0, 0, 1, Texture::kKeyed, 0xFFFF8000u, 0},
        {"a-t.png", 0, 0, 1, Texture::kKeyed, 0xFF000000u, 0},
        {"a-t-w5", 5, 0, 1, Texture::kKeyed, 0xFF000000u, 0},
        {"a-t", 0, 0, 1, Texture::kKeyed, 0xFF000000u, 0},
        {"a-w.png", 0, 0, 1, 0, 0, 0},
        {"a-n.png", 0, 0, 0, 0, 0, 0},
        {"a-w6x4.raw", 64, 0, 1, 0, 0, 1},
        // "e" and "b" are hexadecimal digits; "x", "t", "u", "r", "s" and "/" are not.
        {"my-textures/b.png", 0, 0, 1, Texture::kKeyed, 0xFF000EEBu, 6},
        {"a-W64.raw", 0, 0, 1, 0, 0, 0},
        {"a.raw-w8", 8, 0, 1, 0, 0, 0},
        {"a-n300-h7", 0, 7, 300, 0, 0, 0},
        // Sizes stop at the largest int; the tiling count keeps 16 bits.
        {"a-w99999999999-n65537", 0x7FFFFFFF, 0, 1, 0, 0, 0},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        const Ref<FileTexture> texture = new FileTexture();
        // Parsing builds on the value passed in, so the key has to start at zero for each case.
        uint32_t key = 0;
        texture->ParseFileOptions(String::Wrap(c.path), &key);
        EXPECT_EQ(texture->Width, c.width);
        EXPECT_EQ(texture->Height, c.height);
        EXPECT_EQ(texture->tilingCount, c.tiling);
        EXPECT_EQ(texture->flags, c.flags);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(log.Count("**ERR** Error parsing char '"), c.errors);
    }
}

TEST(FileTexture, BadCharacterLineNamesOptionAndPath) {
    LogCapture log;
    const Ref<FileTexture> texture = new FileTexture();
    uint32_t key = 0;
    texture->ParseFileOptions(String::Wrap("a-w6x4.raw"), &key);
    EXPECT_EQ(log.Count("**ERR** Error parsing char 'x' width option in file a-w6x4.raw"), 1);
}

// The caller's value is treated as digits already read: 0x12 followed by "3" is 0x12 * 16 + 3 =
// 0x123, then 0xFF000000 is added. The addition is modulo 2^32, so 0x0FFFFFFF ends as 0x0EFFFFFF.
TEST(FileTexture, KeyWordAddsToWhatTheCallerPassedAndWraps) {
    const Ref<FileTexture> texture = new FileTexture();
    uint32_t key = 0x12;
    texture->ParseFileOptions(String::Wrap("a-t3"), &key);
    EXPECT_EQ(key, 0xFF000123u);
    key = 0x0FFFFFFF;
    texture->ParseFileOptions(String::Wrap("a-t"), &key);
    EXPECT_EQ(key, 0x0EFFFFFFu);
}

TEST(FileTexture, PlaceholderIsSharedAndSizesTheTexture) {
    const Ref<FileTexture> one = new FileTexture();
    const Ref<FileTexture> two = new FileTexture();
    // Set before the load to show that loading replaces the width, height and pixel size but keeps
    // the depth.
    one->Depth = 3;
    const uint8_t* pixels = one->LoadPlaceholder();
    ASSERT_NE(pixels, nullptr);
    // Both textures get the same address, so a change to these bytes would show in both.
    EXPECT_EQ(two->LoadPlaceholder(), pixels);
    EXPECT_EQ(one->Width, 256);
    EXPECT_EQ(one->Height, 256);
    EXPECT_EQ(one->bytesPerPixel, 4);
    EXPECT_EQ(one->Depth, 3);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 2);
    EXPECT_EQ(pixels[2], 2);
    EXPECT_EQ(pixels[3], 6);
    EXPECT_EQ(pixels[256], 254);
    // The last byte of the image: 256 * 256 * 4 - 1 = 262143. The sum is 526333, which the cast
    // reduces to 253.
    EXPECT_EQ(pixels[262143], static_cast<uint8_t>(2 * 262143 + (262143 >> 7)));
}

TEST(FileTexture, GenericOperationsMakeNothing) {
    const Ref<FileTexture> texture = new FileTexture();
    EXPECT_EQ(texture->CreateImage(4, 4, 4), nullptr);
    EXPECT_EQ(texture->Width, 0);
    EXPECT_EQ(texture->Handle(nullptr), 0u);
    texture->SetFileName(String::Wrap("Wood"));
    EXPECT_EQ(std::string(texture->GetName().Text()), "Wood");
}

TEST(Texture, DownscaleKeepsAnEvenImage) {
    std::vector<uint8_t> source(16, 200);
    // Filled with a value other than 200, so that a byte left unwritten fails the test.
    uint8_t out[4] = {1, 1, 1, 1};
    Texture::Downscale(source.data(), 4, 4, out, 2, 2, 1);
    for (uint8_t v : out) {
        EXPECT_EQ(v, 200);
    }
}

TEST(Texture, DownscaleWeighsByTheTent) {
    // Destination (0, 0): centre (1, 1), window [0, 3) x [0, 3), weights
    // (3 - |x - 1|) x (3 - |y - 1|), 49 in all; only the centre sample is
    // non-zero.
    std::vector<uint8_t> source(16, 0);
    // Row 1, column 1 of an image four samples wide.
    source[1 * 4 + 1] = 255;
    uint8_t out[4] = {};
    Texture::Downscale(source.data(), 4, 4, out, 2, 2, 1);
    // The weights along one axis are 2 + 3 + 2 = 7, hence 49 for both. The centre weighs 3 * 3,
    // and 2295 / 49 is cut down to 46.
    EXPECT_EQ(out[0], 255 * 9 / 49);
}

// A zero or negative side returns before anything is written.
TEST(Texture, DownscaleToNoSideDoesNothing) {
    const uint8_t source[4] = {9, 9, 9, 9};
    uint8_t out[2] = {7, 7};
    Texture::Downscale(source, 2, 2, out, 0, 2, 1);
    Texture::Downscale(source, 2, 2, out, 2, -1, 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
}

// The results fit value * factor / 256, rounded down. Even a factor of 255 therefore takes
// something off: 255 becomes 254 and 100 becomes 99.
TEST(Texture, ModulateAlwaysDarkens) {
    uint8_t pixels[8] = {255, 255, 255, 255, 100, 0, 128, 255};
    Texture::Modulate(pixels, 2, 1, 4, 0xFFFFFFFFu);
    EXPECT_EQ(pixels[0], 254);
    EXPECT_EQ(pixels[4], 99);
    EXPECT_EQ(pixels[6], 127);
    // The lowest byte of the word scales the first channel.
    uint8_t pixel[3] = {200, 200, 200};
    // From the lowest byte up the factors are 0x80, 0x00 and 0xFF: 200 becomes 100, 0 and 199.
    // With three channels the top byte has nothing to scale.
    Texture::Modulate(pixel, 1, 1, 3, 0x00FF0080u);
    EXPECT_EQ(pixel[0], 100);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 199);
}

}  // namespace
