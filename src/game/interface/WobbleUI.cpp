/*
 * Runs the game's screens as a state machine: SetMode empties the overlay, prepares the camera and
 * widgets of the new mode and records it, and Draw then renders whatever that mode needs each
 * frame. Fade is shared by the modes as opacity, as progress of an animation and as a timer, so
 * the value one mode leaves behind shapes how the next one starts. ShowSplash needs only the logo,
 * which the constructor prepares; Init then loads the fonts, scales the shared atlas images and
 * opens the main menu. The fly-through moves the camera's target back and forth along the hole's
 * curve.
 */
#include "game/interface/WobbleUI.h"

#include <cmath>

#include "core/Colour.h"
#include "core/ScreenSize.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/objects/Tee.h"
#include "game/interface/IconAtlas.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Curve.h"
#include "object/Clock.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "render/RenderCaches.h"
#include "render/RenderTarget.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "ui/UIScheme.h"
#include "ui/WidgetRenderer.h"

namespace {

// The interface constructed last. The destructor clears it only while it still points to the one
// being destroyed, so a newer interface stays current.
WobbleUI* current = nullptr;

// Divided by the curve's length, these give the share of the curve covered per second, so long and
// short curves are flown at a like pace.
constexpr float kTitleFlightSpan = 2.0f;
constexpr float kFlyThroughSpan = 4.5f;

// The atlas images the interface scales by its UI scale: the first group,
// the paused-screen icon, the second group, the pause and resume buttons
// and the third group; everything but the logo.
bool ScaledWithInterface(int32_t number) {
    return number != IconAtlas::kLogo;
}

// The small and medium buttons keep the large one's touch area: its hit
// margin plus half of what they lost in width.
void ShrinkButton(Icon& button, float factor) {
    const Icon& large = IconAtlas::Get(IconAtlas::kLargeButton);
    button.Scale(factor);
    button.SetHitMargin(large.HitMargin() + (large.Width() - button.Width()) / 2);
}

void BindButton(Icon& button, Receiver* target, int32_t command) {
    WidgetAction binding;
    binding.target = target;
    binding.id = command;
    binding.value = -1;
    button.SetAction(binding);
}

}  // namespace

WobbleUI::WobbleUI(Tumblequince* owner)
    : Overlay(1),
      game(owner),
      mainMenu(1),
      courseMenu(false),
      holeMenu(false),
      resultsMenu(1),
      inGameMenu(0),
      optionsMenu(0),
      playControl(this),
      shape(this) {
    // Held by value: no handle's release may delete them.
    for (Object* member : {static_cast<Object*>(&mainMenu), static_cast<Object*>(&courseMenu),
                           static_cast<Object*>(&holeMenu), static_cast<Object*>(&resultsMenu),
                           static_cast<Object*>(&inGameMenu), static_cast<Object*>(&optionsMenu),
                           static_cast<Object*>(&playControl), static_cast<Object*>(&shape)}) {
        member->AddRef();
    }
    current = this;

    System* system = CurrentSystem().Get();
    UIScale = ScaleForDpi(system && system->Screen() ? system->Screen()->DPI : 0.0f);
    // The splash shows the logo before Init scales the rest.
    IconAtlas::Recut(IconAtlas::kLogo);
    if (UIScale > 1.0f) {
        IconAtlas::Get(IconAtlas::kLogo).Scale(UIScale);
    }
}

WobbleUI::~WobbleUI() {
    if (current == this) {
        current = nullptr;
    }
    // The children go before the members they may be.
    WidgetContainer::RemoveAll();
}

int32_t WobbleUI::RawNow() {
    return EngineClock()->realTime;
}

WobbleUI* WobbleUI::Current() {
    return current;
}

// The bounds belong to the upper step: 190 gives 1.5 and 250 gives 2. The constructor passes 0
// when there is no screen, which gives 1.
float WobbleUI::ScaleForDpi(float dpi) {
    if (dpi >= 250.0f) {
        return 2.0f;
    }
    return dpi >= 190.0f ? 1.5f : 1.0f;
}

