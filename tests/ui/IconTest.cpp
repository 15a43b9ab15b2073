/*
 * Checks the image widgets: icons, nine-part panels, separators and solid backgrounds. A
 * RecordingPainter of a chosen screen size notes the drawing calls, and the tests compare their
 * rectangles, colours and textures with values worked out by hand. Widgets are either drawn
 * directly with DrawImages or handed to a WidgetRenderer, whose Flush brings the calls to the
 * painter. The property tests write pixel values by member name and read back what the icon made
 * of them.
 */
#include "ui/Icon.h"

#include <gtest/gtest.h>

#include "WidgetTesting.h"
#include "object/Property.h"
#include "scene/Viewport.h"
#include "ui/Panel.h"
#include "ui/WidgetRenderer.h"
#include "PropertyTesting.h"

namespace {

// The icon cut from (100, 200) to (164, 232), anchored at (132, 216).
Ref<Icon> CutIcon() {
    // The margins are the distances from the anchor to the edges: 132 - 100 = 32 to the left, 216
    // - 200 = 16 to the top, and the same on the opposite sides.
    const int32_t min[2] = {100, 200};
    const int32_t max[2] = {164, 232};
    const int32_t anchor[2] = {132, 216};
    return new Icon(min, max, anchor, 0xFFFFFFFFu);
}

void ExpectMargins(const Icon& icon, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t margins[4];
    icon.GetMargins(margins);
    EXPECT_EQ(left, margins[0]);
    EXPECT_EQ(top, margins[1]);
    EXPECT_EQ(right, margins[2]);
    EXPECT_EQ(bottom, margins[3]);
}

// The interface texture for one test.
class DefaultTextureScope {
public:
    // Sets the global interface texture and keeps a reference for comparisons. The destructor sets
    // the global to null and not to its former value, so these scopes don't nest.
    DefaultTextureScope() : texture(new Texture()) { DefaultUITexture() = texture; }
    ~DefaultTextureScope() { DefaultUITexture() = nullptr; }
    Ref<Texture> texture;
};

}  // namespace

TEST(Icon, CutFromTheInterfaceTexture) {
    Ref<Icon> icon = CutIcon();
    ExpectMargins(*icon, 32, 16, 32, 16);
    EXPECT_EQ(64, icon->Width());
    EXPECT_EQ(32, icon->Height());
    float source[4];
    icon->GetSource(source);
    // The icon was built without a texture of its own, and the constructor's pixels are divided by
    // 1024. Entries 0 and 3 are the left and bottom edges.
    EXPECT_FLOAT_EQ(100.0f / 1024.0f, source[0]);
    EXPECT_FLOAT_EQ(232.0f / 1024.0f, source[3]);
}

TEST(Icon, OffScreenOnlyWhenWhollyOutside) {
    RecordingPainter painter(1024, 600);
    Ref<Icon> icon = CutIcon();
    // The icon reaches 32 pixels sideways and 16 up and down. At x -32 its right edge is exactly 0
    // and still counts as on screen, while at x 1056 its left edge is exactly 1024 and counts as
    // off. The same holds vertically at -16 and 616.
    struct Case {
        int32_t x;
        int32_t y;
        bool off;
    } cases[] = {{-32, 100, false}, {-33, 100, true}, {1055, 100, false}, {1056, 100, true},
                 {500, -16, false}, {500, -17, true}, {500, 615, false},  {500, 616, true}};
    for (const Case& c : cases) {
        const int32_t at[2] = {c.x, c.y};
        icon->SetPosition(at);
        EXPECT_EQ(c.off, (icon->Flags() & WidgetFlag::kOffScreen) != 0) << c.x << "," << c.y;
    }
}

TEST(Icon, HitMarginWidensTheImage) {
    Ref<Icon> icon = CutIcon();
    const int32_t at[2] = {100, 100};
    icon->SetPosition(at);
    icon->SetHitMargin(10);
    // The image is [68, 132) x [84, 116).
    const int32_t in[2] = {58, 100};
    // With the margin of 10 the area that answers is [58, 142) x [74, 126). The points lie on both
    // sides of its limits: 58 is in and 57 out, 141 is in and 142 out.
    const int32_t out[2] = {57, 100};
    const int32_t farIn[2] = {141, 125};
    const int32_t farOut[2] = {142, 100};
    EXPECT_TRUE(icon->HitTest(in, 0));
    EXPECT_FALSE(icon->HitTest(out, 0));
    EXPECT_TRUE(icon->HitTest(farIn, 0));
    EXPECT_FALSE(icon->HitTest(farOut, 0));
}

