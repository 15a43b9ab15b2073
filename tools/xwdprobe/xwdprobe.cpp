// Looks for a colour in an X window dump (the frame buffer file Xvfb keeps
// with -fbdir). A pixel matches when each channel is within the tolerance
// (8 unless given) of the colour.
//
//     xwdprobe <file> <red> <green> <blue>
//         near the corners: exits 0 when a pixel 8 pixels in from any corner
//         matches, 1 when none does.
//     xwdprobe <file> <red> <green> <blue> <x> <y> <width> <height> [tolerance]
//         in a rectangle (from the top left, clipped to the dump): prints the
//         number of matching pixels, exits 0 when there is one, 1 when none.
//     xwdprobe --watch <tenths> <file> <red> <green> <blue> <x> <y> <width>
//              <height> <tolerance> <least> [<red> ... <least>]...
//         reads the file again and again (it is a live frame buffer) until in
//         one reading every rectangle holds at least its least number of
//         pixels of its colour, or the tenths of a second have passed;
//         prints the counts of the last reading (all 0 while the file cannot
//         be read) and exits 0 when they all sufficed, 1 when time ran out.
//     xwdprobe --first <tenths> <file> <red> ... <least> [...]
//              --or <red> ... <least> [...] [--or ...]...
//         watches as --watch does for several sets of rectangles at once (the
//         sets parted by "--or"), in one process with no pause between the
//         sets, until in one reading every rectangle of one set suffices or
//         the tenths of a second have passed; so it tells which of several
//         screens came first. Prints the number of the set that sufficed (1
//         for the first; the first listed where two suffice in one reading; 0
//         when time ran out), then the counts of the last reading, every
//         rectangle of every set in the order given; exits 0 when a set
//         sufficed, 1 when time ran out.
//     xwdprobe --png <file> <out.png>
//         writes the dump as a PNG (a screenshot of a virtual X server);
//         exits 0 when written, 1 when the PNG cannot be written.
//
// Exits 2 when the file cannot be read (outside --watch) or the arguments
// are wrong.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../common/PngWrite.h"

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

struct Rgb {
    int red;
    int green;
    int blue;
};

// A 32-bit dump held whole; pixels are read through At.
class Dump {
public:
    bool Read(const char* name);
    Rgb At(uint64_t x, uint64_t y) const;

    uint64_t width = 0;
    uint64_t height = 0;

private:
    uint32_t Word(int index) const {
        const size_t at = static_cast<size_t>(index) * 4;
        return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) |
               data[at + 3];
    }

    std::vector<unsigned char> data;
    uint64_t line = 0;
    uint64_t start = 0;
    bool bigEndian = false;
    bool redHigh = true;
};

bool Dump::Read(const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (!file) {
        return false;
    }
    data.clear();
    unsigned char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        data.insert(data.end(), block, block + n);
    }
    std::fclose(file);
    if (data.size() < kWords * 4) {
        return false;
    }
    width = Word(kWidth);
    height = Word(kHeight);
    line = Word(kBytesPerLine);
    start = uint64_t(Word(kHeaderSize)) + uint64_t(Word(kColourCount)) * 12;
    bigEndian = Word(kByteOrder) != 0;
    redHigh = Word(kRedMask) == 0xFF0000u;
    if (Word(kBitsPerPixel) != 32 || width < 16 || height < 16 || line < width * 4 ||
        start + line * height > data.size()) {
        std::fprintf(stderr, "xwdprobe: not a 32-bit dump\n");
        return false;
    }
    return true;
}

Rgb Dump::At(uint64_t x, uint64_t y) const {
    const unsigned char* p = &data[start + y * line + x * 4];
    const uint32_t pixel = bigEndian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    const int high = int((pixel >> 16) & 0xFF);
    const int low = int(pixel & 0xFF);
    return {redHigh ? high : low, int((pixel >> 8) & 0xFF), redHigh ? low : high};
}

bool Matches(const Rgb& pixel, const Rgb& want, int tolerance) {
    return std::abs(pixel.red - want.red) <= tolerance && std::abs(pixel.green - want.green) <= tolerance &&
           std::abs(pixel.blue - want.blue) <= tolerance;
}

