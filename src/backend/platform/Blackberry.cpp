#include "backend/platform/Blackberry.h"

#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "backend/gles/GLESRenderTarget.h"
#include "backend/platform/FolderLock.h"
#include "core/Console.h"
#include "core/Random.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "runtime/Game.h"
#include "ui/InputDevice.h"
#include "ui/InputHandler.h"

namespace {

PropertyInfo* appOrientationInfo = nullptr;
PropertyInfo* displayOrientationInfo = nullptr;

SDL_Window* AsWindow(void* window) {
    return static_cast<SDL_Window*>(window);
}

const SDL_Event& AsEvent(const void* event) {
    return *static_cast<const SDL_Event*>(event);
}

// The System whose on-screen keyboard the keyboard device shows: the
// platform's hook is a plain function.
Blackberry* keyboardOwner = nullptr;

void ShowScreenKeyboard(bool show) {
    if (!keyboardOwner) {
        return;
    }
    VirtualKeyboard& shown = keyboardOwner->ScreenKeyboard();
    if (show) {
        shown.Show();
    } else {
        shown.Hide();
    }
}

uint32_t SDLToldButtons() {
    return SDL_GetMouseState(nullptr, nullptr);
}

uint32_t SDLHeldButtons() {
    return SDL_GetGlobalMouseState(nullptr, nullptr);
}

Blackberry::ButtonsQuery toldButtons = &SDLToldButtons;
Blackberry::ButtonsQuery heldButtons = &SDLHeldButtons;

// What a folder is to this copy, for the line that tells why it ends.
enum class FolderRole { kRuntime, kRuntimeAndWorking, kWorking };

const char* RoleText(FolderRole role) {
    switch (role) {
        case FolderRole::kRuntime:
            return "the runtime folder, which holds this copy's saved game";
        case FolderRole::kRuntimeAndWorking:
            return "the runtime folder, which holds this copy's saved game and its log";
        case FolderRole::kWorking:
            break;
    }
    return "the working folder, where this copy's log would go";
}

// Takes the folder ("": the working folder) for the rest of the process's
// life; false, said on the terminal, when another copy holds it. A folder
// that cannot be locked is let be, its reason added to unlocked.
bool HoldFolder(FolderLock& lock, const char* folder, FolderRole role, String& unlocked) {
    const FolderLock::Result result = lock.Take(folder);
    lock.KeepForLife();
    if (result == FolderLock::Result::kTaken) {
        return true;
    }
    char* full = realpath(*folder ? folder : ".", nullptr);
    char text[PATH_MAX + 512];
    if (result == FolderLock::Result::kHeldElsewhere) {
        // The other copy may keep its saved game there or only its log:
        // what the folder is to this copy is what this copy knows.
        std::snprintf(text, sizeof text,
                      "Another copy of the program is running in \"%s\", %s; this copy ends without touching it "
                      "(one copy at a time in a folder: close the other first)",
                      full ? full : folder, RoleText(role));
        std::fprintf(stderr, "**ERR** %s\n", text);
    } else {
        std::snprintf(text, sizeof text,
                      "Unable to lock the folder \"%s\" (%s): a second copy of the program started on it is not "
                      "stopped",
                      full ? full : folder, std::strerror(lock.Error()));
        unlocked = unlocked.IsEmpty() ? String::Copy(text) : unlocked + "; " + text;
    }
    std::free(full);
    return result != FolderLock::Result::kHeldElsewhere;
}

}  // namespace

Blackberry::Blackberry(const String& runtimeDirectory, const String& logDirectory)
    : OpenGLES(runtimeDirectory, logDirectory), files(runtimeDirectory) {
    Log() << "--DBG-- " << Log().IndentText() << "Creating Blackberry@" << static_cast<const void*>(this) << EndLine;
    // Members: no reference let go elsewhere may delete them.
    touch.AddRef();
    keyboard.AddRef();
    sound.AddRef();
    AddDevice(&touch);
    CurrentPointerDevice() = &touch;
    AddDevice(&keyboard);
    CurrentKeyboardDevice() = &keyboard;
    keyboardOwner = this;
    formerHook = BBKeyboard::SetVirtualKeyboardHook(&ShowScreenKeyboard);
    lastUpdate = Microseconds();
}

