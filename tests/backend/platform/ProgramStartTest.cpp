// The program's start in a process of its own, as its entry makes it: the
// platform's System with every class of the engine over the content module
// as the build made it, on SDL's offscreen driver, its game started and
// ended at its first pass. The game is the engine's own: the platform's
// layer does not reach the game's, whose start the content's tests and the
// play-through look at.
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "backend/GLDriver.h"
#include "backend/platform/Blackberry.h"
#include "core/Console.h"
#include "object/ClassOrder.h"
#include "runtime/Game.h"

namespace {

// The engine's game, as the program's entry would make its own.
Game* MakeEngineGame() {
    return new Game("Started");
}

// The one error line a start here may log, of this test program's making:
// it lists the classes of its tests twice.
bool ListedTwiceByTheTests(const std::string& line) {
    return line == "**ERR** ClassList: more than one class list in group " +
                       std::to_string(static_cast<int32_t>(ClassGroup::kTests));
}

// The ring's error lines from its first line on (a start fills only the
// ring's beginning).
std::vector<std::string> ErrorsSinceTheFirstLine() {
    const TextRing& ring = Log().Ring();
    std::vector<std::string> errors;
    std::string line;
    for (int32_t p = 0; p < ring.writePosition; ++p) {
        const char c = ring.buffer[p];
        if (c == 0) {
            if (line.rfind("**ERR** ", 0) == 0) {
                errors.push_back(line);
            }
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return errors;
}

// Whether SDL's offscreen driver gives a GL ES context here.
bool OffscreenContext() {
    KeepGLDriverLoaded();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context) {
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return context != nullptr;
}

// Starts the program in a runtime folder of its own, as its entry does,
// and ends it at its first pass; exits 0 when the ring holds no error line
// of the program's making, else 1, saying which on the error stream.
[[noreturn]] void StartAsTheProgram() {
    namespace fs = std::filesystem;
    const std::string folder = ScratchFolder() + "start/";
    fs::create_directories(folder + "app/native");
    fs::create_directories(folder + "logs");
    fs::copy(TQ_CONTENT_MODULE, folder + "app/native/Resources", fs::copy_options::recursive);
    if (chdir(folder.c_str()) != 0) {
        std::exit(2);
    }
    Game::SetFactory(&MakeEngineGame);
    std::string path = folder + "tumblequince";
    char* arguments[] = {path.data(), nullptr};
    const Ref<Blackberry> system = Blackberry::CreateHolding(1, arguments);
    if (!system || !system->StartVideo()) {
        std::exit(2);
    }
    ProgramArguments given;
    given.count = 1;
    given.values = arguments;
    system->Init(given);
    Game* game = CurrentGame();
    if (!game || !system->HasContext()) {
        std::exit(2);
    }
    // The game's start ends in the System's loop: a quit waiting there ends
    // it at its first pass.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    game->Run(given);
    system->Exit();
    int unexpected = 0;
    for (const std::string& line : ErrorsSinceTheFirstLine()) {
        if (!ListedTwiceByTheTests(line)) {
            std::fprintf(stderr, "logged: %s\n", line.c_str());
            ++unexpected;
        }
    }
    std::fputs(unexpected == 0 ? "a clean start\n" : "errors at the start\n", stderr);
    std::exit(unexpected == 0 ? 0 : 1);
}

}  // namespace

TEST(ProgramStart, TheLogOfAStartFromItsFirstLineHoldsNoErrorLine) {
    if (!OffscreenContext()) {
        GTEST_SKIP() << "no GL ES context on the offscreen video driver";
    }
    // A process started afresh: its log begins with the classes' registration
    // before the entry runs.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAsTheProgram(), ::testing::ExitedWithCode(0), "a clean start");
    GTEST_FLAG_SET(death_test_style, style);
}
