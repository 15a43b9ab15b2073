#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WidgetDrawing.h"
#include "audio/Sound.h"
#include "core/Ref.h"
#include "editor/Timeline.h"
#include "ui/Menu.h"
#include "ui/WidgetRenderer.h"

namespace {

// A sound that notes the pitch of every start.
class NotingSound : public Sound {
public:
    int32_t Play() override {
        played.push_back(pitch.x);
        return 0;
    }
    void Pause(int32_t) override {}
    void Resume(int32_t) override {}
    bool IsPlaying(int32_t) const override { return false; }
    bool IsPaused(int32_t) const override { return false; }
    void Stop(int32_t) override {}
    int32_t VoiceCount() const override { return 0; }

    std::vector<float> played;
};

// A ruler at (100, 50), 500 by 100 pixels, at real time 10000: the initial
// view of 5000 ms shows a tenth of a pixel per ms, time 0 at x = 150.
class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() {
        EngineClock()->realTime = 10000;
        EngineClock()->stepsPerSecond = 60.0f;
        timeline = new Timeline(&font);
        const int32_t at[2] = {100, 50};
        timeline->SetPosition(at);
        timeline->width = 500;
        timeline->height = 100;
    }

    // A finger pressed now at x on the ruler's middle row.
    static TouchPoint Press(int32_t x) {
        TouchPoint touch;
        touch.x = touch.startX = x;
        touch.y = touch.startY = 100;
        touch.pressTime = EngineClock()->realTime;
        return touch;
    }
    // Labels the ruler once, which sets the snap step.
    void Label() {
        font.queued.clear();
        timeline->DrawText(&font);
    }
    // Moves the real time on and draws a frame.
    void Frame(int32_t ms) {
        EngineClock()->realTime += ms;
        timeline->Draw(nullptr);
    }

    ClockKeeper clock;
    RecordingPainter painter;
    NotingFont font;
    Ref<Timeline> timeline;
};

}  // namespace

TEST(TimelineInterval, IsTheSmallestStepAtLeastAFifthOfTheSpan) {
    struct Case {
        int32_t span;
        int32_t interval;
    };
    // Below a second the interval halves by integer shifts and doubles
    // once: a fifth of 124 ms gives 124, of 4 ms gives 6.
    const Case cases[] = {{5000, 1000}, {2400, 500}, {5005, 2000}, {12000, 4000}, {1250, 250},
                          {625, 125},   {620, 124},  {20, 6},      {5, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Timeline::LabelInterval(c.span), c.interval) << c.span;
    }
}

TEST_F(TimelineTest, LabelsEverySecondOfTheInitialViewAndSnapsToAQuarter) {
    EXPECT_EQ(timeline->SnapStep(), 0);
    Label();
    EXPECT_EQ(timeline->SnapStep(), 250);
    // Five labels from 0, each centred on its tick above the bottom edge,
    // then the cursor's time half way down.
    ASSERT_EQ(font.queued.size(), 6u);
    const char* texts[5] = {"0.000", "1.000", "2.000", "3.000", "4.000"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(font.queued[i].text, texts[i]);
        EXPECT_EQ(font.queued[i].x, 150 + 100 * i - 25);
        EXPECT_EQ(font.queued[i].y, 50 + 100 - 20 - 5);
        EXPECT_EQ(font.queued[i].colour, 0xFFFFFFFFu);
    }
    EXPECT_EQ(font.queued[5].text, "0.000");
    EXPECT_EQ(font.queued[5].y, 50 + 40);
    EXPECT_EQ(font.queued[5].colour, 0xFFFF8888u);

    // 2400 ms: labels every half second, snapping to 125 ms; decimals are
    // truncated, negative times keep their sign.
    ASSERT_TRUE(timeline->SetView(-500, 1900));
    timeline->SetTime(1899, false);
    Label();
    EXPECT_EQ(timeline->SnapStep(), 125);
    std::vector<std::string> labels;
    for (const NotingFont::Queued& queued : font.queued) {
        labels.push_back(queued.text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"-0.500", "0.000", "0.500", "1.000", "1.500", "1.899"}));
}

TEST_F(TimelineTest, SetTimeSnapsToTheNearestStepWithinTheRange) {
    Label();
    struct Case {
        int32_t ms;
        bool snap;
        int32_t cursor;
    };
    const Case cases[] = {{1130, true, 1250}, {1120, true, 1000}, {1125, true, 1250}, {1130, false, 1130},
                          {2900, true, 3000}, {3600, true, 3000}, {-400, true, 0},    {-100, false, 0}};
    for (const Case& c : cases) {
        timeline->SetTime(c.ms, c.snap);
        EXPECT_EQ(timeline->Cursor(), c.cursor) << c.ms;
    }
    timeline->snapMode = Timeline::kNoSnap;
    timeline->SetTime(1130, true);
    EXPECT_EQ(timeline->Cursor(), 1130);
}