Blackberry::~Blackberry() {
    Log() << "--DBG-- " << Log().IndentText() << "Destroying Blackberry@" << static_cast<const void*>(this)
          << EndLine;
    if (CurrentPointerDevice() == &touch) {
        CurrentPointerDevice() = nullptr;
    }
    if (CurrentKeyboardDevice() == &keyboard) {
        CurrentKeyboardDevice() = nullptr;
    }
    if (keyboardOwner == this) {
        keyboardOwner = nullptr;
        BBKeyboard::SetVirtualKeyboardHook(formerHook);
    }
    devices.Clear();
    if (context) {
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        SDL_DestroyWindow(AsWindow(window));
    }
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

const char* Blackberry::ProgramPath(int32_t argc, char** argv) {
    return argc > 0 && argv && argv[0] ? argv[0] : "./";
}

bool Blackberry::HoldFolders(const char* path, String& unlocked, bool& runtimeHeld) {
    // Never let go by the program: the system lets them go when it ends,
    // after the last line it writes to the log.
    static FolderLock runtimeLock;
    static FolderLock workingLock;
    const String runtime = RuntimeFolder(path);
    const std::string folder(runtime.IsEmpty() ? "" : runtime.Text(), static_cast<size_t>(runtime.Length()));
    // Started from its own folder, the program's two folders are one, taken
    // (or found unlockable) once.
    const bool oneFolder = FolderLock::SameFolder(folder.c_str(), "");
    const bool held = HoldFolder(runtimeLock, folder.c_str(),
                                 oneFolder ? FolderRole::kRuntimeAndWorking : FolderRole::kRuntime, unlocked);
    runtimeHeld = runtimeLock.Held();
    return held && (oneFolder || HoldFolder(workingLock, "", FolderRole::kWorking, unlocked));
}

Blackberry* Blackberry::Create(int32_t argc, char** argv) {
    const char* path = ProgramPath(argc, argv);
    // Nothing here a user acts on: the log keeps it, the terminal stays quiet.
    Log() << "++LOG++ " << "Path is " << path << EndLine;
    return new Blackberry(RuntimeFolder(path), String::Wrap("logs/"));
}

Blackberry* Blackberry::CreateHolding(int32_t argc, char** argv) {
    String unlocked;
    bool runtimeHeld = false;
    if (!HoldFolders(ProgramPath(argc, argv), unlocked, runtimeHeld)) {
        return nullptr;
    }
    Blackberry* system = Create(argc, argv);
    if (!unlocked.IsEmpty()) {
        // Whole: two folders' full paths may run past a string's usual share
        // of a line.
        (Log() << "**ERR** ").AppendWholeString(unlocked) << EndLine;
    }
    system->SetRuntimeFolderShared(!runtimeHeld);
    return system;
}

String Blackberry::RuntimeFolder(const char* path) {
    const int32_t length = path ? static_cast<int32_t>(std::strlen(path)) : 0;
    for (int32_t i = length - 1; i >= 1; --i) {
        if (path[i] == '/' || path[i] == '\\') {
            return String::Copy(path, i + 1);
        }
    }
    return String();
}

Class* Blackberry::StaticClass() {
    // Its parent in the registry is the System: data never names the GL
    // layer between them.
    ClassOrder::Ensure();
    static Class record("Blackberry", sizeof(Blackberry), System::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        appOrientationInfo = new PropertyInfo("AppOrientation", T::kEnum, F::kTransient | F::kNotify,
                                              MemberOffset(&Blackberry::AppOrientation), &record);
        appOrientationInfo->AddEnumerator("Any", kAnyOrientation);
        appOrientationInfo->AddEnumerator("Landscape", kLandscape);
        appOrientationInfo->AddEnumerator("Portrait", kPortrait);
        new PropertyInfo("FrameRate", T::kReal, 0, MemberOffset(&Blackberry::FrameRate), &record);
        displayOrientationInfo = new PropertyInfo("DisplayOrientation", T::kInteger, F::kNotify,
                                                  MemberOffset(&Blackberry::DisplayOrientation), &record);
    }
    return &record;
}

void Blackberry::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(displayOrientationInfo)) {
        // The field already holds the written angle; the surface's angle is
        // the one it was last made for.
        const int32_t requested = DisplayOrientation;
        DisplayOrientation = surfaceAngle;
        CreateWindowSurface(requested, false);
        return;
    }
    if (handle.Is(appOrientationInfo)) {
        CreateWindowSurface(DisplayOrientation, true);
        return;
    }
    OpenGLES::SetProperty(handle, value);
}