// Puts up a black frame before the texture is loaded, then a second one with the logo. The texture
// is fetched once, and has to be there before DrawLogo, which draws from it.
void WobbleUI::ShowSplash() {
    System* system = CurrentSystem().Get();
    if (!system) {
        return;
    }
    const Colour black = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t clearing = RenderTarget::kClearColour | RenderTarget::kClearDepth;
    if (CurrentCamera()) {
        CurrentCamera()->Activate();
    }
    if (system->Screen()) {
        system->Screen()->Clear(black, clearing);
    }
    system->Draw(false);
    if (!uiTexture) {
        uiTexture = ResourceManager::GetTexture(String::Wrap("UI"));
        DefaultUITexture() = uiTexture;
    }
    if (system->Screen()) {
        system->Screen()->Clear(black, clearing);
    }
    DrawLogo(ScreenSize.width / 2, ScreenSize.height / 2);
    system->Draw(false);
}

void WobbleUI::Init() {
    // The fonts are loaded and scaled in one guarded block, so a font that is already enlarged is
    // not enlarged again. The score font keeps its size at every UI scale.
    if (!smallFont) {
        smallFont = ResourceManager::GetFont(String::Wrap("Arial20"), 0, 0);
        captionFont = ResourceManager::GetFont(String::Wrap("Gilligan24"), 0, 0);
        largeFont = ResourceManager::GetFont(String::Wrap("Gilligan32"), 0, 0);
        scoreFont = ResourceManager::GetFont(String::Wrap("Score"), 0, 0);
        if (UIScale > 1.0f) {
            for (Font* font : {smallFont.Get(), captionFont.Get(), largeFont.Get()}) {
                if (font) {
                    font->Scale(UIScale);
                }
            }
        }
        Ref<UIScheme> scheme = new UIScheme();
        scheme->SetFont(smallFont.Get(), -1);
        scheme->Install();
    }

    for (int32_t number = 1; number <= IconAtlas::kCount; ++number) {
        if (!ScaledWithInterface(number)) {
            continue;
        }
        IconAtlas::Recut(number);
        if (UIScale > 1.0f) {
            IconAtlas::Get(number).Scale(UIScale);
        }
    }
    if (UIScale > 1.0f) {
        // The product is truncated: a spacing of 25 at scale 1.5 becomes 37.
        courseMenu.spacing = static_cast<int32_t>(static_cast<float>(courseMenu.spacing) * UIScale);
        holeMenu.spacing = static_cast<int32_t>(static_cast<float>(holeMenu.spacing) * UIScale);
        Array<Ref<Object>> dialogs;
        Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Dialogs"));
        ResourceManager::CreateNodeOfClass(dialogs, Widget::StaticClass(), library);
        for (const Ref<Object>& dialog : dialogs) {
            // The cast relies on the list holding widgets only, which is the class asked for
            // above.
            static_cast<Widget*>(dialog.Get())->Scale(UIScale);
        }
    }
    // Must follow the scaling loop, because the margins are measured against the large button at
    // its final size. The factors multiply: at UI scale 1.5 the small button ends at 1.125 of its
    // cut size.
    ShrinkButton(IconAtlas::Get(IconAtlas::kSmallButton), 0.75f);
    ShrinkButton(IconAtlas::Get(IconAtlas::kMediumButton), 0.875f);
    IconAtlas::Get(IconAtlas::kPagerButton).Scale(0.7f);

    BindButton(IconAtlas::Get(IconAtlas::kPauseButton), this, kPause);
    BindButton(IconAtlas::Get(IconAtlas::kResumeButton), this, kResume);
    ShowMainMenu();
}

// H is the whole screen's height and V the viewport's, or H again without a viewport. With both at
// 480 the main menu stands at 330, and the pause menu at 340: 0.225 of 480 is 108, which is capped
// to 100 and added to half of V.
void WobbleUI::LayoutScreen(Viewport* viewport) {
    const float H = static_cast<float>(ScreenSize.height);
    const float V = viewport ? static_cast<float>(viewport->height) : H;
    const int32_t rowAt[2] = {0, static_cast<int32_t>(0.7f * V)};
    courseMenu.SetPosition(rowAt);
    holeMenu.SetPosition(rowAt);
    const int32_t mainAt[2] = {0, static_cast<int32_t>(0.6875f * H)};
    mainMenu.SetPosition(mainAt);
    const int32_t pauseAt[2] = {0, static_cast<int32_t>(std::fmin(0.225f * H, 100.0f) + 0.5f * V)};
    inGameMenu.SetPosition(pauseAt);
    optionsMenu.SetPosition(pauseAt);
    const int32_t resultsAt[2] = {0, static_cast<int32_t>(0.74375f * H)};
    resultsMenu.SetPosition(resultsAt);
    const int32_t iconAt[2] = {ScreenSize.width / 2, static_cast<int32_t>(0.5f * H)};
    IconAtlas::Get(IconAtlas::kPausedScreen).SetPosition(iconAt);
}

