/*
 * The tests put the interface into one mode after another, draw headless frames of a fixed step,
 * and check what each mode leaves behind: root widgets, fade, timers, camera framing and recorded
 * draw calls. Most set a mode first and then overwrite fields such as the fade or a timer, since a
 * mode change may set these itself. Expected values follow from the step, 0.1 s unless a test sets
 * another, so a change of step changes the frame counts and positions.
 */
#include <cmath>

#include "OverlayTesting.h"
#include "core/ScreenSize.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/interface/IconAtlas.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Curve.h"
#include "object/Clock.h"
#include "render/RenderTarget.h"
#include "scene/Renderer.h"

namespace {

// A hole whose fly-through runs straight along x for the length.
Ref<Hole> HoleWithFlyThrough(float length) {
    Ref<Hole> hole = new Hole();
    hole->FlyThrough = new Curve();
    hole->FlyThrough->Resize(2, 12);
    hole->FlyThrough->SetPoint(0, {0.0f, 0.0f, 0.0f});
    hole->FlyThrough->SetPoint(1, {length, 0.0f, 0.0f});
    return hole;
}

// A part that notes the speeds at which behaviours are played on its holder.
class SpeedProbe : public Component {
public:
    bool Play(Signal key, float speed, Object*) override {
        // The speed is cut to a whole number, so the notes read "HelmetOff 1" rather than carrying
        // decimals.
        heard.push_back(std::string(key.Name().Text()) + " " + std::to_string(static_cast<int>(speed)));
        return true;
    }
    std::vector<std::string> heard;
};

}  // namespace

class OverlayModesTest : public OverlayTest {
protected:
    // Time passes by the step set on the fixture, so Frames(4) at the usual 0.1 s stands for 0.4
    // s.
    void Frames(int32_t count) {
        Renderer renderer;
        for (int32_t i = 0; i < count; ++i) {
            overlay->Draw(renderer);
        }
    }
};

TEST_F(OverlayModesTest, TheScreensDpiChoosesTheScale) {
    struct Case {
        float dpi;
        float scale;
    };
    // Each threshold is tried at its exact value and just below it: 189.9 still gives 1, 190 gives
    // 1.5. A DPI of 0 falls back to 1.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{189.9f, 1.0f}, Case{190.0f, 1.5f}, Case{249.9f, 1.5f},
                          Case{250.0f, 2.0f}}) {
        EXPECT_EQ(WobbleUI::ScaleForDpi(c.dpi), c.scale) << c.dpi;
    }
}

TEST_F(OverlayModesTest, EachInterfaceScalesTheSharedLogoFromItsOwnSize) {
    // The atlas icon is shared and already doubled when the new interface is built. Scaling from
    // the current size would leave it 348 wide instead of 174.
    IconAtlas::Get(IconAtlas::kLogo).Scale(2.0f);
    // This screen has no DPI: scale 1, the logo's 94 + 80 pixels again.
    const Ref<WobbleUI> made = new WobbleUI(game.Get());
    EXPECT_EQ(made->UIScale, 1.0f);
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kLogo).Width(), 174);
}

TEST_F(OverlayModesTest, MembersStartDefined) {
    EXPECT_EQ(overlay->Mode(), WobbleUI::kNotStarted);
    EXPECT_EQ(overlay->FlyPosition, 0.0f);
    EXPECT_EQ(overlay->FlySpeed, 0.0f);
    EXPECT_EQ(overlay->FlyForward, 1);
    EXPECT_EQ(overlay->DemoTimer, 10000);
    EXPECT_EQ(overlay->LineIndex, 0);
    EXPECT_EQ(overlay->LineTimer, 4000);
    EXPECT_EQ(overlay->InputBlockedUntil, 0);
    EXPECT_EQ(WobbleUI::Current(), overlay.Get());

    // A curve of no length keeps the speed it had: none, so the flight
    // stands at its start.
    game->hole = HoleWithFlyThrough(0.0f).Get();
    // The speed is derived from the curve's length, so a length of 0 must not reach the division.
    overlay->StartFlyThrough();
    overlay->StepFlyThrough();
    EXPECT_EQ(overlay->FlySpeed, 0.0f);
    EXPECT_EQ(overlay->FlyPosition, 0.0f);
}

