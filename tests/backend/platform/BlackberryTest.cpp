#include <SDL2/SDL.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PlatformEvents.h"
#include "ScopedVariable.h"
#include "backend/GLDriver.h"
#include "backend/platform/BBSound.h"
#include "backend/platform/Blackberry.h"
#include "core/ScreenSize.h"
#include "object/Property.h"
#include "persist/Module.h"
#include "runtime/Game.h"
#include "runtime/ScriptHosting.h"
#include "script/ScriptHost.h"
#include "script/VirtualMachine.h"
#include "ui/InputTesting.h"

TQ_GL_LEAK_SUPPRESSIONS

namespace {

class CountingGame : public Game {
public:
    CountingGame() : Game("Counting") {}
    void Tick(int32_t elapsed) override { ticks.push_back(elapsed); }
    std::vector<int32_t> ticks;
};

// A platform System that has not opened its window; a test opens it when it
// needs one, and skips when no GL context can be had.
class BlackberryTest : public ::testing::Test {
protected:
    void SetUp() override { system = new Blackberry(String(), String::Wrap("logs/")); }

    void TearDown() override {
        if (Game* current = CurrentGame()) {
            current->Deactivate();
        }
        game = nullptr;
        while (!Module::Loaded().IsEmpty()) {
            Module::Unload(Module::Loaded()[0]);
        }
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

    CountingGame* StartGame() {
        game = new CountingGame();
        game->Activate(String());
        return game.Get();
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static void PushWindowEvent(uint8_t what) { Push(WindowEvent(what)); }
    static void PushKey(uint32_t type, int32_t symbol, uint16_t modifiers = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.keysym.sym = symbol;
        event.key.keysym.mod = modifiers;
        Push(event);
    }

    Ref<Blackberry> system;
    Ref<CountingGame> game;
};

#define REQUIRE_WINDOW()                                                 \
    if (!OpenWindow()) {                                                 \
        GTEST_SKIP() << "no GL ES context on the offscreen video driver"; \
    }

TEST(BlackberryFolders, TheRuntimeFolderIsThePathUpToItsLastSeparatorAfterTheFirstCharacter) {
    struct Case {
        const char* path;
        const char* folder;
    };
    for (const Case c : {Case{"./", "./"}, Case{"a/b/c", "a/b/"}, Case{"a\\b", "a\\"}, Case{"/x", ""},
                         Case{"abc", ""}, Case{"/", ""}, Case{"", ""}, Case{"/usr/bin/", "/usr/bin/"}}) {
        const String folder = Blackberry::RuntimeFolder(c.path);
        EXPECT_EQ(std::string(folder.Text() ? folder.Text() : "", folder.Length()), c.folder) << c.path;
    }
}

TEST(BlackberryOrientation, ThePolicyAcceptsReplacesOrRefusesAngles) {
    struct Case {
        int32_t policy;
        int32_t angle;
        bool force;
        int32_t given;
    };
    const Case cases[] = {
        {Blackberry::kAnyOrientation, 270, false, 270}, {Blackberry::kAnyOrientation, 45, false, -1},
        {Blackberry::kAnyOrientation, 45, true, 0},     {Blackberry::kLandscape, 180, false, 180},
        {Blackberry::kLandscape, 90, false, -1},        {Blackberry::kLandscape, 90, true, 0},
        {Blackberry::kPortrait, 90, false, -1},         {Blackberry::kPortrait, 0, true, 90},
        {7, 45, false, 45},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Blackberry::PolicyAngle(c.policy, c.angle, c.force), c.given)
            << c.policy << " " << c.angle << " " << c.force;
    }
}

TEST_F(BlackberryTest, TheGameTicksWithTheWholeElapsedMillisecondsOnceMoreThanTenPassed) {
    CountingGame* counting = StartGame();
    system->SetLastUpdate(1000);
    EXPECT_EQ(system->Update(1000 + 10999), 0);
    EXPECT_EQ(system->Update(1000 + 11000), 11);
    // The counter wraps: the unsigned difference is still the time passed.
    system->SetLastUpdate(0xFFFFF000u);
    EXPECT_EQ(system->Update(0x00002000u), 12);
    EXPECT_EQ(counting->ticks, (std::vector<int32_t>{11, 12}));
}

// A test's clock, moved by hand.
class HandClock : public PassClock {
public:
    uint32_t Microseconds() override { return now; }
    uint32_t now = 5000000;
};

TEST_F(BlackberryTest, OnATestsClockThePassesAreTheTestsAndTickByItsTime) {
    HandClock clock;
    CountingGame* counting = StartGame();
    system->SetPassClock(&clock);
    EXPECT_EQ(system->Microseconds(), clock.now);
    // The loop is the test's: it returns without a pass.
    system->MainLoop();
    EXPECT_TRUE(counting->ticks.empty());
    for (const uint32_t step : {16000u, 16000u, 5000u, 7000u}) {
        clock.now += step;
        EXPECT_TRUE(system->Pass());
    }
    EXPECT_EQ(counting->ticks, (std::vector<int32_t>{16, 16, 12}));
    EXPECT_EQ(system->FramesPresented(), 4u);
    system->SetPassClock(nullptr);
    EXPECT_NE(system->Microseconds(), clock.now);
}

// A game whose window, once the loop has paused the game for its going,
// stays away for a while on the test's clock before it comes back.
class AwayGame : public CountingGame {
public:
    void SetPaused(bool paused) override {
        if (paused && clock) {
            clock->now += away;
            clock = nullptr;
        }
        CountingGame::SetPaused(paused);
    }
    HandClock* clock = nullptr;
    uint32_t away = 0;
};

TEST_F(BlackberryTest, BackFromAnInactiveWindowTheGameHasItsPauseAndNoneOfTheTimeAway) {
    REQUIRE_WINDOW();
    struct Case {
        bool pausedBefore;
        uint8_t going;
        uint8_t coming;
    };
    const Case cases[] = {
        {false, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {false, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        // The player's pause menu was open: it stays paused until Resume.
        {true, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {true, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
    };
    for (const Case& c : cases) {
        HandClock clock;
        Ref<AwayGame> away = new AwayGame();
        game = away.Get();
        away->Activate(String());
        system->SetPassClock(&clock);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        clock.now += 16000;
        ASSERT_TRUE(system->Pass());
        away->SetPaused(c.pausedBefore);
        // The window goes 5 ms into a frame and is away for 6 s.
        clock.now += 5000;
        away->clock = &clock;
        away->away = 6000000;
        PushWindowEvent(c.going);
        PushWindowEvent(c.coming);
        ASSERT_TRUE(system->Pass());
        EXPECT_EQ(away->IsPaused(), c.pausedBefore) << int(c.going);
        // The first update back carries the frame's 5 ms before and 11 after.
        clock.now += 11000;
        ASSERT_TRUE(system->Pass());
        EXPECT_EQ(away->ticks, (std::vector<int32_t>{16, 16})) << int(c.going);
        system->SetPassClock(nullptr);
        away->Deactivate();
    }
}

TEST(BlackberryPacing, AFrameIsHeldUntilThePeriodHasPassedSinceTheOneBefore) {
    struct Case {
        uint32_t last;
        uint32_t now;
        uint32_t wait;
    };
    const uint32_t period = Blackberry::kFramePeriod;
    const Case cases[] = {
        {1000, 1000, period},
        {1000, 1000 + 4000, period - 4000},
        {1000, 1000 + period - 1, 1},
        {1000, 1000 + period, 0},
        {1000, 1000 + 50000, 0},
        // The clock wraps between the two frames.
        {0xFFFFFF00u, 0x00000100u, period - 0x200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Blackberry::FrameWait(c.last, c.now, period), c.wait) << c.last << " " << c.now;
    }
    // A run on a fixed clock of its own presents at once.
    EXPECT_EQ(Blackberry::FrameWait(1000, 1000, 0), 0u);
}

// Runs in a process of its own with no display: exits 0 when Main answered
// that there is none at once, with the reason in the log.
[[noreturn]] void RunWithoutADisplay() {
    bool said = false;
    int32_t status = 0;
    {
        LogCapture log;
        Ref<Blackberry> system = new Blackberry(String(), String::Wrap("logs/"));
        status = system->Main(ProgramArguments());
        said = log.Count("**ERR** Unable to get EGL Display: no display is set") == 1 &&
               log.Count("xvfb-run") == 1 && !system->HasWindow() && !CurrentGame();
        CurrentSystem() = nullptr;
    }
    std::exit(said && status == Blackberry::kNoDisplay ? 0 : 1);
}

TEST(BlackberryDisplay, WithoutADisplayMainEndsAtOnceSayingWhyAndWhatToDo) {
    // The driver is named, as the user may: whatever this machine has, X
    // without a display does not open.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopedVariable display("DISPLAY", nullptr);
    ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    ScopedVariable driver("SDL_VIDEODRIVER", "x11");
    EXPECT_EXIT(RunWithoutADisplay(), ::testing::ExitedWithCode(0),
                "Unable to get EGL Display: no display is set .*xvfb-run scripts/play");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(BlackberryTest, TheWindowFollowsTheOrientationPolicy) {
    REQUIRE_WINDOW();
    EXPECT_EQ(system->DisplayOrientation, 0);
    EXPECT_EQ(system->ScreenWidth(), Blackberry::kWindowWidth);
    EXPECT_EQ(system->ScreenHeight(), Blackberry::kWindowHeight);
    EXPECT_FLOAT_EQ(system->Screen()->DPI, 169.333f);

    EXPECT_FALSE(system->CreateWindowSurface(45, false));
    EXPECT_TRUE(system->CreateWindowSurface(90, false));
    EXPECT_EQ(system->ScreenWidth(), Blackberry::kWindowHeight);
    EXPECT_EQ(system->ScreenHeight(), Blackberry::kWindowWidth);
    EXPECT_EQ(system->Screen()->Width, Blackberry::kWindowHeight);

    // Landscape: back to 0 at once, then 90 is refused and 180 only turns.
    system->AppOrientation = Blackberry::kLandscape;
    EXPECT_TRUE(system->CreateWindowSurface(90, true));
    EXPECT_EQ(system->DisplayOrientation, 0);
    EXPECT_FALSE(system->CreateWindowSurface(90, false));
    EXPECT_TRUE(system->CreateWindowSurface(180, false));
    EXPECT_EQ(system->DisplayOrientation, 180);
    EXPECT_EQ(system->ScreenWidth(), Blackberry::kWindowWidth);

    // Portrait written as a property rotates to 90 at once and stays there.
    Property::ForObject(system.Get()).Find(String::Wrap("AppOrientation")).SetInt(Blackberry::kPortrait);
    EXPECT_EQ(system->DisplayOrientation, 90);
    EXPECT_EQ(system->ScreenWidth(), Blackberry::kWindowHeight);
    EXPECT_FALSE(system->CreateWindowSurface(0, false));
}

TEST_F(BlackberryTest, AWrittenDisplayOrientationAsksForTheWrittenAngle) {
    REQUIRE_WINDOW();
    const Property display = Property::ForObject(system.Get()).Find(String::Wrap("DisplayOrientation"));
    display.SetInt(270);
    EXPECT_EQ(system->DisplayOrientation, 270);
    EXPECT_EQ(system->ScreenWidth(), Blackberry::kWindowHeight);
    // A refused angle leaves the one the window has.
    display.SetInt(45);
    EXPECT_EQ(system->DisplayOrientation, 270);
}

TEST_F(BlackberryTest, WhileInactiveOnlyTheWindowComingBackResumesAndOnlyQuitExits) {
    REQUIRE_WINDOW();
    CountingGame* counting = StartGame();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event other{};
    other.type = SDL_USEREVENT;
    Push(other);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(system->DrainEvents());
    EXPECT_FALSE(counting->IsPaused());

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(system->DrainEvents());
    EXPECT_TRUE(counting->IsPaused());
}

// A script that runs without limit inside a frame keeps the loop from its
// events: the quit reaches the script through the System, ends it, and
// stays queued behind the other events for the loop, which then ends.
TEST_F(BlackberryTest, AQuitEndsAScriptRunningWithoutLimitAndTheLoopAfterIt) {
    REQUIRE_WINDOW();
    StartGame();
    RuntimeScriptHost::InstallShared();
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    const bool sdlHandlesTerm = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
    for (const bool bySignal : {false, true}) {
        if (bySignal && !sdlHandlesTerm) {
            continue;
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        PushKey(SDL_KEYDOWN, SDLK_a);
        if (bySignal) {
            // SDL's handler turns the signal into a quit event.
            ASSERT_EQ(raise(SIGTERM), 0);
        } else {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            Push(quit);
        }
        LogCapture log;
        Ref<VirtualMachine> machine = VirtualMachine::RunText("while 1 sane", 0, nullptr, 0);
        ASSERT_TRUE(machine);
        EXPECT_TRUE(machine->IsEnded());
        EXPECT_EQ(log.Count("++LOG++ Quit requested - ending a script running without limit"), 1);
        SDL_Event first{};
        ASSERT_EQ(SDL_PeepEvents(&first, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1);
        EXPECT_EQ(first.type, uint32_t(SDL_KEYDOWN)) << bySignal;
        EXPECT_FALSE(system->DrainEvents()) << bySignal;
    }
    // An exit asked for before the loop starts (a start-up script's Exit)
    // stands: the loop makes no pass.
    system->RequestExit();
    EXPECT_TRUE(system->QuitRequested());
    system->MainLoop();
    EXPECT_TRUE(game->ticks.empty());
    ScriptHost::Install(nullptr);
}

TEST_F(BlackberryTest, KeysAreOfferedByTheirCodesAndHeldKeysKeepTheirState) {
    REQUIRE_WINDOW();
    std::vector<std::string> journal;
    NotingHandler handler("keys", journal);
    handler.Attach(&system->KeyboardDevice(), kNewLayer);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a~\x7f");
    Push(text);
    const struct {
        int32_t symbol;
        uint16_t modifiers;
    } keys[] = {{SDLK_BACKSPACE, 0}, {SDLK_RETURN, 0}, {SDLK_KP_ENTER, 0}, {SDLK_UP, 0},   {SDLK_DOWN, 0},
                {SDLK_LEFT, 0},      {SDLK_RIGHT, 0},  {SDLK_F1, 0},       {SDLK_F2, 0},   {SDLK_F3, 0},
                {SDLK_z, KMOD_LCTRL}, {SDLK_y, KMOD_RCTRL}, {SDLK_z, 0},     {SDLK_ESCAPE, 0}};
    for (const auto& key : keys) {
        PushKey(SDL_KEYDOWN, key.symbol, key.modifiers);
    }
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT);
    PushKey(SDL_KEYUP, SDLK_UP);
    EXPECT_TRUE(system->DrainEvents());

    const std::vector<std::string> expected = {
        "keys:KeyDown 97 0",  "keys:KeyDown 126 0", "keys:KeyDown 8 0",   "keys:KeyDown 10 0",  "keys:KeyDown 10 0",
        "keys:KeyDown 229 0", "keys:KeyDown 230 0", "keys:KeyDown 231 0", "keys:KeyDown 232 0", "keys:KeyDown 253 0",
        "keys:KeyDown 254 0", "keys:KeyDown 227 0", "keys:KeyDown 251 0", "keys:KeyDown 252 0",
    };
    EXPECT_EQ(journal, expected);
    const BBKeyboard& keyboard = system->KeyboardDevice();
    EXPECT_TRUE(keyboard.IsHeld(Blackberry::kKeyShift));
    EXPECT_TRUE(keyboard.IsHeld('z'));
    EXPECT_FALSE(keyboard.IsHeld(Blackberry::kKeyUp));

    // Escape is the user closing the on-screen keyboard the program showed.
    journal.clear();
    system->KeyboardDevice().ShowVirtualKeyboard();
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, (std::vector<std::string>{"keys:KeyDown 228 0"}));
    handler.Detach(&system->KeyboardDevice(), kRequest);
}

TEST_F(BlackberryTest, TheLeftButtonIsTouchZeroAndFingersCountFromOne) {
    REQUIRE_WINDOW();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 10;
    press.button.y = 20;
    Push(press);
    SDL_Event right = press;
    right.button.button = SDL_BUTTON_RIGHT;
    Push(right);
    SDL_Event synthetic = press;
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    Push(synthetic);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 77;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    EXPECT_TRUE(system->DrainEvents());

    BBTouch& touch = system->TouchDevice();
    ASSERT_EQ(touch.TouchCount(), 2);
    EXPECT_EQ(touch.Touch(0)->x, 10);
    EXPECT_EQ(touch.Touch(0)->y, 20);
    EXPECT_EQ(touch.Touch(1)->x, system->ScreenWidth() / 2);
    EXPECT_EQ(touch.Touch(1)->y, system->ScreenHeight() / 4);

    SDL_Event up = finger;
    up.type = SDL_FINGERUP;
    up.tfinger.type = SDL_FINGERUP;
    Push(up);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.type = SDL_MOUSEBUTTONUP;
    Push(release);
    EXPECT_TRUE(system->DrainEvents());
    EXPECT_EQ(touch.TouchCount(), 0);
}

// Takes every touch, so no button key is offered, and notes where each
// touch was lifted; the pointer's moves it leaves out.
class LiftNotingHandler : public NotingHandler {
public:
    using NotingHandler::NotingHandler;
    int32_t MouseMove(int32_t, int32_t) override { return 1; }
    int32_t TouchUp(TouchPoint* touch, int32_t index, InputDevice*) override {
        Note("TouchUp " + std::to_string(index) + " at " + std::to_string(touch->x) + "," + std::to_string(touch->y));
        return 1;
    }
};

// The left button as SDL was told of it and as the window system holds it,
// the test's answers in place of SDL's while it lives.
struct ButtonQueries {
    ButtonQueries(Blackberry::ButtonsQuery told, Blackberry::ButtonsQuery held) {
        Blackberry::SetButtonQueries(told, held);
    }
    ButtonQueries(const ButtonQueries&) = delete;
    ButtonQueries& operator=(const ButtonQueries&) = delete;
    ~ButtonQueries() { Blackberry::SetButtonQueries(nullptr, nullptr); }
};

TEST_F(BlackberryTest, AWindowThatGoesCancelsWhatIsHeldOnItAndTheNextTouchIsAFreshOne) {
    // The releases come while the loop waits for the window, which hears
    // nothing else, and what was held is no press the player finished: the
    // handlers hear a cancel and no release, no key is typed, and a finger
    // kept down for good would have made every later touch a second one.
    REQUIRE_WINDOW();
    const struct {
        uint8_t going;
        uint8_t coming;
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
        {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
    };
    BBTouch& touch = system->TouchDevice();
    BBKeyboard& keyboard = system->KeyboardDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.going));
        StartGame();
        std::vector<std::string> journal;
        LiftNotingHandler handler("h", journal);
        handler.accepting = 1;
        handler.Attach(&touch, kNewLayer);
        NotingHandler typed("typed", journal);
        typed.Attach(&keyboard, kNewLayer);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // A tap, then at once a pull with the pointer, a second finger and
        // keys held down.
        Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
        Push(PointerEvent(SDL_MOUSEBUTTONUP, 10, 20));
        Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
        Push(PointerEvent(SDL_MOUSEMOTION, 40, 50));
        Push(FingerEvent(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
        PushKey(SDL_KEYDOWN, SDLK_LSHIFT);
        PushKey(SDL_KEYDOWN, SDLK_UP);
        PushWindowEvent(c.going);
        // Let go while away: never heard.
        Push(PointerEvent(SDL_MOUSEBUTTONUP, 40, 50));
        Push(FingerEvent(SDL_FINGERUP, 77, 0.5f, 0.25f));
        PushKey(SDL_KEYUP, SDLK_LSHIFT);
        PushWindowEvent(c.coming);
        ASSERT_TRUE(system->DrainEvents());
        const std::vector<std::string> cancelled = {
            "h:TouchDown 0 taps 1",        "h:TouchUp 0 at 10,20",       "h:TouchDown 0 taps 2",
            "h:TouchMove 0 10,20 to 40,50", "h:TouchDown 1 taps 1",       "typed:KeyDown 229 0",
            "typed:CancelHeld BlackberryVirtualKeyboard", "h:CancelHeld Mouse",
        };
        EXPECT_EQ(journal, cancelled);
        EXPECT_EQ(touch.TouchCount(), 0);
        EXPECT_EQ(touch.flags & (Mouse::kButtons | Mouse::kDragged), 0);
        EXPECT_FALSE(keyboard.IsHeld(Blackberry::kKeyShift));
        EXPECT_FALSE(keyboard.IsHeld(Blackberry::kKeyUp));
        EXPECT_FALSE(game->IsPaused());

        // Back, the next press is the first finger again and a first tap,
        // not the second of a double one; the finger that went away with
        // the window moves nothing when heard of.
        journal.clear();
        Push(FingerEvent(SDL_FINGERMOTION, 77, 0.6f, 0.25f));
        Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
        Push(PointerEvent(SDL_MOUSEBUTTONUP, 10, 20));
        ASSERT_TRUE(system->DrainEvents());
        EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchUp 0 at 10,20"}));
        // Every finger the platform follows is free again.
        for (const uint32_t type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
            for (int64_t id = 200; id < 210; ++id) {
                Push(FingerEvent(type, id, 0.1f, 0.1f));
            }
            ASSERT_TRUE(system->DrainEvents());
            EXPECT_EQ(touch.TouchCount(), type == SDL_FINGERDOWN ? 10 : 0);
        }
        handler.Detach(&touch, kRequest);
        typed.Detach(&keyboard, kRequest);
        game->Deactivate();
    }
    // A tap, and a press at once after it held as the window goes: back,
    // the next press there is a first tap, not the third of a triple one.
    std::vector<std::string> journal;
    LiftNotingHandler handler("h", journal);
    handler.accepting = 1;
    handler.Attach(&touch, kNewLayer);
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN}) {
        Push(PointerEvent(type, 10, 20));
    }
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal.back(), "h:TouchDown 0 taps 1");
    handler.Detach(&touch, kRequest);
}

TEST_F(BlackberryTest, AButtonStillHeldWhenTheWindowComesBackStartsNothingTillItIsLetGo) {
    // The button held through the minimise is as SDL was told of it and as
    // the window system holds it: its moves and its release after the
    // window is back belong to the cancelled touch, and start no new one.
    REQUIRE_WINDOW();
    const ButtonQueries queries([] { return uint32_t{SDL_BUTTON_LMASK}; }, [] { return uint32_t{SDL_BUTTON_LMASK}; });
    std::vector<std::string> journal;
    LiftNotingHandler handler("h", journal);
    handler.accepting = 1;
    handler.Attach(&system->TouchDevice(), kNewLayer);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
    Push(PointerEvent(SDL_MOUSEMOTION, 30, 40));
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(system->DrainEvents());
    journal.clear();
    for (const int32_t x : {50, 70, 90}) {
        Push(PointerEvent(SDL_MOUSEMOTION, x, 60));
        ASSERT_TRUE(system->DrainEvents());
    }
    Push(PointerEvent(SDL_MOUSEBUTTONUP, 90, 60));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, std::vector<std::string>{});
    EXPECT_EQ(system->TouchDevice().TouchCount(), 0);
    // The next press is a touch of its own.
    Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 200, 200));
    Push(PointerEvent(SDL_MOUSEBUTTONUP, 200, 200));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchUp 0 at 200,200"}));
    handler.Detach(&system->TouchDevice(), kRequest);
}

// The left button as the window system holds it, for the test's query.
uint32_t heldNow = 0;

TEST_F(BlackberryTest, APressSDLNeverToldOfAfterTheWindowCameBackStartsAtTheFirstDraggingMoveOrTheRelease) {
    // A button let go while the window was minimised stays down for SDL (the
    // release went to another window), which then drops the next press as
    // no change: the first tap or pull back would be lost.
    REQUIRE_WINDOW();
    const ButtonQueries queries([] { return uint32_t{SDL_BUTTON_LMASK}; }, [] { return heldNow; });
    std::vector<std::string> journal;
    LiftNotingHandler handler("h", journal);
    handler.accepting = 1;
    handler.Attach(&system->TouchDevice(), kNewLayer);
    const auto awayAndBack = [&] {
        heldNow = 0;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 10, 20));
        PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        ASSERT_TRUE(system->DrainEvents());
        journal.clear();
    };
    const auto move = [](int32_t x, int32_t y, int32_t dx) {
        SDL_Event event = PointerEvent(SDL_MOUSEMOTION, x, y);
        event.motion.xrel = dx;
        return event;
    };
    // A tap: SDL tells of its release alone.
    awayAndBack();
    Push(PointerEvent(SDL_MOUSEBUTTONUP, 14, 575));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchUp 0 at 14,575"}));

    // A drag: SDL's moves carry the button all along. The button is looked
    // at now, which tells nothing of a move with later ones waiting; the
    // first move with it down is where the press was.
    awayAndBack();
    Push(move(200, 200, 5));
    ASSERT_TRUE(system->DrainEvents());
    heldNow = SDL_BUTTON_LMASK;
    Push(move(204, 200, 4));
    Push(move(205, 200, 1));
    ASSERT_TRUE(system->DrainEvents());
    Push(move(210, 200, 5));
    Push(PointerEvent(SDL_MOUSEBUTTONUP, 210, 200));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchMove 0 205,200 to 210,200",
                                                 "h:TouchUp 0 at 210,200"}));
    // SDL tells of presses again.
    journal.clear();
    heldNow = 0;
    Push(PointerEvent(SDL_MOUSEBUTTONDOWN, 300, 300));
    Push(move(300, 310, 0));
    Push(PointerEvent(SDL_MOUSEBUTTONUP, 300, 310));
    ASSERT_TRUE(system->DrainEvents());
    EXPECT_EQ(journal, (std::vector<std::string>{"h:TouchDown 0 taps 1", "h:TouchMove 0 300,300 to 300,310",
                                                 "h:TouchUp 0 at 300,310"}));
    handler.Detach(&system->TouchDevice(), kRequest);
}

TEST_F(BlackberryTest, ExitLogsAndLetsTheWindowAndContextGo) {
    REQUIRE_WINDOW();
    LogCapture log;
    system->Exit();
    EXPECT_FALSE(system->HasWindow());
    EXPECT_FALSE(system->HasContext());
    EXPECT_EQ(log.Count("Blackberry::Exit()"), 1);
    EXPECT_EQ(log.Count("Shutting down ..."), 1);
    // Exit keeps the system for good, as the end of a run does; this process
    // runs on, so the kept system's sound device stops being the current one.
    ASSERT_TRUE(BBSound::Current());
    BBSound::Current()->Close();
    BBSound::Current() = nullptr;
    OpenAL::Current() = nullptr;
}

}  // namespace
