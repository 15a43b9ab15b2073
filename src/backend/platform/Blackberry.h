#pragma once

#include <cstdint>

#include "backend/gles/OpenGLES.h"
#include "backend/platform/BBKeyboard.h"
#include "backend/platform/BBSound.h"
#include "backend/platform/BBTouch.h"
#include "backend/platform/VirtualKeyboard.h"
#include "backend/platform/files/FileResources.h"
#include "core/String.h"

// A clock of a test's own in place of the monotonic one: a program run on
// it, with the generator's fixed seed and the events the test pushes,
// repeats exactly.
class PassClock {
public:
    // The time in microseconds, modulo 2^32.
    virtual uint32_t Microseconds() = 0;

protected:
    ~PassClock() = default;
};

// The program's System on a desktop: a window with an OpenGL ES 1.1 context
// (made through SDL's EGL path), the frame loop that drains the window's
// events, ticks the game and draws, the touch, keyboard and sound devices as
// members, and the module folders and files below the runtime folder.
//
// The tablet's on-screen keyboard is one the platform draws itself over each
// frame (VirtualKeyboard), shown and hidden through the keyboard device's
// hook; the touches that land on it are its own and never reach the touch
// device.
//
// The window stands in for the tablet's screen: there are no rotation events,
// but the orientation policy stays, a 90 or 270 degree angle swapping the
// window's width and height. The window losing focus, hidden or minimised is
// the application going inactive: the game pauses and the loop waits; back,
// the game has the pause it had before and none of the time away.
class Blackberry : public OpenGLES {
public:
    // AppOrientation values.
    enum : int32_t { kAnyOrientation = 0, kLandscape = 1, kPortrait = 2 };
    // Key codes the window's keys are offered as.
    enum : int32_t {
        kKeyBackspace = 8,
        kKeyEnter = 10,
        kKeyShift = 224,
        kKeyF3 = 227,
        kKeyUp = 229,
        kKeyDown = 230,
        kKeyLeft = 231,
        kKeyRight = 232,
        kKeyUndo = 251,
        kKeyRedo = 252,
        kKeyF1 = 253,
        kKeyF2 = 254,
    };
    // The window's size until the platform says otherwise.
    static constexpr int32_t kWindowWidth = 1024;
    static constexpr int32_t kWindowHeight = 768;
    // The shortest a frame may be, in microseconds: 1/60 s, the tablet
    // display's refresh.
    static constexpr uint32_t kFramePeriod = 16667;
    // Main's answer when there is no display to open.
    static constexpr int32_t kNoDisplay = 1;
    // Main's answer when another copy of the program holds its folders.
    static constexpr int32_t kFoldersInUse = 1;

    Blackberry(const String& runtimeDirectory, const String& logDirectory);
    ~Blackberry() override;

    // The program's path: its first argument, or "./" without one.
    static const char* ProgramPath(int32_t argc, char** argv);
    // Prints the program's path and makes the System for its folder.
    static Blackberry* Create(int32_t argc, char** argv);
    // The program's start: holds its folders, then makes the System, which
    // logs a folder it could not lock and knows its runtime folder shared
    // when that one is not held. Null, with nothing touched, when another
    // copy holds either folder.
    static Blackberry* CreateHolding(int32_t argc, char** argv);
    // The path up to and including its last separator ('/' or '\\') after
    // its first character; empty when there is none.
    static String RuntimeFolder(const char* path);
    // The angle the policy gives a requested one; -1 when it refuses it.
    static int32_t PolicyAngle(int32_t appOrientation, int32_t angle, bool force);
    // The key a pressed key is offered as (0: none; printable characters
    // come as text), and the key whose state bit it holds (-1: none).
    // Modifiers are SDL's bits.
    static int32_t OfferedKey(int32_t symbol, int32_t modifiers);
    static int32_t HeldKey(int32_t symbol);
    // The pointer's buttons (SDL's masks) as SDL last told of them, and as
    // the window system holds them now; a test puts its own in place of
    // SDL's queries, null for SDL's.
    using ButtonsQuery = uint32_t (*)();
    static void SetButtonQueries(ButtonsQuery told, ButtonsQuery held);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "DisplayOrientation" asks for the written angle; "AppOrientation"
    // applies the new policy to the current angle at once.
    void SetProperty(const Property& handle, const void* value) override;

    // Without a display to draw on the program ends at once with kNoDisplay
    // (the reason in the log and on the standard error stream) rather than
    // run unseen; otherwise as the System's.
    int32_t Main(const ProgramArguments& arguments) override;
    // Opens the window and its context, then the engine's start-up.
    void Init(const ProgramArguments& arguments) override;
    // SDL's video on a display: the driver the environment or a hint names,
    // or else the first real one that opens (never the offscreen or dummy
    // drivers, which only a test asks for). Logs the driver; false, with the
    // reason and a hint logged and printed, when none opens.
    bool StartVideo();
    // The window, its GL ES 1.1 context and surface, the GL defaults; false
    // when no context could be had (each failure is logged).
    bool OpenWindow();
    // Passes of events, update and drawing until the application is told to
    // exit; with a test's clock the passes are the test's, and it returns at
    // once.
    void MainLoop() override;
    // One pass: the pending events, the update and the frame; false when
    // the application is to exit.
    bool Pass();
    // The clock the program runs on from now on, not counted; null for the
    // monotonic one. The game's last update becomes its present time, and a
    // frame never waits on the wall clock.
    void SetPassClock(PassClock* clock);
    void RequestExit() override;
    // An Exit asked for, or a quit among the window's pending events (the
    // window's close, or SIGTERM and SIGINT, which SDL turns into one); the
    // events stay queued for the loop. Looks at the window at most every
    // kQuitLookPeriod.
    bool QuitRequested() override;
    // Fires "Render" when asked, then presents the frame, no sooner than the
    // frame period after the one before.
    bool Draw(bool fireRender) override;
    void Exit() override;
    void OpenWebpage(const String& address) override;

