/*
 * Walks a curve's keys in time and says which two keys to mix and how far: fromKey, toKey and
 * fraction. Start takes the curve's layout and calls Restart, which sets the position for the
 * direction of play; Advance then moves it by elapsed time and returns 0 at an end, while SetTime
 * jumps to a position. Here index is the key being approached and time the milliseconds spent in
 * its step. A fromKey of -1 with keys present means the blend-in still runs. The keys are not
 * copied, so the curve's data must stay in place or be given anew through Repoint.
 */
#include "animation/AnimationSampler.h"

#include <cmath>
#include <cstring>

#include "geometry/AnimationCurve.h"

// Truncation toward zero of a value out of range is undefined: the product
// is kept in the integer range first.
int32_t AnimationSampler::ScaledStep(int32_t elapsed, float speed) {
    const float product = static_cast<float>(elapsed) * speed;
    // Only NaN differs from itself.
    if (product != product) {
        return 0;
    }
    // This is the largest float below 2^31; the next one, 2147483648, no longer fits the result.
    if (product >= 2147483520.0f) {
        return 2147483520;
    }
    if (product <= -2147483520.0f) {
        return -2147483520;
    }
    return static_cast<int32_t>(product);
}

int32_t AnimationSampler::Duration(int32_t key) const {
    int32_t milliseconds = 0;
    if (key >= 0 && key < count) {
        // A key's record begins with its step length; memcpy reads it whatever the stride does to
        // alignment.
        std::memcpy(&milliseconds, keys + key * stride, sizeof(milliseconds));
    }
    // A damaged file's negative step would run time backwards round a loop
    // until it overflowed: it passes at once, as a zero step does.
    return milliseconds < 0 ? 0 : milliseconds;
}

float AnimationSampler::FractionOf(int32_t key) const {
    // A step of 0 ms is passed at once.
    const int32_t d = Duration(key);
    return d > 0 ? static_cast<float>(time) / static_cast<float>(d) : 1.0f;
}

void AnimationSampler::Start(const AnimationCurve& curve, float speed_, int32_t blend_) {
    keys = curve.keys.Data();
    stride = curve.Stride() > 0 ? curve.Stride() : 4;
    count = curve.KeyCount();
    // A loop word past the key count would wrap before key 0.
    loop = curve.loop < 0 ? 0 : (curve.loop > count ? count : curve.loop);
    blend = blend_;
    // Advance runs the blend on unscaled time, so faster play shortens it here: 300 ms at speed 2
    // becomes 150. Slower or backward play keeps the full length.
    if (speed_ > 1.0f && blend != 0) {
        blend = static_cast<int32_t>(static_cast<float>(blend) / speed_);
    }
    Restart(speed_);
}

void AnimationSampler::Restart(float speed_) {
    speed = speed_;
    loops = 0;
    time = 0;
    fraction = 0.0f;
    if (count == 0) {
        index = 0;
        fromKey = toKey = -1;
        return;
    }
    if (speed >= 0.0f) {
        if (blend != 0) {
            index = 0;
            fromKey = -1;
            toKey = 0;
        } else {
            // Play begins on key 0, so its own step is not waited for; key 1 is the first one
            // approached.
            index = count > 1 ? 1 : 0;
            fromKey = 0;
            toKey = index;
        }
        return;
    }
    if (blend != 0) {
        index = count;
        fromKey = -1;
        toKey = count - 1;
        return;
    }
    // Backward play starts at the end of the last step: its full time is used up and the fraction
    // falls from 1.
    index = count - 1;
    fromKey = count < 2 ? 0 : count - 2;
    toKey = count - 1;
    fraction = 1.0f;
    time = Duration(count - 1);
}

void AnimationSampler::Repoint(const AnimationCurve& curve) {
    // The position is kept, so the new data must have the same stride and at least as many keys.
    // Keys beyond the old count are not played until the next Start.
    if (count > 0 && curve.KeyCount() >= count && curve.Stride() == stride) {
        keys = curve.keys.Data();
    }
}