TEST_F(OverlayModesTest, EveryModeChangeUnpausesAndEmptiesTheScreen) {
    for (const int32_t m : {1, 2, 4, 5, 6, 7, 9, 10, 11, 12}) {
        // Each round first dirties everything a mode change has to reset: a stray widget, a root
        // moved 50 pixels up, the pause and a camera offset.
        const Ref<Widget> stray = new Widget();
        overlay->AddWidget(stray);
        const int32_t moved[2] = {0, -50};
        overlay->WidgetContainer::SetPosition(moved);
        game->SetPaused(true);
        game->PlayCamera().screenOffset[0] = 0.5f;
        overlay->SetMode(m);
        EXPECT_EQ(overlay->Mode(), m);
        EXPECT_FALSE(Shows(stray.Get())) << m;
        EXPECT_EQ(overlay->Y(), 0) << m;
        EXPECT_EQ(game->IsPaused(), m == WobbleUI::kPauseMenu) << m;
        // The title sets a camera offset of its own, so the zero check leaves it out.
        if (m != WobbleUI::kTitle) {
            EXPECT_EQ(game->PlayCamera().screenOffset[0], 0.0f) << m;
        }
    }
}

TEST_F(OverlayModesTest, PlayPauseAndOutOfBoundsPutUpTheirWidgets) {
    overlay->SetMode(WobbleUI::kPlaying);
    EXPECT_TRUE(Shows(&overlay->PlayControl()));
    EXPECT_EQ(overlay->Count(), 1);

    overlay->SetMode(WobbleUI::kPauseMenu);
    EXPECT_TRUE(Shows(&overlay->PlayControl()));
    EXPECT_TRUE(Shows(&overlay->InGameMenu()));
    EXPECT_TRUE(Shows(&IconAtlas::Get(IconAtlas::kPausedScreen)));
    EXPECT_TRUE(game->IsPaused());
    // The fixture puts the raw clock at 0, so 500 is also how long input stays blocked after
    // pausing.
    EXPECT_EQ(overlay->InputBlockedUntil, 500);

    overlay->SetMode(WobbleUI::kOutOfBounds);
    EXPECT_EQ(overlay->Count(), 1);
    EXPECT_EQ(game->PlayCamera().framingState, StuntCam::kManual);
}

TEST_F(OverlayModesTest, OutOfBoundsLastsUntilTheFadeIsFullThenTheNextAttemptStarts) {
    overlay->SetMode(WobbleUI::kOutOfBounds);
    // The fade gains 0.2 a frame, so four frames reach 0.8 and the fifth fills it. The probe's
    // RetryHole only counts, so the return to play comes from the interface itself.
    Frames(4);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kOutOfBounds);
    EXPECT_EQ(overlay->retries, 0);
    Frames(1);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPlaying);
    EXPECT_EQ(overlay->retries, 1);
    // The notice does not fade out over the play.
    EXPECT_EQ(overlay->Fade, 0.0f);
}

TEST_F(OverlayModesTest, PlayKeepsTheFadeOnlyAfterTheHoleOpening) {
    struct Case {
        int32_t from;
        float fade;
    };
    for (const Case& c : {Case{WobbleUI::kHoleOpening, 0.6f}, Case{WobbleUI::kOutOfBounds, 0.0f},
                          Case{WobbleUI::kPlayDialog, 0.0f}}) {
        overlay->SetMode(c.from);
        // Set after the first mode change, which may write the fade itself, so that all cases
        // enter play with the same 0.6.
        overlay->Fade = 0.6f;
        overlay->SetMode(WobbleUI::kPlaying);
        EXPECT_EQ(overlay->Fade, c.fade) << c.from;
    }
}

