// The program: the platform's System runs the engine's start-up, the game's
// frame loop and the shut-down, one copy at a time in a runtime folder.
#include <cstdlib>
#include <cstring>

#include "backend/platform/Blackberry.h"
#include "core/Console.h"
#include "game/Tumblequince.h"

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// The log's traces ("--DBG-- " lines) are a developer's: a debug build
// keeps them, a release build only when TQ_LOG_DEBUG=1 asks for them.
bool DebugLinesWanted() {
    const char* asked = std::getenv("TQ_LOG_DEBUG");
    return kDebugBuild || (asked && std::strcmp(asked, "1") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    Log().SetDebugLines(DebugLinesWanted());
    Game::SetFactory(&Tumblequince::Create);
    // Its folders held before anything touches them: a second copy on them
    // would empty the first copy's log and take its save's temporary file
    // for one a killed save left.
    Ref<Blackberry> system = Blackberry::CreateHolding(argc, argv);
    if (!system) {
        return Blackberry::kFoldersInUse;
    }
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    return system->Main(arguments);
}
