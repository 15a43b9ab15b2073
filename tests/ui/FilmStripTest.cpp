/*
 * Checks where a FilmStrip draws its shading, sprocket edges and separators, and which parts of
 * the interface texture they come from. The fixture installs a 1024-pixel texture as the default,
 * and Images collects the painter calls of one DrawImages. Strips are first settled on a frame,
 * since the expected positions follow from where the selected slot lies. The calls come in a fixed
 * order, two fills, two edges and then the separators, and the tests index them by it.
 */
#include "ui/FilmStrip.h"

#include <gtest/gtest.h>

#include "AlbumTesting.h"
#include "ui/Icon.h"
#include "ui/WidgetRenderer.h"

namespace {

// The interface texture, 1024 pixels square, while the test runs.
class FilmStripTest : public AlbumTest {
protected:
    // The base fixture is set up first and torn down last, so the default texture is in place only
    // while the base's own set-up holds.
    void SetUp() override {
        AlbumTest::SetUp();
        texture = new Texture();
        texture->Width = 1024;
        texture->Height = 1024;
        DefaultUITexture() = texture;
    }
    void TearDown() override {
        DefaultUITexture() = nullptr;
        AlbumTest::TearDown();
    }

    // The strip's images as drawn for the interface texture.
    std::vector<RecordingPainter::Call> Images(FilmStrip* strip) {
        // Cleared on entry, so a second call in the same test again starts at index 0.
        painter.calls.clear();
        strip->DrawImages(texture.Get());
        return painter.calls;
    }

    Ref<Texture> texture;
};

// Edges as DrawImage records them. FillRect values are x, y, width and height instead, so the
// fills are written out without this helper.
std::vector<float> Rect(float left, float top, float right, float bottom) {
    return {left, top, right, bottom};
}

}  // namespace

TEST_F(FilmStripTest, ItsPiecesAreCutFromTheInterfaceTexture) {
    int32_t margins[4];
    float source[4];
    FilmStripSeparatorIcon().GetMargins(margins);
    FilmStripSeparatorIcon().GetSource(source);
    // The margins on opposite sides add up to the piece's size: 8 + 9 = 17 wide and 48 + 48 = 96
    // high. The source matches, running from pixel 488 to 505 across and 312 to 408 down. Such
    // fractions of 1024 are exact in a float, so they can be compared for equality.
    EXPECT_EQ((std::vector<int32_t>{8, 48, 9, 48}), std::vector<int32_t>(margins, margins + 4));
    EXPECT_EQ((std::vector<float>{0.4765625f, 0.3046875f, 0.4931640625f, 0.3984375f}),
              std::vector<float>(source, source + 4));
    FilmStripTopEdgeIcon().GetMargins(margins);
    EXPECT_EQ((std::vector<int32_t>{0, 37, 512, 2}), std::vector<int32_t>(margins, margins + 4));
    FilmStripBottomEdgeIcon().GetMargins(margins);
    EXPECT_EQ((std::vector<int32_t>{512, 2, 0, 37}), std::vector<int32_t>(margins, margins + 4));
    EXPECT_EQ(0xFFFFFFFFu, FilmStripBottomEdgeIcon().GetColour());
    EXPECT_EQ(23, FilmStrip(true, 1).spacing);
}

