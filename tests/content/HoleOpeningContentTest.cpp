// A hole opened as the player opens it, over the content module as the
// build made it, on the tablet's screen, and played by touch.
#include "ContentTesting.h"

#include "game/HoleInfo.h"
#include "game/HoleRun.h"
#include "game/interface/IconAtlas.h"
#include "game/WobbleCourse.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "render/RenderTarget.h"

namespace {

// The game started as the program starts it, on the program's 1024 x 768
// window at the tablet's density, at its title.
class HoleOpening : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        RunOnWindow(169.333f);
        // Without the game's camera every point would project to (0, 0).
        ASSERT_EQ(platform->ScreenViewport().GetCamera(), game->camera.Get());
    }

    // "Touch to Start": a tap on the opening, away from the character.
    void TouchToStart() {
        OneFinger finger;
        TouchPoint& touch = finger.point;
        touch.x = touch.startX = 900;
        touch.y = touch.startY = 100;
        touch.taps = 1;
        touch.pressTime = EngineClock()->realTime;
        game->Controls().TouchDown(&touch, 0, &finger);
        platform->Frame(16);
        game->Controls().TouchUp(&touch, 0, &finger);
    }

    // The first finger down at the pixel, taken as the program takes it.
    void Press(int32_t x, int32_t y) {
        TouchPoint& touch = finger.point;
        touch = TouchPoint();
        touch.x = touch.startX = x;
        touch.y = touch.startY = y;
        touch.taps = 1;
        touch.pressTime = EngineClock()->realTime;
        game->Controls().TouchDown(&touch, 0, &finger);
    }
    void MoveTo(int32_t x, int32_t y) {
        game->Controls().TouchMove(&finger.point, x, y, 0, &finger);
        finger.point.x = x;
        finger.point.y = y;
    }
    void Lift() { game->Controls().TouchUp(&finger.point, 0, &finger); }
    // The player's pull: from the character's pixel back and down, held
    // over the frames a drag takes.
    void PullFromCharacter() {
        int32_t at[2] = {0, 0};
        platform->ScreenViewport().WorldToScreen(at, game->Character()->WorldPosition());
        Press(at[0] + 4, at[1]);
        for (int32_t step = 1; step <= 10; ++step) {
            MoveTo(at[0] + 4 - 8 * step, at[1] + 8 * step);
            platform->Frame(16);
        }
    }
    // The launch point: where the character sits in the loaded tee's cup.
    Vector LaunchPoint() {
        Vector point = ZeroVector;
        game->GetTee()->WorldMatrix().Transform(game->GetTee()->pivotRest, point);
        return point;
    }

    static bool OnScreen(const Viewport& viewport, const Vector& point) {
        int32_t pixel[2];
        viewport.WorldToScreen(pixel, point);
        return pixel[0] >= 0 && pixel[0] < ScreenSize.width && pixel[1] >= 0 && pixel[1] < ScreenSize.height;
    }

    // From the opening's tap on, for two seconds, every frame shows the tee
    // and the character, which the player drags.
    void ExpectTeeAndCharacterShown(const char* when) {
        ASSERT_EQ(ui->Mode(), WobbleUI::kHoleOpening) << when;
        TouchToStart();
        ASSERT_EQ(ui->Mode(), WobbleUI::kPlaying) << when;
        const Viewport& viewport = platform->ScreenViewport();
        for (int32_t frame = 0; frame < 120; ++frame) {
            platform->Frame(16);
            ASSERT_TRUE(OnScreen(viewport, game->GetTee()->WorldPosition())) << when << ", frame " << frame;
            ASSERT_TRUE(OnScreen(viewport, game->Character()->WorldPosition())) << when << ", frame " << frame;
        }
    }

    OneFinger finger;
};

TEST_F(HoleOpening, LongBounceShowsTheTeeAndTheCharacterFromTheFirstFrameOfPlayAndAfterAReset) {
    ASSERT_EQ(ui->Mode(), WobbleUI::kTitle);
    ASSERT_GT(game->courses.Count(), 0);
    const WobbleCourse& first = *game->courses[0];
    ASSERT_GT(first.holes.Count(), 2);
    ASSERT_EQ(Text(first.holes[2]->map), "LongBounce");

    Command(WobbleUI::kHoleList, 0);
    Command(WobbleUI::kPlayHole, 2);
    for (int32_t frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    ExpectTeeAndCharacterShown("opened");

    Command(WobbleUI::kReset, -1);
    for (int32_t frame = 0; frame < 30; ++frame) {
        platform->Frame(16);
    }
    ExpectTeeAndCharacterShown("reset");
}

TEST_F(HoleOpening, APullCancelledAsTheWindowGoesIsTakenBackAndTheNextPullAndPauseWork) {
    // The window going cancels the touch (the program's own release comes
    // while it waits, unheard): a pull is not a shot the player let go of,
    // so it is taken back, whether it began on the character or, as the
    // default controls allow, anywhere else; nothing of it counts.
    // The hole's help was read before.
    game->tutorials.Append(game->courses[0]->holes[0]->tutorial);
    Command(WobbleUI::kHoleList, 0);
    Command(WobbleUI::kPlayHole, 0);
    Frames(30);
    TouchToStart();
    ASSERT_EQ(ui->Mode(), WobbleUI::kPlaying);
    Frames(30);
    Tee* tee = game->GetTee();
    WobbleTot* character = game->Character();
    ASSERT_TRUE(tee && character);
    const Vector cup = LaunchPoint();
    ASSERT_LT((character->WorldPosition() - cup).LengthSquared(), 1e-6f);
    const int32_t shot = game->CurrentRun().shot;
    const int32_t plays = game->holeRecord->playCount;
    const int32_t shotState = game->shotState;

    for (const bool onCharacter : {true, false}) {
        SCOPED_TRACE(onCharacter ? "begun on the character" : "begun elsewhere");
        // Away and back with nothing held: the next pull draws as ever.
        game->Controls().CancelHeld(&finger);
        if (onCharacter) {
            PullFromCharacter();
        } else {
            Press(900, 650);
            for (int32_t step = 1; step <= 10; ++step) {
                MoveTo(900 + 12 * step, 650 + 8 * step);
                platform->Frame(16);
            }
            ASSERT_EQ(game->Controls().state, StuntControls::kDragElsewhere);
        }
        ASSERT_GT((character->WorldPosition() - cup).LengthSquared(), 0.5f) << "the pull draws the character back";
        game->Controls().CancelHeld(&finger);
        Frames(120);
        EXPECT_EQ(tee->State(), Tee::kLoaded);
        EXPECT_LT((character->WorldPosition() - cup).LengthSquared(), 1e-6f) << "back in the cup";
        EXPECT_EQ(game->shotState, shotState);
        EXPECT_EQ(game->CurrentRun().shot, shot);
        EXPECT_EQ(game->holeRecord->playCount, plays);
        EXPECT_EQ(ui->Mode(), WobbleUI::kPlaying);
    }

    // The pause button pauses, and resumes.
    const JogControl& pause = ui->PlayControl();
    for (const int32_t mode : {WobbleUI::kPauseMenu, WobbleUI::kPlaying}) {
        Frames(40);
        Press(pause.X() + 10, pause.Y() + 10);
        Lift();
        EXPECT_EQ(ui->Mode(), mode);
    }
    // The next pull launches.
    Frames(40);
    PullFromCharacter();
    Lift();
    Frames(30);
    EXPECT_EQ(tee->State(), Tee::kEmpty);
    EXPECT_GT((character->WorldPosition() - cup).LengthSquared(), 1.0f);
}

}  // namespace
