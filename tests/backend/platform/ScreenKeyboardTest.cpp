#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PlatformEvents.h"
#include "backend/GLDriver.h"
#include "backend/platform/Blackberry.h"
#include "core/ScreenSize.h"
#include "runtime/Game.h"
#include "ui/InputTesting.h"

// The GL leak suppressions are the program's once: BlackberryTest.cpp defines them.

namespace {

using Key = VirtualKeyboard::Key;

// The platform System on a 1024 x 600 screen, its window not opened, with a
// text-entry handler on the keyboard device and a game's handler on the
// touch device, both noting what they hear in one journal.
class ScreenKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = new Blackberry(String(), String::Wrap("logs/"));
        system->SetScreenSize(1024, 600, Angle(0));
        typed.Attach(&system->KeyboardDevice(), kNewLayer);
        game.Attach(&system->TouchDevice(), kNewLayer);
    }
    void TearDown() override {
        typed.Detach(&system->KeyboardDevice(), kRequest);
        game.Detach(&system->TouchDevice(), kRequest);
        system = nullptr;
        CurrentSystem() = nullptr;
        ScreenSize = {0, 0};
    }

    // The window on SDL's offscreen driver; false when there is none.
    bool OpenWindow() {
        KeepGLDriverLoaded();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        return system->OpenWindow();
    }
    VirtualKeyboard& Board() { return system->ScreenKeyboard(); }
    void Touch(TouchEvent::Kind kind, int32_t x, int32_t y, intptr_t id = 0) {
        system->OfferTouch({kind, x, y, id});
    }
    void Tap(int32_t x, int32_t y) {
        Touch(TouchEvent::kPress, x, y);
        Touch(TouchEvent::kRelease, x, y);
    }
    // The middle of the key that types the code.
    void Middle(int32_t code, int32_t at[2]) {
        const Key* key = Board().FindKey(code);
        ASSERT_NE(key, nullptr) << code;
        at[0] = key->x + key->width / 2;
        at[1] = key->y + key->height / 2;
    }
    void TapKey(int32_t code) {
        int32_t at[2] = {0, 0};
        Middle(code, at);
        Tap(at[0], at[1]);
    }
    // What the handlers heard since the last look.
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        heard.swap(journal);
        return heard;
    }

    Ref<Blackberry> system;
    std::vector<std::string> journal;
    NotingHandler typed{"typed", journal};
    NotingHandler game{"game", journal};
};

}  // namespace

TEST_F(ScreenKeyboardTest, ItsKeysFillTheBottomOfTheScreenAndTypeEveryCharacterANameHolds) {
    for (const ScreenDimensions screen : {ScreenDimensions{1024, 600}, ScreenDimensions{1024, 768}}) {
        SCOPED_TRACE(screen.height);
        system->SetScreenSize(screen.width, screen.height, Angle(0));
        VirtualKeyboard& board = Board();
        EXPECT_EQ(board.Top(), screen.height - static_cast<int32_t>(screen.height * VirtualKeyboard::kHeightShare));
        for (int32_t i = 0; i < board.KeyCount(); ++i) {
            const Key& a = board.KeyAt(i);
            // Wide and tall enough for a finger, and inside the panel.
            EXPECT_GE(a.width, 40) << a.code;
            EXPECT_GE(a.height, 40) << a.code;
            EXPECT_GE(a.x, 0);
            EXPECT_LE(a.x + a.width, screen.width);
            EXPECT_GE(a.y, board.Top());
            EXPECT_LE(a.y + a.height, screen.height);
            for (int32_t j = 0; j < i; ++j) {
                const Key& b = board.KeyAt(j);
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << a.code << " overlaps " << b.code;
            }
        }
        for (const char c : std::string("abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 ?&$@!")) {
            EXPECT_NE(board.FindKey(c), nullptr) << c;
        }
        EXPECT_EQ(board.FindKey('K'), board.FindKey('k'));
        EXPECT_EQ(board.FindKey('#'), nullptr);
        for (const int32_t code : {VirtualKeyboard::kBackKey, VirtualKeyboard::kEnterKey,
                                   int32_t{VirtualKeyboard::kShiftKey}, int32_t{VirtualKeyboard::kHideKey}}) {
            EXPECT_NE(board.FindKey(code), nullptr) << code;
        }
    }
}