TEST(Icon, ScalesMarginsDownAndRoundsTheHitMargin) {
    Ref<Icon> icon = new Icon();
    // Odd values show the two ways of rounding: the margins 31 and 33 become 15.5 and 16.5 and are
    // cut to 15 and 16, while the hit margin 5 becomes 2.5 and is rounded up to 3.
    const int32_t margins[4] = {31, 16, 33, 16};
    icon->SetMargins(margins);
    icon->SetHitMargin(5);
    icon->Scale(0.5f);
    ExpectMargins(*icon, 15, 8, 16, 8);
    EXPECT_EQ(3, icon->HitMargin());
}

TEST(Icon, FitsTheScreenKeepingItsProportions) {
    RecordingPainter painter(1024, 600);
    // The smaller of the two ratios decides the scale. For 200 x 100 it is 1024 / 200 = 5.12,
    // giving 1024 x 512; for 100 x 200 it is 600 / 200 = 3, giving 300 x 600. The margins are half
    // of that, since the icon ends up centred.
    struct Case {
        int32_t w;
        int32_t h;
        int32_t left;
        int32_t top;
    } cases[] = {{200, 100, 512, 256}, {100, 200, 150, 300}, {1024, 600, 512, 300}};
    for (const Case& c : cases) {
        Ref<Icon> icon = new Icon();
        const int32_t margins[4] = {0, 0, c.w, c.h};
        icon->SetMargins(margins);
        icon->FitToScreen();
        ExpectMargins(*icon, c.left, c.top, c.left, c.top);
        EXPECT_EQ(512, icon->X());
        EXPECT_EQ(300, icon->Y());
    }
    // No size: nothing to fit, and no division by zero.
    Ref<Icon> empty = new Icon();
    empty->FitToScreen();
    ExpectMargins(*empty, 0, 0, 0, 0);
    empty->DrawFullScreen(nullptr, 0);
    EXPECT_TRUE(painter.calls.empty());
}

TEST(Icon, DrawsOnlyWithItsTextureAndNotWhenTransparent) {
    RecordingPainter painter(1024, 600);
    DefaultTextureScope ui;
    Ref<Texture> own = new Texture();
    Ref<Icon> icon = CutIcon();
    const int32_t at[2] = {200, 100};
    icon->SetPosition(at);
    WidgetRenderer renderer;
    // With a colour of 0 the alpha is zero, and Draw must not even queue the icon with the
    // renderer.
    icon->SetColour(0);
    icon->SetTexture(own.Get());
    icon->Draw(&renderer);
    EXPECT_EQ(0, renderer.ImageWidgetCount());

    icon->SetColour(0x80FF8040u);
    icon->SetEnabled(false, true);
    // The icon has its own texture, so a pass for the interface texture has to skip it; otherwise
    // it would be drawn from the wrong image.
    icon->DrawImages(ui.texture.Get());
    EXPECT_TRUE(painter.calls.empty());
    icon->DrawImages(own.Get());
    ASSERT_EQ(1u, painter.calls.size());
    const RecordingPainter::Call& call = painter.calls[0];
    EXPECT_EQ("DrawImage", call.operation);
    // The values are left, top, right and bottom: 200 minus and plus 32, 100 minus and plus 16.
    EXPECT_EQ((std::vector<float>{168, 84, 232, 116}), call.values);
    // Being disabled halves the alpha from 0x80 to 0x40 and leaves the other channels alone.
    EXPECT_EQ(0x40FF8040u, call.colour);
    EXPECT_EQ(own.Get(), call.subject);

    // Without a texture of its own it draws from the interface's.
    icon->SetTexture(nullptr);
    icon->Draw(&renderer);
    renderer.Flush();
    ASSERT_EQ(2u, painter.calls.size());
    EXPECT_EQ(ui.texture.Get(), painter.calls[1].subject);
}

