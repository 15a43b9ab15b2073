/*
 * Checks the widgets shown during play against exact pixels, colours and modes. The fixture
 * supplies the overlay, the game, a recording platform and a texture; a test sets up a widget,
 * calls it, and reads back either the recorded draw calls or the state that changed. The engine
 * clock drives both the pulse and the overlay's input block, so a test that depends on raw time
 * sets it first. Expected positions assume a screen of 1024 by 768.
 */
#include "OverlayTesting.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/JogControl.h"
#include "game/interface/PulseButton.h"
#include "game/interface/ScoreHUD.h"
#include "game/interface/UIShape.h"
#include "object/Clock.h"
#include "scene/Renderer.h"
#include "ui/WidgetRenderer.h"

namespace {

// A renderer that notes what is submitted to it.
class SubmitProbe : public Renderer {
public:
    // Keeps the address of the matrix rather than a copy, so the matrix must still exist when the
    // test reads it after the draw.
    void Submit(Shape* shape_, Object* shader_, const Matrix& world_, int32_t part_) override {
        shape = shape_;
        shader = shader_;
        world = &world_;
        part = part_;
    }
    Shape* shape = nullptr;
    Object* shader = nullptr;
    const Matrix* world = nullptr;
    int32_t part = 0;
};

TouchPoint TouchAt(int32_t x, int32_t y) {
    TouchPoint touch{};
    touch.x = touch.startX = x;
    touch.y = touch.startY = y;
    return touch;
}

}  // namespace

using GameWidgetsTest = OverlayTest;

TEST_F(GameWidgetsTest, APulseButtonBreathesOnRawTimeAtFullOpacity) {
    const Ref<PulseButton> next = new PulseButton(String::Wrap("Next"), IconAtlas::Get(IconAtlas::kLargeButton),
                                                  overlay->largeFont.Get(), WidgetAction(), 0.05f, 1.0f);
    const int32_t at[2] = {500, 400};
    next->SetPosition(at);
    next->SetEnabled(false, false);
    // The image's left edge and width at raw times 0, half a pulse, a pulse.
    struct Case {
        int32_t time;
        float left;
        float width;
    };
    // The swing of 0.05 gives scales 1.05, 0.95 and 1.05. The icon reaches 54 left and 56 right of
    // x 500, so at 1.05 the edges 443.3 and 558.8 are cut to 443 and 558, 115 wide; at 0.95, 448.7
    // and 553.2 become 448 and 553, 105 wide.
    for (const Case& c : {Case{0, 443.0f, 115.0f}, Case{437, 448.0f, 105.0f}, Case{874, 443.0f, 115.0f}}) {
        EngineClock()->realTime = c.time;
        platform->ClearDrawCalls();
        next->DrawImages(texture.Get());
        const HeadlessSystem::DrawCall* image = platform->LastCall("DrawImage");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->reals[0], c.left) << c.time;
        EXPECT_EQ(image->reals[2] - image->reals[0], c.width) << c.time;
        EXPECT_EQ(image->words[0], 0xFFFFFFFFu);
    }
    // The pulse runs on while the game is paused: only raw time counts.
    bool paused = true;
    // The clock is handed the address of a local, so it has to be detached with nullptr before the
    // test returns.
    Clock::WatchPausedFlag(&paused);
    EngineClock()->realTime = 0;
    const int32_t gameTime = EngineClock()->Time;
    // Raw time moves half a pulse on from 0, so the scale is at its low point, 1 - 0.05, although
    // Time has not moved.
    EngineClock()->Tick(437);
    Clock::WatchPausedFlag(nullptr);
    EXPECT_EQ(EngineClock()->Time, gameTime);
    EXPECT_NEAR(next->CurrentScale(), 0.95f, 1e-6f);

    // Another texture draws nothing.
    const Ref<Texture> other = new Texture();
    platform->ClearDrawCalls();
    next->DrawImages(other.Get());
    EXPECT_TRUE(platform->DrawCalls().IsEmpty());
}

TEST_F(GameWidgetsTest, HighlightSetsEveryByteOfTheColour) {
    struct Case {
        float amount;
        uint32_t colour;
    };
    const Ref<PulseButton> button =
        new PulseButton(String(), IconAtlas::Get(IconAtlas::kPagerButton), nullptr, WidgetAction(), 0.1f, 1.0f);
    // Amounts 0 to 1 run from half to full brightness: (0.5 + 0.5 * 0.5) * 255 = 191.25, cut to
    // 0xBF. Ending on 0 after 1 shows that a call replaces the earlier highlight.
    for (const Case& c : {Case{0.5f, 0xBFBFBFBFu}, Case{1.0f, 0xFFFFFFFFu}, Case{0.0f, 0x7F7F7F7Fu}}) {
        button->SetHighlight(c.amount);
        EXPECT_EQ(button->GetColour(), c.colour) << c.amount;
    }
}