TEST_F(ScreenKeyboardTest, ATappedKeyReachesTheTextEntryAsAPressedKeyAndNothingOfItTheGame) {
    int32_t q[2] = {0, 0};
    Middle('q', q);
    // Hidden, the place is the game's.
    Tap(q[0], q[1]);
    EXPECT_FALSE(Heard().empty());
    system->KeyboardDevice().ShowVirtualKeyboard();
    ASSERT_TRUE(Board().IsVisible());

    for (const int32_t code : {int32_t{'k'}, int32_t{VirtualKeyboard::kShiftKey}, int32_t{'i'}, int32_t{'x'},
                               int32_t{' '}, int32_t{'7'}, int32_t{'?'}, VirtualKeyboard::kBackKey,
                               VirtualKeyboard::kEnterKey}) {
        TapKey(code);
    }
    // Shift makes the next letter alone a capital.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"typed:KeyDown 107 0", "typed:KeyDown 73 0", "typed:KeyDown 120 0",
                                                 "typed:KeyDown 32 0", "typed:KeyDown 55 0", "typed:KeyDown 63 0",
                                                 "typed:KeyDown 8 0", "typed:KeyDown 10 0"}));

    // The panel between keys, a finger sliding off its key, and a finger on
    // a key while the program hides the keyboard: taken, nothing typed.
    Tap(1, Board().Top() + 1);
    int32_t a[2] = {0, 0};
    int32_t s[2] = {0, 0};
    Middle('a', a);
    Middle('s', s);
    Touch(TouchEvent::kPress, a[0], a[1], 3);
    Touch(TouchEvent::kMove, s[0], s[1], 3);
    Touch(TouchEvent::kRelease, s[0], s[1], 3);
    Touch(TouchEvent::kPress, a[0], a[1], 4);
    system->KeyboardDevice().HideVirtualKeyboard();
    Touch(TouchEvent::kRelease, a[0], a[1], 4);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(system->TouchDevice().TouchCount(), 0);

    // Above the keyboard the game hears its touches.
    system->KeyboardDevice().ShowVirtualKeyboard();
    Touch(TouchEvent::kPress, 500, Board().Top() - 1, 5);
    EXPECT_EQ(Heard().front(), "game:TouchDown 0 taps 1");
    Touch(TouchEvent::kRelease, 500, Board().Top() - 1, 5);
}

TEST_F(ScreenKeyboardTest, OnlyTheUsersDismissalSendsKey228AndOnlyOnce) {
    BBKeyboard& device = system->KeyboardDevice();
    device.ShowVirtualKeyboard();
    device.ShowVirtualKeyboard();
    EXPECT_TRUE(Board().IsVisible());
    // Hidden by the program: gone without a key, also when the platform's
    // notice follows.
    device.HideVirtualKeyboard();
    device.KeyboardHidden();
    EXPECT_FALSE(Board().IsVisible());
    EXPECT_TRUE(Heard().empty());

    device.ShowVirtualKeyboard();
    TapKey(VirtualKeyboard::kShiftKey);
    TapKey(VirtualKeyboard::kHideKey);
    EXPECT_FALSE(Board().IsVisible());
    EXPECT_FALSE(device.IsShown());
    // Escape's dismissal after it finds nothing shown.
    Board().Dismiss();
    EXPECT_EQ(Heard(), std::vector<std::string>{"typed:KeyDown 228 0"});
    // Shown again, it starts without Shift.
    device.ShowVirtualKeyboard();
    EXPECT_TRUE(Board().IsVisible());
    EXPECT_FALSE(Board().Shifted());
}

