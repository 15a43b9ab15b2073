/*
 * Tests decoding PNG files into textures: the pixels and opacity flag of accepted images, and the
 * empty texture left by files that are skipped, refused or cut short. Each test encodes its image
 * with EncodePng, and Decode writes it to the scratch folder and loads it from there. The texture
 * comes back whatever the result, so that a failed load can be inspected too.
 */
#include <png.h>

#include "LogCapture.h"
#include "PngFiles.h"
#include "ScratchFolder.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/PngImage.h"

namespace {

// Writes the image in the scratch folder and decodes it into a new texture.
Ref<GLESTexture> Decode(const std::string& file, const PngBytes& bytes, bool* decoded) {
    const std::string path = ScratchPath(file);
    EXPECT_TRUE(WriteFile(path, bytes));
    // Made before the load and returned even when that fails, as the tests check that a failed
    // decode leaves no pixels.
    Ref<GLESTexture> texture = new GLESTexture();
    *decoded = PngImage::Load(String::Copy(path.c_str()), texture.Get());
    return texture;
}

TEST(PngImage, AlphaDecidesOpacityAndClearsOnlyInvisiblePixels) {
    struct Case {
        int32_t colourType;
        PngBytes samples;  // two pixels
        bool opaque;
        PngBytes expected;
    };
    // One alpha of 254 is enough to lose the opaque flag. Alpha 0 turns 10, 20, 30 into 0, 0, 0,
    // while alpha 128 keeps its colour as it is. RGB has no alpha, so it is opaque and stays at
    // three bytes a pixel.
    const Case cases[] = {
        {PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 255, 40, 50, 60, 255}, true, {10, 20, 30, 255, 40, 50, 60, 255}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 255, 40, 50, 60, 254}, false, {10, 20, 30, 255, 40, 50, 60, 254}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {10, 20, 30, 0, 40, 50, 60, 128}, false, {0, 0, 0, 0, 40, 50, 60, 128}},
        {PNG_COLOR_TYPE_RGB, {10, 20, 30, 40, 50, 60}, true, {10, 20, 30, 40, 50, 60}},
    };
    int index = 0;
    for (const Case& c : cases) {
        bool decoded = false;
        const Ref<GLESTexture> texture =
            Decode("image" + std::to_string(index++) + ".png", EncodePng(2, 1, c.colourType, 8, c.samples), &decoded);
        // The index has moved on by now: a failure that prints 1 is about image0.png.
        ASSERT_TRUE(decoded) << index;
        EXPECT_EQ(texture->Width, 2);
        EXPECT_EQ(texture->Height, 1);
        // The expected bytes cover two pixels, so 8 bytes mean 4 a pixel and 6 mean 3.
        EXPECT_EQ(texture->bytesPerPixel, static_cast<int32_t>(c.expected.size() / 2));
        EXPECT_EQ(PngBytes(texture->Pixels(), texture->Pixels() + c.expected.size()), c.expected) << index;
        EXPECT_EQ((texture->flags & Texture::kOpaque) != 0, c.opaque) << index;
    }
}

TEST(PngImage, TheExtensionIsMatchedWithoutCaseAndOtherFilesAreLeftAlone) {
    const PngBytes png = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    bool decoded = false;
    Decode("Sky.PNG", png, &decoded);
    EXPECT_TRUE(decoded);
    // Captured only from here, so the empty log at the end speaks for the two skipped files and
    // not for the good decode.
    LogCapture log;
    // These are the bytes that just decoded, so only the name can be why they are left alone.
    const Ref<GLESTexture> other = Decode("Sky.jpg", png, &decoded);
    EXPECT_FALSE(decoded);
    // Here the name passes and the content does not: the ten bytes lack the PNG signature.
    Decode("Fake.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'}, &decoded);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(other->Pixels(), nullptr);
    EXPECT_TRUE(log.Empty());
}

TEST(PngImage, RefusedImagesLeaveTheTextureWithoutPixels) {
    struct Case {
        int32_t colourType;
        int32_t bitDepth;
        int32_t width;
        const char* line;
    };
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 8, 2, "Unsupported PNG color type 0 for texture "},
        {PNG_COLOR_TYPE_PALETTE, 8, 2, "Unsupported PNG color type 3 for texture "},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, "Unsupported PNG color type 4 for texture "},
        {PNG_COLOR_TYPE_RGB, 16, 2, "Bad texture channel count: raw file has 12 channels"},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 2, "Bad texture channel count: raw file has 16 channels"},
        {PNG_COLOR_TYPE_RGB, 8, 4097, "**ERR** GLESTexture::Load(): Image size 4097x1 is outside 1 to 4096"},
    };
    for (const Case& c : cases) {
        // Grey and palette images need only one sample a pixel, so their rows get more bytes than
        // are read. RGB at depth 16 gets 2 * 3 * 16 / 8 = 12 bytes.
        const int32_t samples = c.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : c.colourType == PNG_COLOR_TYPE_RGB ? 3 : 2;
        const PngBytes png = EncodePng(c.width, 1, c.colourType, c.bitDepth,
                                       PngBytes(static_cast<size_t>(c.width * samples * c.bitDepth / 8), 7));
        LogCapture log;
        // Starts true, so that the false expected below has to come from the load.
        bool decoded = true;
        const Ref<GLESTexture> texture = Decode("refused.png", png, &decoded);
        EXPECT_FALSE(decoded) << c.line;
        EXPECT_EQ(texture->Pixels(), nullptr) << c.line;
        EXPECT_EQ(log.Count(c.line), 1) << c.line;
    }
}

TEST(PngImage, ADecodeThatFailsAfterSizingDropsTheUnfilledPixels) {
    PngBytes png = EncodePng(64, 64, PNG_COLOR_TYPE_RGB, 8, PngBytes(64 * 64 * 3, 90));
    // The image data is cut short: libpng fails while reading the rows.
    png.resize(png.size() / 2);
    bool decoded = true;
    const Ref<GLESTexture> texture = Decode("cut.png", png, &decoded);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(texture->Pixels(), nullptr);
}

}  // namespace
