/*
 * Checks the shared icon table, and the overlay's result lines and pop-ups, against exact pixels
 * and alphas. IconAtlas hands out one object for a number, so what Init scales or binds is seen by
 * later calls of Get, and the tests count on starting from unscaled icons. PopupTest fills the
 * result sheet, draws a single frame at a time and turns the recorded platform calls into short
 * strings. The recording is cleared before a draw, since otherwise the calls of earlier frames
 * would be compared as well.
 */
#include "OverlayTesting.h"
#include "core/ScreenSize.h"
#include "game/interface/IconAtlas.h"
#include "scene/Renderer.h"

namespace {

std::vector<int32_t> Margins(const Icon& icon) {
    // Left, top, right and bottom reach from the anchor. A vector, unlike an array, is compared
    // and printed by its values in EXPECT_EQ.
    int32_t m[4];
    icon.GetMargins(m);
    return {m[0], m[1], m[2], m[3]};
}

}  // namespace

using IconAtlasTest = OverlayTest;

TEST_F(IconAtlasTest, ImagesAreCutByTheirFormFromTheUITexture) {
    struct Case {
        int32_t number;
        std::vector<int32_t> margins;
        std::vector<int32_t> pixels;
        uint32_t colour;
        int32_t hitMargin;
    };
    const Case cases[] = {
        {IconAtlas::kLargeButton, {54, 47, 56, 60}, {196, 1, 306, 108}, 0xFFFFFFFFu, 0},
        {IconAtlas::kBack, {31, 29, 32, 29}, {447, 2, 510, 60}, 0xAAFFFFFFu, 0},
        {IconAtlas::kOptions, {21, 22, 21, 22}, {92, 176, 134, 220}, 0xAAFFFFFFu, 16},
        // The anchor may lie outside the image.
        {IconAtlas::kPausedScreen, {93, 102, 90, -13}, {417, 220, 600, 309}, 0xFFFFFFFFu, 0},
        {IconAtlas::kPauseButton, {0, 17, 27, 17}, {438, 114, 465, 148}, 0xAAFFFFFFu, 16},
        {IconAtlas::kRecordIcon, {53, 45, 60, 62}, {320, 3, 433, 110}, 0xFFFFFFFFu, 0},
    };
    // Left and right margin add up to the width of the cut: 54 + 56 = 306 - 196. A negative margin
    // puts the anchor outside the image, here 13 below the paused image's bottom edge, and 102 -
    // 13 is still its height of 89.
    for (const Case& c : cases) {
        const Icon& icon = IconAtlas::Get(c.number);
        EXPECT_EQ(Margins(icon), c.margins) << c.number;
        float source[4];
        icon.GetSource(source);
        for (int32_t i = 0; i < 4; ++i) {
            // Dividing by 1024, a power of two, is exact in a float, so equality can be demanded.
            EXPECT_EQ(source[i], static_cast<float>(c.pixels[i]) / 1024.0f) << c.number;
        }
        EXPECT_EQ(icon.GetColour(), c.colour) << c.number;
        EXPECT_EQ(icon.HitMargin(), c.hitMargin) << c.number;
        EXPECT_EQ(icon.GetTexture(), nullptr);
    }
}

TEST_F(IconAtlasTest, CopiesAreIconsOfTheirOwn) {
    struct Case {
        int32_t copy;
        int32_t source;
    };
    for (const Case& c : {Case{9, 1}, Case{16, 1}, Case{17, 1}, Case{18, 2}, Case{26, 24}, Case{27, 24}}) {
        EXPECT_NE(&IconAtlas::Get(c.copy), &IconAtlas::Get(c.source));
        EXPECT_EQ(Margins(IconAtlas::Get(c.copy)), Margins(IconAtlas::Get(c.source))) << c.copy;
    }
    // Scaling a copy must leave the icon it was made from alone.
    IconAtlas::Get(9).Scale(0.5f);
    EXPECT_EQ(Margins(IconAtlas::Get(1)), (std::vector<int32_t>{54, 47, 56, 60}));
}

TEST_F(IconAtlasTest, InitSizesTheSmallerButtonsAndBindsThePlayControl) {
    overlay->Init();
    // The small and medium buttons keep the large one's touch area.
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kSmallButton).Width(), 82);
    // 82 + 2 * 14 = 110 is the large button's width; below, 96 + 2 * 7 gives the same.
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kSmallButton).HitMargin(), 14);
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kMediumButton).Width(), 96);
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kMediumButton).HitMargin(), 7);
    EXPECT_EQ(Margins(IconAtlas::Get(IconAtlas::kPagerButton)), (std::vector<int32_t>{37, 33, 39, 42}));
    // Prepared again, the shared images are not shrunk twice.
    overlay->Init();
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kSmallButton).Width(), 82);

    for (const int32_t number : {IconAtlas::kPauseButton, IconAtlas::kResumeButton}) {
        const WidgetAction& bound = IconAtlas::Get(number).Action();
        EXPECT_EQ(bound.target, static_cast<Receiver*>(overlay.Get()));
        EXPECT_EQ(bound.id, number == IconAtlas::kPauseButton ? 18 : 17);
        EXPECT_EQ(bound.value, -1);
    }
    EXPECT_EQ(overlay->Mode(), WobbleUI::kTitle);
    EXPECT_TRUE(Shows(&overlay->MainMenu()));
}