// A whole decimal number within a billion either way (so sums of two
// cannot overflow); false for anything else.
bool Number(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= -1000000000LL && value <= 1000000000LL;
}

int Corners(const Dump& dump, const Rgb& want) {
    const uint64_t corners[4][2] = {
        {8, 8}, {dump.width - 9, 8}, {8, dump.height - 9}, {dump.width - 9, dump.height - 9}};
    for (const auto& corner : corners) {
        const Rgb rgb = dump.At(corner[0], corner[1]);
        if (Matches(rgb, want, 8)) {
            std::printf("found %d %d %d at %llu,%llu\n", rgb.red, rgb.green, rgb.blue,
                        static_cast<unsigned long long>(corner[0]), static_cast<unsigned long long>(corner[1]));
            return 0;
        }
    }
    return 1;
}

// The rectangle is clipped to the dump; one wholly outside counts nothing.
long long Count(const Dump& dump, const Rgb& want, long long x, long long y, long long w, long long h,
                int tolerance) {
    const long long width = static_cast<long long>(dump.width);
    const long long height = static_cast<long long>(dump.height);
    const long long x0 = x < 0 ? 0 : x;
    const long long y0 = y < 0 ? 0 : y;
    const long long x1 = x + w > width ? width : x + w;
    const long long y1 = y + h > height ? height : y + h;
    long long count = 0;
    for (long long row = y0; row < y1; ++row) {
        for (long long column = x0; column < x1; ++column) {
            if (Matches(dump.At(uint64_t(column), uint64_t(row)), want, tolerance)) {
                ++count;
            }
        }
    }
    return count;
}

// One rectangle of a watch: the colour, the rectangle, the tolerance and the
// least number of matching pixels wanted.
struct Watched {
    Rgb want;
    long long x, y, w, h;
    int tolerance;
    long long least;
};

// Rectangles that must all suffice in one reading.
using WatchedSet = std::vector<Watched>;

constexpr int kWatchedFields = 9;

// The groups of numbers in arguments [from, to) as a set; false unless they
// are one or more whole groups of numbers.
bool ReadSet(char** argv, int from, int to, WatchedSet& set) {
    if (to - from < kWatchedFields || (to - from) % kWatchedFields != 0) {
        return false;
    }
    for (int at = from; at < to; at += kWatchedFields) {
        long long v[kWatchedFields] = {};
        for (int k = 0; k < kWatchedFields; ++k) {
            if (!Number(argv[at + k], v[k])) {
                return false;
            }
        }
        set.push_back({{int(v[0]), int(v[1]), int(v[2])}, v[3], v[4], v[5], v[6], int(v[7]), v[8]});
    }
    return true;
}