TEST_F(OverlayModesTest, TheTitleFadesInWhileTheLogoRises) {
    overlay->SetMode(WobbleUI::kResumeOffer);
    EXPECT_EQ(overlay->Fade, 1.0f);
    overlay->SetMode(WobbleUI::kTitle);
    overlay->LogoShown = 1;
    Icon& logo = IconAtlas::Get(IconAtlas::kLogo);

    // One frame: the cover at 0.95, the logo a quarter of the way up from
    // the centre (384) to 27.5 % of the height (211).
    Frames(1);
    const HeadlessSystem::DrawCall* cover = platform->LastCall("FillGradientRect");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->values[2], 1024);
    // The fade falls by 0.05 a frame, and 0.95 x 255 = 242.25 is cut to 242.
    EXPECT_EQ(cover->colours[0].a, 242);
    // A quarter of the way from 384 to 211.2 is 340.8, cut to 340.
    EXPECT_EQ(logo.Y(), 340);
    // Past 0.4 s the logo has risen; past 2 s the cover is gone.
    Frames(3);
    EXPECT_EQ(logo.Y(), 211);
    Frames(16);
    // Twenty frames, 2 s in all, have now run. Their covers are dropped from the record so that
    // only the next frame is judged.
    platform->ClearDrawCalls();
    Frames(1);
    EXPECT_EQ(overlay->Fade, 0.0f);
    EXPECT_TRUE(Calls("FillGradientRect").empty());
    EXPECT_EQ(logo.Y(), 211);
}

TEST_F(OverlayModesTest, TheTitlePlaysADemoHoleOnlyWithCoursesToChooseFrom) {
    overlay->ShowMainMenu();
    ASSERT_TRUE(Shows(&overlay->MainMenu()));
    // Two frames of 100 ms take 150 to -50. With no courses the expired timer is neither restarted
    // nor answered with a demo hole, so the first frame after a course is added starts one.
    overlay->DemoTimer = 150;
    Frames(2);
    EXPECT_LT(overlay->DemoTimer, 0);
    EXPECT_EQ(overlay->demoHoles, 0);

    game->courses.Append(new WobbleCourse());
    Frames(1);
    EXPECT_EQ(overlay->demoHoles, 1);
    EXPECT_EQ(overlay->DemoTimer, 10000);

    // Without the main menu the timer waits at its full time.
    overlay->DemoTimer = 50;
    overlay->RemoveAll();
    Frames(1);
    EXPECT_EQ(overlay->DemoTimer, 10000);
    EXPECT_EQ(overlay->demoHoles, 1);
}

TEST_F(OverlayModesTest, TheFlyThroughTurnsAtEachEndAtItsSpeed) {
    // Steps of 0.25 at speed 1 are exact in binary, so the positions can be compared without a
    // tolerance. Four steps reach the end at 1 and turn the flight round.
    SetStep(0.25f);
    // 4.5 units: one curve length per second from StartFlyThrough.
    game->hole = HoleWithFlyThrough(4.5f).Get();
    overlay->StartFlyThrough();
    EXPECT_EQ(overlay->FlySpeed, 1.0f);
    EXPECT_EQ(game->PlayCamera().framingState, StuntCam::kFlyThrough);
    for (int32_t i = 0; i < 4; ++i) {
        overlay->StepFlyThrough();
    }
    EXPECT_EQ(overlay->FlyPosition, 1.0f);
    EXPECT_EQ(overlay->FlyForward, 0);
    overlay->StepFlyThrough();
    EXPECT_EQ(overlay->FlyPosition, 0.75f);
    Vector expected;
    static_cast<Hole*>(game->hole.Get())->FlyThrough->Evaluate(0.75f, expected, nullptr);
    EXPECT_EQ(game->PlayCamera().desiredTarget.x, expected.x);

    // 2 units: the title's speed is 2 / L.
    game->hole = HoleWithFlyThrough(2.0f).Get();
    overlay->SetMode(WobbleUI::kTitle);
    EXPECT_EQ(overlay->FlySpeed, 1.0f);
    EXPECT_EQ(game->PlayCamera().framingState, WobbleUI::kTitleFraming);
    // The title takes over position and direction: from 0.75, still flying backwards, three steps
    // reach 0 and turn the flight forward again. A restart from 0 would end at 0.75.
    for (int32_t i = 0; i < 3; ++i) {
        overlay->StepFlyThrough();
    }
    EXPECT_EQ(overlay->FlyPosition, 0.0f);
    EXPECT_EQ(overlay->FlyForward, 1);
    // Not while paused.
    overlay->SetMode(WobbleUI::kPauseMenu);
    overlay->StepFlyThrough();
    EXPECT_EQ(overlay->FlyPosition, 0.0f);
}

