/*
 * Drives the on-screen button, pad and analogue stick with made-up touches and checks what reaches
 * the virtual joystick's device. Touches enter through the joystick's handler, which passes them
 * to its added widgets, or go straight to a control. A control that takes one writes Stick0 or
 * Stick1, with x negated, or sends key events that the fixture's handler notes in the journal.
 * Further tests cover the touch region of each mode and placement in a screen corner, where a
 * RecordingPainter gives the screen size.
 */
#include "ui/VirtualControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputTesting.h"
#include "WidgetTesting.h"

namespace {

// A virtual joystick on a System's device list, with a handler noting what
// its device offers.
class VirtualControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        stick = new VirtualJoystick();
        stick->Device()->AddHandler(&handler);
        handler.accepting = 1;
    }
    void TearDown() override {
        stick = nullptr;
    }

    Joystick& Device() { return *stick->Device(); }

    // Fields not set here keep their defaults; tests that need a stick index or corner margins set
    // them on the returned copy.
    VirtualStickControl::Settings Settings(int32_t mode, float scale, int32_t radius, int32_t inner = 0) {
        VirtualStickControl::Settings settings;
        settings.mode = mode;
        settings.scale = scale;
        settings.radius = radius;
        settings.innerRadius = inner;
        return settings;
    }

    // Member order matters: services is built first and destroyed last, so the device list
    // outlasts the joystick on it, and journal comes before the handler that writes to it.
    TestInputServices services;
    std::vector<std::string> journal;
    NotingHandler handler{"H", journal};
    Ref<VirtualJoystick> stick;
};

void Place(Widget* widget, int32_t x, int32_t y) {
    const int32_t at[2] = {x, y};
    widget->SetPosition(at);
}

}  // namespace

TEST_F(VirtualControlsTest, JoystickIsListedForItsLife) {
    ASSERT_EQ(1, services.devices.Count());
    EXPECT_EQ(stick->Device(), services.devices[0]);
    EXPECT_STREQ("Virtual", stick->Device()->Name.Text());
    stick->Device()->RemoveAllHandlers();
    // The fixture holds the only reference, so this destroys the joystick, which takes its device
    // off the list.
    stick = nullptr;
    EXPECT_EQ(0, services.devices.Count());
}

TEST_F(VirtualControlsTest, ButtonPressesItsKeyForItsOwnTouch) {
    const int32_t centre[2] = {100, 100};
    Ref<VirtualButton> button = new VirtualButton(stick.Get(), 237, nullptr, nullptr, centre, 40);
    stick->AddWidget(button);
    // The button's region is a circle of radius 40 with its rim included: (129, 129) is 29 off on
    // both axes, and 29 * 29 * 2 = 1682 exceeds 40 * 40 = 1600, while (140, 100) is exactly 40
    // away.
    TouchPoint corner = Touch(129, 129, 129, 129);
    EXPECT_EQ(0, AsHandler(stick.Get())->TouchDown(&corner, 0, nullptr));
    TouchPoint edge = Touch(140, 100, 140, 100);
    EXPECT_EQ(1, AsHandler(stick.Get())->TouchDown(&edge, 1, nullptr));
    // Ownership is recorded in the touch itself, so the same TouchPoint has to be passed again for
    // the release to be matched.
    EXPECT_EQ(reinterpret_cast<intptr_t>(AsHandler(button.Get())), edge.owner);
    // A release of a touch it does not own is not the button's.
    EXPECT_EQ(0, AsHandler(stick.Get())->TouchUp(&corner, 0, nullptr));
    EXPECT_EQ(1, AsHandler(stick.Get())->TouchUp(&edge, 1, nullptr));
    EXPECT_EQ((std::vector<std::string>{"H:KeyDown 237 0", "H:KeyUp 237 0"}), journal);
    EXPECT_EQ(0.0f, Device().Stick0.x);
}

