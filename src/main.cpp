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
    // Before anything touches the runtime folder or the log: a second copy
    // on them would empty the first copy's log and take its save's
    // temporary file for one a killed save left.
    String unlocked;
    if (!Blackberry::HoldFolders(Blackberry::ProgramPath(argc, argv), unlocked)) {
        return Blackberry::kFoldersInUse;
    }
    Game::SetFactory(&Tumblequince::Create);
    Ref<Blackberry> system = Blackberry::Create(argc, argv);
    if (!unlocked.IsEmpty()) {
        Log() << "**ERR** " << unlocked << EndLine;
    }
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    return system->Main(arguments);
}
