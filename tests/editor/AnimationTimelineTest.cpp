/*
 * Drives an AnimationTimeline with fake animators, a fake animation and a stand-alone owner, and
 * checks what it marks, seeks, plays, selects and draws. Both animators write into one journal, so
 * a test can check the order of calls across them as well as the calls themselves. The timeline
 * reports time and length back through the owner, where the tests read them. A test first fills
 * the animator list with Select or by hand, then calls Refresh if it needs markers; Release
 * empties the list again. Taps and drawing rely on the fixture's fixed geometry and clock.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetDrawing.h"
#include "animation/Animation.h"
#include "animation/Animator.h"
#include "core/Ref.h"
#include "editor/AnimationTimeline.h"
#include "geometry/AnimationCurve.h"

namespace {

// Its name reads "Idle", which is how it shows up in the journal lines.
const Signal kIdleSignal(2);

// An animation of curves whose keys last the durations given; it notes the
// lengths it is given.
class FakeAnimation : public Animation {
public:
    // The outer list has one entry for each curve, the inner one a duration for each key. A key
    // holds a duration and not a time, so {0, 1000, 1000} puts keys at 0, 1000 and 2000 ms.
    FakeAnimation(const char* name, const std::vector<std::vector<int32_t>>& keyDurations) {
        id = Signal(name);
        // Channels and modifiers are the same values TestOwner reports, so the animation agrees
        // with the owner in these as well as in its id.
        channels = 1;
        modifiers = 0;
        for (const std::vector<int32_t>& durations : keyDurations) {
            curves.push_back(std::make_unique<AnimationCurve>());
            AnimationCurve& curve = *curves.back();
            curve.Resize(static_cast<int32_t>(durations.size()), 4);
            for (size_t i = 0; i < durations.size(); ++i) {
                curve.SetDuration(static_cast<int32_t>(i), durations[i]);
            }
        }
    }
    int32_t CurveCount() const override { return static_cast<int32_t>(curves.size()); }
    AnimationCurve* GetCurve(int32_t i) override { return curves[i].get(); }
    // Only notes the call and leaves the curves alone, so a test can tell how often a length was
    // passed on.
    void SetDuration(int32_t milliseconds) override { lengths.push_back(milliseconds); }

    std::vector<std::unique_ptr<AnimationCurve>> curves;
    std::vector<int32_t> lengths;
};

// An animator that notes every seek, play and stop in a shared journal, as
// "<name> <operation> <signal> [<value>]".
class FakeAnimator : public Animator {
public:
    // The journal is borrowed through a raw pointer and must outlive the animator.
    FakeAnimator(const char* name_, std::vector<std::string>* journal_) : name(name_), journal(journal_) {}

    int32_t AnimationCount() const override { return static_cast<int32_t>(animations.size()); }
    Animation* GetAnimation(int32_t i) override { return animations[i].Get(); }
    // Only "Idle" has a time of its own; any other signal reads 0, so a cursor that isn't 0 after
    // a Refresh can be traced to idleTime.
    int32_t GetTime(Signal id) override { return id == kIdleSignal ? idleTime : 0; }
    void SetTime(Signal id, int32_t milliseconds, bool) override {
        Note("SetTime " + std::string(id.Name().Text()) + " " + std::to_string(milliseconds));
    }
    bool Play(Signal key, float speed, Object*) override {
        // std::to_string gives "1.000000" for a speed of 1, and the first three characters keep
        // the journal line at "1.0".
        Note("Play " + std::string(key.Name().Text()) + " " + std::to_string(speed).substr(0, 3));
        return true;
    }
    void Stop(Signal key) override { Note("Stop " + std::string(key.Name().Text())); }

    std::string name;
    std::vector<std::string>* journal;
    std::vector<Ref<Animation>> animations;
    int32_t idleTime = 0;

private:
    void Note(const std::string& line) { journal->push_back(name + " " + line); }
};

// Plain storage for what the timeline asks and reports. Tests set id and time beforehand and read
// time and length afterwards.
class TestOwner : public TimelineOwner {
public:
    Signal AnimationId() const override { return id; }
    int32_t Channels() const override { return 1; }
    int32_t Modifiers() const override { return 0; }
    int32_t Time() const override { return time; }
    void SetTime(int32_t milliseconds) override { time = milliseconds; }
    int32_t Length() const override { return length; }
    void SetLength(int32_t milliseconds) override { length = milliseconds; }

    Signal id = Signal("Walk");
    int32_t time = 0;
    int32_t length = 0;
};

// The timeline at (100, 50), 500 by 100 pixels, time 0 at x = 150 and ten
// ms a pixel, over two animators: A plays "Walk" on two curves (keys at 0,
// 1000 and 2000 ms; at 0 and 1000 ms), B has no animation.
class AnimationTimelineTest : public ::testing::Test {
protected:
    AnimationTimelineTest() {
        // A fixed clock well above zero lets Release place the press in the past by subtracting
        // from it.
        EngineClock()->realTime = 10000;
        timeline = new AnimationTimeline(owner, &font);
        const int32_t at[2] = {100, 50};
        timeline->SetPosition(at);
        timeline->width = 500;
        timeline->height = 100;
        a = new FakeAnimator("A", &journal);
        b = new FakeAnimator("B", &journal);
        walk = new FakeAnimation("Walk", {{0, 1000, 1000}, {0, 1000}});
        // Only A gets the animation. B stays without one to show that it is still sought, stopped
        // and played like A.
        a->animations.push_back(walk.Get());
    }

    // The order matters to the expected journals: A is the first animator and B the last, and most
    // of the seeking runs from the last.
    void Select() {
        timeline->animators.Append(a.Get());
        timeline->animators.Append(b.Get());
    }
    std::vector<int32_t> MarkerTimes() const {
        std::vector<int32_t> times;
        for (const AnimationTimeline::Marker& marker : timeline->Markers()) {
            times.push_back(marker.time);
        }
        return times;
    }
    // Copies the selection bit by bit so that it can be compared with a plain list; each bit
    // belongs to the marker of the same index.
    std::vector<bool> Selected() {
        std::vector<bool> bits;
        for (int32_t i = 0; i < timeline->Selection().Size(); ++i) {
            bits.push_back(timeline->Selection().Get(i));
        }
        return bits;
    }
    // A release of the first finger pressed at (x, 100) and lifted after
    // held ms, moved by (dx, dy).
    bool Release(int32_t x, int32_t held = 50, int32_t dx = 0, int32_t dy = 0) {
        // An x turns into a time as (x - 150) * 10, so 255 stands for 1050 ms. The y of 100 is
        // halfway down the timeline, which spans 50 to 150.
        TouchPoint touch;
        touch.startX = x;
        touch.startY = 100;
        touch.x = x + dx;
        touch.y = 100 + dy;
        touch.pressTime = EngineClock()->realTime - held;
        return timeline->TouchUp(&touch, 0, nullptr);
    }

    ClockKeeper clock;
    RecordingPainter painter;
    NotingFont font;
    TestOwner owner;
    // Members are destroyed in reverse order, so the journal, declared before the animators that
    // point to it, goes after them.
    std::vector<std::string> journal;
    Ref<FakeAnimator> a;
    Ref<FakeAnimator> b;
    Ref<FakeAnimation> walk;
    Ref<AnimationTimeline> timeline;
};

}  // namespace

TEST_F(AnimationTimelineTest, RefreshMarksEveryKeyAndPlaysTheEditedAnimation) {
    // The length is already reported when the timeline is constructed, before any animator is
    // selected.
    EXPECT_EQ(owner.length, 3000);
    Select();
    // A time other than 0, so that the rewind by Refresh can be seen below.
    owner.time = 700;
    timeline->Refresh();
    // The curves from the last; a key's time sums the durations after the
    // first key.
    EXPECT_EQ(MarkerTimes(), (std::vector<int32_t>{0, 1000, 0, 1000, 2000}));
    EXPECT_EQ(timeline->Markers()[0].animator, a.Get());
    EXPECT_EQ(timeline->Markers()[0].animation, walk.Get());
    EXPECT_EQ(timeline->Markers()[0].curve, walk->GetCurve(1));
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(timeline->End(), 2000);
    EXPECT_EQ(owner.length, 2000);
    EXPECT_EQ(owner.time, 0);
    // Each animator in turn has "Idle" rewound and stopped and "Walk" played, A before B. The seek
    // to 0 follows only then, and it runs from the last animator.
    EXPECT_EQ(journal, (std::vector<std::string>{"A SetTime Idle 0", "A Stop Idle", "A Play Walk 1.0",
                                                 "B SetTime Idle 0", "B Stop Idle", "B Play Walk 1.0",
                                                 "B SetTime Walk 0", "A SetTime Walk 0"}));

    // Without the animation anywhere the length is 3000.
    timeline->Release();
    timeline->animators.Append(b.Get());
    timeline->Refresh();
    EXPECT_TRUE(MarkerTimes().empty());
    EXPECT_EQ(timeline->End(), 3000);
    EXPECT_EQ(owner.length, 3000);
}

TEST_F(AnimationTimelineTest, OnIdleTheCursorFollowsTheFirstAnimatorWhenAsked) {
    owner.id = kIdleSignal;
    // An odd value that can only have come from A, the first animator; B keeps its 0.
    a->idleTime = 1130;
    Select();
    timeline->Refresh();
    EXPECT_EQ(timeline->Cursor(), 1130);
    EXPECT_EQ(owner.time, 1130);
    // "Idle" is neither stopped nor played again.
    EXPECT_EQ(journal, (std::vector<std::string>{"B SetTime Idle 1130", "A SetTime Idle 1130"}));

    // A's idle time is still 1130, so the cursor at 0 is due to follow alone.
    timeline->follow = 0;
    timeline->Refresh();
    EXPECT_EQ(timeline->Cursor(), 0);
    EXPECT_EQ(owner.time, 0);
}

TEST_F(AnimationTimelineTest, SetTimeSeeksEveryAnimatorLastFirst) {
    Select();
    timeline->SetTime(1000, false);
    EXPECT_EQ(owner.time, 1000);
    EXPECT_EQ(journal, (std::vector<std::string>{"B SetTime Walk 1000", "A SetTime Walk 1000"}));
    journal.clear();
    // The time is unchanged, so no animator may be sought a second time.
    timeline->SetTime(1000, false);
    EXPECT_TRUE(journal.empty());
}

TEST_F(AnimationTimelineTest, SetEndGivesTheFoundAnimationTheLength) {
    Select();
    timeline->SetEnd(2000);
    EXPECT_EQ(owner.length, 2000);
    EXPECT_EQ(walk->lengths, (std::vector<int32_t>{2000}));
    timeline->SetEnd(2000);
    // Still one entry: an unchanged length isn't passed to the animation again.
    EXPECT_EQ(walk->lengths.size(), 1u);
}

TEST_F(AnimationTimelineTest, ReleaseRewindsStopsAndPlaysIdle) {
    Select();
    timeline->Release();
    // Each animator is finished completely, rewound, stopped and set to idle, before the next one,
    // starting from the last.
    EXPECT_EQ(journal, (std::vector<std::string>{"B SetTime Walk 0", "B Stop Walk", "B Play Idle 1.0",
                                                 "A SetTime Walk 0", "A Stop Walk", "A Play Idle 1.0"}));
    EXPECT_EQ(timeline->animators.Count(), 0);

    // On "Idle" it is only rewound, and only when not followed.
    owner.id = kIdleSignal;
    journal.clear();
    // The first Release emptied the list, so it has to be filled again for each further Release.
    Select();
    timeline->Release();
    // While the timeline follows "Idle", letting go must not disturb it, not even with a seek.
    EXPECT_TRUE(journal.empty());
    timeline->follow = 0;
    Select();
    timeline->Release();
    EXPECT_EQ(journal, (std::vector<std::string>{"B SetTime Idle 0", "A SetTime Idle 0"}));
}

// Markers at 0, 1000, 0, 1000 and 2000 ms; a tap reaches 20 pixels (200 ms).
TEST_F(AnimationTimelineTest, ATapFlipsTheMarkersAtTheNearestTime) {
    Select();
    timeline->Refresh();
    struct Case {
        int32_t x;
        int32_t held;
        int32_t dx;
        int32_t dy;
        std::vector<bool> selected;
        int32_t cursor;
    };
    // The rows build on each other: each starts from the selection and cursor the one before left
    // behind. The movement is the sum of both directions, so 4 + 3 = 7 is still a tap and 5 + 3 =
    // 8 is not. At x = 370 the time is 2200 ms, exactly 200 from the last marker; the reach
    // excludes that distance, so the tap counts as one on empty ruler, which clears the selection
    // and leaves the cursor.
    const Case cases[] = {
        {255, 50, 0, 0, {false, true, false, true, false}, 1000},    // 1050 ms: both at 1000 flip
        {340, 199, 4, 3, {false, true, false, true, true}, 2000},    // 1900 ms, held 199, moved 7
        {250, 50, 0, 0, {false, false, false, false, true}, 1000},   // 1000 ms flips both back
        {340, 200, 0, 0, {false, false, false, false, true}, 1000},  // held 200 ms: no tap
        {340, 50, 5, 3, {false, false, false, false, true}, 1000},   // moved 8 pixels: no tap
        {370, 50, 0, 0, {false, false, false, false, false}, 1000},  // 2200 ms: 2000 is just out of reach
    };
    for (const Case& c : cases) {
        // The release is reported as handled even when it was held too long or moved too far to be
        // a tap.
        EXPECT_TRUE(Release(c.x, c.held, c.dx, c.dy)) << c.x;
        EXPECT_EQ(Selected(), c.selected) << c.x << " held " << c.held;
        EXPECT_EQ(timeline->Cursor(), c.cursor) << c.x;
    }
    // A tap on empty ruler clears every selection.
    ASSERT_TRUE(Release(255));
    // x = 450 stands for 3000 ms, a full second past the last marker.
    ASSERT_TRUE(Release(450));
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(AnimationTimelineTest, DrawsAndLabelsTheMarkersBySelection) {
    Select();
    timeline->Refresh();
    // Selects the two markers at 1000 ms, which leaves three for the unselected group.
    ASSERT_TRUE(Release(255));
    timeline->Draw(nullptr);
    const std::vector<RecordingPainter::Call> lines = painter.Of("DrawLines");
    ASSERT_EQ(lines.size(), 3u);
    // The unselected markers from the last, top edge to three quarters down.
    EXPECT_EQ(lines[1].colour, 0xFFFF00FFu);
    EXPECT_EQ(lines[1].space, 16);
    // Every marker is two points of three floats. The one at 2000 ms lies at x = 150 + 2000 / 10 =
    // 350, and its line runs from y = 50 to 50 + 100 * 3 / 4 = 125.
    EXPECT_EQ(lines[1].values, (std::vector<float>{350, 50, 0, 350, 125, 0, 150, 50, 0, 150, 125, 0,  //
                                                   150, 50, 0, 150, 125, 0}));
    EXPECT_EQ(lines[2].colour, 0x0000EEFFu);
    EXPECT_EQ(lines[2].values, (std::vector<float>{250, 50, 0, 250, 125, 0, 250, 50, 0, 250, 125, 0}));

    timeline->DrawText(&font);
    ASSERT_EQ(font.queued.size(), 11u);
    const char* texts[5] = {"2.000", "1.000", "0.000", "1.000", "0.000"};
    // The first six texts queued aren't marker labels, so the markers' own start at index 6. They
    // run from the last marker to the first, whether selected or not, and give the time in seconds
    // with three decimals.
    for (int32_t i = 0; i < 5; ++i) {
        const NotingFont::Queued& label = font.queued[6 + i];
        EXPECT_EQ(label.text, texts[i]);
        EXPECT_EQ(label.y, 55);
        EXPECT_EQ(label.colour, 0xFFFFFF88u);
    }
    EXPECT_EQ(font.queued[6].x, 350 - 25);

    // Nothing selected: no blue group.
    ASSERT_TRUE(Release(450));
    // Without this the calls of the first Draw would be counted again.
    painter.calls.clear();
    timeline->Draw(nullptr);
    EXPECT_EQ(painter.Of("DrawLines").size(), 2u);
}

// Two hundred markers: every frame after the first draws from the same
// scratch points without allocating.
TEST_F(AnimationTimelineTest, AFrameOfTwoHundredMarkersAllocatesNothing) {
    // The first key's duration isn't added to its time, so the keys lie at 0, 10 and so on up to
    // 1990 ms, all on one curve.
    std::vector<int32_t> durations(200, 10);
    Ref<FakeAnimation> many = new FakeAnimation("Walk", {durations});
    a->animations.clear();
    a->animations.push_back(many.Get());
    timeline->animators.Append(a.Get());
    timeline->Refresh();
    ASSERT_EQ(timeline->Markers().Count(), 200);
    // Selects 67 of the 200 markers, so both groups are drawn in every frame.
    for (int32_t i = 0; i < 200; i += 3) {
        timeline->Selection().Set(i);
    }
    painter.keep = false;
    auto frame = [&] {
        // Moves the clock on by a millisecond, so the frames aren't all drawn at the same instant.
        ++EngineClock()->realTime;
        font.queued.clear();
        timeline->Draw(nullptr);
        timeline->DrawText(&font);
    };
    // The first frame may allocate while the scratch points grow to their size, so it has to run
    // before the count is read.
    frame();
    const ByteBuffer* scratch = timeline->Points().GetBuffer();
    ASSERT_NE(scratch, nullptr);
    const int32_t drawn = painter.count;
    const int64_t before = AllocationCount();
    for (int32_t i = 0; i < 4; ++i) {
        frame();
    }
    // AllocationCount covers the whole program, so the painter and the font must not allocate
    // during these frames either.
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(timeline->Points().GetBuffer(), scratch);
    // Fills, ticks, cursor, and the two groups of markers.
    EXPECT_EQ(painter.count - drawn, 4 * drawn);
}
