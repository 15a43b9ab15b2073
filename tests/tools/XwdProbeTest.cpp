#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PngRead.h"
#include "ToolRun.h"

namespace {

// A 32-bit X window dump as Xvfb keeps its frame buffer: 25 big-endian
// header words, no colour map, pixels 0x00RRGGBB least significant byte
// first.
class Frame {
public:
    Frame(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height, 0) {}

    void Fill(int x, int y, int w, int h, uint32_t rgb) {
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                pixels_[size_t(row) * width_ + column] = rgb;
            }
        }
    }

    void Write(const std::string& path) const {
        std::vector<unsigned char> bytes;
        auto word = [&bytes](uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                bytes.push_back(static_cast<unsigned char>(value >> shift));
            }
        };
        const uint32_t header[25] = {100, 7, 2, 24, uint32_t(width_), uint32_t(height_), 0, 0, 32, 0, 32, 32,
                                     uint32_t(width_) * 4, 4, 0xFF0000u, 0xFF00u, 0xFFu, 8, 256, 0, 0, 0, 0, 0, 0};
        for (const uint32_t value : header) {
            word(value);
        }
        for (const uint32_t pixel : pixels_) {
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<unsigned char>(pixel >> shift));
            }
        }
        // Put in place whole, as a reader polling the name must never see
        // half a frame.
        const std::string part = path + ".part";
        std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        std::filesystem::rename(part, path);
    }

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

struct ProbeRun {
    int status;
    std::string out;
};

// The probe's standard output, or with `errors` its standard error alone.
ProbeRun Probe(const std::string& arguments, bool errors = false) {
    ProbeRun run{-1, std::string()};
    const char* const streams = errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
    FILE* pipe = popen((std::string(TQ_XWDPROBE) + " " + arguments + streams).c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        run.out += buffer;
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A dark frame with a red patch of 10 x 5 at (4, 6) and one pixel just
// within and one just beyond the default tolerance of 8.
std::string PatchedFrame() {
    Frame frame(32, 24);
    frame.Fill(4, 6, 10, 5, 0xC81E1Eu);
    frame.Fill(20, 20, 1, 1, 0xD0261Eu);
    frame.Fill(22, 20, 1, 1, 0xD11E1Eu);
    const std::string path = ToolFolder("frame") + "screen";
    frame.Write(path);
    return path;
}

// Called with nothing it can use, the probe names every form it takes,
// the screenshot the README takes among them.
TEST(XwdProbe, AWrongCallListsEveryForm) {
    for (const std::string& wrong : {std::string(), std::string("screen 200 30")}) {
        SCOPED_TRACE(wrong);
        const ProbeRun run = Probe(wrong, true);
        EXPECT_EQ(run.status, 2);
        for (const char* form : {"xwdprobe <file> <red> <green> <blue> [<x> <y> <width> <height> [tolerance]]",
                                 "xwdprobe --watch <tenths> <file>", "xwdprobe --first <tenths> <file>",
                                 "xwdprobe --png <file> <out.png>"}) {
            EXPECT_NE(run.out.find(form), std::string::npos) << run.out;
        }
    }
}

TEST(XwdProbe, CountsAColourInAClippedRectangle) {
    const std::string path = PatchedFrame();
    struct Case {
        const char* rectangle;
        const char* count;
        int status;
    };
    const Case cases[] = {
        {"0 0 32 24", "51\n", 0},    // the patch and the pixel within tolerance
        {"-5 -5 12 14", "9\n", 0},   // clipped at the top left: x 4..6, y 6..8
        {"10 8 100 100", "13\n", 0}, // clipped at the bottom right, the near pixel included
        {"40 0 8 8", "0\n", 1},      // wholly outside
        {"0 0 32 24 0", "50\n", 0},  // an exact tolerance leaves the near pixel out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rectangle);
        const ProbeRun run = Probe(path + " 200 30 30 " + c.rectangle);
        EXPECT_EQ(run.out, c.count);
        EXPECT_EQ(run.status, c.status);
    }
    EXPECT_EQ(Probe(path + " 200 30 30 0 0 32").status, 2);
    EXPECT_EQ(Probe(ToolFolder("none") + "screen 200 30 30 0 0 32 24").status, 2);
}

TEST(XwdProbe, WritesTheDumpAsAPngOfItsPixels) {
    const std::string path = PatchedFrame();
    const std::string png = ToolFolder("png") + "screen.png";
    EXPECT_EQ(Probe("--png " + path + " " + png).status, 0);
    const PngPixels image = ReadPng(png);
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 24);
    const unsigned char* patch = image.At(5, 7);
    EXPECT_EQ(std::vector<int>(patch, patch + 4), (std::vector<int>{200, 30, 30, 255}));
    const unsigned char* dark = image.At(0, 0);
    EXPECT_EQ(std::vector<int>(dark, dark + 4), (std::vector<int>{0, 0, 0, 255}));
    // No dump, or no place to write: nothing written.
    EXPECT_EQ(Probe("--png " + ToolFolder("none") + "screen " + png).status, 2);
    EXPECT_EQ(Probe("--png " + path + " " + ToolFolder("none") + "no/such.png").status, 1);
    EXPECT_EQ(Probe("--png " + path).status, 2);
}

TEST(XwdProbe, WatchEndsAtTheFirstReadingWhereEveryRectangleSuffices) {
    const std::string path = PatchedFrame();
    const std::string red = " 200 30 30 0 0 32 24 8 ";
    const std::string dark = " 0 0 0 0 0 32 24 0 ";
    // Both suffice at once.
    ProbeRun run = Probe("--watch 600 " + path + red + "40" + dark + "600");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "51 716\n");
    // One never does: time runs out with the last counts.
    const auto start = std::chrono::steady_clock::now();
    run = Probe("--watch 3 " + path + red + "40" + dark + "717");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "51 716\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // No file counts nothing.
    run = Probe("--watch 1 " + ToolFolder("none") + "screen" + red + "1");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0\n");
    for (const std::string& wrong : {"--watch 5 " + path + " 200 30 30 0 0 32 24 8", "--watch -1 " + path + red + "1",
                                     "--watch " + path + red + "1"}) {
        EXPECT_EQ(Probe(wrong).status, 2) << wrong;
    }
}