TEST(Icon, PixelPropertiesConvertWithTheTexturesSize) {
    Ref<Icon> icon = new Icon();
    Ref<Texture> texture = new Texture();
    texture->Width = 256;
    texture->Height = 256;
    // The texture has to be set before the corners are stored, because pixels are turned into
    // fractions with the size the texture has at that moment.
    icon->SetTexture(texture.Get());
    const int32_t min[2] = {10, 20};
    const int32_t max[2] = {74, 52};
    const int32_t centre[2] = {42, 36};
    Member(icon.Get(), "Min").Store(min, sizeof(min));
    Member(icon.Get(), "Max").Store(max, sizeof(max));
    Member(icon.Get(), "Centre").Store(centre, sizeof(centre));
    float source[4];
    icon->GetSource(source);
    EXPECT_FLOAT_EQ(10.0f / 256.0f, source[0]);
    EXPECT_FLOAT_EQ(52.0f / 256.0f, source[3]);
    // The margins follow from the three points: 42 - 10 = 32 and 36 - 20 = 16 before the centre,
    // 74 - 42 and 52 - 36 after it.
    ExpectMargins(*icon, 32, 16, 32, 16);
    int32_t read[2] = {0, 0};
    Member(icon.Get(), "Centre").GetIntegers(read, 2);
    EXPECT_EQ(42, read[0]);
    EXPECT_EQ(36, read[1]);

    const Colour colour = {0.5f, 0.0f, 1.0f, 1.0f};
    Member(icon.Get(), "Colour").Store(&colour, sizeof(colour));
    // The colour is packed with alpha on top, then red, green and blue. The red 0.5 * 255 = 127.5
    // rounds up to 0x80.
    EXPECT_EQ(0xFF8000FFu, icon->GetColour());
}

// Points no texture has (a damaged file's) stop at 16,777,216 pixels out,
// so the margins made from them stay within 32 bits (they overflowed), and
// a corner made for a larger texture stops there too.
TEST(Icon, PixelPropertiesPastAnyTextureStopAtTheLimit) {
    Ref<Icon> icon = new Icon();
    const int32_t most = 1 << 24;
    const int32_t min[2] = {INT32_MIN, 5};
    const int32_t max[2] = {INT32_MAX, 15};
    const int32_t centre[2] = {INT32_MAX, INT32_MIN};
    Member(icon.Get(), "Min").Store(min, sizeof(min));
    Member(icon.Get(), "Max").Store(max, sizeof(max));
    Member(icon.Get(), "Centre").Store(centre, sizeof(centre));
    // After the limit the points are Min (-most, 5), Max (most, 15) and Centre (most, -most). That
    // makes left most + most, top -most - 5, right 0 and bottom 15 + most.
    ExpectMargins(*icon, 2 * most, -most - 5, 0, most + 15);
    int32_t read[2] = {0, 0};
    Member(icon.Get(), "Max").GetIntegers(read, 2);
    EXPECT_EQ(most, read[0]);

    Ref<Texture> texture = new Texture();
    texture->Width = 4096;
    texture->Height = 4096;
    icon->SetTexture(texture.Get());
    Member(icon.Get(), "Min").GetIntegers(read, 2);
    // The corner was stored without a texture, as if the size were 1, so reading multiplies it by
    // 4096. The row 5 becomes 20480, while the column would go far past the limit and is stopped
    // there.
    EXPECT_EQ(-most, read[0]);
    EXPECT_EQ(5 * 4096, read[1]);
}

TEST(Icon, DrawsFullScreenWithBars) {
    RecordingPainter painter(1000, 500);
    Ref<Icon> icon = new Icon();
    const int32_t margins[4] = {0, 0, 100, 100};
    icon->SetMargins(margins);
    icon->SetColour(0x80FFFFFFu);
    // A square on a wide screen: bars left and right, black at the alpha.
    icon->DrawFullScreen(nullptr, 0);
    ASSERT_EQ(3u, painter.calls.size());
    // The bars are given as x, y, width and height, unlike the image, which is given by its edges.
    // The square fits as 500 x 500, leaving 250 pixels on both sides.
    EXPECT_EQ((std::vector<float>{0, 0, 250, 500}), painter.calls[0].values);
    // The bar's colour has its alpha in the lowest byte, so black at the icon's alpha 0x80 is just
    // 0x80.
    EXPECT_EQ(0x80u, painter.calls[0].colour);
    EXPECT_EQ((std::vector<float>{750, 0, 250, 500}), painter.calls[1].values);
    EXPECT_EQ((std::vector<float>{250, 0, 750, 500}), painter.calls[2].values);
    // Covering the screen spans its width and overflows above and below.
    painter.calls.clear();
    icon->DrawFullScreen(nullptr, 1);
    ASSERT_EQ(3u, painter.calls.size());
    // The scale is now 1000 / 100 = 10, so the image is 1000 high and centred on 250, from -250 to
    // 750.
    EXPECT_EQ((std::vector<float>{0, -250, 1000, 750}), painter.calls[2].values);
}