int32_t Blackberry::PolicyAngle(int32_t appOrientation, int32_t angle, bool force) {
    switch (appOrientation) {
        case kAnyOrientation:
            if (angle == 0 || angle == 90 || angle == 180 || angle == 270) {
                return angle;
            }
            return force ? 0 : -1;
        case kLandscape:
            if (angle == 0 || angle == 180) {
                return angle;
            }
            return force ? 0 : -1;
        case kPortrait:
            return force ? 90 : -1;
        default:
            return angle;
    }
}

bool Blackberry::CreateWindowSurface(int32_t requested, bool force) {
    const int32_t angle = PolicyAngle(AppOrientation, requested, force);
    if (angle < 0) {
        return false;
    }
    if (angle == DisplayOrientation) {
        return true;
    }
    const int32_t turn = angle > DisplayOrientation ? angle - DisplayOrientation : DisplayOrientation - angle;
    if (turn == 90 || turn == 270 || !hasSurface) {
        int32_t width = kWindowWidth;
        int32_t height = kWindowHeight;
        if (window) {
            SDL_GetWindowSize(AsWindow(window), &width, &height);
        }
        const bool upright = angle == 0 || angle == 180;
        const bool sideways = angle == 90 || angle == 270;
        if ((upright && height > width) || (sideways && width > height)) {
            const int32_t w = width;
            width = height;
            height = w;
        }
        if (window) {
            SDL_SetWindowSize(AsWindow(window), width, height);
            if (context && SDL_GL_MakeCurrent(AsWindow(window), context) == 0) {
                hasSurface = true;
                SDL_GL_SetSwapInterval(1);
            } else {
                Log() << "**ERR** " << "Unable to create WindowSurface" << EndLine;
            }
        }
        TakeDrawableSize();
    }
    DisplayOrientation = angle;
    surfaceAngle = angle;
    return true;
}

void Blackberry::TakeDrawableSize() {
    int32_t width = kWindowWidth;
    int32_t height = kWindowHeight;
    if (window) {
        SDL_GL_GetDrawableSize(AsWindow(window), &width, &height);
    }
    if (screen) {
        screen->Width = width;
        screen->Height = height;
        screen->Depth = 0;
    }
    SetScreenSize(width, height, Angle(0));
    RenderTarget::ResizeAll();
}

bool Blackberry::StartVideo() {
    if (videoStarted) {
        return true;
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked || !*asked) {
        // Left to itself SDL falls back to its offscreen driver without a
        // word, and the program would draw unseen as fast as it can. Wayland
        // is tried only where a compositor is named: looking for one outside
        // a desktop session complains on the terminal.
        const bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("WAYLAND_SOCKET");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            display = std::getenv("WAYLAND_DISPLAY");
        }
        char reason[512];
        if (display && *display) {
            std::snprintf(reason, sizeof reason, "the display \"%s\" does not open", display);
        } else {
            std::snprintf(reason, sizeof reason, "no display is set (DISPLAY and WAYLAND_DISPLAY are empty)");
        }
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Unable to get EGL Display: %s (%s); to run without a screen, start it under a virtual X "
                      "server: xvfb-run scripts/play",
                      reason, SDL_GetError());
        Log() << "**ERR** " << text << EndLine;
        std::fprintf(stderr, "**ERR** %s\n", text);
        return false;
    }
    videoStarted = true;
    Log() << "++LOG++ " << "Video driver: " << SDL_GetCurrentVideoDriver() << EndLine;
    return true;
}