TEST_F(TimelineTest, DraggingTheEndBelowTheCursorPullsTheCursorBack) {
    Label();
    timeline->SetTime(2000, false);
    // The end, 3000 ms, is at x = 450.
    TouchPoint touch = Press(455);
    ASSERT_TRUE(timeline->TouchDown(&touch, 0, nullptr));
    EXPECT_EQ(timeline->DragMode(), Timeline::kDragEnd);
    const int32_t to[2] = {305, 100};
    EXPECT_TRUE(timeline->TouchMove(&touch, to, 0, nullptr));
    EXPECT_EQ(timeline->End(), 1500);
    EXPECT_EQ(timeline->Cursor(), 1500);
    // The end marker is drawn while it is dragged.
    painter.calls.clear();
    timeline->Draw(nullptr);
    const std::vector<RecordingPainter::Call> arrows = painter.Of("DrawArrow");
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[1].colour, 0xFFFFFF66u);
    EXPECT_FLOAT_EQ(arrows[1].values[0], 300.0f);
    touch.x = 305;
    EXPECT_TRUE(timeline->TouchUp(&touch, 0, nullptr));
    EXPECT_EQ(timeline->DragMode(), Timeline::kNoDrag);
    // The end never goes before the start.
    timeline->SetEnd(-700);
    EXPECT_EQ(timeline->End(), 0);
    EXPECT_EQ(timeline->Cursor(), 0);
}

TEST_F(TimelineTest, TheCursorWinsOverTheEndWithinTheSameWindow) {
    Label();
    timeline->SetTime(2900, false);
    // The cursor at x = 440, the end at x = 450.
    struct Case {
        int32_t x;
        int32_t mode;
    };
    const Case cases[] = {{445, Timeline::kDragCursor}, {465, Timeline::kDragEnd}, {421, Timeline::kDragCursor},
                          {475, Timeline::kNoDrag}};
    for (const Case& c : cases) {
        // A release snaps a dragged cursor: put it back each time.
        timeline->SetTime(2900, false);
        TouchPoint touch = Press(c.x);
        EXPECT_TRUE(timeline->TouchDown(&touch, 0, nullptr));
        EXPECT_EQ(timeline->DragMode(), c.mode) << c.x;
        EXPECT_TRUE(timeline->TouchUp(&touch, 0, nullptr));
    }
    // A press off the ruler is not taken.
    TouchPoint below = Press(300);
    below.startY = below.y = 150;
    EXPECT_FALSE(timeline->TouchDown(&below, 0, nullptr));
}

TEST_F(TimelineTest, ADraggedCursorSnapsAsItMovesAndIsPaleWhileDragged) {
    Label();
    TouchPoint touch = Press(152);
    ASSERT_TRUE(timeline->TouchDown(&touch, 0, nullptr));
    const int32_t to[2] = {255, 100};
    EXPECT_TRUE(timeline->TouchMove(&touch, to, 0, nullptr));
    EXPECT_EQ(timeline->Cursor(), 1000);
    // Another finger's move is swallowed while dragging.
    const int32_t far[2] = {500, 100};
    EXPECT_TRUE(timeline->TouchMove(&touch, far, 1, nullptr));
    EXPECT_EQ(timeline->Cursor(), 1000);
    timeline->Draw(nullptr);
    const std::vector<RecordingPainter::Call> arrows = painter.Of("DrawArrow");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].colour, 0xFFFFFF66u);
}

