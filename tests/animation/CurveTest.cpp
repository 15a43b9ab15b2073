/*
 * Checks keyframe curves and the sampler that plays them, using small curves built by Keys. The
 * Curves tests cover the key buffer: total length, inserting, finding and resizing. The Samplers
 * tests call Start on a curve and then move with Advance or SetTime, reading the step reached from
 * index and fraction and its two end values from From and To. A key's duration is the time of the
 * step leading to it, so forward play without a blend starts on key 0 and skips that key's own
 * duration.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/AnimationSampler.h"
#include "geometry/AnimationCurve.h"

namespace {

// A curve of one float per key with the given durations; key i holds 10 i.
AnimationCurve Keys(const std::vector<int32_t>& durations, int32_t loop = 0) {
    AnimationCurve curve;
    curve.Resize(static_cast<int32_t>(durations.size()), 4);
    for (size_t i = 0; i < durations.size(); ++i) {
        const int32_t k = static_cast<int32_t>(i);
        curve.SetDuration(k, durations[i]);
        const float value = 10.0f * static_cast<float>(k);
        // The value sits 4 bytes into the key, so a one-float key has a stride of 8.
        std::memcpy(curve.Key(k) + 4, &value, 4);
    }
    curve.loop = loop;
    return curve;
}

// Takes a pointer to the value, not to the key: callers add 4 to Key() but pass From() and To() as
// they are.
float ValueAt(const uint8_t* value) {
    float v = 0.0f;
    std::memcpy(&v, value, 4);
    return v;
}

std::vector<int32_t> Durations(const AnimationCurve& curve) {
    std::vector<int32_t> d;
    for (int32_t i = 0; i < curve.KeyCount(); ++i) {
        d.push_back(curve.Duration(i));
    }
    return d;
}

}  // namespace

TEST(Curves, DurationCountsTheWrapStepOfALoop) {
    // Without a loop only 10 + 20 count. The loop word counts back from the end: 3 wraps to key 0
    // and adds its 5, 1 wraps to key 2 and adds its 20.
    EXPECT_EQ(Keys({5, 10, 20}).Duration(), 30);
    EXPECT_EQ(Keys({5, 10, 20}, 3).Duration(), 35);
    EXPECT_EQ(Keys({5, 10, 20}, 1).Duration(), 50);
    EXPECT_EQ(AnimationCurve().Duration(), 0);
}

TEST(Curves, InsertKeySplitsAppendsOrFinds) {
    AnimationCurve curve = Keys({100, 50});
    // Editing times sum the durations from key 0 on, its own included, so the keys stand at 100
    // and 150. Time 120 splits the second step into 20 and 30, and the new key takes the value of
    // the key it splits, 10.
    uint8_t* key = curve.InsertKey(120);
    EXPECT_EQ(key, curve.Key(1));
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{100, 20, 30}));
    EXPECT_EQ(ValueAt(curve.Key(1) + 4), 10.0f);

    curve = Keys({100, 50});
    const uint8_t* found = curve.InsertKey(150);
    EXPECT_EQ(found, curve.Key(1));
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{100, 50}));
    curve.InsertKey(40);
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{40, 60, 50}));
    EXPECT_EQ(ValueAt(curve.Key(0) + 4), 0.0f);
    // The last key stands at 150, so the appended one gets the remaining 50.
    const uint8_t* appended = curve.InsertKey(200);
    EXPECT_EQ(appended, curve.Key(3));
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{40, 60, 50, 50}));

    AnimationCurve empty;
    // No Resize has set the key size here, so the stride is given by hand before inserting.
    empty.stride = 8;
    const uint8_t* inserted = empty.InsertKey(70);
    EXPECT_EQ(inserted, empty.Key(0));
    EXPECT_EQ(Durations(empty), (std::vector<int32_t>{70}));
}

TEST(Curves, InsertKeyCopiesASharedBuffer) {
    AnimationCurve curve = Keys({100, 50});
    const AnimationCurve other = curve;
    // The copy must keep its two keys, so the insertion may not write through a buffer both curves
    // share.
    curve.InsertKey(120);
    EXPECT_EQ(curve.KeyCount(), 3);
    EXPECT_EQ(Durations(other), (std::vector<int32_t>{100, 50}));
}

TEST(Curves, FindKeyNeedsAnExactEditingTime) {
    AnimationCurve curve = Keys({100, 50});
    // Key 0 stands at 100, the end of its own duration, so nothing is found at 0.
    EXPECT_EQ(curve.FindKey(0), nullptr);
    EXPECT_EQ(curve.FindKey(100), curve.Key(0));
    EXPECT_EQ(curve.FindKey(150), curve.Key(1));
    EXPECT_EQ(curve.FindKey(120), nullptr);
    EXPECT_EQ(curve.FindKey(400), nullptr);
    EXPECT_EQ(AnimationCurve().FindKey(0), nullptr);
}

TEST(Curves, SetDurationsAndResize) {
    AnimationCurve curve = Keys({1, 2, 3});
    // SetDurations raises 0 to 1, unlike SetDuration, through which Keys can make zero steps.
    curve.SetDurations(0);
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{1, 1, 1}));
    curve.SetDurations(25);
    EXPECT_EQ(Durations(curve), (std::vector<int32_t>{25, 25, 25}));
    curve.Resize(-3, 4);
    EXPECT_EQ(curve.KeyCount(), 0);
}

TEST(Samplers, ForwardPlayStepsAndEnds) {
    const AnimationCurve curve = Keys({50, 100, 100});
    AnimationSampler s;
    s.Start(curve, 1.0f, 0);
    EXPECT_EQ(ValueAt(s.From()), 0.0f);
    EXPECT_EQ(s.index, 1);
    // 100 finishes the step to key 1 and the other 50 is half of the step to key 2.
    EXPECT_EQ(s.Advance(150), 1);
    EXPECT_EQ(s.index, 2);
    EXPECT_FLOAT_EQ(s.fraction, 0.5f);
    EXPECT_EQ(ValueAt(s.From()), 10.0f);
    EXPECT_EQ(ValueAt(s.To()), 20.0f);
    EXPECT_EQ(s.Advance(60), 0);
    EXPECT_EQ(s.fraction, 1.0f);
    // Ended: further calls read nothing past the keys.
    EXPECT_EQ(s.Advance(1000), 0);
    // 150 + 60: the time keeps the overshoot past 200, but the call after the end adds nothing.
    EXPECT_EQ(s.GetTime(), 210);
}

TEST(Samplers, LoopingCountsPassesOfTheLoopStart) {
    const AnimationCurve curve = Keys({50, 100, 100}, 3);
    AnimationSampler s;
    s.Start(curve, 1.0f, 0);
    // 200 uses up both inner steps and lands at the start of the wrap step, from key 2 to key 0.
    // The pass is counted only when key 0 is reached, 50 later.
    EXPECT_EQ(s.Advance(200), 1);
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(s.fraction, 0.0f);
    EXPECT_EQ(ValueAt(s.From()), 20.0f);
    EXPECT_EQ(ValueAt(s.To()), 0.0f);
    EXPECT_EQ(s.loops, 0);
    EXPECT_EQ(s.Advance(50), 1);
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(s.loops, 1);
    EXPECT_EQ(curve.Duration(), 250);
}

TEST(Samplers, BlendInRunsBeforeTheKeys) {
    const AnimationCurve curve = Keys({50, 100, 100});
    AnimationSampler s;
    s.Start(curve, 2.0f, 300);
    // The blend of 300 is divided by the speed of 2, and Advance then spends it in unscaled time:
    // 100 leaves 50 to go.
    EXPECT_EQ(s.blend, 150);
    EXPECT_TRUE(s.InBlend());
    EXPECT_EQ(s.Advance(100), 1);
    EXPECT_TRUE(s.InBlend());
    EXPECT_EQ(s.Advance(50), 1);
    EXPECT_FALSE(s.InBlend());
    EXPECT_EQ(s.index, 1);

    // A speed of 0 cannot divide the blend, which stays at 300.
    s.Start(curve, 0.0f, 300);
    EXPECT_EQ(s.blend, 300);
    EXPECT_EQ(s.Advance(300), 0);
    s.Start(curve, -1.0f, 300);
    EXPECT_EQ(s.blend, 300);
}

TEST(Samplers, BackwardPlayEndsAtKeyZero) {
    const AnimationCurve curve = Keys({50, 100, 100});
    AnimationSampler s;
    s.Start(curve, -1.0f, 0);
    EXPECT_EQ(s.index, 2);
    EXPECT_EQ(s.fraction, 1.0f);
    EXPECT_EQ(s.time, 100);
    // 100 runs back over the last step, and 50 more reaches the middle of the step between keys 1
    // and 0.
    EXPECT_EQ(s.Advance(150), 1);
    EXPECT_EQ(s.index, 1);
    EXPECT_FLOAT_EQ(s.fraction, 0.5f);
    EXPECT_EQ(s.Advance(60), 0);
    EXPECT_EQ(s.fraction, 0.0f);
}

TEST(Samplers, SetTimeParksOrStopsAtKeyZero) {
    AnimationSampler s;
    const AnimationCurve once = Keys({50, 100, 100});
    s.Start(once, 1.0f, 0);
    s.SetTime(500, false);
    EXPECT_EQ(s.fraction, 1.0f);
    EXPECT_EQ(ValueAt(s.From()), 20.0f);
    EXPECT_EQ(ValueAt(s.To()), 20.0f);
    EXPECT_EQ(s.Advance(10), 0);
    s.SetTime(150, false);
    EXPECT_EQ(s.index, 2);
    EXPECT_FLOAT_EQ(s.fraction, 0.5f);
    EXPECT_EQ(s.GetTime(), 150);

    const AnimationCurve looping = Keys({50, 100, 100}, 3);
    s.Start(looping, 1.0f, 0);
    // The keys take 200 and the wrap step 50, so 260 is 10 past key 0. With false the sampler
    // rests on key 0 with that 10 as its time; with true it goes on, 10/100 into the next step.
    s.SetTime(260, false);
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(ValueAt(s.From()), 0.0f);
    EXPECT_EQ(ValueAt(s.To()), 0.0f);
    EXPECT_EQ(s.time, 10);
    s.SetTime(260, true);
    EXPECT_EQ(s.index, 1);
    EXPECT_FLOAT_EQ(s.fraction, 0.1f);
}

TEST(Samplers, NegativeStepsPassAtOnceInEitherDirection) {
    AnimationSampler s;
    // The first duration is close to the lowest int32_t, so arithmetic that used it as it stands
    // could overflow. Only the 10 takes time in each cycle.
    const AnimationCurve backwards = Keys({-2147483647, 10, -5}, 3);
    for (const float speed : {1.0f, -1.0f}) {
        s.Start(backwards, speed, 0);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(s.Advance(1000), 1);
            EXPECT_GE(s.fraction, 0.0f);
            EXPECT_LE(s.fraction, 1.0f);
        }
    }
}

TEST(Samplers, DegenerateCurvesNeverHangOrReadPastTheKeys) {
    AnimationSampler s;
    const AnimationCurve none;
    s.Start(none, 1.0f, 0);
    EXPECT_EQ(s.From(), nullptr);
    EXPECT_EQ(s.Advance(10), 0);
    s.SetTime(10, true);
    EXPECT_EQ(s.GetTime(), 0);

    const AnimationCurve one = Keys({40});
    s.Start(one, 1.0f, 0);
    EXPECT_EQ(ValueAt(s.From()), 0.0f);
    EXPECT_EQ(ValueAt(s.To()), 0.0f);
    s.SetTime(100, false);
    EXPECT_EQ(ValueAt(s.To()), 0.0f);
    s.Start(one, -1.0f, 0);
    EXPECT_EQ(ValueAt(s.From()), 0.0f);
    EXPECT_EQ(s.Advance(100), 0);

    // Zero-length steps pass at once; a whole cycle of zero stops there.
    const AnimationCurve flat = Keys({0, 0, 0}, 3);
    s.Start(flat, 1.0f, 0);
    // The result stays 1 because a looping curve does not end, even when no time can pass; the
    // fraction rests at 1 forwards and at 0 backwards.
    EXPECT_EQ(s.Advance(5), 1);
    EXPECT_EQ(s.fraction, 1.0f);
    s.SetTime(5, true);
    EXPECT_EQ(s.fraction, 1.0f);
    s.Start(flat, -1.0f, 0);
    EXPECT_EQ(s.Advance(5), 1);
    EXPECT_EQ(s.fraction, 0.0f);

    const AnimationCurve zeroStep = Keys({10, 0, 10});
    s.Start(zeroStep, 1.0f, 0);
    // Key 1's step has no length, so the fraction must not come from dividing by it. Advance(5)
    // then goes straight on to half of the 10 leading to key 2.
    EXPECT_EQ(s.fraction, 0.0f);
    EXPECT_EQ(s.Advance(5), 1);
    EXPECT_EQ(s.index, 2);
    EXPECT_FLOAT_EQ(s.fraction, 0.5f);

    // A huge speed is clamped before it is truncated.
    const AnimationCurve plain = Keys({50, 100, 100});
    s.Start(plain, 1e30f, 0);
    EXPECT_EQ(s.Advance(1000), 0);
    // A loop word past the key count wraps to key 0.
    AnimationCurve wild = Keys({50, 100, 100}, 9);
    s.Start(wild, 1.0f, 0);
    // The word is cut from 9 to the key count, 3, which is the value that leads back to key 0.
    EXPECT_EQ(s.loop, 3);
}