TEST_F(IconAtlasTest, InitScalesTheImagesForADenseScreen) {
    // The scale must be set before Init, which applies it to the icons.
    overlay->UIScale = 2.0f;
    overlay->Init();
    EXPECT_EQ(Margins(IconAtlas::Get(IconAtlas::kLargeButton)), (std::vector<int32_t>{108, 94, 112, 120}));
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kOptions).HitMargin(), 32);
    EXPECT_EQ(overlay->CourseMenu().spacing, 12);
    // The small button three quarters of the doubled one: 165 wide, the
    // touch of 220.
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kSmallButton).Width(), 165);
    // (220 - 165) / 2 is 27.5, cut to 27, so the touch width comes to 219.
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kSmallButton).HitMargin(), 27);
}

// The result-line cycle and the two pop-ups, on the recorded drawing.
class PopupTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // Fully faded in, so that the alphas read below come from the lines' own fading.
        overlay->Fade = 1.0f;
    }
    void Line(const char* label, const char* value = "") {
        game->results.Add(String::Copy(label), String::Copy(value));
    }
    // The texts drawn, with their alpha.
    std::vector<std::string> Texts() const {
        std::vector<std::string> drawn;
        for (const HeadlessSystem::DrawCall* call : Calls("DrawText")) {
            // The top byte of a text's colour is its alpha, so an opaque line reads "Only@255".
            drawn.push_back(std::string(call->text) + "@" + std::to_string(call->words[0] >> 24));
        }
        return drawn;
    }
    void Cycle() {
        platform->ClearDrawCalls();
        // One frame of the cycle; with more than one line it takes 100 ms off LineTimer.
        overlay->DrawResultLine(100, 200, true);
    }
};

TEST_F(PopupTest, ASingleLineStaysOpaqueAndInPlace) {
    Line("Only");
    for (int32_t frame = 0; frame < 3; ++frame) {
        Cycle();
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Only@255"}));
    }
    EXPECT_EQ(overlay->LineIndex, 0);
    EXPECT_EQ(overlay->LineTimer, 4000);
    // A place beyond a sheet that shrank starts the lines over.
    overlay->LineIndex = 3;
    Cycle();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Only@255"}));
}

TEST_F(PopupTest, LinesTakeTurnsFadingInAndOutEvenWhilePaused) {
    Line("First");
    Line("Second");
    // One frame leaves 50 ms, and 50 / 500 * 255 = 25.5 is cut to 25.
    overlay->LineTimer = 150;
    Cycle();
    // 50 ms left: a tenth of the fade-out.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"First@25"}));
    game->SetPaused(true);
    Cycle();
    // Below 0: the next line, at the start of its fade-in.
    EXPECT_EQ(overlay->LineTimer, 3950);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Second@25"}));
    // Away from both ends of its 4000 ms a line is fully opaque.
    overlay->LineTimer = 2000;
    Cycle();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Second@255"}));
    // The timer runs out on the second of two lines, so the index wraps to 0.
    overlay->LineTimer = 50;
    Cycle();
    EXPECT_EQ(overlay->LineIndex, 0);
}

TEST_F(PopupTest, ALineWithAValueIsCentredAsAWhole) {
    Line("Time: ", "12");
    platform->ClearDrawCalls();
    overlay->DrawLabelValue(game->results.lines[0], 500, 40, false, 0x11223344u);
    const std::vector<const HeadlessSystem::DrawCall*> drawn = Calls("DrawText");
    ASSERT_EQ(drawn.size(), 2u);
    // 60 + 20 pixels centred on 500: the value after the label.
    EXPECT_STREQ(drawn[0]->text, "12");
    EXPECT_EQ(drawn[0]->values[0], 520);
    EXPECT_STREQ(drawn[1]->text, "Time: ");
    EXPECT_EQ(drawn[1]->values[0], 460);
    // The colour is given with alpha in the low byte and recorded with it on top: 0x11223344
    // becomes 0x44112233.
    EXPECT_EQ(drawn[1]->words[0], 0x44112233u);
}

TEST_F(PopupTest, AChangedLineIsMeasuredAgainInTheNextFrame) {
    Line("Time: ", "12");
    const auto draw = [this]() {
        platform->ClearDrawCalls();
        overlay->DrawLabelValue(game->results.lines[0], 500, 40, false, 0xFFFFFFFFu);
        std::vector<std::string> drawn;
        for (const HeadlessSystem::DrawCall* call : Calls("DrawText")) {
            // Here the number after the text is its x position, not its alpha.
            drawn.push_back(std::string(call->text) + "@" + std::to_string(call->values[0]));
        }
        return drawn;
    };
    EXPECT_EQ(draw(), (std::vector<std::string>{"12@520", "Time: @460"}));
    // Written in place, then replaced: 60 + 40 pixels, then 80 + 40.
    game->results.lines[0].value += ".5";
    // The line object is the same as before, so a width kept from the last draw would put both
    // texts in the wrong place.
    EXPECT_EQ(draw(), (std::vector<std::string>{"12.5@510", "Time: @450"}));
    game->results.lines[0].key = String::Copy("Record: ");
    EXPECT_EQ(draw(), (std::vector<std::string>{"12.5@520", "Record: @440"}));
}

