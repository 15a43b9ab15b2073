/*
 * Drives the platform's touch screen and virtual keyboard by direct calls and checks the state
 * they keep along with the lines a listening handler notes in a journal. Fingers are pressed,
 * moved and released by id but read by index, and an index shifts down when an earlier finger
 * leaves. Tap counts hang on the engine's clock, which outlives a test, so the fixture puts it and
 * the screen size back afterwards. The keyboard tests put in a hook that records what the platform
 * is asked to do, and restore the former one at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/platform/BBKeyboard.h"
#include "backend/platform/BBTouch.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "ui/InputTesting.h"

namespace {

// A touch screen on a 1024 x 600 screen with a handler that notes what it
// hears; the tests set the clock's game and real time.
class PlatformTouch : public ::testing::Test {
protected:
    // The real time is saved but not set: the tests step it forward from wherever it stands, so a
    // test may rely on differences and not on its value.
    void SetUp() override {
        savedScreen = ScreenSize;
        savedTime = EngineClock()->Time;
        savedReal = EngineClock()->realTime;
        ScreenSize = {1024, 600};
        EngineClock()->Time = 10000;
        touch = new BBTouch();
        handler.Attach(touch, kNewLayer);
    }
    // The touch screen is deleted while the handler attached to it still exists, since the
    // fixture's members are destroyed after this returns.
    void TearDown() override {
        delete touch;
        ScreenSize = savedScreen;
        EngineClock()->Time = savedTime;
        EngineClock()->realTime = savedReal;
    }

    void Press(intptr_t id, int32_t x, int32_t y) { touch->Handle({TouchEvent::kPress, x, y, id}); }
    void MoveTo(intptr_t id, int32_t x, int32_t y) { touch->Handle({TouchEvent::kMove, x, y, id}); }
    // A release carries 0,0 as its place, yet no journal shows a move to there: the finger is
    // known by its id.
    void Release(intptr_t id) { touch->Handle({TouchEvent::kRelease, 0, 0, id}); }
    // A tap of the first finger after some time, passed in game time too
    // unless the game is paused; answers its tap count.
    int32_t TapAfter(int32_t milliseconds, int32_t x, int32_t y, bool paused = false) {
        // Stepping the two clocks apart shows which one the count goes by: a pause holds back game
        // time while real time runs on.
        EngineClock()->Time += paused ? 0 : milliseconds;
        EngineClock()->realTime += milliseconds;
        Press(1, x, y);
        // Read before the release, because the lifted finger leaves the list and index 0 would
        // then give null.
        const int32_t taps = touch->Touch(0)->taps;
        Release(1);
        return taps;
    }

    ScreenDimensions savedScreen = {0, 0};
    int32_t savedTime = 0;
    int32_t savedReal = 0;
    std::vector<std::string> journal;
    // Declared after the journal it writes to, so it is built later and destroyed earlier.
    NotingHandler handler{"h", journal};
    BBTouch* touch = nullptr;
};

}  // namespace

TEST_F(PlatformTouch, QuickNearTapsCountUpAndSlowOrFarOnesStartAgain) {
    EXPECT_EQ(TapAfter(1000, 100, 100), 1);
    EXPECT_EQ(TapAfter(300, 200, 100), 2);
    EXPECT_EQ(TapAfter(300, 200, 200), 3);
    // One step past the time limit: 401 ms after the last tap is too late, while the 400 ms
    // further down still counts.
    EXPECT_EQ(TapAfter(401, 200, 200), 1);
    // Soon enough, but 161 pixels down from the last tap is too far, so the count starts again at
    // 1.
    EXPECT_EQ(TapAfter(100, 200, 361), 1);
    // Both limits at once: exactly 400 ms, and offsets of 80 and 80 that add up to 160 pixels.
    EXPECT_EQ(TapAfter(400, 200 + 80, 361 + 80), 2);
}

TEST_F(PlatformTouch, TapsAreCountedInThePlayersTimeAlsoWhileTheGameStandsStill) {
    // Paused or in the editor, game time stands: a tap a second after the
    // last one near it is a tap of its own, not the second of a double tap.
    EXPECT_EQ(TapAfter(1000, 100, 100, true), 1);
    EXPECT_EQ(TapAfter(1000, 110, 100, true), 1);
    // Game time has not moved in this test, so the count of 2 comes from the 300 ms of real time.
    EXPECT_EQ(TapAfter(300, 110, 100, true), 2);
}

TEST_F(PlatformTouch, ASecondFingerAndADragEachEndTheCount) {
    EXPECT_EQ(TapAfter(1000, 100, 100), 1);
    EngineClock()->Time += 50;
    EngineClock()->realTime += 50;
    Press(1, 100, 100);
    EXPECT_EQ(touch->Touch(0)->taps, 2);
    // The second finger begins its own count at 1, and its press ends the first finger's: the tap
    // 50 ms later at 100,100 counts as 1 instead of 3.
    Press(2, 300, 300);
    EXPECT_EQ(touch->Touch(1)->taps, 1);
    Release(2);
    Release(1);
    EXPECT_EQ(TapAfter(50, 100, 100), 1);

    Press(1, 100, 100);
    // 50 pixels is a drag but still within reach of a double tap, so it is the drag that sets the
    // next count back to 1.
    MoveTo(1, 150, 100);
    Release(1);
    EXPECT_EQ(TapAfter(50, 100, 100), 1);
}

TEST_F(PlatformTouch, TheFirstFingerDragsPast8Pixels) {
    Press(1, 100, 100);
    MoveTo(1, 104, 104);
    // The offsets are added up: 4 + 4 = 8 is not yet past the limit, and the next move makes it 5
    // + 4 = 9.
    EXPECT_FALSE(touch->flags & Mouse::kDragged);
    MoveTo(1, 105, 104);
    EXPECT_TRUE(touch->flags & Mouse::kDragged);
    // The finger is the pointer: its moves are offered as touch moves, then
    // as pointer moves when nobody took them.
    EXPECT_EQ(touch->x, 105);
    EXPECT_EQ(journal.back(), "h:MouseMove 105 104");
    // The move starts from the finger's previous place, 104,104, and not from where it was
    // pressed.
    EXPECT_EQ(journal[journal.size() - 2], "h:TouchMove 0 104,104 to 105,104");
}

TEST_F(PlatformTouch, TwoFingersHoldTwoButtonsAndThePointerJumpsToTheOneThatStays) {
    Press(1, 100, 100);
    Press(2, 300, 200);
    EXPECT_TRUE(touch->IsHeld(0));
    EXPECT_TRUE(touch->IsHeld(1));
    // The second press leaves the pointer with the first finger.
    EXPECT_EQ(touch->x, 100);
    EXPECT_EQ(touch->peakTouches, 2);
    journal.clear();
    Release(1);
    // The buttons follow the number of fingers: with one left, the second button goes up and the
    // first stays held, although it was the first finger that lifted. The pointer moves last, to
    // the place of the finger that stays.
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchUp 0", "h:KeyUp 234 0", "h:MouseMove 300 200"}));
    EXPECT_TRUE(touch->IsHeld(0));
    EXPECT_FALSE(touch->IsHeld(1));
    EXPECT_EQ(touch->TouchCount(), 1);
    // The remaining finger has moved down from index 1 to index 0.
    EXPECT_EQ(touch->Touch(0)->x, 300);
    journal.clear();
    Release(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchUp 0", "h:KeyUp 233 0"}));
    EXPECT_FALSE(touch->IsHeld(0));
    EXPECT_EQ(touch->TouchCount(), 0);
    EXPECT_EQ(touch->peakTouches, 0);
}

TEST_F(PlatformTouch, ATakenPressHoldsItsButtonWithoutAKey) {
    // The handler takes the touch, so no KeyDown follows the press and no KeyUp the release, yet
    // the button reads as held in between.
    handler.accepting = 1;
    Press(1, 100, 100);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:MouseMove 100 100"}));
    EXPECT_TRUE(touch->IsHeld(0));
    EXPECT_FALSE(touch->flags & Mouse::kMoved);
    journal.clear();
    Release(1);
    EXPECT_EQ(journal, std::vector<std::string>{"h:TouchUp 0"});
    EXPECT_FALSE(touch->IsHeld(0));
}

TEST_F(PlatformTouch, UnknownFingersChangeNoTouch) {
    EXPECT_EQ(touch->TouchCount(), 0);
    EXPECT_EQ(touch->Touch(0), nullptr);
    Press(1, 100, 100);
    journal.clear();
    // Finger 9 was not pressed, so neither its move nor its release reaches the handler or shifts
    // finger 1.
    MoveTo(9, 500, 500);
    Release(9);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(touch->Touch(0)->x, 100);
    // An index past the last finger or below zero gives null.
    EXPECT_EQ(touch->Touch(1), nullptr);
    EXPECT_EQ(touch->Touch(-1), nullptr);
    EXPECT_EQ(touch->TouchCount(), 1);
}

TEST_F(PlatformTouch, AFourthFingerIsTrackedWithoutAButton) {
    for (intptr_t id = 1; id <= 4; ++id) {
        Press(id, 100 * static_cast<int32_t>(id), 50);
    }
    EXPECT_EQ(touch->TouchCount(), 4);
    // 7 is 1 + 2 + 4, the bits of three buttons; the fourth finger adds none, and its press ends
    // with TouchDown and no key.
    EXPECT_EQ(touch->flags & Mouse::kButtons, 7);
    EXPECT_EQ(journal.back(), "h:TouchDown 3 taps 1");
    journal.clear();
    Release(4);
    EXPECT_EQ(journal, std::vector<std::string>{"h:TouchUp 3"});
    EXPECT_EQ(touch->TouchCount(), 3);
    EXPECT_EQ(touch->Touch(2)->x, 300);
}

namespace {

// Kept outside the fixture because the hook is a lambda without captures and could not reach a
// member. It lasts from test to test, so SetUp empties it.
std::vector<bool> platformCalls;

class PlatformKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        platformCalls.clear();
        former = BBKeyboard::SetVirtualKeyboardHook([](bool show) { platformCalls.push_back(show); });
        handler.Attach(&keyboard, kNewLayer);
    }
    void TearDown() override { BBKeyboard::SetVirtualKeyboardHook(former); }

    BBKeyboard::VirtualKeyboardHook former = nullptr;
    BBKeyboard keyboard;
    std::vector<std::string> journal;
    NotingHandler handler{"h", journal};
};

}  // namespace

TEST_F(PlatformKeyboard, ThePlatformIsAskedOnlyOnAChange) {
    EXPECT_EQ(keyboard.GetClass(), BBKeyboard::StaticClass());
    EXPECT_EQ(BBKeyboard::StaticClass()->GetParent(), Keyboard::StaticClass());
    EXPECT_EQ(keyboard.GetName().Text(), std::string("BlackberryVirtualKeyboard"));
    // Nothing is shown yet, so this asks nothing of the platform; nor does the second of the two
    // shows below.
    keyboard.HideVirtualKeyboard();
    keyboard.ShowVirtualKeyboard();
    keyboard.ShowVirtualKeyboard();
    keyboard.HideVirtualKeyboard();
    EXPECT_EQ(platformCalls, (std::vector<bool>{true, false}));
    // Hidden by the program: the platform's notice sends nothing.
    keyboard.KeyboardHidden();
    EXPECT_TRUE(journal.empty());
}

TEST_F(PlatformKeyboard, AUsersDismissalIsReportedOnce) {
    keyboard.ShowVirtualKeyboard();
    keyboard.KeyboardVisible();
    EXPECT_TRUE(keyboard.IsShown());
    keyboard.KeyboardHidden();
    keyboard.KeyboardHidden();
    keyboard.KeyboardHidden();
    // Three notices give one key, because the first already marks the keyboard as hidden.
    EXPECT_EQ(journal, std::vector<std::string>{"h:KeyDown 228 0"});
    EXPECT_FALSE(keyboard.IsShown());
    // A visible notice without the program asking changes nothing either.
    keyboard.KeyboardVisible();
    keyboard.KeyboardHidden();
    EXPECT_EQ(journal.size(), 1u);
    // The user's dismissal sends no hide request back to the platform: the one call is the show at
    // the start.
    EXPECT_EQ(platformCalls, std::vector<bool>{true});
    keyboard.KeyPressed('a');
    EXPECT_EQ(journal.back(), "h:KeyDown 97 0");
}