TEST_F(TimelineTest, DrawsTheRangeTheTicksAndTheCursor) {
    timeline->Draw(nullptr);
    // Grey before the start, yellow to the end, grey after it.
    const std::vector<RecordingPainter::Call> fills = painter.Of("FillRect");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].values, (std::vector<float>{100, 50, 50, 100}));
    EXPECT_EQ(fills[0].colour, 0x66666688u);
    EXPECT_EQ(fills[1].values, (std::vector<float>{150, 50, 300, 100}));
    EXPECT_EQ(fills[1].colour, 0xFFFF4488u);
    EXPECT_EQ(fills[2].values, (std::vector<float>{450, 50, 150, 100}));
    EXPECT_EQ(fills[2].colour, 0x66666688u);

    const std::vector<RecordingPainter::Call> lines = painter.Of("DrawLines");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, 0x000000AAu);
    EXPECT_EQ(lines[0].space, 16);
    EXPECT_FLOAT_EQ(lines[0].width, 2.0f);
    // Five whole seconds, each from the bottom edge to a third of the way
    // down.
    ASSERT_EQ(lines[0].values.size(), 30u);
    EXPECT_EQ(std::vector<float>(lines[0].values.begin(), lines[0].values.begin() + 6),
              (std::vector<float>{150, 150, 0, 150, 83, 0}));

    const std::vector<RecordingPainter::Call> arrows = painter.Of("DrawArrow");
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].values, (std::vector<float>{150, 50, 0, 150, 150, 0, 0}));
    EXPECT_EQ(arrows[0].colour, 0xFFFF0044u);
    EXPECT_EQ(arrows[0].space, 16);
    EXPECT_FLOAT_EQ(arrows[0].width, 2.0f);

    // The range wholly to the left of the view: one grey fill; the cursor
    // out of view is not drawn.
    painter.calls.clear();
    ASSERT_TRUE(timeline->SetView(4000, 9000));
    timeline->Draw(nullptr);
    ASSERT_EQ(painter.Of("FillRect").size(), 1u);
    EXPECT_EQ(painter.Of("FillRect")[0].values, (std::vector<float>{100, 50, 500, 100}));
    EXPECT_TRUE(painter.Of("DrawArrow").empty());
}

// Half seconds medium, whole seconds long, the rest short: the remainder
// keeps the time's sign, so -500 is short.
TEST_F(TimelineTest, TickLengthsFollowTheTime) {
    ASSERT_TRUE(timeline->SetView(-500, 1900));
    timeline->Draw(nullptr);
    const std::vector<RecordingPainter::Call> lines = painter.Of("DrawLines");
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<float>& v = lines[0].values;
    ASSERT_EQ(v.size(), 30u);
    struct Tick {
        float x;
        float top;
    };
    const Tick ticks[5] = {{100, 125}, {204, 83}, {308, 116}, {412, 83}, {516, 116}};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(v[6 * i], ticks[i].x) << i;
        EXPECT_FLOAT_EQ(v[6 * i + 1], 150.0f) << i;
        EXPECT_FLOAT_EQ(v[6 * i + 4], ticks[i].top) << i;
    }
}

TEST_F(TimelineTest, QueuesItselfForItsFontsTextPass) {
    WidgetRenderer renderer;
    timeline->Draw(&renderer);
    EXPECT_EQ(renderer.FontCount(), 1);
    EXPECT_EQ(renderer.TextWidgetCount(), 1);
    NotingFont other;
    timeline->DrawText(&other);
    EXPECT_TRUE(other.queued.empty());
}

// One finger flung sideways off the cursor and the end: the view coasts on
// after the release, a thousandth slower every ms.
TEST_F(TimelineTest, AFlingCoastsAndHalvesItsSpeedInAboutSevenHundredMs) {
    TestTouchScreen screen;
    screen.touches = 1;
    screen.points[0] = Press(300);
    const int32_t to[2] = {290, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[0], to, 0, &screen));
    // 10 pixels in a 60th of a second, at 10 ms a pixel.
    EXPECT_NEAR(timeline->ScrollSpeed(), 10 * 60 * 10 * 0.00065f, 1e-4f);
    screen.points[0].x = 290;
    EXPECT_TRUE(timeline->TouchUp(&screen.points[0], 0, &screen));
    screen.touches = 0;

    const float launched = timeline->ScrollSpeed();
    const int32_t steps[3] = {17, 17, 16};
    int32_t elapsed = 0;
    for (int32_t frame = 0; elapsed < 700; ++frame) {
        Frame(steps[frame % 3]);
        elapsed += steps[frame % 3];
    }
    EXPECT_GT(timeline->ViewStart(), -500 + 900);
    EXPECT_EQ(timeline->ViewEnd() - timeline->ViewStart(), 5000);
    EXPECT_NEAR(timeline->ScrollSpeed() / launched, 0.5f, 0.03f);

    // A fast fling is held at 20 view ms per ms.
    screen.touches = 1;
    screen.points[0] = Press(300);
    const int32_t fast[2] = {100, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[0], fast, 0, &screen));
    EXPECT_FLOAT_EQ(timeline->ScrollSpeed(), 20.0f);
    const int32_t back[2] = {600, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[0], back, 0, &screen));
    EXPECT_FLOAT_EQ(timeline->ScrollSpeed(), -20.0f);
}