TEST_F(VirtualControlsTest, PadGivesTheDominantAxisAndZeroOnRelease) {
    Ref<VirtualDPad> pad = new VirtualDPad(stick.Get(), Settings(StickMode::kSquare, 0.02f, 50), nullptr);
    stick->AddWidget(pad);
    Place(pad.Get(), 200, 200);
    const int32_t origin[2] = {200, 200};
    pad->SetOrigin(origin);
    TouchPoint touch = Touch(230, 210, 230, 210);
    EXPECT_EQ(1, AsHandler(stick.Get())->TouchDown(&touch, 0, nullptr));
    // dx is 30, and 30 * 0.02 = 0.6, negated on its way to the device. dy is only 10, so y loses
    // and stays 0.
    EXPECT_FLOAT_EQ(-0.6f, Device().Stick0.x);
    EXPECT_EQ(0.0f, Device().Stick0.y);
    EXPECT_EQ(1, AsHandler(stick.Get())->TouchMove(&touch, 230, 228, 0, nullptr));
    // 30 against 28 is too close for either axis to dominate, so both go to zero instead of
    // keeping the last direction.
    EXPECT_EQ(0.0f, Device().Stick0.x);
    EXPECT_EQ(0.0f, Device().Stick0.y);
    AsHandler(stick.Get())->TouchMove(&touch, 200, 260, 0, nullptr);
    // 60 * 0.02 = 1.2 is clamped to 1, and y keeps its sign. The point lies outside the square of
    // 50, yet a touch already taken is still followed.
    EXPECT_EQ(1.0f, Device().Stick0.y);
    EXPECT_EQ(1, AsHandler(stick.Get())->TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(0.0f, Device().Stick0.y);
    // Outside the square it declines.
    TouchPoint far = Touch(251, 200, 251, 200);
    EXPECT_EQ(0, AsHandler(stick.Get())->TouchDown(&far, 0, nullptr));
}

// With scale 1, offsets of a few pixels already reach the limit and show how each mode applies it.
// The circle brings the pair to length 1, so (3, 4) and (6, 8) both give (0.6, 0.8); the square
// clamps each axis alone; the dominant-axis mode gives zero on a tie; kAnywhere passes the offset
// through unclamped; the one-axis modes drop the other axis.
TEST_F(VirtualControlsTest, AnalogueStickValueRulesMoveTheKnobAndWriteTheStick) {
    struct Case {
        int32_t mode;
        int32_t dx;
        int32_t dy;
        float vx;
        float vy;
    } cases[] = {
        {StickMode::kCircle, 3, 4, 0.6f, 0.8f},
        {StickMode::kCircle, 6, 8, 0.6f, 0.8f},
        {StickMode::kSquare, 3, -4, 1.0f, -1.0f},
        {StickMode::kCircleDominantAxis, 3, 1, 1.0f, 0.0f},
        {StickMode::kCircleDominantAxis, 3, 3, 0.0f, 0.0f},
        {StickMode::kAnywhere, 300, -400, 300.0f, -400.0f},
        {StickMode::kVertical, 3, 4, 0.0f, 1.0f},
        {StickMode::kHorizontal, 3, 4, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Ref<VirtualAnalogStick> control =
            new VirtualAnalogStick(stick.Get(), Settings(c.mode, 1.0f, 20), 20, nullptr, nullptr);
        Place(control.Get(), 100, 100);
        control->SetOrigin(control->Position());
        // A leftover value, to show that writing the stick also clears stick0Extra.
        Device().stick0Extra = 7;
        TouchPoint touch = Touch(100 + c.dx, 100 + c.dy, 100 + c.dx, 100 + c.dy);
        ASSERT_TRUE(control->TouchDown(&touch, 0, nullptr)) << c.mode;
        EXPECT_FLOAT_EQ(c.vx, control->Value()[0]) << c.mode << " " << c.dx;
        EXPECT_FLOAT_EQ(c.vy, control->Value()[1]) << c.mode << " " << c.dx;
        EXPECT_FLOAT_EQ(-c.vx, Device().Stick0.x);
        EXPECT_FLOAT_EQ(c.vy, Device().Stick0.y);
        EXPECT_EQ(0, Device().stick0Extra);
        // The knob sits at the position plus the value times 20: 100 + 0.6 * 20 = 112 and 100 +
        // 0.8 * 20 = 116.
        if (c.mode == StickMode::kCircle && c.dx == 3) {
            EXPECT_EQ(112, control->Knob().X());
            EXPECT_EQ(116, control->Knob().Y());
        }
        EXPECT_TRUE(control->TouchUp(&touch, 0, nullptr));
        EXPECT_EQ(0.0f, Device().Stick0.x);
        EXPECT_EQ(100, control->Knob().X());
    }
}

TEST_F(VirtualControlsTest, EachModeChoosesTheTouchRegionOfPadAndStick) {
    // Radius 20 about (100, 100): (115, 115) lies in the square but outside
    // the circle, (125, 100) outside both.
    struct Case {
        int32_t mode;
        bool padInSquare;
        bool padOutside;
        bool stickInSquare;
        bool stickOutside;
    } cases[] = {
        {StickMode::kSquare, true, false, true, false},
        {StickMode::kCircle, false, false, false, false},
        {StickMode::kCircleDominantAxis, false, false, false, false},
        {StickMode::kAnywhere, true, true, true, true},
        // The pad keeps no region in the one-axis modes; the stick keeps the
        // square.
        {StickMode::kVertical, true, true, true, false},
        {StickMode::kHorizontal, true, true, true, false},
        {9, true, true, true, true},
    };
    // Mode 9 is given as a bare number; both controls then take a touch anywhere, as with
    // kAnywhere.
    for (const Case& c : cases) {
        Ref<VirtualDPad> pad = new VirtualDPad(stick.Get(), Settings(c.mode, 0.02f, 20), nullptr);
        Ref<VirtualAnalogStick> analogue =
            new VirtualAnalogStick(stick.Get(), Settings(c.mode, 0.02f, 20), 20, nullptr, nullptr);
        VirtualStickControl* controls[2] = {pad.Get(), analogue.Get()};
        const bool expected[2][2] = {{c.padInSquare, c.padOutside}, {c.stickInSquare, c.stickOutside}};
        for (int32_t k = 0; k < 2; ++k) {
            Place(controls[k], 100, 100);
            TouchPoint inSquare = Touch(115, 115, 115, 115);
            TouchPoint outside = Touch(125, 100, 125, 100);
            EXPECT_EQ(expected[k][0], controls[k]->TouchDown(&inSquare, 0, nullptr)) << c.mode << " " << k;
            // Having taken touch 0 does not make a control refuse touch 1; the region still
            // decides.
            EXPECT_EQ(expected[k][1], controls[k]->TouchDown(&outside, 1, nullptr)) << c.mode << " " << k;
        }
    }
}

TEST_F(VirtualControlsTest, InnerRadiusCentresAndBadStickIndexWritesNothing) {
    VirtualStickControl::Settings settings = Settings(StickMode::kCircle, 1.0f, 40, 10);
    Ref<VirtualAnalogStick> control = new VirtualAnalogStick(stick.Get(), settings, 20, nullptr, nullptr);
    Place(control.Get(), 100, 100);
    // (105, 105) is about 7.1 from the centre, within the inner radius of 10, so the origin moves
    // to the touch and the value starts at zero.
    TouchPoint near = Touch(105, 105, 105, 105);
    ASSERT_TRUE(control->TouchDown(&near, 0, nullptr));
    EXPECT_EQ(0.0f, control->Value()[0]);
    EXPECT_EQ(105, control->Origin()[0]);
    // The region is measured from the position, not from the moved origin: 41 from (100, 100) is
    // refused at radius 40, though the origin (105, 105) is only about 36 away.
    TouchPoint outside = Touch(141, 100, 141, 100);
    EXPECT_FALSE(control->TouchDown(&outside, 0, nullptr));

    // The index picks the stick to write. 1 means Stick1, while 2 names neither: the touch is
    // still taken, but both sticks keep their fives.
    settings.stickIndex = 1;
    Ref<VirtualDPad> second = new VirtualDPad(stick.Get(), settings, nullptr);
    Place(second.Get(), 100, 100);
    TouchPoint right = Touch(130, 100, 130, 100);
    ASSERT_TRUE(second->TouchDown(&right, 0, nullptr));
    EXPECT_EQ(-1.0f, Device().Stick1.x);
    EXPECT_EQ(0.0f, Device().Stick0.x);

    settings.stickIndex = 2;
    Ref<VirtualDPad> stray = new VirtualDPad(stick.Get(), settings, nullptr);
    Place(stray.Get(), 100, 100);
    Device().Stick0 = Vector{5, 5, 5};
    Device().Stick1 = Vector{5, 5, 5};
    ASSERT_TRUE(stray->TouchDown(&right, 0, nullptr));
    // Placing a pad that drives Stick0 sets stick0Extra to 1; with no stick to address, both
    // extras stay 0.
    stray->PlaceAtCorner(1);
    EXPECT_EQ(5.0f, Device().Stick0.x);
    EXPECT_EQ(5.0f, Device().Stick1.x);
    EXPECT_EQ(0, Device().stick0Extra);
    EXPECT_EQ(0, Device().stick1Extra);
}

TEST_F(VirtualControlsTest, PadCornerPlacementMirrorsItsImage) {
    RecordingPainter painter(800, 480);
    Icon picture;
    const float source[4] = {0.25f, 0.0f, 0.5f, 0.25f};
    const int32_t margins[4] = {0, 64, 64, 0};
    picture.SetSource(source);
    picture.SetMargins(margins);
    VirtualStickControl::Settings settings = Settings(StickMode::kSquare, 0.02f, 50);
    settings.cornerMargin[0] = 60;
    settings.cornerMargin[1] = 80;
    Ref<VirtualDPad> pad = new VirtualDPad(stick.Get(), settings, &picture);
    Device().Stick0 = Vector{0.5f, 0.25f, 0.0f};
    // Side 1 is the right-hand corner: x = 800 - 60 = 740 and the image at 800, with the source's
    // u ends and the left and right margins exchanged so that the image reaches inward. Sides 0
    // and 3 both go left, to x = 60 with the image at 0. Y is 480 - 80 = 400 throughout.
    struct Case {
        int32_t side;
        int32_t x;
        int32_t imageX;
        float u0;
        int32_t left;
    } cases[] = {{1, 740, 800, 0.5f, 64}, {1, 740, 800, 0.5f, 64}, {0, 60, 0, 0.25f, 0}, {3, 60, 0, 0.25f, 0}};
    for (const Case& c : cases) {
        // Side 1 comes twice running because placement must set the mirrored state, not toggle it;
        // a toggle would show u0 = 0.25 on the second pass.
        pad->PlaceAtCorner(c.side);
        EXPECT_EQ(c.x, pad->X()) << c.side;
        EXPECT_EQ(400, pad->Y());
        EXPECT_EQ(c.x, pad->Origin()[0]);
        EXPECT_EQ(400, pad->Origin()[1]);
        EXPECT_EQ(c.imageX, pad->Image().X());
        EXPECT_EQ(480, pad->Image().Y());
        float now[4];
        int32_t edges[4];
        pad->Image().GetSource(now);
        pad->Image().GetMargins(edges);
        EXPECT_EQ(c.u0, now[0]) << c.side;
        EXPECT_EQ(c.left, edges[0]) << c.side;
        // The two horizontal margins add up to 64, so this shows they were exchanged and not just
        // that the left one changed.
        EXPECT_EQ(64 - c.left, edges[2]);
        EXPECT_FALSE(pad->Image().Flags() & WidgetFlag::kOffScreen);
    }
    // Placing the pad marks the stick through stick0Extra but leaves its direction alone.
    EXPECT_EQ(1, Device().stick0Extra);
    EXPECT_EQ(0.5f, Device().Stick0.x);
    EXPECT_EQ(0.0f, pad->Value()[0]);
}

TEST_F(VirtualControlsTest, StickCornerPlacementByItsOwnSides) {
    RecordingPainter painter(800, 480);
    Icon picture;
    const float flipped[4] = {0.5f, 0.0f, 0.25f, 0.25f};
    const int32_t margins[4] = {64, 64, 0, 0};
    picture.SetSource(flipped);
    picture.SetMargins(margins);
    VirtualStickControl::Settings settings = Settings(StickMode::kCircle, 1.0f, 50);
    settings.cornerMargin[0] = 60;
    settings.cornerMargin[1] = 80;
    Ref<VirtualAnalogStick> control = new VirtualAnalogStick(stick.Get(), settings, 20, &picture, &picture);
    Device().Stick0 = Vector{0.5f, 0.25f, 0.0f};
    // The order of the cases matters, since one control keeps its picture state from case to case.
    // Sides 1 and 3 go right, 0 and 2 left, so side 3 differs from the pad's. Sides 0 and 1 leave
    // the u ends as they stand, while 2 and 3 exchange them here: u0 runs 0.5, 0.25, 0.25, 0.5,
    // 0.5.
    struct Case {
        int32_t side;
        int32_t x;
        float u0;
    } cases[] = {{1, 740, 0.5f}, {2, 60, 0.25f}, {1, 740, 0.25f}, {3, 740, 0.5f}, {0, 60, 0.5f}};
    for (const Case& c : cases) {
        control->PlaceAtCorner(c.side);
        EXPECT_EQ(c.x, control->X()) << c.side;
        EXPECT_EQ(c.x, control->Knob().X());
        EXPECT_EQ(400, control->Knob().Y());
        // The knob shares the stick's own position, inside the margins, while the base picture
        // goes to the screen corner itself.
        EXPECT_EQ(c.x == 740 ? 800 : 0, control->Base().X());
        float knob[4];
        float base[4];
        control->Knob().GetSource(knob);
        control->Base().GetSource(base);
        EXPECT_EQ(c.u0, knob[0]) << c.side;
        EXPECT_EQ(c.u0, base[0]) << c.side;
    }
    EXPECT_EQ(0.5f, Device().Stick0.x);
    // Unlike the pad's, this placement does not touch stick0Extra.
    EXPECT_EQ(0, Device().stick0Extra);
}