TEST_F(GameWidgetsTest, ThePlayControlIsPauseInPlayAndResumeWhenPaused) {
    overlay->Init();
    JogControl& control = overlay->PlayControl();
    control.OnResize(nullptr);
    // At the left edge, three quarters down.
    EXPECT_EQ(control.X(), 0);
    EXPECT_EQ(control.Y(), 576);
    // Both icons take the position, so the control stays put when its button changes with the
    // mode.
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kPauseButton).Y(), 576);
    EXPECT_EQ(IconAtlas::Get(IconAtlas::kResumeButton).Y(), 576);
    overlay->InputBlockedUntil = 0;

    StuntControls& controls = game->Controls();
    // Ten pixels in lies on the pause icon, which spans x 0 to 27.
    const TouchPoint touch = TouchAt(10, 576);
    overlay->SetMode(WobbleUI::kPlaying);
    controls.state = StuntControls::kDragNear;
    controls.aim = {1.0f, 2.0f, 0.0f};
    // A second finger is not the control's.
    EXPECT_FALSE(control.TouchDown(&touch, 1, nullptr));
    EXPECT_EQ(controls.state, StuntControls::kDragNear);
    // The first finger's press drops the aim before the click completes.
    EXPECT_TRUE(control.TouchDown(&touch, 0, nullptr));
    EXPECT_EQ(controls.state, StuntControls::kIdle);
    EXPECT_EQ(controls.aim.x, 0.0f);
    EXPECT_EQ(&control.Button(), &IconAtlas::Get(IconAtlas::kPauseButton));
    EXPECT_TRUE(control.TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPauseMenu);

    // Paused, the same control is the resume button; the aim stays.
    controls.state = StuntControls::kDragNear;
    EXPECT_EQ(&control.Button(), &IconAtlas::Get(IconAtlas::kResumeButton));
    EXPECT_TRUE(control.TouchDown(&touch, 0, nullptr));
    EXPECT_EQ(controls.state, StuntControls::kDragNear);
    WidgetRenderer queue;
    control.Draw(&queue);
    EXPECT_EQ(queue.ImageWidgetCount(), 1);
    EXPECT_TRUE(control.TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPlaying);

    // Away from the button nothing is taken.
    const TouchPoint away = TouchAt(600, 100);
    EXPECT_FALSE(control.TouchDown(&away, 0, nullptr));
}

TEST_F(GameWidgetsTest, ThePauseCommandWaitsOutTheInputBlockButResumeDoesNot) {
    overlay->SetMode(WobbleUI::kPlaying);
    overlay->InputBlockedUntil = 500;
    WidgetAction pause;
    pause.id = WobbleUI::kPause;
    overlay->HandleAction(&pause);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPlaying);
    // The block ends at its own time: a press at exactly 500 is accepted.
    EngineClock()->realTime = 500;
    overlay->HandleAction(&pause);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPauseMenu);
    WidgetAction resume;
    resume.id = WobbleUI::kResume;
    // Opening the pause menu has just started another block of 500 ms, so this command arrives
    // inside it and must pass all the same.
    overlay->HandleAction(&resume);
    EXPECT_EQ(overlay->Mode(), WobbleUI::kPlaying);
}

TEST_F(GameWidgetsTest, TheScoreShowsTheShareDoneInTheTopRightCorner) {
    struct Case {
        int32_t stars, holesDone, starsAll, holesAll;
        const char* text;
        int32_t x;
    };
    // Text 10 pixels a character, line 20: right edge 5 from the screen's,
    // middle 15 down.
    for (const Case& c : {Case{3, 1, 6, 4, "40.0%", 994}, Case{0, 0, 0, 0, "0.0%", 999},
                          Case{2, 0, 3, 0, "66.6%", 994}}) {
        // (3 + 1) / (6 + 4) is 40.0%, 0 of 0 counts as 0.0%, and 66.66 is cut, not rounded. Five
        // characters are 50 wide, so the middle is 1024 - 5 - 25 = 994; four give 999.
        game->totals.starsFound = c.stars;
        game->totals.completedCount = c.holesDone;
        game->totals.starsTotal = c.starsAll;
        game->totals.holeCount = c.holesAll;
        const Ref<ScoreHUD> score = new ScoreHUD();
        score->SetFont(overlay->smallFont.Get());
        score->ShowPercent(game.Get());
        EXPECT_STREQ(score->Text().Text(), c.text);
        EXPECT_EQ(score->X(), c.x) << c.text;
        EXPECT_EQ(score->Y(), 15) << c.text;
    }
    // Without a font it is not moved.
    const Ref<ScoreHUD> bare = new ScoreHUD();
    bare->ShowPercent(game.Get());
    EXPECT_EQ(bare->X(), 0);
}

TEST_F(GameWidgetsTest, TheInterfaceShapeSubmitsItselfAsATransparentItem) {
    UIShape& shape = overlay->Shape();
    EXPECT_EQ(shape.kind, -1);
    EXPECT_TRUE(shape.IsTransparent());
    SubmitProbe renderer;
    shape.Draw(renderer, IdentityMatrix);
    EXPECT_EQ(renderer.shape, &shape);
    // The shape is passed as its own shader; the cast makes both sides pointers to the same base.
    EXPECT_EQ(renderer.shader, static_cast<Object*>(&shape));
    EXPECT_EQ(renderer.part, -1);
    // The submitted matrix is not the identity passed in, as it carries a z of its own, and it
    // must outlive Draw to be read here.
    ASSERT_NE(renderer.world, nullptr);
    EXPECT_EQ(renderer.world->Row(3).z, -0.01f);
}