TEST(Panel, DrawsNinePartsCentredOnItsPosition) {
    RecordingPainter painter(1024, 600);
    Ref<Texture> texture = new Texture();
    // The four points cut the image at 0, 8, 108 and 116 across and at 0, 8, 58 and 66 down, so
    // the panel is 116 x 66 with borders of 8.
    const int32_t outer[2] = {0, 0};
    const int32_t inner[2] = {8, 8};
    const int32_t innerEnd[2] = {108, 58};
    const int32_t outerEnd[2] = {116, 66};
    for (const bool hollow : {false, true}) {
        painter.calls.clear();
        Ref<Panel> panel = new Panel(outer, inner, innerEnd, outerEnd, hollow, 0xFFFFFFFFu, 128);
        panel->SetTexture(texture.Get());
        const int32_t at[2] = {300, 200};
        panel->SetPosition(at);
        panel->DrawImages(texture.Get());
        // A hollow panel leaves out the middle part. The first and last calls are opposite corners
        // in both forms, which is why the same checks serve for both.
        ASSERT_EQ(hollow ? 8u : 9u, painter.calls.size());
        // Centred on (300, 200), the panel starts at 300 - 58 = 242 and 200 - 33 = 167.
        EXPECT_EQ((std::vector<float>{242, 167, 250, 175}), painter.calls.front().values);
        EXPECT_EQ((std::vector<float>{350, 225, 358, 233}), painter.calls.back().values);
        EXPECT_EQ((std::vector<float>{108.0f / 128, 58.0f / 128, 116.0f / 128, 66.0f / 128}),
                  painter.calls.back().source);
        const int32_t inside[2] = {300, 200};
        // A panel doesn't answer a hit at its very centre, even with a margin of 100.
        EXPECT_FALSE(panel->HitTest(inside, 100));
    }
}

TEST(Separator, DrawsAWhiteLineDownAtOnce) {
    RecordingPainter painter(1024, 600);
    Ref<Separator> separator = new Separator();
    const int32_t at[2] = {40, 60};
    separator->SetPosition(at);
    WidgetRenderer renderer;
    separator->Draw(&renderer);
    // The line is there without a Flush, so the separator paints at once and doesn't wait in the
    // renderer's queue.
    ASSERT_EQ(1u, painter.calls.size());
    EXPECT_EQ("DrawArrow", painter.calls[0].operation);
    EXPECT_EQ((std::vector<float>{40, 60, 0, 40, 80, 0, 2, 0, 0}), painter.calls[0].values);
    EXPECT_EQ(0xFFFFFFFFu, painter.calls[0].colour);
}

TEST(SolidBackground, FillsItsFractionOfTheViewportWithTheColourRotated) {
    RecordingPainter painter(1024, 600);
    Ref<SolidBackground> background = new SolidBackground(0.5f, 0.5f, 0.5f, 0.25f, 0x80102030u);
    Viewport viewport;
    viewport.width = 1000;
    viewport.height = 400;
    // The rectangle comes from this viewport and not from the painter's 1024 x 600. It is 500 x
    // 100, centred on (500, 200), which puts its corner at (250, 150).
    background->OnResize(&viewport);
    background->Draw(nullptr);
    ASSERT_EQ(1u, painter.calls.size());
    EXPECT_EQ("FillRect", painter.calls[0].operation);
    EXPECT_EQ((std::vector<float>{250, 150, 500, 100}), painter.calls[0].values);
    // The alpha moves from the top byte to the bottom one: 0x80102030 becomes 0x10203080.
    EXPECT_EQ(0x10203080u, painter.calls[0].colour);
}
