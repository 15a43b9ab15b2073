// The program: the platform's System runs the engine's start-up, the game's
// frame loop and the shut-down.
#include "backend/platform/Blackberry.h"
#include "core/Console.h"
#include "game/Tumblequince.h"

int main(int argc, char** argv) {
    Log();
    Game::SetFactory(&Tumblequince::Create);
    Ref<Blackberry> system = Blackberry::Create(argc, argv);
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    return system->Main(arguments);
}
