// Looks for a colour near the corners of an X window dump (the frame buffer
// file Xvfb keeps with -fbdir): exits 0 when a pixel 8 pixels in from any
// corner is within 8 of the colour in each channel, 1 when none is, 2 when
// the file cannot be read.
//
//     xwdprobe <file> <red> <green> <blue>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The header's 25 big-endian words, by index.
enum : int {
    kHeaderSize = 0,
    kWidth = 4,
    kHeight = 5,
    kByteOrder = 7,
    kBitsPerPixel = 11,
    kBytesPerLine = 12,
    kRedMask = 14,
    kColourCount = 19,
    kWords = 25,
};

uint32_t Word(const std::vector<unsigned char>& data, int index) {
    const size_t at = static_cast<size_t>(index) * 4;
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: xwdprobe <file> <red> <green> <blue>\n");
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        return 2;
    }
    std::vector<unsigned char> data;
    unsigned char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        data.insert(data.end(), block, block + n);
    }
    std::fclose(file);
    if (data.size() < kWords * 4) {
        return 2;
    }
    const uint64_t width = Word(data, kWidth);
    const uint64_t height = Word(data, kHeight);
    const uint64_t line = Word(data, kBytesPerLine);
    const uint64_t start = uint64_t(Word(data, kHeaderSize)) + uint64_t(Word(data, kColourCount)) * 12;
    const bool bigEndian = Word(data, kByteOrder) != 0;
    const bool redHigh = Word(data, kRedMask) == 0xFF0000u;
    if (Word(data, kBitsPerPixel) != 32 || width < 16 || height < 16 || start + line * height > data.size()) {
        std::fprintf(stderr, "xwdprobe: not a 32-bit dump\n");
        return 2;
    }
    const int want[3] = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const uint64_t corners[4][2] = {{8, 8}, {width - 9, 8}, {8, height - 9}, {width - 9, height - 9}};
    for (const auto& corner : corners) {
        const unsigned char* p = &data[start + corner[1] * line + corner[0] * 4];
        const uint32_t pixel = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                                         : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        const int red = int((pixel >> 16) & 0xFF);
        const int blue = int(pixel & 0xFF);
        const int rgb[3] = {redHigh ? red : blue, int((pixel >> 8) & 0xFF), redHigh ? blue : red};
        if (std::abs(rgb[0] - want[0]) <= 8 && std::abs(rgb[1] - want[1]) <= 8 && std::abs(rgb[2] - want[2]) <= 8) {
            std::printf("found %d %d %d at %llu,%llu\n", rgb[0], rgb[1], rgb[2],
                        static_cast<unsigned long long>(corner[0]), static_cast<unsigned long long>(corner[1]));
            return 0;
        }
    }
    return 1;
}