void WobbleUI::RefreshCourseList() {
    courseMenu.RemoveAll();
    if (game) {
        // Marked before the update, so that the update finds the progress out of date.
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
    }
}

void WobbleUI::RefreshHoleList() {
    holeMenu.RemoveAll();
    if (game) {
        // Only marked here, unlike the course list: the work is left to a later UpdateProgress,
        // such as the one on entering the pause menu.
        game->progressDirty = 1;
    }
}

// The origin is restored because Draw moves the whole container while a dialog drops in; without
// this, the next screen would inherit that offset.
void WobbleUI::RemoveAll() {
    WidgetContainer::RemoveAll();
    const int32_t origin[2] = {0, 0};
    WidgetContainer::SetPosition(origin);
}

// A null widget with clearFirst simply empties the screen. The widget is opened after it has been
// added, so it is already a child when Open runs.
void WobbleUI::ShowWidget(Widget* widget, bool clearFirst, bool silent) {
    if (clearFirst) {
        RemoveAll();
    }
    if (widget) {
        AddWidget(widget);
        widget->Open(silent);
    }
}

void WobbleUI::ShowMenu(Menu& menu) {
    // One menu or pop-up at a time.
    RemoveAll();
    AddWidget(&menu);
    menu.Open(false);
}

void WobbleUI::RetryHole() {
    if (game) {
        game->Retry();
    }
}

void WobbleUI::PlayDemoHole() {
    // The demo may show any hole, locked or not.
    if (game) {
        game->PlayDemoHole(true);
    }
}

void WobbleUI::HoldPlayCamera() {
    if (!game) {
        return;
    }
    game->PlayCamera().Hold();
}

// Leaves the old mode before entering the new: the pause is lifted, the screen emptied and the
// camera offset zeroed whatever the mode. The result is nonzero only when a saved game was
// resumed; that path returns early and leaves the mode as the resumption left it.
int32_t WobbleUI::SetMode(int32_t newMode) {
    if (game) {
        game->SetPaused(false);
    }
    RemoveAll();
    if (game) {
        game->PlayCamera().screenOffset[0] = 0.0f;
        game->PlayCamera().screenOffset[1] = 0.0f;
    }
    switch (newMode) {
    case kResumeOffer:
        if (game) {
            const int32_t resumed = game->ResumeSavedGame();
            game->saveNeeded = 1;
            if (resumed) {
                return resumed;
            }
        }
        // Full black. Entering the title does not touch Fade, so a title that follows fades in
        // from here.
        Fade = 1.0f;
        if (game && game->Character()) {
            game->Character()->SetHelmet(false, false);
        }
        break;
    case kTitle:
        if (game) {
            StuntCam& camera = game->PlayCamera();
            Hole* hole = ObjectCast<Hole>(game->hole.Get());
            if (hole) {
                camera.SetTarget(game->Character(), false);
                camera.Snap();
                camera.framingState = kTitleFraming;
                // The wanted distance is kept before SetDistance asks for the closest zoom.
                camera.holeZoom = camera.desiredDistance;
                camera.SetDistance(camera.MinZoom, false);
                const float length = hole->FlyThrough ? hole->FlyThrough->Length() : 0.0f;
                // A curve without length keeps the earlier speed instead of dividing by zero.
                if (length != 0.0f) {
                    FlySpeed = kTitleFlightSpan / length;
                }
            }
            game->CurrentRun().Reset();
            // The hole sits beside the title menu.
            camera.screenOffset[0] = -0.075f;
            camera.screenOffset[1] = -0.025f;
        }
        DemoTimer = kDemoTime;
        break;
    case kPlaying:
        // A pop-up fades out over the play; the notice and a dialog do not.
        if (mode == kOutOfBounds || mode == kPlayDialog) {
            // The mode variable still names the mode being left. Coming from a finished pop-up,
            // Fade stays at 1 and Draw runs it down in half a second.
            Fade = 0.0f;
        }
        if (game) {
            game->PlayCamera().ResetFraming();
        }
        RemoveAll();
        AddWidget(&playControl);
        break;
    case kPauseMenu:
        if (game) {
            game->UpdateProgress(nullptr);
        }
        // A play test's pause goes back to the editor.
        if (game && game->playMode == Tumblequince::kPlayTest) {
            game->CourseEditor().StopPlayTest();
        } else {
            ShowInGameMenu();
        }
        AddWidget(&playControl);
        AddWidget(&IconAtlas::Get(IconAtlas::kPausedScreen));
        if (game) {
            // Has to come after the start of SetMode, which lifts the pause.
            game->SetPaused(true);
        }
        break;
    case kOutOfBounds:
        // Fade serves as a timer here: Draw counts it up to 1 in half a second, then returns to
        // play and retries the hole.
        Fade = 0.0f;
        HoldPlayCamera();
        RemoveAll();
        AddWidget(&playControl);
        break;
    case kHoleOpening:
        EnterHoleOpening();
        break;
    case kResults:
        EnterResults();
        break;
    case kTargetResults:
        EnterTargetResults();
        break;
    default:
        break;
    }
    // Written last, because the cases above compare it with the mode being left. A mode without a
    // case gets just an emptied screen, and Draw treats it as a dialog.
    mode = newMode;
    return 0;
}

