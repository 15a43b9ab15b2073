/*
 * Input devices are driven directly by calls such as Move, SetButton and Poll, and the tests
 * compare the strings that attached noting handlers write to a journal, along with the devices'
 * own state. A mouse event goes to the mouse's top layer; where a TouchMouse wraps the mouse, it
 * takes that layer and offers touches to its own handlers instead. Screen size and clock are
 * globals, so the fixture saves them before each test and puts them back afterwards. Time passes
 * only when a test writes the clock's fields, which makes the expected intervals and tap counts
 * exact.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "ui/InputTesting.h"
#include "ui/Joystick.h"
#include "ui/Mouse.h"
#include "ui/TouchMouse.h"

namespace {

// A 1024 x 600 screen and a clock whose times the tests set.
class PointerDevices : public ::testing::Test {
protected:
    void SetUp() override {
        savedScreen = ScreenSize;
        savedReal = EngineClock()->realTime;
        savedPending = EngineClock()->pendingInterval;
        ScreenSize = {1024, 600};
    }
    void TearDown() override {
        ScreenSize = savedScreen;
        EngineClock()->realTime = savedReal;
        EngineClock()->pendingInterval = savedPending;
    }

    ScreenDimensions savedScreen = {0, 0};
    int32_t savedReal = 0;
    int32_t savedPending = 0;
    // Shared by the handlers a test attaches, so its order is also the order between handlers.
    // GoogleTest builds a new fixture for each test, so it starts empty.
    std::vector<std::string> journal;
};

// One move from (10, 10): the mouse flags, the raw movement and the position expected after
// correction.
struct MoveCase {
    const char* what;
    int32_t flags;
    int32_t dx;
    int32_t dy;
    int32_t x;
    int32_t y;
};

}  // namespace

// The centre is half of the fixture's 1024 x 600.
TEST_F(PointerDevices, ANewMouseSitsAtTheScreenCentre) {
    Mouse mouse;
    EXPECT_EQ(mouse.x, 512);
    EXPECT_EQ(mouse.y, 300);
    EXPECT_EQ(mouse.Name.Text(), std::string("Mouse"));
}

// Without kWrap a position is clamped to 0 and to size minus 1. With it, one screen size is added
// or subtracted a single time: 10 - 2000 + 1024 = -966 stays off the screen, while 10 - 50 + 600 =
// 560 lands on it.
TEST_F(PointerDevices, AMoveIsBroughtBackOnScreenByOneCorrection) {
    const MoveCase cases[] = {
        {"clamped left", 0, -2000, 0, 0, 10},
        {"wrapped once only", Mouse::kWrap, -2000, 0, -966, 10},
        {"clamped at the top", 0, 0, -50, 10, 0},
        {"wrapped from the top", Mouse::kWrap, 0, -50, 10, 560},
        {"clamped right", 0, 5000, 0, 1023, 10},
        {"wrapped from the right", Mouse::kWrap, 1020, 0, 6, 10},
        // (width, height) itself is the first place off the screen.
        {"clamped at exactly the size", 0, 1014, 590, 1023, 599},
        {"wrapped at exactly the size", Mouse::kWrap, 1014, 590, 0, 0},
    };
    for (const MoveCase& given : cases) {
        SCOPED_TRACE(given.what);
        Mouse mouse;
        mouse.x = 10;
        mouse.y = 10;
        mouse.flags = given.flags;
        NotingHandler handler("h", journal);
        handler.Attach(&mouse, kNewLayer);
        journal.clear();
        mouse.Move(given.dx, given.dy);
        EXPECT_EQ(mouse.x, given.x);
        EXPECT_EQ(mouse.y, given.y);
        // Exactly one event is expected, and it carries the corrected position, not the raw sum.
        EXPECT_EQ(journal, std::vector<std::string>{"h:MouseMove " + std::to_string(given.x) + " " +
                                                    std::to_string(given.y)});
        EXPECT_TRUE(mouse.flags & Mouse::kMoved);
    }
}

TEST_F(PointerDevices, NoMoveIsOfferedWhenThePointerStaysOrMovesBy0) {
    Mouse mouse;
    NotingHandler handler("h", journal);
    handler.Attach(&mouse, kNewLayer);
    mouse.x = 0;
    // The raw sum is -5, which clamps back to 0. The position has not changed, so no event follows
    // even though the movement was not zero.
    mouse.Move(-5, 0);
    mouse.Move(0, 0);
    EXPECT_TRUE(journal.empty());
}

// The event holds the movement itself, 3 and -1, and x runs on to 1026, past the last column 1023.
TEST_F(PointerDevices, RelativeModeOffersTheMovementAndNeverClamps) {
    Mouse mouse;
    mouse.flags = Mouse::kRelative;
    mouse.x = 1023;
    NotingHandler handler("h", journal);
    handler.Attach(&mouse, kNewLayer);
    mouse.Move(3, -1);
    EXPECT_EQ(journal, std::vector<std::string>{"h:MouseMove 3 -1"});
    EXPECT_EQ(mouse.x, 1026);
}

TEST_F(PointerDevices, AButtonCarriesTheTimeSinceThePreviousChangeUnlessThePointerMoved) {
    Mouse mouse;
    NotingHandler handler("h", journal);
    handler.Attach(&mouse, kNewLayer);
    // This sets kMoved, which makes the next press report 0 instead of the pending 40. That press
    // clears the flag, so the later changes report their intervals.
    mouse.Move(5, 5);
    EngineClock()->pendingInterval = 40;
    mouse.SetButton(0, true);
    EXPECT_TRUE(mouse.IsHeld(0));
    EngineClock()->pendingInterval = 120;
    mouse.SetButton(0, false);
    EngineClock()->pendingInterval = 90;
    mouse.SetButton(0, true);
    // The interval is carried as a signed 16-bit value, so 40000 arrives as 40000 - 65536 =
    // -25536.
    EngineClock()->pendingInterval = 40000;
    mouse.SetButton(0, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:MouseMove 517 305", "h:KeyDown 233 0", "h:KeyUp 233 120",
                                                 "h:KeyDown 233 90", "h:KeyUp 233 -25536"}));
    EXPECT_EQ(mouse.flags, 0);
}

// Button 1 is held as bit 0x2. Releasing it clears the moved and dragged flags along with the
// button bit.
TEST_F(PointerDevices, ADragIsAMoveWithAButtonHeld) {
    Mouse mouse;
    mouse.SetButton(1, true);
    mouse.Move(1, 0);
    EXPECT_EQ(mouse.flags, 0x2 | Mouse::kMoved | Mouse::kDragged);
    mouse.SetButton(1, false);
    EXPECT_EQ(mouse.flags, 0);
}

TEST_F(PointerDevices, AButtonOutsideTheLowByteIsOfferedButChangesNoFlag) {
    Mouse mouse;
    NotingHandler handler("h", journal);
    handler.Attach(&mouse, kNewLayer);
    mouse.Move(1, 1);
    for (const int32_t button : {8, 9, 10, 12, -1}) {
        mouse.SetButton(button, true);
        mouse.SetButton(button, false);
    }
    EXPECT_EQ(mouse.flags, Mouse::kMoved);
    // One move plus a press and a release for each of five buttons makes 11. Codes start at 233
    // for button 0, so button 8 gives 241, and its time is 0 because the pointer had moved.
    EXPECT_EQ(journal.size(), 11u);
    EXPECT_EQ(journal[1], "h:KeyDown 241 0");
}

TEST_F(PointerDevices, TheTouchMouseCountsQuickPressesAsRepeatedTaps) {
    Mouse mouse;
    TouchMouse touch(&mouse);
    NotingHandler handler("h", journal);
    handler.Attach(&touch, kNewLayer);
    int32_t now = EngineClock()->realTime;
    // Gaps between presses in milliseconds. 250 still continues the series, giving taps 1, 2 and
    // 3, while 300 starts again at 1. Press and release share one time here.
    for (const int32_t gap : {1000, 100, 250, 300}) {
        now += gap;
        EngineClock()->realTime = now;
        mouse.SetButton(0, true);
        EXPECT_EQ(touch.TouchCount(), 1);
        mouse.SetButton(0, false);
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchUp 0", "h:TouchDown 0 taps 2",
                                                 "h:TouchUp 0", "h:TouchDown 0 taps 3", "h:TouchUp 0",
                                                 "h:TouchDown 0 taps 1", "h:TouchUp 0"}));
    EXPECT_EQ(touch.TouchCount(), 0);
}

TEST_F(PointerDevices, TheTouchMouseMovesOnlyAPressedFingerAndSwallowsOtherButtons) {
    Mouse mouse;
    std::vector<std::string> below;
    NotingHandler older("older", below);
    older.Attach(&mouse, kNewLayer);
    // Wrapping puts a new layer on the mouse, so the older handler notes that it is covered and
    // hears none of the later events.
    TouchMouse touch(&mouse);
    NotingHandler handler("h", journal);
    handler.Attach(&touch, kNewLayer);
    // With no button down this moves the pointer from 512 to 522 without a touch event, which is
    // why the touch later starts at 522.
    mouse.Move(10, 0);
    mouse.SetButton(0, true);
    mouse.Move(1, 0);
    // The same point again: the mouse is at the edge and stays.
    mouse.x = 1023;
    // The touch already stands at (523, 300), so nothing is offered, whatever the mouse's own x
    // says.
    touch.MouseMove(523, 300);
    mouse.SetButton(1, true);
    mouse.SetButton(1, false);
    EXPECT_TRUE(touch.IsPressed());
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchMove 0 522,300 to 523,300"}));
    EXPECT_EQ(touch.Record().startX, 522);
    EXPECT_EQ(below, std::vector<std::string>{"older:Covered"});
}

TEST_F(PointerDevices, TheTouchMouseIsInstalledOnceAroundTheLastMouse) {
    TestInputServices services;
    Keyboard keyboard;
    Mouse first;
    Mouse second;
    services.AddDevice(&first);
    services.AddDevice(&second);
    services.AddDevice(&keyboard);
    // The last mouse in the list is replaced: it leaves the list and the touch mouse is appended,
    // giving first, keyboard, touch mouse. A second call changes nothing.
    TouchMouse::Install();
    TouchMouse* installed = TouchMouse::Installed();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->Wrapped(), &second);
    // It reports the touch screen's class, so a lookup by class finds it as a touch screen.
    EXPECT_EQ(installed->GetClass(), TouchScreen::StaticClass());
    ASSERT_EQ(services.devices.Count(), 3);
    EXPECT_EQ(services.devices[0], &first);
    EXPECT_EQ(services.devices[1], &keyboard);
    EXPECT_EQ(services.devices[2], installed);
    TouchMouse::Install();
    EXPECT_EQ(services.devices.Count(), 3);
    EXPECT_EQ(TouchMouse::Installed(), installed);
    // Polling it polls the mouse it wraps, whose top layer is its own.
    installed->Poll();
    services.TakeOutDevice(2);
}

TEST_F(PointerDevices, ATouchMouseWhoseMouseWentForgetsIt) {
    TestInputServices services;
    {
        Mouse brief;
        services.AddDevice(&brief);
        TouchMouse::Install();
        ASSERT_NE(TouchMouse::Installed(), nullptr);
        // Emptying the list does not undo the installation; the mouse's destruction at the end of
        // this block is what resets Wrapped() to null.
        services.devices.Clear();
    }
    EXPECT_EQ(TouchMouse::Installed()->Wrapped(), nullptr);
    // Polling has to cope with having no mouse. The later Install then gives the same role to the
    // next mouse.
    TouchMouse::Installed()->Poll();
    Mouse next;
    services.AddDevice(&next);
    TouchMouse::Install();
    EXPECT_EQ(TouchMouse::Installed()->Wrapped(), &next);
    services.devices.Clear();
}

// The value 5 sets bits 2 and 0, offered as 238 and then 236, so a code is 236 plus the bit
// number. An unchanged mask offers nothing, and bit 16 is stored without an event.
TEST_F(PointerDevices, JoystickButtonsAreOfferedHighestFirst) {
    Joystick joystick;
    NotingHandler handler("h", journal);
    handler.Attach(&joystick, kNewLayer);
    EXPECT_EQ(joystick.Stick0.x, 0.0f);
    joystick.SetButtons(5);
    joystick.SetButtons(4);
    joystick.SetButtons(4);
    joystick.SetButtons(4 | 0x10000);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:KeyDown 238 0", "h:KeyDown 236 0", "h:KeyUp 236 0"}));
    EXPECT_EQ(joystick.buttons, 4 | 0x10000);
}

TEST_F(PointerDevices, AKeyboardPollSetsTheFirstStickFromTheArrows) {
    Keyboard keyboard;
    keyboard.Stick0.z = 0.5f;
    keyboard.Stick0.x = 0.25f;
    // A poll overwrites x and y from the arrow keys, so the 0.25 is lost, but it leaves z alone.
    keyboard.Poll();
    EXPECT_EQ(keyboard.Stick0.x, 0.0f);
    keyboard.SetHeld(KeyCode::kLeft, true);
    keyboard.SetHeld(KeyCode::kRight, true);
    keyboard.SetHeld(KeyCode::kDown, true);
    keyboard.Poll();
    // With opposite arrows held, left wins over right, and further down up wins over down; they do
    // not cancel out.
    EXPECT_EQ(keyboard.Stick0.x, -1.0f);
    EXPECT_EQ(keyboard.Stick0.y, 1.0f);
    EXPECT_EQ(keyboard.Stick0.z, 0.5f);
    keyboard.SetHeld(KeyCode::kRight, false);
    keyboard.SetHeld(KeyCode::kUp, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.Stick0.x, 1.0f);
    EXPECT_EQ(keyboard.Stick0.y, -1.0f);
    // Codes outside the states are never held.
    keyboard.SetHeld(256, true);
    keyboard.SetHeld(-1, true);
    EXPECT_FALSE(keyboard.IsHeld(256));
    EXPECT_FALSE(keyboard.IsHeld(-1));
}

TEST_F(PointerDevices, ACancelTellsEveryLayerAndLetsGoWithoutAReleaseOrAKey) {
    // The mouse: a button held through a drag, a handler in a covered layer.
    Mouse mouse;
    NotingHandler covered("covered", journal);
    NotingHandler top("top", journal);
    covered.Attach(&mouse, kNewLayer);
    top.Attach(&mouse, kNewLayer);
    mouse.SetButton(0, true);
    mouse.Move(30, 0);
    mouse.SetButton(2, true);
    journal.clear();
    mouse.CancelAll();
    // The topmost layer is told first, and covered layers are told too, unlike ordinary events. No
    // KeyUp appears for either held button.
    EXPECT_EQ(journal, (std::vector<std::string>{"top:CancelHeld Mouse", "covered:CancelHeld Mouse"}));
    EXPECT_EQ(mouse.flags & (Mouse::kButtons | Mouse::kDragged | Mouse::kMoved), 0);

    // The keyboard: keys and buttons held, let go untyped.
    Keyboard keyboard{String::Wrap("Keys")};
    NotingHandler typed("typed", journal);
    typed.Attach(&keyboard, kNewLayer);
    keyboard.SetHeld(KeyCode::kUp, true);
    keyboard.SetHeld('a', true);
    keyboard.SetButtons(5);
    journal.clear();
    keyboard.CancelAll();
    EXPECT_EQ(journal, std::vector<std::string>{"typed:CancelHeld Keys"});
    EXPECT_FALSE(keyboard.IsHeld(KeyCode::kUp));
    EXPECT_FALSE(keyboard.IsHeld('a'));
    EXPECT_EQ(keyboard.buttons, 0);
    // The up arrow was let go by the cancel, so this poll brings the stick back to the centre.
    keyboard.Poll();
    EXPECT_EQ(keyboard.Stick0.y, 0.0f);

    // The touch mouse: its finger is cancelled, not lifted, and the button's
    // late release lifts nothing; the next press is a new touch.
    Mouse wrapped;
    TouchMouse touch(&wrapped);
    NotingHandler finger("finger", journal);
    finger.Attach(&touch, kNewLayer);
    wrapped.SetButton(0, true);
    journal.clear();
    wrapped.CancelAll();
    wrapped.SetButton(0, false);
    EXPECT_EQ(journal, std::vector<std::string>{"finger:CancelHeld Mouse"});
    EXPECT_FALSE(touch.IsPressed());
    // Moves well past the repeated-tap gap, so the new press counts as tap 1.
    EngineClock()->realTime += 1000;
    wrapped.SetButton(0, true);
    EXPECT_EQ(journal.back(), "finger:TouchDown 0 taps 1");
}
