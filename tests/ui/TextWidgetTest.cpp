/*
 * Lays out captions on picture buttons and checks line breaks, line offsets, extents and the text
 * handed to the font, then tests the two-way UpDownWidget built on the same button. The expected
 * numbers rest on a fake font in which a glyph advances by 10 unless a test overrides it and a
 * line is 20 high. SetText picks the break and works out the offsets; drawing later subtracts
 * these from the widget's position.
 */
#include "ui/TextWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LogCapture.h"
#include "WidgetTesting.h"
#include "StringTesting.h"

namespace {

// A 60 x 60 picture anchored at its centre.
Icon Picture(int32_t height = 60) {
    Icon icon;
    // An odd height leaves the extra pixel in the last margin: 61 splits into 30 and 31. The
    // bottom placement cases depend on this.
    const int32_t margins[4] = {30, height >> 1, 30, height - (height >> 1)};
    icon.SetMargins(margins);
    icon.SetColour(0xFF123456u);
    return icon;
}

using Button = TextWidget<Icon>;

Ref<Button> MakeButton(const char* text, Font* font, const Icon& picture = Picture()) {
    return new Button(String::Wrap(text), picture, font, WidgetAction());
}

}  // namespace

TEST(TextWidget, BreaksWideCaptionsAtTheMostBalancedCandidate) {
    NotingFont font("F");
    NotingFont wideO("O");
    // The glyph table starts at the space, character 32, so a character's entry is its code minus
    // 32.
    wideO.glyphs['O' - 32].advance = 50;
    NotingFont wideH("H");
    wideH.glyphs['H' - 32].advance = 30;
    struct Case {
        const char* text;
        NotingFont* font;
        const char* line1;
        const char* line2;
    } cases[] = {
        // Narrower than 0.6 of the picture: one line despite the space.
        {"A B", &font, "A B", ""},
        // Equal distances keep the earlier space.
        {"Hole in One", &font, "Hole", "in One"},
        {"Hole in One", &wideH, "Hole", "in One"},
        {"Hole in One", &wideO, "Hole in", "One"},
        {"Tee-off", &font, "Tee-", "off"},
        {"AimZone", &font, "Aim", "Zone"},
        {"lowercaseword", &font, "lowercaseword", ""},
        {"", &font, "", ""},
    };
    for (const Case& c : cases) {
        Ref<Button> button = MakeButton(c.text, c.font);
        EXPECT_EQ(c.line1, Text(button->GetCaption().Line1())) << c.text;
        EXPECT_EQ(c.line2, Text(button->GetCaption().Line2())) << c.text;
    }
}

TEST(TextWidget, PlacesLinesByPlacementAndStartsOffsetsAtZero) {
    NotingFont font("F");
    Ref<Button> button = MakeButton("Go", &font);
    const Caption& caption = button->GetCaption();
    // Offsets are distances back from the position: "Go" is 20 by 20, so half of each is 10. The
    // width of 24 is the 20 of the text plus 4.
    EXPECT_EQ(10, caption.Line1X());
    EXPECT_EQ(10, caption.Line1Y());
    EXPECT_EQ(0, caption.Line2X());
    EXPECT_EQ(0, caption.Line2Y());
    EXPECT_EQ(24, caption.Width());

    // Two centred lines: line 1 above the position, line 2 below it.
    button->SetText(String::Wrap("Hole in One"), &font);
    const int32_t at[2] = {200, 100};
    button->SetPosition(at);
    WidgetRenderer renderer;
    button->SetEnabled(false, false);
    button->Draw(&renderer);
    renderer.Flush();
    ASSERT_EQ(2u, font.queued.size());
    EXPECT_EQ("Hole", font.queued[0].text);
    // "Hole" is 40 wide and starts 20 left of 200; "in One" is 60 wide and starts 30 left. Each
    // line is centred by itself.
    EXPECT_EQ(180, font.queued[0].x);
    EXPECT_EQ(100 - 20, font.queued[0].y);
    EXPECT_EQ("in One", font.queued[1].text);
    EXPECT_EQ(170, font.queued[1].x);
    EXPECT_EQ(100 - 20 + 20, font.queued[1].y);
    // The caption takes the picture's colour, and the disabled state halves its alpha from FF to
    // 7F.
    EXPECT_EQ(0x7F123456u, font.queued[0].colour);

    struct Case {
        int32_t height;
        const char* text;
        int32_t line1Y;
        int32_t line2Y;
    } bottom[] = {
        {60, "Go", 20 + 2 - 30, 0},
        {61, "Go", 20 + 2 - 31, 0},
        {60, "Hole in One", 20 + 2 - 30 + 20, 20 + 2 - 30},
    };
    for (const Case& c : bottom) {
        Ref<Button> low = MakeButton("", &font, Picture(c.height));
        // The placement is set while the text is still empty, so the SetText that follows lays its
        // lines out with it.
        low->SetPlacement(CaptionPlacement::kBottom);
        low->SetText(String::Wrap(c.text), &font);
        EXPECT_EQ(c.line1Y, low->GetCaption().Line1Y()) << c.text << " " << c.height;
        EXPECT_EQ(c.line2Y, low->GetCaption().Line2Y()) << c.text << " " << c.height;
    }
    Ref<Button> top = MakeButton("", &font);
    top->SetPlacement(CaptionPlacement::kTop);
    top->SetText(String::Wrap("Go"), &font);
    // The text begins 28 above the position, 2 below the picture's upper edge at 30.
    EXPECT_EQ(28, top->GetCaption().Line1Y());
}