TEST_F(OverlayModesTest, TheTitleAndTheNoticeLeaveTheHoleRecordsFramingAlone) {
    HoleInfo record;
    record.mode = 1;
    game->holeRecord = &record;
    game->hole = HoleWithFlyThrough(2.0f).Get();
    overlay->SetMode(WobbleUI::kTitle);
    EXPECT_EQ(game->PlayCamera().screenOffset[0], -0.075f);
    EXPECT_EQ(game->PlayCamera().screenOffset[1], -0.025f);
    overlay->SetMode(WobbleUI::kOutOfBounds);
    EXPECT_EQ(record.mode, 1);
    // The record is a local of this test, so the game must let go of it before the fixture's
    // teardown runs.
    game->holeRecord = nullptr;
}

TEST_F(OverlayModesTest, DialogsDropInOverADarkCoverAndBounceOnce) {
    struct Case {
        int32_t mode;
        float before;
        int32_t y;
    };
    // After the frame the fade is 0.2 further: at 0.25 the bounce touches
    // the top, at 0.5 the root hangs 0.7 x 768 x 0.5 above it.
    for (const Case& c : {Case{0, 0.05f, 0}, Case{4, 0.3f, -268}, Case{12, 0.9f, 0}}) {
        overlay->SetMode(c.mode);
        // The menu goes in after the mode change, which would have emptied the root.
        overlay->AddWidget(&overlay->OptionsMenu());
        overlay->Fade = c.before;
        platform->ClearDrawCalls();
        Frames(1);
        EXPECT_EQ(overlay->Y(), c.y) << c.mode;
        const HeadlessSystem::DrawCall* cover = platform->LastCall("FillGradientRect");
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->words[0], 0x00000088u);
        EXPECT_EQ(cover->values[3], 768);
    }
}

TEST_F(OverlayModesTest, TheSplashPresentsTwoFramesAndSetsTheUITexture) {
    // SetUp gave the interface and the default the same texture. Clearing this one makes the final
    // comparison depend on ShowSplash.
    overlay->uiTexture = nullptr;
    const int32_t before = platform->FramesDrawn();
    overlay->ShowSplash();
    EXPECT_EQ(platform->FramesDrawn(), before + 2);
    EXPECT_EQ(DefaultUITexture().Get(), overlay->uiTexture.Get());
}

TEST_F(OverlayModesTest, TheHelmetIsPutOnAndTakenOffByTheBehaviour) {
    const Ref<WobbleTot> tot = new WobbleTot(game.Get(), nullptr);
    const Ref<SpeedProbe> probe = new SpeedProbe();
    tot->AddComponent(probe, true);
    tot->SetHelmet(true, false);   // already on: nothing
    tot->SetHelmet(false, false);  // off, animated
    tot->SetHelmet(false, false);  // already off: nothing
    tot->SetHelmet(false, true);   // at once all the same
    tot->SetHelmet(true, true);
    tot->SetHelmet(true, false);
    // One behaviour serves both directions: a negative speed puts the helmet back on, and a size
    // of 10000 stands for the immediate change. Immediate calls play even when the state already
    // matches, animated ones only on a change.
    const std::vector<std::string> expected = {"HelmetOff 1", "HelmetOff 10000", "HelmetOff -10000"};
    EXPECT_EQ(probe->heard, expected);
    EXPECT_EQ(tot->helmetOn, 1);
}