// Reads the file again and again until in one reading every rectangle of a
// set holds enough, or the time has passed. Returns the number of that set
// (from 1; the first listed where more suffice), 0 when time ran out; the
// counts of the last reading, of every set in order, go to the line.
int WatchSets(long long tenths, const char* file, const std::vector<WatchedSet>& sets, std::string& line) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(tenths * 100);
    Dump dump;
    for (;;) {
        // A file not there yet, or caught while it is made, counts nothing.
        const bool read = dump.Read(file);
        int sufficed = 0;
        line.clear();
        for (size_t s = 0; s < sets.size(); ++s) {
            bool enough = read;
            for (const Watched& w : sets[s]) {
                const long long count = read ? Count(dump, w.want, w.x, w.y, w.w, w.h, w.tolerance) : 0;
                enough = enough && count >= w.least;
                line += (line.empty() ? "" : " ") + std::to_string(count);
            }
            if (enough && sufficed == 0) {
                sufficed = int(s) + 1;
            }
        }
        if (sufficed != 0 || std::chrono::steady_clock::now() >= end) {
            return sufficed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The watch modes' arguments after "--watch" or "--first": tenths, file,
// then the groups, in sets parted by "--or" where sets are allowed.
int Watch(int argc, char** argv, bool allowSets) {
    long long tenths = 0;
    bool valid = argc >= 2 && Number(argv[0], tenths) && tenths >= 0;
    std::vector<WatchedSet> sets;
    for (int from = 2; valid && from <= argc;) {
        int to = from;
        while (to < argc && !(allowSets && std::strcmp(argv[to], "--or") == 0)) {
            ++to;
        }
        sets.emplace_back();
        valid = ReadSet(argv, from, to, sets.back());
        from = to + 1;
    }
    if (!valid) {
        std::fprintf(stderr, allowSets ? "usage: xwdprobe --first <tenths> <file> <red> <green> <blue> <x> <y> "
                                         "<width> <height> <tolerance> <least> [...] --or <red> ... [--or ...]\n"
                                       : "usage: xwdprobe --watch <tenths> <file> <red> <green> <blue> <x> <y> "
                                         "<width> <height> <tolerance> <least> [...]\n");
        return 2;
    }
    std::string counts;
    const int sufficed = WatchSets(tenths, argv[1], sets, counts);
    if (allowSets) {
        std::printf("%d %s\n", sufficed, counts.c_str());
    } else {
        std::printf("%s\n", counts.c_str());
    }
    return sufficed != 0 ? 0 : 1;
}

// Every form the probe takes, for a call it cannot make sense of.
void PrintUsage() {
    std::fprintf(stderr,
                 "usage: xwdprobe <file> <red> <green> <blue> [<x> <y> <width> <height> [tolerance]]\n"
                 "       xwdprobe --watch <tenths> <file> <red> <green> <blue> <x> <y> <width> <height> "
                 "<tolerance> <least> [...]\n"
                 "       xwdprobe --first <tenths> <file> <red> ... <least> [...] --or <red> ... [--or ...]\n"
                 "       xwdprobe --png <file> <out.png>    (the whole dump as a PNG: a screenshot)\n");
}

}  // namespace

// The whole dump as a PNG file.
int WriteScreenshot(const char* from, const char* to) {
    Dump dump;
    if (!dump.Read(from)) {
        return 2;
    }
    std::vector<unsigned char> rgba(dump.width * dump.height * 4);
    for (uint64_t y = 0; y < dump.height; ++y) {
        for (uint64_t x = 0; x < dump.width; ++x) {
            const Rgb pixel = dump.At(x, y);
            unsigned char* out = &rgba[(y * dump.width + x) * 4];
            out[0] = static_cast<unsigned char>(pixel.red);
            out[1] = static_cast<unsigned char>(pixel.green);
            out[2] = static_cast<unsigned char>(pixel.blue);
            out[3] = 255;
        }
    }
    if (!WritePng(to, rgba, static_cast<int>(dump.width), static_cast<int>(dump.height))) {
        std::fprintf(stderr, "xwdprobe: cannot write %s\n", to);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--watch") == 0 || std::strcmp(argv[1], "--first") == 0)) {
        return Watch(argc - 2, argv + 2, std::strcmp(argv[1], "--first") == 0);
    }
    if (argc > 1 && std::strcmp(argv[1], "--png") == 0) {
        if (argc != 4) {
            std::fprintf(stderr, "usage: xwdprobe --png <file> <out.png>\n");
            return 2;
        }
        return WriteScreenshot(argv[2], argv[3]);
    }
    long long numbers[8] = {};
    bool valid = argc == 5 || argc == 9 || argc == 10;
    for (int i = 2; valid && i < argc; ++i) {
        valid = Number(argv[i], numbers[i - 2]);
    }
    if (!valid) {
        PrintUsage();
        return 2;
    }
    Dump dump;
    if (!dump.Read(argv[1])) {
        return 2;
    }
    const Rgb want = {int(numbers[0]), int(numbers[1]), int(numbers[2])};
    if (argc == 5) {
        return Corners(dump, want);
    }
    const int tolerance = argc == 10 ? int(numbers[7]) : 8;
    const long long count = Count(dump, want, numbers[3], numbers[4], numbers[5], numbers[6], tolerance);
    std::printf("%lld\n", count);
    return count > 0 ? 0 : 1;
}
