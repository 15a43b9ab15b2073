// A hole opened as the player opens it, over the content module as the
// build made it, on the tablet's screen.
#include "ContentTesting.h"

#include "game/HoleInfo.h"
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

}  // namespace