TEST_F(PopupTest, TheResultsStackDropsAndBouncesWhileTheMenuStays) {
    Icon& banner = IconAtlas::Get(IconAtlas::kResultBanner);
    ASSERT_EQ(banner.Height(), 115);
    // With no lines and an empty menu the stack is the banner plus a half
    // line of 20 and a line of 24: 149 high, above it (768 - 149) / 2.
    struct Case {
        float fade;
        int32_t drop;
    };
    for (const Case& c : {Case{0.25f, 0}, Case{0.75f, 0}, Case{1.0f, 0}, Case{0.0f, 384}}) {
        overlay->Fade = c.fade;
        platform->ClearDrawCalls();
        overlay->DrawResultsPopup(banner);
        // The banner is placed by its middle; half of 115 is 57, so at rest its top is (768 - 149)
        // / 2 = 309.
        const int32_t top = banner.Y() - 57;
        // The full drop is 384, half the screen's height; at 0.25, 0.75 and 1 the stack is at its
        // resting place.
        EXPECT_EQ(309 - top, c.drop) << c.fade;
        // The dark band from 64 pixels below the banner's top (at rest).
        const HeadlessSystem::DrawCall* band = platform->LastCall("FillGradientRect");
        ASSERT_NE(band, nullptr);
        if (c.drop == 0) {
            EXPECT_EQ(band->values[1] - top, 64);
        }
        EXPECT_EQ(band->words[0], 0x00000066u);
        // The menu's place, 149 + 309 = 458, is the same for all four fades, so the buttons do not
        // move with the stack.
        EXPECT_EQ(overlay->ResultsMenu().Y(), 149 + (768 - 149) / 2);
    }
}

TEST_F(PopupTest, TheHoleOpeningBandHasTheSameWidthOnAnyScreen) {
    overlay->holeName = String::Wrap("Loop");
    for (const int32_t width : {1024, 2048}) {
        ScreenSize.width = width;
        overlay->Fade = 0.5f;
        platform->ClearDrawCalls();
        overlay->DrawHoleStartPopup();
        const std::vector<const HeadlessSystem::DrawCall*> fills = Calls("FillGradientRect");
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ((std::vector<int32_t>{fills[0]->values[0], fills[0]->values[2]}), (std::vector<int32_t>{0, 100}));
        EXPECT_EQ((std::vector<int32_t>{fills[1]->values[0], fills[1]->values[2]}), (std::vector<int32_t>{100, 200}));
        EXPECT_EQ(fills[1]->words[0], 68u);
        EXPECT_EQ(fills[1]->words[1], 0u);
        EXPECT_EQ(fills[1]->words[2], 68u);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Loop@127"}));
    }
    // ScreenSize is global, so the usual width is put back for whatever runs next.
    ScreenSize.width = 1024;
    // Not at all while faded out.
    overlay->Fade = 0.0f;
    platform->ClearDrawCalls();
    overlay->DrawHoleStartPopup();
    EXPECT_TRUE(platform->DrawCalls().IsEmpty());
}

TEST_F(PopupTest, TheBannerFollowsTheSheetsFlags) {
    struct Case {
        int32_t mode;
        int32_t unlocked;
        int32_t celebrate;
        int32_t banner;
    };
    const Case cases[] = {
        {10, 0, 0, IconAtlas::kResultBanner},      {10, 0, 1, IconAtlas::kCelebrationBanner},
        {10, 1, 1, IconAtlas::kUnlockBanner},      {11, 0, 1, IconAtlas::kTargetBanner},
        {11, 1, 0, IconAtlas::kUnlockBanner},
    };
    Renderer renderer;
    // An unlocked course wins over the celebration, and in mode 11 the target banner stands even
    // with celebrate set.
    for (const Case& c : cases) {
        overlay->SetMode(c.mode);
        game->results.courseUnlocked = c.unlocked;
        game->results.celebrate = c.celebrate;
        platform->ClearDrawCalls();
        overlay->Draw(renderer);
        // The banner is the pop-up's first image; the menu's buttons follow.
        const std::vector<const HeadlessSystem::DrawCall*> images = Calls("DrawImage");
        ASSERT_FALSE(images.empty());
        const HeadlessSystem::DrawCall* image = images.front();
        float source[4];
        IconAtlas::Get(c.banner).GetSource(source);
        // Reals 4 and 5 are where the source rectangle starts, which is enough to tell the banners
        // apart.
        EXPECT_EQ(image->reals[4], source[0]) << c.mode << c.unlocked << c.celebrate;
        EXPECT_EQ(image->reals[5], source[1]) << c.mode << c.unlocked << c.celebrate;
    }
}