TEST_F(ScreenKeyboardTest, TheMainLoopTypesTheKeysThePointerTapsAndDrawsTheKeyboardOverTheFrame) {
    if (!OpenWindow()) {
        GTEST_SKIP() << "no GL ES context on the offscreen video driver";
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    system->KeyboardDevice().ShowVirtualKeyboard();
    int32_t w[2] = {0, 0};
    Middle('w', w);
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event = PointerEvent(type, w[0], w[1]);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    EXPECT_TRUE(system->DrainEvents());
    EXPECT_EQ(Heard(), std::vector<std::string>{"typed:KeyDown 119 0"});

    // Over a red frame: the key's colour at its middle (no label font here),
    // the panel's between two keys, the frame above.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    system->SetViewport(&system->ScreenViewport());
    LogCapture log;
    Board().Draw(*system);
    const Key& key = *Board().FindKey('w');
    const auto pixel = [&](int32_t x, int32_t y) {
        uint8_t rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, system->ScreenHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (static_cast<uint32_t>(rgba[0]) << 16) | (static_cast<uint32_t>(rgba[1]) << 8) | rgba[2];
    };
    const auto near = [](uint32_t a, uint32_t b) {
        for (int32_t shift = 0; shift < 24; shift += 8) {
            if (std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF)) > 24) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(near(pixel(key.x + key.width / 2, key.y + key.height / 2), VirtualKeyboard::kKeyColour >> 8));
    EXPECT_TRUE(near(pixel(key.x - 2, key.y + key.height / 2), VirtualKeyboard::kPanelColour >> 8));
    EXPECT_EQ(pixel(key.x, Board().Top() - 2), 0xFF0000u);
    EXPECT_EQ(log.Count("**ERR** VirtualKeyboard::Draw has no font \"DejaVuSans\" for its keys"), 1);
}

TEST_F(ScreenKeyboardTest, AKeyHeldAsTheWindowGoesTypesNothingAndTheKeyboardKeepsNoTouch) {
    // The release comes while the loop waits for the window, unheard, and
    // the key was never tapped: nothing is typed, shown or hidden. A touch
    // the keyboard kept would take every later move and release of its id,
    // the game's among them.
    if (!OpenWindow()) {
        GTEST_SKIP() << "no GL ES context on the offscreen video driver";
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    BBKeyboard& device = system->KeyboardDevice();
    device.ShowVirtualKeyboard();
    int32_t q[2] = {0, 0};
    int32_t hide[2] = {0, 0};
    Middle('q', q);
    Middle(VirtualKeyboard::kHideKey, hide);
    const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); };
    const auto finger = [&](uint32_t type, int64_t id, const int32_t at[2]) {
        return FingerEvent(type, id, static_cast<float>(at[0]) / static_cast<float>(system->ScreenWidth()),
                           static_cast<float>(at[1]) / static_cast<float>(system->ScreenHeight()));
    };
    // The pointer on "q" and a finger on Hide; then again with the program
    // hiding the keyboard under them.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden under the fingers" : "shown");
        push(PointerEvent(SDL_MOUSEBUTTONDOWN, q[0], q[1]));
        push(finger(SDL_FINGERDOWN, 8, hide));
        ASSERT_TRUE(system->DrainEvents());
        if (hidden) {
            device.HideVirtualKeyboard();
        }
        push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        push(PointerEvent(SDL_MOUSEBUTTONUP, q[0], q[1]));
        push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        ASSERT_TRUE(system->DrainEvents());
        EXPECT_EQ(Heard(), (std::vector<std::string>{"typed:CancelHeld BlackberryVirtualKeyboard",
                                                     "game:CancelHeld Mouse"}));
        EXPECT_EQ(device.IsShown(), !hidden);
        EXPECT_EQ(Board().IsVisible(), !hidden);
        // Back, a tap on a key types it; the old finger's release is
        // nobody's.
        device.ShowVirtualKeyboard();
        push(finger(SDL_FINGERUP, 8, hide));
        TapKey('w');
        EXPECT_EQ(Heard(), std::vector<std::string>{"typed:KeyDown 119 0"});
        EXPECT_TRUE(Board().IsVisible());
    }

    // The program hides the keyboard; the game hears the whole drag.
    device.HideVirtualKeyboard();
    push(PointerEvent(SDL_MOUSEBUTTONDOWN, 500, 100));
    push(PointerEvent(SDL_MOUSEMOTION, 520, 100));
    push(PointerEvent(SDL_MOUSEBUTTONUP, 520, 100));
    ASSERT_TRUE(system->DrainEvents());
    const std::vector<std::string> heard = Heard();
    for (const char* expected : {"game:TouchDown 0 taps 1", "game:TouchMove 0 500,100 to 520,100", "game:TouchUp 0"}) {
        EXPECT_NE(std::find(heard.begin(), heard.end(), expected), heard.end()) << expected;
    }
    EXPECT_EQ(system->TouchDevice().TouchCount(), 0);
}