int32_t AnimationSampler::Advance(int32_t elapsed) {
    if (count == 0) {
        return 0;
    }
    if (fromKey < 0) {
        time += elapsed;
        if (time < blend) {
            fraction = static_cast<float>(time) / static_cast<float>(blend);
            return 1;
        }
        if (speed > 0.0f) {
            index = count > 1 ? 1 : 0;
            fromKey = toKey;
            toKey = index;
            // Time left over from the blend is dropped: the first step starts at its beginning.
            time = 0;
            fraction = 0.0f;
            return 1;
        }
        if (speed == 0.0f) {
            time = 0;
            fromKey = toKey;
            return 0;
        }
        index = count - 1;
        fromKey = count < 2 ? 0 : count - 2;
        toKey = count - 1;
        fraction = 1.0f;
        time = Duration(count - 1);
        return 1;
    }
    if (speed == 0.0f) {
        return 1;
    }
    if (speed > 0.0f) {
        if (index >= count) {
            // Ended already: nothing past the keys is read.
            fraction = 1.0f;
            return 0;
        }
        const int32_t step = ScaledStep(elapsed, speed);
        // The sum stops at the integer limit instead of overflowing.
        time = time > 2147483647 - step ? 2147483647 : time + step;
        // A looping cycle of total length 0 is gone round once at most.
        bool wrapped = false;
        int64_t sinceWrap = 0;
        // One call may pass several steps. With steps of 100 and 50 ms, a time of 120 in the first
        // leaves 20 in the second, fraction 0.4.
        while (time >= Duration(index)) {
            if (count == 1) {
                time -= Duration(0);
                if (loop == 0) {
                    fraction = 1.0f;
                    return 0;
                }
                index = 0;
                return 1;
            }
            time -= Duration(index);
            sinceWrap += Duration(index);
            ++index;
            if (index >= count) {
                if (loop == 0) {
                    fraction = 1.0f;
                    return 0;
                }
                // A whole cycle took no time, so going round again would never end; play rests on
                // the last key.
                if (wrapped && sinceWrap == 0) {
                    index = count - 1;
                    fraction = 1.0f;
                    return 1;
                }
                wrapped = true;
                sinceWrap = 0;
                // The loop word counts the keys at the end that repeat: with 5 keys and a loop of
                // 3, index 5 goes back to 2, and the next step leads from key 4 to key 2.
                index -= loop;
            } else if (loop != 0 && index == count + 1 - loop) {
                // In that example the count rises on reaching key 3, on the first pass too.
                ++loops;
            }
            fromKey = toKey;
            toKey = index;
        }
        fraction = FractionOf(index);
        return 1;
    }
    const int32_t step = ScaledStep(elapsed, -speed);
    time = time < -2147483647 + step ? -2147483647 : time - step;
    bool wrapped = false;
    int64_t sinceWrap = 0;
    while (time < 0) {
        --index;
        // Step 1 leads from key 0 to key 1, so going back past its start is the end of a curve
        // without a loop.
        if (index <= 0 && loop == 0) {
            fraction = 0.0f;
            return 0;
        }
        if (index < 0) {
            if (count == 1) {
                index = 0;
                return 1;
            }
            if (wrapped && sinceWrap == 0) {
                index = 0;
                time = 0;
                fraction = 0.0f;
                return 1;
            }
            wrapped = true;
            sinceWrap = 0;
            index += loop;
        }
        toKey = fromKey;
        fromKey = index == 0 ? count - 1 : index - 1;
        // Time is again counted from the start of the step entered: -30 in a step of 100 ms
        // becomes 70, fraction 0.7.
        time += Duration(index);
        sinceWrap += Duration(index);
    }
    const int32_t d = Duration(index);
    fraction = d > 0 ? static_cast<float>(time) / static_cast<float>(d) : 0.0f;
    return 1;
}

int32_t AnimationSampler::GetTime() const {
    // Key 0's step is left out of the sum. An index of 0 is the step that closes a loop, so it
    // counts as after the last key.
    const int32_t m = index == 0 ? count : (index > count ? count : index);
    int64_t total = time;
    for (int32_t i = 1; i < m; ++i) {
        total += Duration(i);
    }
    return static_cast<int32_t>(total);
}

void AnimationSampler::SetTime(int32_t milliseconds, bool wrapFreely) {
    if (count == 0) {
        return;
    }
    if (count == 1) {
        index = 0;
        time = milliseconds;
        fromKey = toKey = 0;
        fraction = 1.0f;
        return;
    }
    index = 1;
    time = milliseconds;
    if (milliseconds < Duration(1)) {
        fromKey = 0;
        toKey = 1;
        fraction = FractionOf(1);
        return;
    }
    // Steps are taken off until the rest fits: with steps of 100, 50 and 200 ms, 180 leaves 30 on
    // the way from key 2 to key 3, fraction 0.15.
    time = milliseconds - Duration(1);
    int32_t passed = 1;
    bool wrapped = false;
    int64_t sinceWrap = 0;
    for (;;) {
        ++index;
        if (index >= count) {
            if (loop == 0) {
                // The time past the end stays in time, so GetTime still returns the value asked
                // for.
                index = count;
                fromKey = toKey = passed;
                fraction = 1.0f;
                return;
            }
            if (wrapped && sinceWrap == 0) {
                // A cycle of total length 0: stop where it closes.
                index = passed;
                fromKey = toKey = passed;
                fraction = 1.0f;
                return;
            }
            wrapped = true;
            sinceWrap = 0;
            index -= loop;
        } else if (loop != 0 && index == count + 1 - loop) {
            ++loops;
        }
        if (time < Duration(index)) {
            fromKey = passed;
            toKey = index;
            fraction = FractionOf(index);
            return;
        }
        time -= Duration(index);
        sinceWrap += Duration(index);
        passed = index;
        // Key 0 is passed only when the loop covers all keys; unless wrapping is free, the jump
        // stops there.
        if (index == 0 && !wrapFreely) {
            fromKey = toKey = 0;
            fraction = 0.0f;
            return;
        }
    }
}
