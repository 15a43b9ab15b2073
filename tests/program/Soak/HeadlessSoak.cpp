// The soak on the headless System, its sound on OpenAL Soft's null back end:
// the suite's run. The frame count is the first argument (10,000 by default).
#include <cstdio>

#include "Soak.h"
#include "backend/platform/BBSound.h"
#include "core/Console.h"
#include "game/Tumblequince.h"
#include "runtime/HeadlessPlatform.h"

#if defined(__SANITIZE_ADDRESS__)
// Freed memory waits in AddressSanitizer's quarantine before it is reused;
// at the default quarantine the resident size climbs for hundreds of
// megabytes whatever the game does. A quarantine the warm-up fills many
// times over keeps the resident size a measure of the game's own memory.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=1";
}
#endif

namespace {

// The headless platform with the platform's sound device, as the program's
// System holds it.
class SoundingHeadless : public HeadlessPlatform {
public:
    explicit SoundingHeadless(const std::string& folder)
        : HeadlessPlatform(String::Copy(folder.c_str()), String::Copy((folder + "logs/").c_str())) {
        sound.AddRef();
    }

private:
    BBSound sound;
};

class HeadlessSoak : public Soak {
public:
    explicit HeadlessSoak(HeadlessSystem& system_) : system(system_) {}

protected:
    bool Frame() override {
        system.Frame(kFrameMs);
        return true;
    }

private:
    HeadlessSystem& system;
};

int Play(const std::string& folder, int argc, char** argv) {
    const Ref<SoundingHeadless> system = new SoundingHeadless(folder);
    ProgramArguments arguments;
    arguments.count = argc;
    arguments.values = argv;
    system->Init(arguments);
    Tumblequince* game = Tumblequince::Active();
    if (!game) {
        std::printf("soak: the game did not start\n");
        return 1;
    }
    // The start-up ends in the System's loop, which runs no frames until
    // asked: the soak runs them.
    game->Run(arguments);
    HeadlessSoak soak(*system);
    const int status = soak.Run(*game, Soak::FramesAsked(argc, argv, 10000));
    system->Exit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return Soak::Main(argc, argv, &Play);
}