int32_t Blackberry::Main(const ProgramArguments& arguments) {
    if (!StartVideo()) {
        return kNoDisplay;
    }
    return OpenGLES::Main(arguments);
}

bool Blackberry::OpenWindow() {
    Log() << "--DBG-- " << Log().IndentText() << "Entering Blackberry::Init()" << EndLine;
    if (!StartVideo()) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("Tumblequince", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWindowWidth,
                              kWindowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        Log() << "**ERR** " << "Unable to create EGL Config" << EndLine;
        return false;
    }
    context = SDL_GL_CreateContext(AsWindow(window));
    if (!context) {
        Log() << "**ERR** " << "Unable to create EGL Context" << EndLine;
    }
    if (screen) {
        screen->DPI = 169.333f;
    }
    CreateWindowSurface(0, true);
    if (!context) {
        return false;
    }
    CheckError("after surface setup");
    InitGL();
    return true;
}

void Blackberry::Init(const ProgramArguments& arguments) {
    OpenWindow();
    // The C library's generator is never seeded: the seed is the same on
    // every run.
    const float seed = static_cast<float>(std::rand());
    uint32_t bits = 0;
    std::memcpy(&bits, &seed, sizeof(bits));
    RandomSeed = bits;
    System::Init(arguments);
    if (GLESRenderTarget* target = screen ? static_cast<GLESRenderTarget*>(screen.Get()) : nullptr) {
        if (target->IsA(GLESRenderTarget::StaticClass())) {
            target->MarkScreenReady();
        }
    }
    CheckError("after Blackberry::Init");
}

void Blackberry::RequestExit() {
    exitRequested = true;
}

bool Blackberry::QuitRequested() {
    if (exitRequested) {
        return true;
    }
    if (!videoStarted) {
        return false;
    }
    // The wall clock: a test's pass clock stands still inside a frame.
    const uint32_t now = SDL_GetTicks();
    if (now - lastQuitLook < kQuitLookPeriod) {
        return false;
    }
    lastQuitLook = now;
    // Pumping queues the window's events (and a signal's quit) without
    // handling any: the loop still drains them in order.
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

bool Blackberry::Draw(bool fireRender) {
    if (fireRender) {
        FireRender();
        if (context && screenKeyboard.IsVisible()) {
            // Over everything the frame drew, as the tablet's own keyboard.
            SetViewport(&ScreenViewport());
            ScreenKeyboard().Draw(*this);
        }
    }
    if (window) {
        SDL_GL_SwapWindow(AsWindow(window));
    }
    // The swap interval of 1 ties frames to the display's refresh only
    // where the display honours it; a virtual X server or a compositor with
    // vsync off returns at once, and the loop would take a core drawing
    // frames nobody sees.
    uint32_t now = Microseconds();
    if (framesPresented == 0) {
        firstPresent = now;
    } else if (const uint32_t wait = FrameWait(lastPresent, now, framePeriod)) {
        const timespec rest{static_cast<time_t>(wait / 1000000u), static_cast<long>(wait % 1000000u) * 1000};
        nanosleep(&rest, nullptr);
        now = Microseconds();
    }
    lastPresent = now;
    ++framesPresented;
    CheckError("after Blackberry::Draw");
    return true;
}

uint32_t Blackberry::FrameWait(uint32_t last, uint32_t now, uint32_t period) {
    const uint32_t elapsed = now - last;
    return elapsed < period ? period - elapsed : 0;
}

void Blackberry::Exit() {
    Log() << "++LOG++ " << "Blackberry::Exit()" << EndLine;
    if (framesPresented > 1) {
        Log() << "++LOG++ " << "Presented " << framesPresented << " frames in "
              << (lastPresent - firstPresent) / 1000u << " ms" << EndLine;
    }
    touch.RemoveAllHandlers();
    System::Exit();
    // The surface goes first, then the context.
    if (window) {
        SDL_GL_MakeCurrent(AsWindow(window), nullptr);
        SDL_DestroyWindow(AsWindow(window));
        window = nullptr;
        hasSurface = false;
    }
    if (context) {
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }
}

void Blackberry::OpenWebpage(const String&) {}

int32_t Blackberry::Update(uint32_t now) {
    const int32_t elapsed = static_cast<int32_t>((now - lastUpdate) / 1000u);
    if (elapsed <= 10) {
        return 0;
    }
    lastUpdate = now;
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        devices[i]->Poll();
    }
    if (Game* game = CurrentGame()) {
        game->Tick(elapsed);
    }
    return elapsed;
}