// Begins at the start of the curve, heading forward. Without a hole or a curve nothing changes,
// not even the camera's framing.
void WobbleUI::StartFlyThrough() {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    if (!hole || !hole->FlyThrough) {
        return;
    }
    FlyPosition = 0.0f;
    Fade = 0.0f;
    FlyForward = 1;
    game->PlayCamera().framingState = StuntCam::kFlyThrough;
    const float length = hole->FlyThrough->Length();
    if (length != 0.0f) {
        // A curve of length 9 gives 0.5 a second, so one pass takes two seconds.
        FlySpeed = kFlyThroughSpan / length;
    }
}

// Swings between the ends of the curve, holding still in the pause menu. Overshoot is dropped, not
// reflected: 0.98 plus a step of 0.05 stops at 1, and the next frame heads back.
void WobbleUI::StepFlyThrough() {
    Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    if (mode == kPauseMenu || !hole || !hole->FlyThrough) {
        return;
    }
    const float step = FlySpeed * EngineClock()->stepSeconds;
    if (FlyForward) {
        FlyPosition += step;
        if (FlyPosition >= 1.0f) {
            FlyPosition = 1.0f;
            FlyForward = 0;
        }
    } else {
        FlyPosition -= step;
        if (FlyPosition <= 0.0f) {
            FlyPosition = 0.0f;
            FlyForward = 1;
        }
    }
    Vector point;
    hole->FlyThrough->Evaluate(FlyPosition, point, nullptr);
    game->PlayCamera().SetTargetPoint(point, false);
}

// Moves the atlas's own logo and draws its image at once, without making it a child or going
// through the widget renderer.
void WobbleUI::DrawLogo(int32_t x, int32_t y) {
    Icon& logo = IconAtlas::Get(IconAtlas::kLogo);
    const int32_t point[2] = {x, y};
    logo.SetPosition(point);
    logo.DrawImages(uiTexture.Get());
}

void WobbleUI::DrawWidgets() {
    if (Count() == 0) {
        return;
    }
    // One renderer is reused from frame to frame, so its queue must be flushed before the function
    // ends.
    static WidgetRenderer renderer;
    WidgetContainer::Draw(&renderer);
    renderer.Flush();
}

