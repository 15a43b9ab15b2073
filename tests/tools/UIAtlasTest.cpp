#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "PngRead.h"
#include "ToolRun.h"

namespace {

struct Rect {
    int number;
    int x0, y0, x1, y1;
};

// The atlas images some screen shows (copies share their source's place).
const Rect kUsed[] = {{1, 196, 1, 306, 108},    {2, 318, 0, 428, 108},    {3, 509, 67, 617, 175},
                      {6, 447, 2, 510, 60},     {7, 92, 176, 134, 220},   {8, 55, 187, 90, 215},
                      {10, 2, 0, 176, 164},     {11, 3, 220, 408, 335},   {12, 0, 340, 309, 452},
                      {13, 311, 340, 626, 452}, {14, 0, 452, 420, 541},   {15, 417, 220, 600, 309},
                      {19, 2, 176, 52, 214},    {22, 438, 154, 465, 187}, {23, 438, 114, 465, 148},
                      {24, 196, 109, 306, 218}, {25, 318, 109, 428, 218}, {29, 512, 5, 568, 62},
                      {30, 579, 13, 615, 51},   {31, 320, 3, 433, 110}};
// The spare images that the dialogs' backdrop keeps clear of.
const Rect kKeptClear[] = {{20, 486, 946, 554, 1015}, {28, 504, 965, 550, 1021}};

std::string Paint(const std::string& name, bool usedOnly) {
    const std::string folder = ToolFolder(name);
    EXPECT_TRUE(RunTool(std::string(TQ_UIATLAS) + " " + TQ_DEJAVU_FOLDER + " " + folder +
                        (usedOnly ? " --used-only" : "")));
    return folder;
}

TEST(UIAtlas, EveryShownImageIsOpaqueAndWinsWhereRectanglesOverlap) {
    const PngPixels all = ReadPng(Paint("all", false) + "UI.png");
    const PngPixels used = ReadPng(Paint("used", true) + "UI.png");
    ASSERT_EQ(all.width, 1024);
    ASSERT_EQ(all.height, 1024);
    ASSERT_EQ(used.width, 1024);
    for (const Rect& r : kUsed) {
        SCOPED_TRACE(r.number);
        int opaque = 0;
        int differing = 0;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                opaque += all.At(x, y)[3] == 255 ? 1 : 0;
                differing += std::memcmp(all.At(x, y), used.At(x, y), 4) != 0 ? 1 : 0;
            }
        }
        // At least a tenth of each image is solid.
        EXPECT_GT(opaque, (r.x1 - r.x0) * (r.y1 - r.y0) / 10);
        EXPECT_EQ(differing, 0);
    }
    // Without the spares, nothing lies in their places.
    for (const Rect& r : kKeptClear) {
        SCOPED_TRACE(r.number);
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                ASSERT_EQ(used.At(x, y)[3], 0) << x << ", " << y;
            }
        }
    }
    // The dialogs' backdrop fills the free area below the banners.
    EXPECT_EQ(all.At(240, 790)[3], 255);
}

TEST(UIAtlas, SpritesAndSceneryArePowerOfTwoTextures) {
    const std::string folder = Paint("sprites", false);
    for (const char* name : {"Sparkle", "Bubble", "Juice", "Cloud", "Hills", "Sky", "Grass", "Wood", "Stone",
                             "Metal", "Goal", "CannonBase"}) {
        SCOPED_TRACE(name);
        const PngPixels image = ReadPng(folder + name + ".png");
        ASSERT_GT(image.width, 0);
        EXPECT_EQ(image.width & (image.width - 1), 0);
        EXPECT_EQ(image.height & (image.height - 1), 0);
        int opaque = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) {
            opaque += image.rgba[i] > 128 ? 1 : 0;
        }
        EXPECT_GT(opaque, 0);
    }
}

// A cloud floats free in the sky: nothing of it reaches the texture's
// edges, where the sprite would cut it off flat.
TEST(UIAtlas, TheCloudStaysInsideItsTexture) {
    const PngPixels cloud = ReadPng(Paint("cloud", false) + "Cloud.png");
    ASSERT_GT(cloud.width, 0);
    ASSERT_GT(cloud.height, 0);
    const auto alpha = [&](int x, int y) { return cloud.At(x, y)[3]; };
    for (int x = 0; x < cloud.width; ++x) {
        ASSERT_EQ(alpha(x, 0), 0) << x;
        ASSERT_EQ(alpha(x, cloud.height - 1), 0) << x;
    }
    for (int y = 0; y < cloud.height; ++y) {
        ASSERT_EQ(alpha(0, y), 0) << y;
        ASSERT_EQ(alpha(cloud.width - 1, y), 0) << y;
    }
}

// The goal reads as a barrel with its flag: opaque brown wood across the
// lower part, a red pennant in the upper part, and clear sky round both
// (the texture's top corners and the sides beside the pole).
TEST(UIAtlas, TheGoalIsABarrelUnderARedFlag) {
    const PngPixels goal = ReadPng(Paint("goal", false) + "Goal.png");
    ASSERT_GT(goal.width, 0);
    int wood = 0;
    int red = 0;
    for (int y = 0; y < goal.height; ++y) {
        for (int x = 0; x < goal.width; ++x) {
            const unsigned char* p = goal.At(x, y);
            if (p[3] < 250) {
                continue;
            }
            const bool lower = y > goal.height * 4 / 7;
            wood += lower && p[0] > p[1] && p[1] > p[2] && p[2] < 100 ? 1 : 0;
            red += !lower && p[0] > 180 && p[1] < 100 && p[2] < 100 ? 1 : 0;
        }
    }
    // Most of the barrel's face, and a pennant a few hundred pixels big.
    EXPECT_GT(wood, goal.width * goal.height * 3 / 7 / 2);
    EXPECT_GT(red, 400);
    for (const int x : {0, goal.width - 1}) {
        EXPECT_EQ(goal.At(x, 0)[3], 0);
        EXPECT_EQ(goal.At(x, goal.height / 4)[3], 0);
    }
}

TEST(UIAtlas, TwoRunsWriteTheSameBytes) {
    ExpectSameFolders(Paint("first", false), Paint("second", false));
}

TEST(UIAtlas, RefusesAFolderWithoutTheFace) {
    const std::string folder = ToolFolder("bad");
    EXPECT_FALSE(RunTool(std::string(TQ_UIATLAS) + " " + folder + " " + folder));
    EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
