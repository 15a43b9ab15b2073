/*
 * Checks the frame rate overlay through the text it formats from the engine clock, the square its
 * layout picks, its toggling and its drawing. The tests write to the global screen size and engine
 * clock directly, so the fixture saves both before a test and puts them back afterwards.
 * SketchFont keeps the last string drawn with its place and colour, which lets the drawing test
 * check the result without a real font.
 */
#include "ui/FrameRate.h"

#include <gtest/gtest.h>

#include <string>

#include "SilentFont.h"
#include "object/Clock.h"
#include "core/ScreenSize.h"
#include "render/Font.h"
#include "scene/Renderer.h"
#include "ui/UIScheme.h"

namespace {

// A font whose glyphs are 10 pixels wide, "1" kerned by -2 after anything.
class SketchFont : public SilentFont {
public:
    SketchFont() {
        lineHeight = 20;
        for (Glyph& glyph : glyphs) {
            glyph.advance = 10;
        }
        // The whole table is filled, so the kerning also applies when "1" opens the text, as it
        // does in "125.0".
        for (int32_t& k : glyphs['1' - kFirst].kerning) {
            k = -2;
        }
    }
    void DrawString(const String& drawn, int32_t x, int32_t y, uint32_t colour) override {
        // The text pointer may be null for an empty String, and assign must not be given a null
        // pointer.
        text.assign(drawn.Text() ? drawn.Text() : "", static_cast<size_t>(drawn.Length()));
        at[0] = x;
        at[1] = y;
        drawnColour = colour;
    }
    std::string text;
    int32_t at[2] = {0, 0};
    uint32_t drawnColour = 0;
};

class FrameRates : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ScreenSize;
        step = EngineClock()->TimeStep;
        speed = EngineClock()->Speed;
    }
    void TearDown() override {
        ScreenSize = saved;
        EngineClock()->TimeStep = step;
        EngineClock()->Speed = speed;
        // The drawing test expects to start without a scheme, so none may stay behind. Clearing it
        // also drops this reference to the scheme.
        CurrentUIScheme() = nullptr;
    }

    ScreenDimensions saved = {0, 0};
    int32_t step = 0;
    float speed = 0.0f;
};

// Leaves the clock at the given values; the fixture's TearDown undoes that. The buffer has one
// character more than kLength for the terminator.
std::string Shown(int32_t timeStep, float speed) {
    EngineClock()->TimeStep = timeStep;
    EngineClock()->Speed = speed;
    char text[FrameRate::kLength + 1];
    FrameRate::Format(text);
    return text;
}

}  // namespace

TEST_F(FrameRates, TheTextOfTheRate) {
    // The rate is 1000 * speed / step, padded on the left to five characters: step 32 at speed 2
    // gives 2000 / 32 = 62.5.
    struct Case {
        int32_t step;
        float speed;
        const char* text;
    } cases[] = {
        {16, 1.0f, " 62.5"},
        {8, 1.0f, "125.0"},
        {100, 1.0f, " 10.0"},
        {32, 2.0f, " 62.5"},
        {3, 1.0f, "333.3"},
        // No step, no rate: neither a division by zero nor digits of one.
        {0, 1.0f, "  0.0"},
        {0, 0.0f, "  0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(c.step, c.speed), c.text) << c.step << " " << c.speed;
    }
}

TEST_F(FrameRates, ASquareInTheBottomRightCorner) {
    ScreenSize = {1024, 600};
    FrameRate rate;
    rate.Layout();
    // 926 + 81 = 1007, so the square ends 17 pixels short of the right edge.
    EXPECT_EQ(rate.x, 926);
    EXPECT_EQ(rate.y, -7);
    EXPECT_EQ(rate.width, 81);
    EXPECT_EQ(rate.height, 81);
}

TEST_F(FrameRates, EachToggleShowsOrHidesTheOneOverlay) {
    ScreenSize = {1024, 600};
    FrameRate::Toggle();
    FrameRate* rate = FrameRate::Instance();
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(Overlay::IsShown(rate));
    FrameRate::Toggle();
    EXPECT_FALSE(Overlay::IsShown(rate));
    FrameRate::Toggle();
    // Hiding kept the instance, and showing it again reuses it instead of making another.
    EXPECT_EQ(FrameRate::Instance(), rate);
    EXPECT_TRUE(Overlay::IsShown(rate));
    EXPECT_EQ(rate->x, 926);
    // Hides the overlay again so that it isn't left shown after the test.
    FrameRate::Toggle();
}

TEST_F(FrameRates, DrawnCentredInTheSecondFontOfTheScheme) {
    ScreenSize = {1024, 600};
    FrameRate rate;
    rate.Layout();
    Renderer renderer;
    // Without a font there is nothing to draw with.
    rate.Draw(renderer);
    EXPECT_EQ(rate.font, nullptr);

    Ref<SketchFont> font = new SketchFont();
    Ref<UIScheme> scheme = new UIScheme();
    scheme->SetFont(font.Get(), UIScheme::kFrameRateSlot);
    CurrentUIScheme() = scheme;
    EngineClock()->TimeStep = 8;
    EngineClock()->Speed = 1.0f;
    rate.Draw(renderer);
    EXPECT_EQ(rate.font.Get(), font.Get());
    EXPECT_EQ(font->text, "125.0");
    // Five glyphs of 10, the "1" kerned by -2: 48 pixels.
    EXPECT_EQ(font->at[0], 926 + ((81 - 48) >> 1));
    // (81 - 20) >> 1 is 30, so the text starts at y 23; across, (81 - 48) >> 1 is 16, which gives
    // x 942.
    EXPECT_EQ(font->at[1], -7 + ((81 - 20) >> 1));
    EXPECT_EQ(font->drawnColour, 0xFFFFFFFFu);
}