    // Applies the orientation policy to the angle and makes the window
    // match; false when the policy refuses the angle.
    bool CreateWindowSurface(int32_t angle, bool force);
    // Drains the pending events; false when the application is to exit.
    bool DrainEvents();
    // The game ticks with the elapsed whole milliseconds once more than 10
    // have passed since it last did; answers them, or 0.
    int32_t Update(uint32_t now);
    void SetLastUpdate(uint32_t now) { lastUpdate = now; }
    // The microseconds still to wait after a frame presented at now, when
    // the one before presented at last, so that frames are at least the
    // period apart (the clock may wrap); 0 when they are.
    static uint32_t FrameWait(uint32_t last, uint32_t now, uint32_t period);
    // The shortest frame in microseconds; 0 presents each frame as soon as
    // it is drawn (for a run on a fixed clock of its own, which must not
    // wait on the wall clock).
    void SetFramePeriod(uint32_t microseconds) { framePeriod = microseconds; }
    // The frames presented since the window opened.
    uint32_t FramesPresented() const { return framesPresented; }

    void SetModuleFolders(Module* module) override;
    void ResetModule(Module* module) override;
    bool ResolveResource(Resource& record, int32_t flag) override;
    void ListResources(Resource& request, Array<Resource>& list, bool unique) override;
    bool CopyResource(Resource& source, Resource& target) override;
    bool RenameResource(Resource& record, const String& newName) override;
    bool DeleteResource(Resource& record, int32_t flag) override;

    void SetViewport(Viewport* viewport) override;
    DisplayMode* DisplayModes() override { return nullptr; }
    void SetDisplayMode(DisplayMode*) override {}
    DisplayMode* CurrentDisplayMode() override { return nullptr; }
    void Screenshot() override {}
    // The monotonic clock (or the test's) in microseconds, modulo 2^32.
    uint32_t Microseconds() override;

    BBTouch& TouchDevice() { return touch; }
    BBKeyboard& KeyboardDevice() { return keyboard; }
    // The on-screen keyboard, laid out for the screen as it is now.
    VirtualKeyboard& ScreenKeyboard();
    // A touch of the window: the on-screen keyboard's when it takes it,
    // else the touch device's.
    void OfferTouch(const TouchEvent& event);
    bool HasWindow() const { return window != nullptr; }
    bool HasContext() const { return context != nullptr; }

    int32_t AppOrientation = kAnyOrientation;
    float FrameRate = 30.0f;
    int32_t DisplayOrientation = -1;

private:
    // Takes, for the rest of the process's life, the folders a copy of the
    // program at the path writes in: its runtime folder (the modules' data,
    // the saved game) and the working folder (the log). False when another
    // copy holds either: the reason is printed on the standard error stream,
    // and nothing in either folder has been touched. A folder that cannot be
    // locked is used unlocked, its reason left in unlocked for the log;
    // runtimeHeld tells whether the runtime folder was taken.
    static bool HoldFolders(const char* path, String& unlocked, bool& runtimeHeld);
    // One event; false when it asks the application to exit.
    bool HandleEvent(const void* event);
    // Pauses the game and waits for the window to come back (true: the
    // game's pause as it was, the time away left out of the next update) or
    // for the exit request (false).
    bool WaitWhileInactive();
    // Every touch, button and key held on the window cancelled: every
    // device's handlers drop what was held and act on nothing, the
    // on-screen keyboard types nothing, and the devices forget it.
    void CancelEverythingHeld();
    // The drawable size becomes the Screen's and the System's.
    void TakeDrawableSize();
    void HandleKey(const void* event);
    void HandlePointer(const void* event);
    // A touch of the pointer (id 0) at a window point.
    void OfferPointer(int32_t kind, int32_t x, int32_t y);
    void HandleFinger(const void* event);

    FileResources files;
    BBTouch touch;
    BBSound sound;
    BBKeyboard keyboard;
    // Shown and hidden through the keyboard device's platform hook.
    VirtualKeyboard screenKeyboard{keyboard};
    BBKeyboard::VirtualKeyboardHook formerHook = nullptr;
    // SDL_Window and SDL_GLContext: SDL stays in the source file.
    void* window = nullptr;
    void* context = nullptr;
    // The angle the window was last made for.
    int32_t surfaceAngle = -1;
    bool hasSurface = false;
    bool videoStarted = false;
    bool exitRequested = false;
    // Milliseconds.
    static constexpr uint32_t kQuitLookPeriod = 50;
    uint32_t lastQuitLook = 0;
    uint32_t lastUpdate = 0;
    uint32_t framePeriod = kFramePeriod;
    // When the last frame and the first were presented.
    uint32_t lastPresent = 0;
    uint32_t firstPresent = 0;
    uint32_t framesPresented = 0;
    PassClock* passClock = nullptr;
    // A press of the left button offered and not yet its release.
    bool pointerPressed = false;
    // SDL still holds down the left button let go while the window was
    // away, so it tells of no press until its release: a move with the
    // button really held, or that release, stands for the press.
    bool pressUnheard = false;
    // SDL's finger ids by the touch id they were given (index + 1).
    static constexpr int32_t kFingers = 10;
    int64_t fingers[kFingers] = {};
    bool fingerUsed[kFingers] = {};
};