TEST(TextWidget, WideCaptionWidensExtentsAndKeepsThePictureOnScreen) {
    RecordingPainter painter(1024, 600);
    NotingFont font("F");
    font.glyphs['x' - 32].advance = 96;
    Ref<Button> button = MakeButton("x", &font);
    int32_t min[2];
    int32_t max[2];
    button->GetExtents(min, max);
    // The caption is 96 + 4 = 100 wide, more than the picture's 60, so it sets the horizontal
    // extents. Vertically the picture is larger and keeps its 30.
    EXPECT_EQ(-50, min[0]);
    EXPECT_EQ(50, max[0]);
    EXPECT_EQ(-30, min[1]);
    EXPECT_EQ(100, button->Width());
    // The hit area stays the picture's.
    const int32_t beside[2] = {40, 0};
    EXPECT_FALSE(button->HitTest(beside, 0));

    // The picture off the left edge, its caption still reaching in.
    const int32_t partly[2] = {-40, 300};
    button->SetPosition(partly);
    EXPECT_FALSE(button->Flags() & WidgetFlag::kOffScreen);
    const int32_t gone[2] = {-60, 300};
    button->SetPosition(gone);
    EXPECT_TRUE(button->Flags() & WidgetFlag::kOffScreen);
    const int32_t below[2] = {-40, 700};
    button->SetPosition(below);
    EXPECT_TRUE(button->Flags() & WidgetFlag::kOffScreen);
}

TEST(TextWidget, WithoutAFontLogsAndShowsNothing) {
    NotingFont font("F");
    Ref<Button> button = MakeButton("Hole in One", &font);
    LogCapture log;
    // Starts from a caption that already has two lines, so a missing font must clear the old text
    // and not merely refuse the new.
    button->SetText(String::Wrap("Hole in One"), nullptr);
    EXPECT_EQ(1, log.Count("**ERR** TextWidget::SetText has no font"));
    EXPECT_TRUE(button->GetCaption().Line1().IsEmpty());
    EXPECT_TRUE(button->GetCaption().Line2().IsEmpty());
    WidgetRenderer renderer;
    button->Draw(&renderer);
    renderer.Flush();
    // Even with a font passed in, an empty caption queues nothing.
    button->DrawText(&font);
    EXPECT_TRUE(font.queued.empty());
}

TEST(UpDownWidget, ReleasesAboveAndBelowThePositionFireTheirActions) {
    NotingFont font("F");
    NotingReceiver receiver;
    Ref<UpDownWidget<Button>> stepper =
        new UpDownWidget<Button>(String::Wrap("Par"), Picture(), &font, ActionFor(receiver, 1),
                                 ActionFor(receiver, 21, -1), ActionFor(receiver, 22, -1));
    const int32_t at[2] = {100, 100};
    stepper->SetPosition(at);
    struct Case {
        TouchPoint touch;
        int32_t index;
        bool taken;
        std::vector<int32_t> fired;
    } cases[] = {
        {Touch(100, 95, 100, 90), 0, true, {21000 - 1}},
        {Touch(100, 95, 100, 100), 1, true, {22000 - 1}},
        {Touch(100, 200, 100, 110), 0, false, {}},
        {Touch(100, 110, 100, 131), 0, false, {}},
    };
    for (Case& c : cases) {
        // The receiver is shared by all cases, so its notes are emptied before each one.
        receiver.fired.clear();
        EXPECT_EQ(c.taken, AsHandler(stepper.Get())->TouchUp(&c.touch, c.index, nullptr) != 0) << c.touch.y;
        EXPECT_EQ(c.fired, receiver.fired) << c.touch.y;
    }
}
