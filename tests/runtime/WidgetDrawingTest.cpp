/*
 * Draws a small disabled widget tree and checks what the headless system recorded for it. An icon,
 * a separator and a background go into one container, the container is drawn through a
 * WidgetRenderer and flushed, and the last call of each of three kinds is compared with the
 * expected texture, colours or rectangle.
 */
#include "RuntimeTesting.h"
#include "render/Texture.h"
#include "ui/Icon.h"
#include "ui/Panel.h"
#include "ui/WidgetContainer.h"
#include "ui/WidgetRenderer.h"

using WidgetDrawingTest = RuntimeTest;

// Widgets reach the System through the screen painter: each call is
// recorded with its colour decoded in its own byte order.
TEST_F(WidgetDrawingTest, AnInterfaceDrawsOnTheSystem) {
    system->SetScreenSize(1024, 600, 0);
    Ref<Texture> texture = new Texture();
    const int32_t min[2] = {0, 0};
    const int32_t max[2] = {64, 32};
    const int32_t anchor[2] = {32, 16};
    Ref<Icon> icon = new Icon(min, max, anchor, ColourWord::Argb(0x11, 0x22, 0x33, 0x80));
    icon->SetTexture(texture.Get());
    const int32_t at[2] = {100, 100};
    icon->SetPosition(at);
    Ref<WidgetContainer> root = new WidgetContainer();
    root->AddWidget(icon);
    root->AddWidget(new Separator());
    Ref<SolidBackground> background = new SolidBackground(0.5f, 0.5f, 1.0f, 1.0f, ColourWord::Argb(1, 2, 3, 4));
    // Resizing turns the background's fractions into pixels: a centre of 0.5 and an extent of 1.0
    // on a 1024 x 600 viewport give the 0, 0, 1024, 600 checked at the end.
    background->OnResize(&system->ScreenViewport());
    root->AddWidget(background);
    root->SetEnabled(false, false);
    // Starts the record afresh, so that LastCall below can find calls from this drawing only.
    system->ClearDrawCalls();

    WidgetRenderer renderer;
    root->Draw(&renderer);
    renderer.Flush();
    const HeadlessSystem::DrawCall* image = system->LastCall("DrawImage");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->subject, texture.Get());
    // Dimmed: the alpha halved, the rest as it was.
    EXPECT_EQ(image->colours[0], (ColourBytes{0x11, 0x22, 0x33, 0x40}));
    const HeadlessSystem::DrawCall* line = system->LastCall("DrawArrow");
    ASSERT_NE(line, nullptr);
    // Disabling leaves the separator at full alpha, and the background below keeps its alpha of 4.
    EXPECT_EQ(line->colours[0], (ColourBytes{0xFF, 0xFF, 0xFF, 0xFF}));
    const HeadlessSystem::DrawCall* fill = system->LastCall("FillGradientRect");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->colours[0], (ColourBytes{1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int32_t>(fill->values, fill->values + 4)), (std::vector<int32_t>{0, 0, 1024, 600}));
}
