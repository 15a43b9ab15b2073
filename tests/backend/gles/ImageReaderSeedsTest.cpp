// Makes the image reader's fuzz seeds: PNG files of every colour type and
// raw files behind their names. They are written in the test program's
// scratch folder, or, when TQ_IMAGE_SEEDS names a folder, there: tools/image-seeds
// collects them from it for fuzz/corpus/.
#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "PngFiles.h"
#include "ScratchFolder.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/PngImage.h"

namespace {

TEST(ImageReaderSeeds, EveryKindOfFileReads) {
    const char* asked = std::getenv("TQ_IMAGE_SEEDS");
    // An empty variable counts as unset; otherwise the path would become "/image_reader/" at the
    // file system's root, and the next line would delete that folder.
    const std::string folder =
        (asked && *asked ? std::string(asked) + "/" : ScratchFolder() + "image_seeds/") + "image_reader/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    const struct {
        const char* name;
        int32_t colourType;
        int32_t bitDepth;
        int32_t samples;
        bool decodes;
    } pngs[] = {
        {"rgb.png", PNG_COLOR_TYPE_RGB, 8, 3, true},      {"rgba.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, true},
        {"grey.png", PNG_COLOR_TYPE_GRAY, 8, 1, false},   {"palette.png", PNG_COLOR_TYPE_PALETTE, 8, 1, false},
        {"rgb16.png", PNG_COLOR_TYPE_RGB, 16, 6, false},
    };
    for (const auto& png : pngs) {
        PngBytes samples;
        // Six pixels of 3 x 2, with samples counting bytes per pixel: 16-bit RGB needs 6, so 36
        // bytes. The cast wraps, so i = 7 gives 259 - 256 = 3.
        for (int32_t i = 0; i < 3 * 2 * png.samples; ++i) {
            samples.push_back(static_cast<uint8_t>(i * 37));
        }
        ASSERT_TRUE(WriteFile(folder + png.name, EncodePng(3, 2, png.colourType, png.bitDepth, samples)));
        const Ref<GLESTexture> texture = new GLESTexture();
        // Only 8-bit RGB and RGBA are expected to load; the others still serve as seeds for the
        // refusal path.
        EXPECT_EQ(PngImage::Load(String::Copy((folder + png.name).c_str()), texture.Get()), png.decodes) << png.name;
    }

    // A 4 x 2 image takes 24 bytes at three channels and 8 at one; 20 bytes fit no whole number of
    // channels, and the last name gives no size.
    const struct {
        const char* file;
        const char* name;
        size_t bytes;
        int32_t channels;
    } raws[] = {{"raw_rgb", "Grid-w4-h2.raw", 24, 3}, {"raw_alpha", "Mask-w4-h2.raw", 8, 1},
                {"raw_short", "Short-w4-h2.raw", 20, 0},
                {"raw_sizeless", "Sizeless.raw", 6, 0}};
    for (const auto& raw : raws) {
        // The name and its terminating zero come first, then the pixel bytes.
        PngBytes bytes(raw.name, raw.name + std::strlen(raw.name) + 1);
        bytes.resize(bytes.size() + raw.bytes, 0x5a);
        ASSERT_TRUE(WriteFile(folder + raw.file, bytes));
        const Ref<GLESTexture> texture = new GLESTexture();
        uint32_t key = 0;
        texture->ParseFileOptions(String::Wrap(raw.name), &key);
        FILE* file = std::fopen((folder + raw.file).c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // ReadRaw is given the file past that header, and the size without it.
        std::fseek(file, static_cast<long>(std::strlen(raw.name) + 1), SEEK_SET);
        texture->ReadRaw(file, static_cast<int64_t>(raw.bytes), String::Wrap(raw.name));
        std::fclose(file);
        EXPECT_EQ(texture->Pixels() != nullptr, raw.channels != 0) << raw.file;
    }
}

}  // namespace