// Two fingers begun at 500 ms and 2500 ms keep those times under them as
// they spread.
TEST_F(TimelineTest, APinchKeepsTheTwoTimesUnderTheFingers) {
    TestTouchScreen screen;
    screen.touches = 1;
    screen.points[0] = Press(200);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[0], 0, &screen));
    EXPECT_EQ(timeline->DragMode(), Timeline::kNoDrag);
    // The first finger has moved a little before the second comes down:
    // the pinch measures from where it is now.
    screen.points[0].x = 210;
    screen.touches = 2;
    screen.points[1] = Press(400);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[1], 1, &screen));
    EXPECT_EQ(screen.points[0].startX, 210);

    const int32_t spread[2] = {500, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[1], spread, 1, &screen));
    screen.points[1].x = 500;
    const int32_t start = timeline->ViewStart();
    const int32_t span = timeline->ViewEnd() - start;
    // 600 ms under x = 210, 2500 ms under x = 500.
    EXPECT_NEAR(start + 110.0 * span / 500.0, 600.0, 1.0);
    EXPECT_NEAR(start + 400.0 * span / 500.0, 2500.0, 1.0);

    // The first finger follows to the left: both times stay.
    const int32_t left[2] = {160, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[0], left, 0, &screen));
    const int32_t start2 = timeline->ViewStart();
    const int32_t span2 = timeline->ViewEnd() - start2;
    EXPECT_NEAR(start2 + 60.0 * span2 / 500.0, 600.0, 1.0);
    EXPECT_NEAR(start2 + 400.0 * span2 / 500.0, 2500.0, 1.0);
}

// As written, a pinch could shrink the view to nothing, and the ruler's
// tick loop would never end: the view keeps at least 5 ms.
TEST_F(TimelineTest, APinchNeverMakesTheViewNarrowerThanFiveMs) {
    TestTouchScreen screen;
    screen.touches = 1;
    screen.points[0] = Press(200);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[0], 0, &screen));
    screen.touches = 2;
    screen.points[1] = Press(201);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[1], 1, &screen));
    // Ten ms between the fingers, pulled ever farther apart.
    int32_t narrowest = 5000;
    for (int32_t x = 300; x <= 3000; x += 100) {
        const int32_t to[2] = {x, 100};
        EXPECT_TRUE(timeline->TouchMove(&screen.points[1], to, 1, &screen));
        const int32_t span = timeline->ViewEnd() - timeline->ViewStart();
        EXPECT_GE(span, Timeline::kMinimumSpan) << x;
        narrowest = span < narrowest ? span : narrowest;
    }
    EXPECT_LE(narrowest, 6);
    timeline->Draw(nullptr);
    Label();
    EXPECT_FALSE(font.queued.empty());
}

TEST_F(TimelineTest, APinchOfFingersAtOneXChangesNothing) {
    TestTouchScreen screen;
    screen.touches = 1;
    screen.points[0] = Press(200);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[0], 0, &screen));
    screen.touches = 2;
    screen.points[1] = Press(400);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[1], 1, &screen));
    const int32_t onFirst[2] = {200, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[1], onFirst, 1, &screen));
    EXPECT_EQ(timeline->ViewStart(), -500);
    EXPECT_EQ(timeline->ViewEnd(), 4500);

    // Two fingers begun at one x hold one time: nothing to spread.
    screen.points[1] = Press(200);
    ASSERT_TRUE(timeline->TouchDown(&screen.points[1], 1, &screen));
    const int32_t apart[2] = {400, 100};
    EXPECT_TRUE(timeline->TouchMove(&screen.points[1], apart, 1, &screen));
    EXPECT_EQ(timeline->ViewStart(), -500);
    EXPECT_EQ(timeline->ViewEnd(), 4500);
}

TEST_F(TimelineTest, OpeningPlaysTheMenuSoundAtARandomPitch) {
    const Ref<Sound> saved = Menu::OpenSound();
    Menu::InstallOpenSound(nullptr);
    RandomSeed = 77;
    timeline->Open(false);
    // No sound: silent, and no number drawn.
    EXPECT_EQ(RandomSeed, 77u);

    Ref<NotingSound> sound = new NotingSound();
    Menu::InstallOpenSound(sound.Get());
    timeline->Open(true);
    EXPECT_TRUE(sound->played.empty());
    timeline->Open(false);
    RandomSeed = 77;
    const float expected = 0.8f + 0.2f * RandomReal();
    ASSERT_EQ(sound->played.size(), 1u);
    EXPECT_FLOAT_EQ(sound->played[0], expected);
    EXPECT_FLOAT_EQ(sound->pitch.y, expected);
    Menu::InstallOpenSound(saved.Get());

    // Opening restarts the scroll from a ms ago.
    timeline->Draw(nullptr);
    EXPECT_EQ(timeline->ViewStart(), -500);
}
