// Makes the fuzz targets' seed files: one of every kind each reader takes.
// They are written in the test program's scratch folder, or, when
// TQ_IMAGE_SEEDS names a folder, there: tools/image-seeds collects them from
// it for fuzz/corpus/.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ImageFiles.h"
#include "ScratchFolder.h"
#include "persist/DdsImage.h"
#include "persist/PsdImage.h"

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const Bytes& bytes) {
    // Made on each call, because the test removes both seed folders before it writes the first
    // file.
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 5 x 3 image whose planes hold a gradient, at depth 8 or 16.
PsdFile PsdSeed(int16_t mode, int16_t channels, uint16_t compression, int16_t depth = 8) {
    PsdFile file;
    file.mode = mode;
    file.channels = channels;
    file.compression = compression;
    file.depth = depth;
    file.width = 5;
    file.height = 3;
    for (int c = 0; c < channels; ++c) {
        Bytes plane;
        // Fifteen samples fill 5 x 3 pixels. At depth 8 the first row of channel 0 is 200 four
        // times and then 64, which packs to 253, 200, 0, 64. Later sums may pass 255 and wrap.
        for (int k = 0; k < 15; ++k) {
            // Runs and changes both, for the run-length encoder.
            const uint8_t sample = static_cast<uint8_t>(k < 4 ? 200 : 17 * c + 16 * k);
            plane.push_back(sample);
            // The sample is the high byte and k the low one, so the leading samples become 200, 0,
            // 200, 1 and the run of equal bytes is gone.
            if (depth == 16) {
                plane.push_back(static_cast<uint8_t>(k));
            }
        }
        file.planes.push_back(plane);
    }
    return file;
}

// Each file is decoded before it is written, and the expectations do not stop the test, so a file
// with an unexpected result still reaches the folder.
TEST(ImageSeeds, EveryKindOfFileDecodes) {
    const char* asked = std::getenv("TQ_IMAGE_SEEDS");
    // An empty variable counts as unset; otherwise the seeds would go to a path starting at the
    // root.
    const std::string seeds = asked && *asked ? std::string(asked) + "/" : ScratchFolder() + "image_seeds/";
    const std::string psdFolder = seeds + "psd_reader";
    const std::string ddsFolder = seeds + "dds_reader";
    // Seeds of kinds since renamed or dropped must not linger. Only the two reader folders are
    // emptied, not the folder the variable names.
    std::filesystem::remove_all(psdFolder);
    std::filesystem::remove_all(ddsFolder);

    const struct {
        const char* name;
        int16_t mode;
        int16_t channels;
        int16_t depth;
    } modes[] = {
        {"bitmap", PsdImage::kBitmap, 1, 1},       {"grey", PsdImage::kGreyscale, 1, 8},
        {"grey_alpha", PsdImage::kGreyscale, 2, 8}, {"grey16", PsdImage::kGreyscale, 1, 16},
        {"indexed", PsdImage::kIndexed, 1, 8},      {"rgb", PsdImage::kRGB, 3, 8},
        {"rgba", PsdImage::kRGB, 4, 8},             {"rgb16", PsdImage::kRGB, 3, 16},
        {"cmyk", PsdImage::kCMYK, 4, 8},            {"cmyk16", PsdImage::kCMYK, 5, 16},
        {"multichannel", PsdImage::kMultichannel, 3, 8}, {"duotone", PsdImage::kDuotone, 1, 8},
        {"lab", PsdImage::kLab, 3, 8},              {"lab16", PsdImage::kLab, 3, 16},
    };
    // Each mode is made twice, raw and run-length, so the 14 entries give 28 files.
    for (const auto& m : modes) {
        for (uint16_t compression : {0, 1}) {
            PsdFile file = PsdSeed(m.mode, m.channels, compression, m.depth);
            // The palette is 256 entries of three colour bytes, 768 in all; the values wrap as
            // they are cast.
            if (m.mode == PsdImage::kIndexed) {
                for (int i = 0; i < 768; ++i) {
                    file.colourModeData.push_back(static_cast<uint8_t>(i * 7));
                }
                file.resources = ResourceBlock(1046, {0, 255});
            }
            if (m.mode == PsdImage::kRGB && m.depth == 8) {
                // The resource blocks that are looked into, and a layer section.
                Append(file.resources, ResourceBlock(1005, Bytes(16, 1), "res"));
                // The first block takes 30 bytes and this one 42. Between them they cover a name
                // that needs no padding and an empty one that does.
                Append(file.resources, ResourceBlock(1036, Bytes(30, 2)));
                file.layers = Bytes(12, 3);
            }
            // PsdSeed stores at least a whole byte per sample, so a bitmap's plane is replaced by
            // packed bits. At width 5 a row is one byte.
            if (m.depth == 1) {
                file.planes = {Bytes(6, 0x5a)};
            }
            const Bytes bytes = file.Encode();
            PsdImage image;
            const int32_t result = image.Decode(bytes.data(), static_cast<int32_t>(bytes.size()));
            // Bitmaps load only when raw; the run-length one must be refused for its depth, and is
            // kept as a seed all the same.
            EXPECT_EQ(result, m.depth == 1 && compression == 1 ? PsdImage::kUnsupportedDepth : PsdImage::kLoaded)
                << m.name;
            WriteSeed(psdFolder, std::string(m.name) + (compression ? "_rle" : "_raw") + ".psd", bytes);
        }
    }

    // Two rows of two blocks of every compressed format, and a 6 x 6 image
    // of clipped edge blocks.
    const struct {
        const char* name;
        uint32_t fourCC;
    } formats[] = {{"dxt1", DdsImage::kDXT1}, {"dxt2", DdsImage::kDXT2}, {"dxt3", DdsImage::kDXT3},
                   {"dxt4", DdsImage::kDXT4}, {"dxt5", DdsImage::kDXT5}};
    const int indices[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 3, 3, 1, 1, 2, 2};
    for (const auto& f : formats) {
        // Both sizes need two blocks each way, since 6 pixels round up to two blocks of 4, so the
        // same four blocks serve for both.
        for (int size : {8, 6}) {
            DdsFile file;
            file.width = file.height = size;
            file.flags = DdsImage::kLinearSizeGiven;
            file.formatFlags = DdsImage::kFourCCGiven;
            file.fourCC = f.fourCC;
            for (int b = 0; b < 4; ++b) {
                // Every format but DXT1 puts eight bytes of alpha before the colours, making
                // blocks of 16 bytes instead of 8. For DXT4 and DXT5 the first two are the alpha
                // endpoints: 10 and 200 in the first block, 130 and 80 in the last, so both
                // orders, and with them both ways of interpolating, occur.
                if (f.fourCC != DdsImage::kDXT1) {
                    Append(file.data, {static_cast<uint8_t>(40 * b + 10), static_cast<uint8_t>(200 - 40 * b), 0x88,
                                       0xc6, 0xfa, 0x1f, 0x70, 0x05});
                }
                // The first colour is the smaller in all four blocks, from 0x1234 against 0xf00f
                // to 0x48d0 against 0xbcdc. In DXT1 that order selects three colours, with index 3
                // as the transparent one.
                Append(file.data, ColourBlock(static_cast<uint16_t>(0x1234 * (b + 1)),
                                              static_cast<uint16_t>(0xf00f - 0x1111 * b), indices));
            }
            // Taken once the data is complete, as the flags say that the size is given: 32 bytes
            // for DXT1, 64 for the others.
            file.linearSize = static_cast<uint32_t>(file.data.size());
            const Bytes bytes = file.Encode();
            DdsImage image;
            EXPECT_EQ(image.Decode(bytes.data(), static_cast<int32_t>(bytes.size())), DdsImage::kLoaded) << f.name;
            WriteSeed(ddsFolder, std::string(f.name) + (size == 6 ? "_edges" : "") + ".dds", bytes);
        }
    }

    // Uncompressed layouts, a volume, and both palettes.
    const struct {
        const char* name;
        uint32_t formatFlags;
        uint32_t bitCount;
        uint32_t masks[4];
        int32_t depth;
    } uncompressed[] = {
        {"bgr", DdsImage::kUncompressedRGB, 24, {0xff0000, 0xff00, 0xff, 0}, 0},
        {"bgra", DdsImage::kUncompressedRGB | DdsImage::kAlphaPixels, 32, {0xff0000, 0xff00, 0xff, 0xff000000}, 0},
        {"abgr", DdsImage::kUncompressedRGB | DdsImage::kAlphaPixels, 32, {0xff000000, 0xff0000, 0xff00, 0xff}, 0},
        {"r8", DdsImage::kUncompressedRGB, 8, {0xff, 0, 0, 0}, 0},
        {"rgb565", DdsImage::kUncompressedRGB, 16, {0xf800, 0x7e0, 0x1f, 0}, 0},
        {"volume", DdsImage::kUncompressedRGB, 24, {0xff0000, 0xff00, 0xff, 0}, 2},
    };
    for (const auto& u : uncompressed) {
        DdsFile file;
        file.width = 3;
        file.height = 2;
        file.depth = u.depth;
        file.formatFlags = u.formatFlags;
        file.bitCount = u.bitCount;
        std::copy(u.masks, u.masks + 4, file.masks);
        // Depth 0 means a plain image and counts as one slice. The volume needs 3 * 2 * 2 * 24 / 8
        // = 36 bytes; rows follow each other without padding.
        for (uint32_t i = 0; i < 3 * 2 * std::max(u.depth, 1) * u.bitCount / 8; ++i) {
            file.data.push_back(static_cast<uint8_t>(i * 13));
        }
        const Bytes bytes = file.Encode();
        DdsImage image;
        EXPECT_EQ(image.Decode(bytes.data(), static_cast<int32_t>(bytes.size())), DdsImage::kLoaded) << u.name;
        WriteSeed(ddsFolder, std::string(u.name) + ".dds", bytes);
    }
    for (uint32_t palette : {DdsImage::kPalette4, DdsImage::kPalette8}) {
        DdsFile file;
        file.width = 3;
        file.height = 3;
        file.formatFlags = palette;
        // The palette stands before the indices, four bytes an entry: 64 bytes or 1024.
        const int entries = palette == DdsImage::kPalette4 ? 16 : 256;
        for (int i = 0; i < entries * 4; ++i) {
            file.data.push_back(static_cast<uint8_t>(i * 3));
        }
        // Nine pixels of 4 bits are 36 bits, so 5 bytes: the indices run on across rows, where
        // rows padded to whole bytes would take 6.
        const int indexBytes = palette == DdsImage::kPalette4 ? 5 : 9;
        for (int i = 0; i < indexBytes; ++i) {
            file.data.push_back(static_cast<uint8_t>(i * 29));
        }
        const Bytes bytes = file.Encode();
        DdsImage image;
        EXPECT_EQ(image.Decode(bytes.data(), static_cast<int32_t>(bytes.size())), DdsImage::kLoaded);
        WriteSeed(ddsFolder, palette == DdsImage::kPalette4 ? "palette4.dds" : "palette8.dds", bytes);
    }
    // A header that claims far more pixels than follow it: refused.
    {
        // The file is 128 bytes long but claims 8192 * 8191 * 4 = 268402688 bytes of pixels.
        const Bytes bytes = UncompressedHeaderAlone().Encode();
        DdsImage image;
        EXPECT_EQ(image.Decode(bytes.data(), static_cast<int32_t>(bytes.size())), DdsImage::kFailed);
        WriteSeed(ddsFolder, "header_alone.dds", bytes);
    }
}

}  // namespace
