// The soak through the real platform: the window, GL ES and OpenAL, the
// frame loop's passes run by the soak on a fixed 16 ms clock, presenting
// each frame at once. The GL names the back end holds join the figures.
// The frame count is the first argument (100,000 by default).
#include <SDL2/SDL.h>

#include <cstdio>

#include "Soak.h"
#include "backend/gles/GLNames.h"
#include "backend/platform/Blackberry.h"
#include "core/Console.h"
#include "game/Tumblequince.h"

namespace {

class GLSoak : public Soak {
public:
    explicit GLSoak(Blackberry& system_) : system(system_), clock(system_.Microseconds()) {
        system.SetLastUpdate(clock);
    }

protected:
    bool Frame() override {
        if (!system.DrainEvents()) {
            return false;
        }
        clock += kFrameMs * 1000u;
        system.Update(clock);
        system.Draw(true);
        return true;
    }

    // Mesa's llvmpipe keeps heaps of its own (compiled shader variants, the
    // binned scene, the tiles) that swing some 1.7 MB between cycle ends
    // without growing; 2 MB holds the swing, and the floor of the last
    // cycles against the first still catches growth.
    long ResidentSlackKb() const override { return kGLResidentSlackKb; }

    SoakFigures Measure() const override {
        SoakFigures figures = Soak::Measure();
        figures.glTextures = GLNames::Textures();
        figures.glBuffers = GLNames::Buffers();
        return figures;
    }

private:
    static constexpr long kGLResidentSlackKb = 2048;

    Blackberry& system;
    uint32_t clock;
};

int Play(const std::string& folder, int argc, char** argv) {
    const Ref<Blackberry> system =
        new Blackberry(String::Copy(folder.c_str()), String::Copy((folder + "logs/").c_str()));
    if (!system->StartVideo()) {
        return Blackberry::kNoDisplay;
    }
    system->SetFramePeriod(0);
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    system->Init(arguments);
    Tumblequince* game = Tumblequince::Active();
    if (!game || !system->HasContext()) {
        std::printf("soak: the game did not start on a GL context\n");
        return 1;
    }
    // The start-up ends in the System's loop: a quit waiting in the queue
    // ends it at once, and the soak runs the passes.
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    game->Run(arguments);
    GLSoak soak(*system);
    const int status = soak.Run(*game, Soak::FramesAsked(argc, argv, 100000));
    system->Exit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return Soak::Main(argc, argv, &Play);
}
