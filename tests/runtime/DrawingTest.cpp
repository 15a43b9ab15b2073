/*
 * Checks what the headless system records for drawing calls, and how its clock and frames behave.
 * A test makes a call, then looks up the latest record by name and compares its integers, raw
 * colour words and decoded colours. Records last only until the next frame, so they have to be
 * read before the frame moves on.
 */
#include "RuntimeTesting.h"
#include "render/Texture.h"

namespace {

using Call = HeadlessSystem::DrawCall;

// Takes the channels in the order red, green, blue, alpha, however the word under test is packed.
ColourBytes Bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r, g, b, a};
}

}  // namespace

using DrawingTest = RuntimeTest;

// The low byte 0x80 is red for a fill but blue for an image, while the top byte is alpha in both.
// A colour word therefore cannot be passed from one call to the other unchanged.
TEST_F(DrawingTest, OneWordMeansRedInFillsAndBlueInImages) {
    const uint32_t word = 0x80000080u;
    system->FillRect(10, 20, 30, 40, word);
    const Call* fill = system->LastCall("FillGradientRect");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->valueCount, 4);
    EXPECT_EQ((std::vector<int32_t>(fill->values, fill->values + 4)), (std::vector<int32_t>{10, 20, 30, 40}));
    ASSERT_EQ(fill->colourCount, 4);
    // A plain fill is recorded as a gradient whose four colours are equal.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fill->colours[i], Bytes(0x80, 0, 0, 0x80)) << i;
    }

    Ref<Texture> texture = new Texture();
    const float screen[4] = {0, 0, 64, 64};
    const float source[4] = {0, 0, 1, 1};
    system->DrawImage(texture, screen, source, word);
    const Call* image = system->LastCall("DrawImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->subject, texture.Get());
    EXPECT_EQ(image->colours[0], Bytes(0, 0, 0x80, 0x80));
}

TEST_F(DrawingTest, EachLineCallDecodesItsOwnByteOrder) {
    const Vector points[2] = {{1, 2, 3}, {4, 5, 6}};
    // Rgba puts red in the top byte, giving 0x11223344.
    system->DrawLines(points, 2, ColourWord::Rgba(0x11, 0x22, 0x33, 0x44), 16, 3.0f);
    system->DrawLineStrip(points, 2, ColourWord::Rgba(0x11, 0x22, 0x33, 0x44));
    // Argb takes its arguments in the same order as Rgba but packs alpha on top, giving
    // 0x44112233. Both words must decode to the same four bytes.
    system->DrawArrow(points[0], points[1], ColourWord::Argb(0x11, 0x22, 0x33, 0x44),
                      ColourWord::Argb(0x55, 0x66, 0x77, 0xFF), 1, 2.0f, 1);
    const ColouredVertex coloured[2] = {{{0, 0, 0}, Bytes(1, 2, 3, 4)}, {{1, 1, 1}, Bytes(5, 6, 7, 8)}};
    system->DrawColouredLineStrip(coloured, 2);

    // Records are found by name, so the four calls can be made before the first is read.
    const Call* lines = system->LastCall("DrawLines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->words[0], 0x11223344u);
    EXPECT_EQ(lines->colours[0], Bytes(0x11, 0x22, 0x33, 0x44));
    // The point count, then the 16 passed to the call.
    EXPECT_EQ((std::vector<int32_t>(lines->values, lines->values + 2)), (std::vector<int32_t>{2, 16}));
    EXPECT_EQ(system->LastCall("DrawLineStrip")->colours[0], Bytes(0x11, 0x22, 0x33, 0x44));

    const Call* arrow = system->LastCall("DrawArrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->words[0], 0x44112233u);
    EXPECT_EQ(arrow->colours[0], Bytes(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(arrow->colours[1], Bytes(0x55, 0x66, 0x77, 0xFF));
    EXPECT_EQ((std::vector<int32_t>(arrow->values, arrow->values + 2)), (std::vector<int32_t>{1, 1}));

    EXPECT_EQ(system->LastCall("DrawColouredLineStrip")->colours[0], Bytes(1, 2, 3, 4));
}

// Surface y counts from the bottom edge, so y is the screen height less the rectangle's bottom:
// 480 - 70 = 410. The size is 110 - 10 = 100 by 70 - 20 = 50. The full-screen case gives y = 0
// with or without the flip, so the second case is the one that proves it.
TEST_F(DrawingTest, ClearDepthStencilRectTurnsTheRectangleIntoSurfaceCoordinates) {
    system->SetScreenSize(640, 480, 0);
    const struct {
        int32_t left, top, right, bottom;
        int32_t x, y, width, height;
    } cases[] = {
        {0, 0, 640, 480, 0, 0, 640, 480},
        {10, 20, 110, 70, 10, 410, 100, 50},
    };
    for (const auto& c : cases) {
        system->ClearDepthStencilRect(c.left, c.top, c.right, c.bottom);
        const Call* clear = system->LastCall("ClearDepthStencilRect");
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ((std::vector<int32_t>(clear->values, clear->values + 4)),
                  (std::vector<int32_t>{c.x, c.y, c.width, c.height}));
    }
}

TEST_F(DrawingTest, MicrosecondDifferencesSurviveTheWrap) {
    // 5000 microseconds short of the 32-bit wrap. The frame of 10 milliseconds adds 10000, so the
    // counter ends at 5000.
    system->SetMicroseconds(0xFFFFFFFFull - 4999);
    const uint32_t before = system->Microseconds();
    system->Frame(10);
    const uint32_t after = system->Microseconds();
    EXPECT_LT(after, before);
    // Unsigned subtraction is modulo 2^32, so the difference is right across one wrap; comparing
    // the two readings directly is not.
    EXPECT_EQ(after - before, 10000u);
}

TEST_F(DrawingTest, EachFrameRecordsItsOwnCallsAndFiresRender) {
    system->DrawNothing(7);
    EXPECT_NE(system->LastCall("DrawNothing"), nullptr);
    system->Frame(1);
    // The call was made before the frame, and the frame starts with an empty record.
    EXPECT_EQ(system->LastCall("DrawNothing"), nullptr);
    EXPECT_EQ(system->FramesDrawn(), 1);
    EXPECT_EQ(system->DisplayModes(), system->CurrentDisplayMode());
    // The headless system makes no font, so the reference is null even for an ordinary name and
    // size.
    EXPECT_EQ(system->CreateFont(String::Wrap("Arial"), 12, 0).Get(), nullptr);
}
