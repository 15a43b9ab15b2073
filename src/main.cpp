// The program: the platform's System runs the engine's start-up, the game's
// frame loop and the shut-down.
#include "backend/platform/Blackberry.h"
#include "core/Console.h"
#include "runtime/Game.h"

int main(int argc, char** argv) {
    Log();
    // The engine's own game until the game's is written.
    Game::SetFactory([]() -> Game* { return new Game("Tumblequince"); });
    Ref<Blackberry> system = Blackberry::Create(argc, argv);
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    return system->Main(arguments);
}
