/*
 * Drives the program by queuing SDL events and then running one system pass at a time, with this
 * object as the clock. Construction prepares the runtime folder and enters it, Start creates the
 * system and the game, and Exit shuts down and collects the logged errors, so the calls belong in
 * that order. Input helpers build on Press, Move and Release, while menu helpers search the widget
 * tree for an action, wait for it to settle and tap its middle. The searches read the interface's
 * current state, so they are repeated after passes instead of being kept.
 */
#include "ProgramRun.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Console.h"
#include "game/Tumblequince.h"
#include "game/interface/WobbleUI.h"
#include "object/Clock.h"
#include "runtime/Game.h"
#include "ui/Widget.h"
#include "ui/WidgetContainer.h"

namespace {

// Where the build put the content module.
const char kContentModule[] = TQ_CONTENT_MODULE;

// SDL_PushEvent gives 0 when a filter drops the event and a negative number on an error, so 1
// alone means queued. A failure is printed and the run goes on without that event.
void Push(SDL_Event& event) {
    if (SDL_PushEvent(&event) != 1) {
        std::fprintf(stderr, "play-through: an event was not queued: %s\n", SDL_GetError());
    }
}

Widget* FindIn(Widget* widget, int32_t command, int32_t value) {
    // The flag cuts off the whole branch: children of an off-screen container are not searched,
    // whatever their own flags say.
    if (!widget || (widget->Flags() & WidgetFlag::kOffScreen)) {
        return nullptr;
    }
    const WidgetAction& action = widget->Action();
    // A widget is tested before its children, so a container carrying the action itself wins over
    // a match inside it. An action without a target does not count, even when its id matches.
    if (action.target && action.id == command && (value == ProgramRun::kAnyValue || action.value == value)) {
        return widget;
    }
    if (WidgetContainer* container = ObjectCast<WidgetContainer>(widget)) {
        for (int32_t i = 0; i < container->Count(); ++i) {
            if (Widget* found = FindIn(container->At(i), command, value)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Extents are offsets from the widget's position. With X at 100 and extents from -10 to 31, the
// middle is 100 + 21 / 2 = 110, the half pixel being dropped.
void ProgramRun::Middle(const Widget& widget, int32_t point[2]) {
    int32_t min[2] = {0, 0};
    int32_t max[2] = {0, 0};
    widget.GetExtents(min, max);
    point[0] = widget.X() + (min[0] + max[0]) / 2;
    point[1] = widget.Y() + (min[1] + max[1]) / 2;
}

// The later paths are made by plain appending to folder, which is why it must end in a slash. They
// are also resolved after the working folder has changed, so the path should be absolute.
ProgramRun::ProgramRun(const std::string& folder_) : folder(folder_) {
    namespace fs = std::filesystem;
    const fs::path resources = fs::path(folder) / "app/native/Resources";
    // An existing Resources folder is kept as it is, so changed content reaches a used runtime
    // folder once its Resources is removed. The parent is created first because the copy does not
    // create missing parents.
    if (!fs::exists(resources)) {
        fs::create_directories(resources.parent_path());
        fs::copy(kContentModule, resources, fs::copy_options::recursive);
    }
    fs::create_directories(fs::path(folder) / "logs");
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "play-through: cannot enter %s\n", folder.c_str());
    }
}

ProgramRun::~ProgramRun() = default;

bool ProgramRun::Start() {
    // As the program's entry starts it, with the C library's generator at
    // its first seed, which the platform's seed is drawn from.
    Log();
    ::Game::SetFactory(&Tumblequince::Create);
    std::srand(1);
    const std::string path = folder + "tumblequince";
    // Arguments are passed as writable, null-terminated characters, as main receives them, hence a
    // copy with its own terminator. The buffer and the array live until Start returns.
    std::vector<char> argument(path.begin(), path.end());
    argument.push_back('\0');
    char* values[] = {argument.data(), nullptr};
    system = Blackberry::Create(1, values);
    system->SetPassClock(this);
    if (!system->StartVideo()) {
        return false;
    }
    ProgramArguments arguments;
    arguments.count = 1;
    arguments.values = values;
    system->Init(arguments);
    ::Game* game = CurrentGame();
    // Leaving here keeps running false, so a later Pass returns at once without touching the
    // system.
    if (!game || !system->HasContext()) {
        std::fprintf(stderr, "play-through: the program did not start\n");
        return false;
    }
    // The game's start-up; the frame loop is this run's.
    game->Run(arguments);
    running = true;
    return true;
}

bool ProgramRun::Pass() {
    if (!running) {
        return false;
    }
    // The clock moves before the system runs, so the pass sees its own time. It is a 32-bit count
    // of microseconds and wraps after about 71 minutes of simulated time.
    now += kPassTime;
    ++passes;
    running = system->Pass();
    // For a developer to look at: every so many passes a copy of the frame
    // buffer file of a virtual X server started with -fbdir.
    const char* every = std::getenv("TQ_PLAY_SCREENS");
    const char* frameBuffer = std::getenv("TQ_PLAY_FRAMEBUFFER");
    // Text that is no number reads as 0, and the test for more than 0 comes before the remainder
    // to keep it from dividing by zero. A value of 50 copies at passes 50, 100 and so on.
    if (every && frameBuffer && std::atoi(every) > 0 && passes % std::atoi(every) == 0) {
        // With an error code the copy does not throw when the file is missing, so a failed picture
        // leaves the run undisturbed.
        std::error_code ignored;
        std::filesystem::copy_file(frameBuffer, folder + "../tq_play_screen_" + std::to_string(passes) + ".xwd",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    const int32_t mode = UI().Mode();
    // Just repeats in a row are dropped: modes 1, 1, 2, 1 are kept as 1, 2, 1. A mode entered and
    // left within a single pass is not seen.
    if (modes.empty() || modes.back() != mode) {
        modes.push_back(mode);
    }
    return running;
}

// For 500 ms away with now at 1016000, the first reading gives 1016000 and the next 1516000.
// Clearing away makes the jump happen once.
uint32_t ProgramRun::Microseconds() {
    const uint32_t at = now;
    now += away;
    away = 0;
    return at;
}

void ProgramRun::PassAway(uint32_t milliseconds) {
    for (const uint8_t what : {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        Push(event);
    }
    // Both window events are already queued, so a single pass handles the going and the return.
    // Clearing away afterwards keeps an unread absence from leaking into a later pass.
    away = milliseconds * 1000u;
    Pass();
    away = 0;
}

void ProgramRun::Passes(int32_t count) {
    for (int32_t i = 0; i < count && Pass(); ++i) {
    }
}

void ProgramRun::Exit() {
    system->Exit();
    running = false;
    // The whole log, read back from its file.
    Log().CloseLogFile();
    std::ifstream log(folder + "logs/Console.txt");
    std::string line;
    std::string stage;
    while (std::getline(log, line)) {
        // The prefix is 22 characters long and must match what Note writes. Errors logged before
        // the first note get an empty stage.
        if (line.rfind("++LOG++ Play-through: ", 0) == 0) {
            stage = line.substr(22);
        } else if (line.find("**ERR** ") != std::string::npos) {
            errors.push_back(line + "   [" + stage + "]");
        }
    }
}

void ProgramRun::Note(const std::string& stage) {
    Log() << "++LOG++ " << "Play-through: " << stage.c_str() << EndLine;
    // Flushing at once keeps the last stage visible if the process dies in the passes that follow.
    std::printf("play-through: pass %d: %s\n", passes, stage.c_str());
    std::fflush(stdout);
}

// The cast is unchecked and the pointer is dereferenced, so this and UI need a successful Start,
// whose factory makes the game a Tumblequince.
Tumblequince& ProgramRun::Game() const {
    return *static_cast<Tumblequince*>(CurrentGame());
}

WobbleUI& ProgramRun::UI() const {
    return Game().Interface();
}

// The pass at the end puts a press and its release into separate passes, so the game gets to run
// between them.
void ProgramRun::PushButton(uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    event.button.type = type;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
    Pass();
}

void ProgramRun::Press(int32_t x, int32_t y) {
    PushButton(SDL_MOUSEBUTTONDOWN, x, y);
}

void ProgramRun::Release(int32_t x, int32_t y) {
    PushButton(SDL_MOUSEBUTTONUP, x, y);
}

void ProgramRun::Move(int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.which = 0;
    // The left button is reported as held whether or not a Press came before, so this describes a
    // drag, not a hovering pointer.
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
    Pass();
}

void ProgramRun::Tap(int32_t x, int32_t y) {
    Press(x, y);
    Release(x, y);
}

Widget* ProgramRun::FindCommand(int32_t command, int32_t value) const {
    return FindCommandIn(UI(), command, value);
}

void ProgramRun::WaitForInput(int32_t count) {
    for (int32_t i = 0; i < count && EngineClock()->realTime < UI().InputBlockedUntil; ++i) {
        Pass();
    }
}

bool ProgramRun::TapCommand(int32_t command, int32_t value, int32_t count) {
    return TapCommandIn(UI(), command, value, count);
}

bool ProgramRun::TapCommandAtOnce(int32_t command, int32_t value, int32_t count, int32_t& elapsed) {
    for (int32_t i = 0; i < count; ++i) {
        if (FindCommand(command, value)) {
            const int32_t shown = EngineClock()->realTime;
            // One pass for the menu to be laid out and drawn where it shows.
            Pass();
            // The widget is searched for again because the pass may have moved or removed it. With
            // the two passes of the tap, three passes, or 48 ms of this run's clock, lie between
            // showing and release.
            const Widget* widget = FindCommand(command, value);
            if (!widget) {
                return false;
            }
            int32_t point[2];
            Middle(*widget, point);
            Tap(point[0], point[1]);
            elapsed = EngineClock()->realTime - shown;
            return true;
        }
        Pass();
    }
    return false;
}

// Candidates are tried in order, starting at the upper middle: (480, 64) on a 960 by 640 screen.
// If widgets cover all five, point holds the last one tried.
void ProgramRun::FreePoint(int32_t point[2]) const {
    const int32_t width = system->ScreenWidth();
    const int32_t height = system->ScreenHeight();
    const float fractions[][2] = {{0.5f, 0.1f}, {0.9f, 0.5f}, {0.1f, 0.5f}, {0.5f, 0.9f}, {0.9f, 0.1f}};
    for (const auto& fraction : fractions) {
        point[0] = static_cast<int32_t>(fraction[0] * static_cast<float>(width));
        point[1] = static_cast<int32_t>(fraction[1] * static_cast<float>(height));
        if (!UI().FindWidgetAt(point, true, 0)) {
            return;
        }
    }
}

bool ProgramRun::WaitForMode(int32_t mode, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (UI().Mode() == mode) {
            return true;
        }
        if (!Pass()) {
            return false;
        }
    }
    // The mode is looked at once more because the last pass may have brought it; a count of 0 thus
    // tests the present mode.
    return UI().Mode() == mode;
}

void ProgramRun::TypeText(const std::string& text) {
    // One byte goes into each event, so the text should be plain ASCII; a multi-byte UTF-8
    // character would be split. The zeroed event supplies the terminator.
    for (const char c : text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.type = SDL_TEXTINPUT;
        event.text.text[0] = c;
        Push(event);
        Pass();
    }
}

void ProgramRun::PressKey(int32_t sdlKey) {
    for (const uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sdlKey;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKey);
        Push(event);
        Pass();
    }
}

void ProgramRun::Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t count) {
    Press(fromX, fromY);
    for (int32_t i = 1; i <= count; ++i) {
        // Multiplying before dividing spreads the rounding and lands the last move exactly on the
        // end. From 480 to 800 in 12 moves, the first goes to 480 + 320 / 12 = 506.
        Move(fromX + (toX - fromX) * i / count, fromY + (toY - fromY) * i / count);
    }
    Release(toX, toY);
}

Widget* ProgramRun::FindCommandIn(WidgetContainer& root, int32_t command, int32_t value) const {
    for (int32_t i = 0; i < root.Count(); ++i) {
        if (Widget* found = FindIn(root.At(i), command, value)) {
            return found;
        }
    }
    return nullptr;
}

bool ProgramRun::TapCommandIn(WidgetContainer& root, int32_t command, int32_t value, int32_t count) {
    int32_t point[2];
    if (!WaitForCommandIn(root, command, value, count, point)) {
        return false;
    }
    Tap(point[0], point[1]);
    return true;
}

bool ProgramRun::WaitForCommandIn(WidgetContainer& root, int32_t command, int32_t value, int32_t count,
                                  int32_t point[2]) {
    int32_t last[2] = {-1, -1};
    int32_t still = 0;
    for (int32_t i = 0; i < count; ++i) {
        Widget* widget = FindCommandIn(root, command, value);
        if (widget) {
            Middle(*widget, point);
            // Five repeats take six sightings at the same point, so a count below 6 is too short.
            // A pass in which the widget is missing leaves the tally as it was.
            still = point[0] == last[0] && point[1] == last[1] ? still + 1 : 0;
            last[0] = point[0];
            last[1] = point[1];
            // Standing still for a few passes: the menu's animation is over.
            if (still >= 5 && EngineClock()->realTime >= UI().InputBlockedUntil) {
                return true;
            }
        }
        Pass();
    }
    return false;
}

void ProgramRun::TapWidget(const Widget& widget) {
    int32_t point[2];
    Middle(widget, point);
    Tap(point[0], point[1]);
}

bool ProgramRun::ReachOpening(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t mode = UI().Mode();
        if (mode == WobbleUI::kHoleOpening) {
            return true;
        }
        // Looking for the button first avoids a long wait in TapCommand on a dialog without one.
        // That call runs passes of its own, so count limits the rounds here, not the total passes.
        if ((mode == WobbleUI::kDialog || mode == WobbleUI::kPlayDialog) &&
            FindCommand(WobbleUI::kEnterMode, WobbleUI::kHoleOpening)) {
            TapCommand(WobbleUI::kEnterMode, WobbleUI::kHoleOpening);
            continue;
        }
        Pass();
    }
    return UI().Mode() == WobbleUI::kHoleOpening;
}

bool ProgramRun::TapIntoPlay() {
    WaitForInput();
    Passes(20);
    int32_t free[2];
    // The point is chosen after the waiting, since widgets may still have moved over it before.
    FreePoint(free);
    Tap(free[0], free[1]);
    return WaitForMode(WobbleUI::kPlaying, 60);
}

bool ProgramRun::OpenInEditor(int32_t course, int32_t hole) {
    if (!TapCommand(WobbleUI::kCourseEditor)) {
        return false;
    }
    // TapCommand would also accept an icon whose middle lies beyond the window's edge, so the row
    // is scrolled first. The scrolling reports nothing; the tap after it decides the result.
    RevealInRow(WobbleUI::kEditCourse, course);
    if (!TapCommand(WobbleUI::kEditCourse, course)) {
        return false;
    }
    RevealInRow(WobbleUI::kEditStunt, hole);
    return TapCommand(WobbleUI::kEditStunt, hole);
}

void ProgramRun::RevealInRow(int32_t command, int32_t value) {
    const int32_t width = system->ScreenWidth();
    for (int32_t drags = 0; drags < 8; ++drags) {
        // Until an icon of the row shows and stands still.
        int32_t last[2] = {-1, -1};
        int32_t still = 0;
        for (int32_t i = 0; i < 300 && still < 5; ++i) {
            if (const Widget* shown = FindCommand(command)) {
                int32_t at[2];
                Middle(*shown, at);
                still = at[0] == last[0] && at[1] == last[1] ? still + 1 : 0;
                last[0] = at[0];
                last[1] = at[1];
            }
            Pass();
        }
        const Widget* shown = FindCommand(command);
        if (!shown) {
            return;
        }
        int32_t at[2];
        // Values are taken to rise from left to right: when the first icon found has a lower value
        // than the wanted one, the row is dragged left to bring on higher ones.
        int32_t step = shown->Action().value < value ? -width / 3 : width / 3;
        if (const Widget* wanted = FindCommand(command, value)) {
            Middle(*wanted, at);
            if (at[0] > 0 && at[0] < width) {
                return;
            }
            // A found icon gives the direction by its position instead. On a 960-wide screen, one
            // at 1200 gives a step of -320, a drag from 480 to 160.
            step = at[0] < width / 2 ? width / 3 : -width / 3;
        }
        Middle(*shown, at);
        Drag(width / 2, at[1], width / 2 + step, at[1], 12);
        Passes(90);
    }
}
