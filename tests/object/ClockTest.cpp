/*
 * Feeds Clock frame times in milliseconds and checks the two times it keeps. Game time advances by
 * a smoothed step that Speed scales and a pause halts, while real time counts the whole frame. The
 * step averages the last ten ticks, so tests that need a steady one first feed ten equal ticks.
 */
#include "object/Clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "LogCapture.h"
#include "object/Property.h"

namespace {

TEST(Clock, TheStepRampsUpOverTenTicks) {
    Clock clock;
    // The step is the sum of the last ten ticks over ten, fraction dropped, with ticks not yet
    // made counting as 0: 16 / 10 gives 1, 32 / 10 gives 3, and the tenth tick reaches 160 / 10 =
    // 16.
    const int32_t expected[] = {1, 3, 4, 6, 8, 9, 11, 12, 14, 16, 16};
    int32_t time = 0;
    for (int32_t step : expected) {
        clock.Tick(16);
        time += step;
        EXPECT_EQ(clock.TimeStep, step);
        EXPECT_EQ(clock.Time, time);
    }
    Clock first;
    first.Tick(16);
    EXPECT_FLOAT_EQ(first.stepSeconds, 0.001f);
    EXPECT_EQ(first.stepsPerSecond, 1.0f / 0.001f);
}

TEST(Clock, LongFramesAreClampedButCountInRealTime) {
    Clock clock;
    clock.Tick(500);
    EXPECT_EQ(clock.history[0], 100);
    EXPECT_EQ(clock.pendingInterval, 100);
    EXPECT_EQ(clock.realTime, 500);
    // With the 100 from the first tick these would add up to 70100, so the sum meets kMaxPending
    // and stays there.
    for (int i = 0; i < 700; ++i) {
        clock.Tick(1000);
    }
    EXPECT_EQ(clock.pendingInterval, Clock::kMaxPending);
    EXPECT_EQ(clock.TakePendingInterval(), Clock::kMaxPending);
    EXPECT_EQ(clock.pendingInterval, 0);
}

TEST(Clock, SpeedScalesTheStep) {
    struct Case {
        float speed;
        int32_t step;
        float perSecond;
    } cases[] = {{2.0f, 40, 25.0f}, {0.0f, 0, 0.0f}, {0.5f, 10, 100.0f}};
    for (const Case& c : cases) {
        Clock clock;
        clock.Speed = c.speed;
        // Ten ticks of 20 fill the history, so the next step is 20 times the speed. stepsPerSecond
        // is 1000 over that step, 25 for 40, and is 0 for a zero step, where a division would
        // fail.
        for (int i = 0; i < 10; ++i) {
            clock.Tick(20);
        }
        const int32_t time = clock.Time;
        clock.Tick(20);
        EXPECT_EQ(clock.TimeStep, c.step) << c.speed;
        EXPECT_EQ(clock.Time, time + c.step);
        EXPECT_FLOAT_EQ(clock.stepsPerSecond, c.perSecond);
    }
}

TEST(Clock, PausedGameTimeStandsStill) {
    Clock clock;
    for (int i = 0; i < 10; ++i) {
        clock.Tick(16);
    }
    bool paused = true;
    // The clock is given the address of a local variable, so the watch must be cleared before this
    // function returns.
    Clock::WatchPausedFlag(&paused);
    const int32_t time = clock.Time;
    clock.Tick(30);
    clock.Tick(30);
    Clock::WatchPausedFlag(nullptr);
    EXPECT_EQ(clock.Time, time);
    // A pause leaves the last step standing; the two 30 ms frames reach realTime and
    // pendingInterval but not the history.
    EXPECT_EQ(clock.TimeStep, 16);
    EXPECT_EQ(clock.realTime, 160 + 60);
    EXPECT_EQ(clock.pendingInterval, 160 + 60);
    for (int32_t step : clock.history) {
        EXPECT_EQ(step, 16);
    }
}

TEST(Clock, MinFrameRateSetsMaxStep) {
    struct Case {
        float rate;
        int32_t maxStep;
    } cases[] = {{15, 67}, {30, 33}, {20, 50}, {60, 17}, {10, 100}};
    for (const Case& c : cases) {
        Clock clock;
        // MaxStep is 1000 / rate rounded to the nearest: 66.7 gives 67, 33.3 gives 33.
        EXPECT_TRUE(clock.SetMinFrameRate(c.rate));
        EXPECT_EQ(clock.MaxStep, c.maxStep) << c.rate;
    }
    const float bad[] = {0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float rate : bad) {
        Clock clock;
        // 40 differs from the default of 100, so a refused rate that reset the limit would show.
        clock.MaxStep = 40;
        LogCapture capture;
        EXPECT_FALSE(clock.SetMinFrameRate(rate));
        EXPECT_EQ(clock.MaxStep, 40);
        EXPECT_EQ(capture.Count("**ERR** Clock::SetMinFrameRate"), 1);
    }
}

TEST(Clock, PropertiesAreRegisteredInOrder) {
    Class* record = Clock::StaticClass();
    EXPECT_EQ(Class::CreateByName(String::Wrap("Clock")), nullptr);
    const char* names[] = {"Time", "TimeStep", "Speed", "MaxStep"};
    const int32_t types[] = {1, 1, 4, 1};
    // Inherited properties take the first indexes, so the clock's own four start at this count.
    const int32_t inherited = Object::StaticClass()->ChildCount();
    ASSERT_EQ(record->ChildCount(), inherited + 4);
    for (int i = 0; i < 4; ++i) {
        const PropertyInfo* info = record->GetChild(inherited + i);
        EXPECT_TRUE(info->name.EqualsText(names[i]));
        EXPECT_EQ(info->type, types[i]);
        EXPECT_EQ(info->flags, 0u);
    }
    EXPECT_EQ(EngineClock()->MaxStep, 100);
    EXPECT_EQ(EngineClock(), EngineClock());
}

}  // namespace