// Runs the probe in a mode on a dark frame that gains a green patch of
// 8 x 8 at the top left 0.2 seconds later; the rectangles follow the file.
ProbeRun ProbeAsGreenComes(const std::string& mode, const std::string& rectangles) {
    const std::string path = ToolFolder("later") + "screen";
    Frame(32, 24).Write(path);
    std::thread painter([path] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Frame frame(32, 24);
        frame.Fill(0, 0, 8, 8, 0x00FF00u);
        frame.Write(path);
    });
    const ProbeRun run = Probe(mode + " " + path + rectangles);
    painter.join();
    return run;
}

TEST(XwdProbe, WatchSeesAFrameThatComesLater) {
    const ProbeRun run = ProbeAsGreenComes("--watch 600", " 0 255 0 0 0 32 24 8 64");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "64\n");
}

// Watching for the first of several screens: a still frame, the sets of
// rectangles parted by "--or".
TEST(XwdProbe, FirstTellsWhichSetSufficedFirst) {
    const std::string path = PatchedFrame();
    const std::string red = " 200 30 30 0 0 32 24 8 ";
    const std::string dark = " 0 0 0 0 0 32 24 0 ";
    const std::string green = " 0 255 0 0 0 32 24 8 ";
    struct Case {
        const char* name;
        std::string sets;
        const char* out;
    };
    const Case cases[] = {
        {"the first set", red + "40" + dark + "600 --or" + green + "1", "1 51 716 0\n"},
        {"the second set", green + "1 --or" + red + "40" + dark + "600", "2 0 51 716\n"},
        {"both: the first listed", dark + "600 --or" + red + "40", "1 716 51\n"},
        {"the third of three", green + "1 --or" + red + "52 --or" + red + "51", "3 0 51 51\n"},
        {"a set sufficing only whole", red + "40" + green + "1 --or" + dark + "717", "0 51 0 716\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const ProbeRun run = Probe("--first 3 " + path + c.sets);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.out[0] == '0' ? 1 : 0);
        // Time runs out only where no set sufficed.
        if (c.out[0] == '0') {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        }
    }
    // No file counts nothing in every set.
    const ProbeRun none = Probe("--first 1 " + ToolFolder("none") + "screen" + red + "1 --or" + dark + "1");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "0 0 0\n");
    for (const std::string& wrong :
         {"--first 5 " + path + red + "1 --or", "--first 5 " + path + " --or" + red + "1",
          "--first 5 " + path + red + "1 --or --or" + red + "1", "--first 5 " + path + red + "1 --or 1 2 3",
          "--first -1 " + path + red + "1 --or" + red + "1", "--watch 5 " + path + red + "1 --or" + red + "1"}) {
        EXPECT_EQ(Probe(wrong).status, 2) << wrong;
    }
}

// The screen that matters shows only after the watch began: the watch goes
// on over every set, not the first alone, and ends as it shows.
TEST(XwdProbe, FirstSeesTheSecondSetComeLater) {
    const auto start = std::chrono::steady_clock::now();
    const ProbeRun run = ProbeAsGreenComes("--first 600", " 200 30 30 0 0 32 24 8 1 --or 0 255 0 0 0 32 24 8 64");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2 0 64\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