void Blackberry::MainLoop() {
    // An exit asked for during start-up (a content script's Exit) stands:
    // the loop then ends before its first pass.
    if (passClock) {
        return;
    }
    while (!exitRequested && Pass()) {
    }
}

bool Blackberry::Pass() {
    if (!DrainEvents()) {
        return false;
    }
    Update(Microseconds());
    Draw(true);
    return true;
}

void Blackberry::SetPassClock(PassClock* clock) {
    passClock = clock;
    framePeriod = clock ? 0 : kFramePeriod;
    lastUpdate = Microseconds();
}

bool Blackberry::DrainEvents() {
    if (!videoStarted) {
        return true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!HandleEvent(&event)) {
            return false;
        }
    }
    return true;
}

bool Blackberry::HandleEvent(const void* raw) {
    const SDL_Event& event = AsEvent(raw);
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    return WaitWhileInactive();
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    TakeDrawableSize();
                    return true;
                default:
                    return true;
            }
        case SDL_TEXTINPUT:
            for (const char* c = event.text.text; *c; ++c) {
                if (*c >= 32 && *c <= 126) {
                    keyboard.KeyPressed(*c);
                }
            }
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(raw);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            HandlePointer(raw);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(raw);
            return true;
        default:
            return true;
    }
}

bool Blackberry::WaitWhileInactive() {
    // The time away is none of the game's: the frame under way when the
    // window went goes on from where it was once it is back, so the first
    // update carries one frame's time, not the wait into a flight's time.
    const uint32_t wentAway = Microseconds();
    // The releases of what is held on the window come, if at all, while
    // the loop waits below, which hears nothing but the window: a finger
    // kept down for good would make every later touch a second finger. Nor
    // is what was held let go as a release there: the system took the
    // touch, so a button held or a key is not pressed and a pull not shot.
    // Everything held is cancelled, as touch screens cancel touches.
    CancelEverythingHeld();
    // A game the player had paused stays paused behind its menu: only the
    // pause the window's going made is undone.
    bool wasPaused = false;
    if (Game* game = CurrentGame()) {
        wasPaused = game->IsPaused();
        game->SetPaused(true);
    }
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) {
            return false;
        }
        if (event.type != SDL_WINDOWEVENT) {
            continue;
        }
        const uint8_t what = event.window.event;
        if (what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_SHOWN ||
            what == SDL_WINDOWEVENT_RESTORED) {
            lastUpdate += Microseconds() - wentAway;
            // A button let go while the window was away (unmapped, so the
            // release went elsewhere) is still down for SDL, which will drop
            // the next press as no change and tell only of its release.
            pressUnheard = (toldButtons() & SDL_BUTTON_LMASK) != 0 && (heldButtons() & SDL_BUTTON_LMASK) == 0;
            if (Game* game = CurrentGame()) {
                game->SetPaused(wasPaused);
            }
            return true;
        }
    }
    // The event queue broke down: nothing will wake the program again.
    return false;
}

void Blackberry::CancelEverythingHeld() {
    screenKeyboard.CancelAll();
    for (int32_t i = devices.Count() - 1; i >= 0; --i) {
        devices[i]->CancelAll();
    }
    pointerPressed = false;
    // A finger's own events that come later name a finger no longer
    // followed, and are dropped; a release of the pointer finds no touch.
    for (bool& used : fingerUsed) {
        used = false;
    }
}