TEST_F(FilmStripTest, ShortStripOfMode1IsDrawnOnlyAroundItsFrames) {
    Ref<FilmStrip> strip = Strip(3, true, 1);
    SettleOn(strip.Get(), 1);
    ASSERT_EQ(474, strip->At(1)->X());
    const std::vector<RecordingPainter::Call> calls = Images(strip.Get());
    ASSERT_EQ(8u, calls.size());
    // The selected frame's slot runs from 424 to 524; the strip from 8 px
    // left of the first slot to 8 px right of the last, darkened beside it.
    EXPECT_EQ("FillRect", calls[0].operation);
    // Three slots of 100 run from 324 to 624, and 8 more at either end give 316 to 632. Beside the
    // selected slot that leaves 424 - 316 = 108 on the left and as much on the right.
    EXPECT_EQ((std::vector<float>{316, 270, 108, 60}), calls[0].values);
    EXPECT_EQ(0x222222AAu, calls[0].colour);
    EXPECT_EQ((std::vector<float>{524, 270, 108, 60}), calls[1].values);
    // Sprocket edges along the top and bottom, scrolled with the frames.
    const float u0 = static_cast<float>(316 + strip->SprocketOffset()) / 1024.0f;
    EXPECT_EQ("DrawImage", calls[2].operation);
    // The frames cover rows 270 to 330. The top edge reaches 37 above and 2 into them, 233 to 272,
    // and the bottom edge mirrors it, 328 to 367, as their margins say.
    EXPECT_EQ(Rect(316, 233, 632, 272), calls[2].values);
    EXPECT_EQ((std::vector<float>{u0, 424.0f / 1024.0f, u0 + 316.0f / 1024.0f, 463.0f / 1024.0f}), calls[2].source);
    EXPECT_EQ(Rect(316, 328, 632, 367), calls[3].values);
    EXPECT_EQ(467.0f / 1024.0f, calls[3].source[1]);
    EXPECT_EQ(0xFFFFFFFFu, calls[3].colour);
    EXPECT_EQ(texture.Get(), calls[3].subject);
    // Separators on the slot boundaries: leftwards, then rightwards.
    const float lefts[] = {416, 316, 516, 616};
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Rect(lefts[k], 270, lefts[k] + 17, 330), calls[4 + k].values) << k;
        EXPECT_EQ(0.4765625f, calls[4 + k].source[0]);
    }
}

TEST_F(FilmStripTest, AnyOtherModeCrossesTheScreenAndSeparatorsStopAtItsEdges) {
    Ref<FilmStrip> strip = Strip(12, true, 0);
    SettleOn(strip.Get(), 6);
    const std::vector<RecordingPainter::Call> calls = Images(strip.Get());
    EXPECT_EQ((std::vector<float>{0, 270, 424, 60}), calls[0].values);
    EXPECT_EQ((std::vector<float>{524, 270, 500, 60}), calls[1].values);
    EXPECT_EQ(Rect(0, 233, 1024, 272), calls[2].values);
    // Boundaries at 24 + 100 k: those from 24 to 1024 are drawn.
    ASSERT_EQ(4u + 11u, calls.size());
    EXPECT_EQ(16.0f, calls[4 + 4].values[0]);
    EXPECT_EQ(1016.0f, calls.back().values[0]);

    // Mode 1 with frames beyond both edges: the whole width too.
    strip->stripMode = 1;
    EXPECT_EQ((std::vector<float>{0, 270, 424, 60}), Images(strip.Get())[0].values);
}

TEST_F(FilmStripTest, TheSprocketsTravelWithTheSelectedFrame) {
    Ref<FilmStrip> strip = Strip(5, true, 1);
    SettleOn(strip.Get(), 2);
    const int32_t before = strip->SprocketOffset();
    strip->SetScroll(2.25f, 0.0f);
    Advance(strip.Get(), 1);
    // A quarter of a 100-pixel slot is 25. The change is measured from the offset that settling
    // left, which need not be zero; Layout is what resets it.
    EXPECT_EQ(before + 25, strip->SprocketOffset());
    strip->Layout();
    EXPECT_EQ(0, strip->SprocketOffset());
}

TEST_F(FilmStripTest, DrawsNothingWithoutFramesOrForAnotherTexture) {
    Ref<FilmStrip> empty = Strip(0, true, 1);
    empty->Open(true);
    Advance(empty.Get(), 16);
    EXPECT_TRUE(Images(empty.Get()).empty());

    Ref<FilmStrip> strip = Strip(3, true, 1);
    SettleOn(strip.Get(), 1);
    Ref<Texture> other = new Texture();
    painter.calls.clear();
    // Called directly because Images would pass the interface texture, for which the strip does
    // draw.
    strip->DrawImages(other.Get());
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(FilmStripTest, QueuesItselfUnderTheInterfaceTexture) {
    Ref<FilmStrip> strip = Strip(3, true, 1);
    WidgetRenderer renderer;
    // Draw only queues the strip. It counts as one image widget however many frames it holds, and
    // it needs no settling beforehand.
    strip->Draw(&renderer);
    EXPECT_EQ(1, renderer.TextureCount());
    EXPECT_EQ(1, renderer.ImageWidgetCount());
}