// The fade from black takes two seconds, but the logo's rise is over in the first 0.4. On a screen
// 480 high it goes from 240 to 132; with Fade at 0.9 it is about halfway, near 186. The black goes
// over the widgets and under the logo, which therefore stays visible while the menu appears.
void WobbleUI::DrawTitle(float dt, int32_t ms) {
    const int32_t W = ScreenSize.width;
    const int32_t H = ScreenSize.height;
    Fade -= 0.5f * dt;
    float rise = 1.0f;
    if (Fade < 0.0f) {
        Fade = 0.0f;
    } else {
        rise = std::fmin(5.0f * (1.0f - Fade), 1.0f);
    }
    DrawWidgets();
    ScreenPainter* painter = ScreenPainter::Current();
    if (Fade != 0.0f && painter) {
        // The lowest byte is the opacity and the rest is zero, hence black: a Fade of 0.5 gives
        // 127.
        painter->FillRect(0, 0, W, H, static_cast<uint32_t>(static_cast<int32_t>(Fade * 255.0f)) & 0xFFu);
    }
    if (LogoShown) {
        const float centre = static_cast<float>(H / 2);
        const float top = static_cast<float>(static_cast<int32_t>(0.275f * static_cast<float>(H)));
        DrawLogo(W / 2, static_cast<int32_t>(centre + (top - centre) * rise));
    }
    StepFlyThrough();
    // Idle time counts only while the main menu itself is on screen; any other menu restarts the
    // wait.
    if (IndexOf(&mainMenu) < 0) {
        DemoTimer = kDemoTime;
        return;
    }
    DemoTimer -= ms;
    // Without courses the timer just goes on below zero, so the demo starts on the first frame
    // that finds one.
    if (DemoTimer < 0 && game && !game->courses.IsEmpty()) {
        PlayDemoHole();
        DemoTimer = kDemoTime;
    }
}

void WobbleUI::Draw(Renderer&) {
    const Clock* clock = EngineClock();
    const float dt = clock->stepSeconds;
    const int32_t ms = clock->TimeStep;
    // Drawn ahead of the mode's own screen, so that the HUD, menus and pop-ups come on top.
    if (game) {
        if (game->trajectory) {
            if (Tee* tee = game->GetTee()) {
                tee->DrawAim();
            }
        }
        game->volumeZone.DrawOutside(0xFF000000u, 0);
    }
    switch (mode) {
    case kResumeOffer:
        break;
    case kTitle:
        DrawTitle(dt, ms);
        break;
    case kPlaying:
        DrawHUD();
        DrawWidgets();
        if (Fade != 0.0f) {
            Fade = std::fmax(Fade - 2.0f * dt, 0.0f);
            DrawHoleStartPopup();
        }
        break;
    case kPauseMenu:
        DrawHUD();
        DrawWidgets();
        break;
    case kOutOfBounds:
        Fade = std::fmin(Fade + 2.0f * dt, 1.0f);
        DrawHUD();
        DrawWidgets();
        if (Fade >= 1.0f) {
            // Done while the mode is still out of bounds: SetMode then sets Fade to 0, which keeps
            // the hole's opening pop-up from being drawn over the retry.
            SetMode(kPlaying);
            RetryHole();
        }
        break;
    case kHoleOpening:
        Fade = std::fmin(Fade + 2.0f * dt, 1.0f);
        DrawHoleStartPopup();
        DrawWidgets();
        break;
    case kResults:
    case kTargetResults: {
        Fade = std::fmin(Fade + 1.5f * dt, 1.0f);
        const ResultSheet* sheet = game ? &game->results : nullptr;
        int32_t banner = mode == kResults ? IconAtlas::kResultBanner : IconAtlas::kTargetBanner;
        // An unlocked course takes precedence over a celebration, and in the target results the
        // celebration banner is not used at all.
        if (sheet && sheet->courseUnlocked) {
            banner = IconAtlas::kUnlockBanner;
        } else if (sheet && sheet->celebrate && mode == kResults) {
            banner = IconAtlas::kCelebrationBanner;
        }
        DrawResultsPopup(IconAtlas::Get(banner));
        DrawWidgets();
        break;
    }
    default: {
        // A dialog drops in from above and bounces once.
        const int32_t H = ScreenSize.height;
        ScreenPainter* painter = ScreenPainter::Current();
        if (painter) {
            // Painted before the widgets, so it dims the play behind the dialog and not the
            // dialog.
            painter->FillRect(0, 0, ScreenSize.width, H, 0x00000088u);
        }
        Fade = std::fmin(Fade + 2.0f * dt, 1.0f);
        // The absolute value keeps the dialog from sinking below its resting place, and the factor
        // 1 - Fade brings the drop to exactly 0 after half a second.
        const float drop = 0.7f * static_cast<float>(H) * (1.0f - Fade) * std::fabs(TurnCosine(Fade));
        const int32_t at[2] = {0, -static_cast<int32_t>(drop)};
        WidgetContainer::SetPosition(at);
        DrawWidgets();
        break;
    }
    }
}