void Blackberry::SetButtonQueries(ButtonsQuery told, ButtonsQuery held) {
    toldButtons = told ? told : &SDLToldButtons;
    heldButtons = held ? held : &SDLHeldButtons;
}

int32_t Blackberry::OfferedKey(int32_t symbol, int32_t modifiers) {
    const bool control = (modifiers & KMOD_CTRL) != 0;
    switch (symbol) {
        case SDLK_BACKSPACE:
            return kKeyBackspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kKeyEnter;
        case SDLK_UP:
            return kKeyUp;
        case SDLK_DOWN:
            return kKeyDown;
        case SDLK_LEFT:
            return kKeyLeft;
        case SDLK_RIGHT:
            return kKeyRight;
        case SDLK_F1:
            return kKeyF1;
        case SDLK_F2:
            return kKeyF2;
        case SDLK_F3:
            return kKeyF3;
        case SDLK_z:
            return control ? kKeyUndo : 0;
        case SDLK_y:
            return control ? kKeyRedo : 0;
        default:
            return 0;
    }
}

int32_t Blackberry::HeldKey(int32_t symbol) {
    if (symbol == SDLK_LSHIFT || symbol == SDLK_RSHIFT) {
        return kKeyShift;
    }
    const int32_t offered = OfferedKey(symbol, 0);
    if (offered != 0) {
        return offered;
    }
    if (symbol >= 32 && symbol <= 126) {
        return symbol;
    }
    return -1;
}

void Blackberry::HandleKey(const void* raw) {
    const SDL_KeyboardEvent& key = AsEvent(raw).key;
    const int32_t symbol = key.keysym.sym;
    const bool down = key.type == SDL_KEYDOWN;
    keyboard.SetHeld(HeldKey(symbol), down);
    if (!down) {
        return;
    }
    if (symbol == SDLK_ESCAPE) {
        // Escape stands in for the user closing the on-screen keyboard.
        screenKeyboard.Dismiss();
        return;
    }
    const int32_t offered = OfferedKey(symbol, key.keysym.mod);
    if (offered != 0) {
        keyboard.KeyPressed(offered);
    }
}

