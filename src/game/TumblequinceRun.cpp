// The game's start-up, up to the frame loop, and the holes that play behind
// the title screen.
#include <algorithm>

#include "audio/SoundSystem.h"
#include "game/ParticlePresets.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "persist/Module.h"
#include "runtime/System.h"
#include "ui/TouchMouse.h"

namespace {

// Screens are sized between these diagonals, in inches.
constexpr float kSmallScreen = 3.0f;
constexpr float kLargeScreen = 8.0f;
// A density at or below this is no density.
constexpr float kLeastDensity = 0.00001f;
// The density the touch tuning was made for.
constexpr float kTunedDensity = 163.0f;

// Every kind but the default one may be written to "User".
constexpr uint32_t kUserWritableKinds = ~1u;

}  // namespace

void Tumblequince::SizeForScreen(int32_t width, int32_t height, float dpi) {
    float inches = 0.0f;
    if (dpi > kLeastDensity) {
        inches = std::max(static_cast<float>(width) / dpi, static_cast<float>(height) / dpi);
    }
    inches = std::min(std::max(inches, kSmallScreen), kLargeScreen);
    // 0 for the smallest screen, 1 for the largest.
    const float e = (inches - kSmallScreen) / (kLargeScreen - kSmallScreen);
    sensitivity = 2.5f * (1.0f - 0.25f * e);
    if (dpi != 0.0f) {
        sensitivity *= kTunedDensity / dpi;
    }
    playCamera.MinZoom = 4.0f + 3.5f * e;
    playCamera.FocusZoom[0] = 4.0f + e;
    playCamera.FocusZoom[1] = 6.5f + 5.5f * e;
    defaultZoom = playCamera.currentDistance;
    defaultFrameZoom = playCamera.FrameZoom;
}

void Tumblequince::Run(const ProgramArguments&) {
    Interface().ShowSplash();
    Interface().SetMode(WobbleUI::kResumeOffer);

    const Ref<Module> user = new Module(String::Wrap("User"), kUserWritableKinds, true);
    Module::Load(user.Get(), 0);

    System* system = CurrentSystem().Get();
    const RenderTarget* screen = system ? system->Screen() : nullptr;
    if (screen) {
        SizeForScreen(screen->Width, screen->Height, screen->DPI);
    } else {
        SizeForScreen(0, 0, 0.0f);
    }

    FindCharacters();
    ScanArchive();
    if (system) {
        system->LoadObject(String::Wrap("Tumblequince"), this);
    }
    if (SoundSystem* sound = SoundSystem::Current()) {
        sound->SetMasterGain(volume);
    }
    if (system) {
        OnResize(system->ScreenViewport());
    }
    SoundEffects::Get().Load();
    TouchMouse::Install();
    sparkler = new Sparkler();
    juicer = new Juicer();

    LoadHole(RandomUnlockedHole());
    StartHoleKeepingTokens();
    Interface().StartFlyThrough();
    run.Reset();
    Interface().Init();

    // Whatever the saved game held, play starts on "Zoomy".
    if (controlScheme != kZoomy) {
        controlScheme = kZoomy;
        controls.scheme = kPro;
        controls.secondFingerSteers = 0;
        SetUpCamera(false);
    }
    Overlay::Show(&Interface());
    controls.AttachToAll(kNewLayer);
    if (system) {
        system->MainLoop();
    }
}

void Tumblequince::PlayDemoHole(bool anyHole) {
    LoadHole(RandomHole(anyHole));
    StartHoleKeepingTokens();
    Interface().StartFlyThrough();
    run.Reset();
}

void Tumblequince::ReturnToTitle() {
    PlayDemoHole(false);
    Interface().SetMode(WobbleUI::kTitle);
}