void Blackberry::HandlePointer(const void* raw) {
    const SDL_Event& event = AsEvent(raw);
    if (event.button.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    if (event.type == SDL_MOUSEMOTION) {
        if ((event.motion.state & SDL_BUTTON_LMASK) == 0) {
            return;
        }
        if (pressUnheard && !pointerPressed) {
            // Every move carries the button SDL still holds; the window
            // system tells whether it is held now, which speaks for this move
            // only when no later one waits. Held, the press is here.
            SDL_Event later;
            if (SDL_PeepEvents(&later, 1, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP) > 0 ||
                (heldButtons() & SDL_BUTTON_LMASK) == 0) {
                return;
            }
            OfferPointer(TouchEvent::kPress, event.motion.x, event.motion.y);
            return;
        }
        OfferPointer(TouchEvent::kMove, event.motion.x, event.motion.y);
        return;
    }
    if (event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    const bool press = event.type == SDL_MOUSEBUTTONDOWN;
    if (pressUnheard) {
        // SDL's button is the real one again from here on.
        pressUnheard = false;
        if (!press && !pointerPressed) {
            OfferPointer(TouchEvent::kPress, event.button.x, event.button.y);
        }
    }
    OfferPointer(press ? TouchEvent::kPress : TouchEvent::kRelease, event.button.x, event.button.y);
}

void Blackberry::OfferPointer(int32_t kind, int32_t x, int32_t y) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    if (window) {
        SDL_GetWindowSize(AsWindow(window), &width, &height);
        SDL_GL_GetDrawableSize(AsWindow(window), &drawableWidth, &drawableHeight);
    }
    const auto toDrawable = [&](int32_t value, int32_t size, int32_t drawable) {
        return size > 0 ? static_cast<int32_t>(static_cast<int64_t>(value) * drawable / size) : value;
    };
    TouchEvent touchEvent;
    touchEvent.kind = kind;
    touchEvent.x = toDrawable(x, width, drawableWidth);
    touchEvent.y = toDrawable(y, height, drawableHeight);
    touchEvent.id = 0;
    if (kind == TouchEvent::kPress) {
        pointerPressed = true;
    } else if (kind == TouchEvent::kRelease) {
        pointerPressed = false;
    }
    OfferTouch(touchEvent);
}

void Blackberry::HandleFinger(const void* raw) {
    const SDL_TouchFingerEvent& finger = AsEvent(raw).tfinger;
    int32_t slot = -1;
    for (int32_t i = 0; i < kFingers; ++i) {
        if (fingerUsed[i] && fingers[i] == finger.fingerId) {
            slot = i;
            break;
        }
    }
    if (finger.type == SDL_FINGERDOWN && slot < 0) {
        for (int32_t i = 0; i < kFingers && slot < 0; ++i) {
            if (!fingerUsed[i]) {
                slot = i;
                fingerUsed[i] = true;
                fingers[i] = finger.fingerId;
            }
        }
    }
    if (slot < 0) {
        // A finger past the ones followed, or one never seen going down.
        return;
    }
    int32_t width = ScreenWidth();
    int32_t height = ScreenHeight();
    if (window) {
        SDL_GL_GetDrawableSize(AsWindow(window), &width, &height);
    }
    TouchEvent touchEvent;
    touchEvent.kind = finger.type == SDL_FINGERDOWN   ? TouchEvent::kPress
                      : finger.type == SDL_FINGERUP   ? TouchEvent::kRelease
                                                      : TouchEvent::kMove;
    touchEvent.x = static_cast<int32_t>(finger.x * static_cast<float>(width));
    touchEvent.y = static_cast<int32_t>(finger.y * static_cast<float>(height));
    touchEvent.id = slot + 1;
    if (finger.type == SDL_FINGERUP) {
        fingerUsed[slot] = false;
    }
    OfferTouch(touchEvent);
}

VirtualKeyboard& Blackberry::ScreenKeyboard() {
    screenKeyboard.Fit(ScreenWidth(), ScreenHeight());
    return screenKeyboard;
}

void Blackberry::OfferTouch(const TouchEvent& event) {
    VirtualKeyboard& onScreen = ScreenKeyboard();
    bool taken = false;
    switch (event.kind) {
        case TouchEvent::kPress:
            taken = onScreen.Press(event.id, event.x, event.y);
            break;
        case TouchEvent::kMove:
            taken = onScreen.Move(event.id, event.x, event.y);
            break;
        case TouchEvent::kRelease:
            taken = onScreen.Release(event.id, event.x, event.y);
            break;
        default:
            break;
    }
    if (!taken) {
        touch.Handle(event);
    }
}

void Blackberry::SetViewport(Viewport* target) {
    if (!target || !context) {
        return;
    }
    glViewport(target->x, target->y, target->width, target->height);
    glDepthRangef(target->depthNear, target->depthFar);
}

uint32_t Blackberry::Microseconds() {
    if (passClock) {
        return passClock->Microseconds();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t micro = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    return static_cast<uint32_t>(micro);
}

void Blackberry::SetModuleFolders(Module* module) {
    files.SetModuleFolders(module);
}

void Blackberry::ResetModule(Module* module) {
    files.ResetModule(module);
}

bool Blackberry::ResolveResource(Resource& record, int32_t flag) {
    return files.ResolveResource(record, flag);
}

void Blackberry::ListResources(Resource& request, Array<Resource>& list, bool unique) {
    files.ListResources(request, list, unique);
}

bool Blackberry::CopyResource(Resource& source, Resource& target) {
    return files.CopyResource(source, target);
}

bool Blackberry::RenameResource(Resource& record, const String& newName) {
    return files.RenameResource(record, newName);
}

bool Blackberry::DeleteResource(Resource& record, int32_t flag) {
    return files.DeleteResource(record, flag);
}
