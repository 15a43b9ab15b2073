/*
 * Turns each frame's elapsed milliseconds into a smoothed game step, and keeps real time and a
 * pending interval beside it. Tick updates those two even while paused; only the history, TimeStep
 * and Time wait for the game to resume. The paused state is read through a borrowed pointer shared
 * by all clocks.
 */
#include "object/Clock.h"

#include <cmath>

#include "core/Console.h"
#include "object/ClassOrder.h"

namespace {

// Not owned: the flag must outlive its use here, or be replaced by null first.
const bool* pausedFlag = nullptr;

}  // namespace

Class* Clock::StaticClass() {
    ClassOrder::Ensure();
    // A clock cannot be made by class name: no create or copy function.
    static Class record("Clock", sizeof(Clock), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Time", PropertyType::kInteger, 0, MemberOffset(&Clock::Time), &record);
        new PropertyInfo("TimeStep", PropertyType::kInteger, 0, MemberOffset(&Clock::TimeStep), &record);
        new PropertyInfo("Speed", PropertyType::kReal, 0, MemberOffset(&Clock::Speed), &record);
        new PropertyInfo("MaxStep", PropertyType::kInteger, 0, MemberOffset(&Clock::MaxStep), &record);
    }
    return &record;
}

void Clock::WatchPausedFlag(const bool* flag) {
    pausedFlag = flag;
}

bool Clock::IsPaused() {
    return pausedFlag && *pausedFlag;
}

Clock* Clock::Tick(int32_t elapsed) {
    const int32_t clamped = elapsed < MaxStep ? elapsed : MaxStep;
    pendingInterval += clamped;
    // Bounds the total when no reader calls TakePendingInterval for a long time.
    if (pendingInterval > kMaxPending) {
        pendingInterval = kMaxPending;
    }
    realTime += elapsed;
    if (!IsPaused()) {
        history[historyIndex] = clamped;
        historyIndex = historyIndex == kHistory - 1 ? 0 : historyIndex + 1;
        int32_t sum = 0;
        for (int32_t step : history) {
            sum += step;
        }
        // The history starts as zeros, so steps ramp up: at Speed 1 a first frame of 50 ms gives
        // 50 / 10 = 5, and the full 50 comes after ten such frames.
        const int32_t average = sum / kHistory;
        TimeStep = static_cast<int32_t>(Speed * static_cast<float>(average));
        Time += TimeStep;
    }
    // While paused this still uses the last TimeStep, so the step does not drop to 0.
    stepSeconds = static_cast<float>(TimeStep) * 0.001f;
    stepsPerSecond = stepSeconds != 0.0f ? 1.0f / stepSeconds : 0.0f;
    return this;
}

bool Clock::SetMinFrameRate(float rate) {
    // The negated comparison also rejects NaN.
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
        Log() << "**ERR** " << "Clock::SetMinFrameRate ignoring a MinFrameRate of " << rate << EndLine;
        return false;
    }
    const float step = 1000.0f / rate + 0.5f;
    // The bound keeps the cast within int32_t for tiny rates. A rate of 30 gives 33.83, hence 33.
    MaxStep = step < 2147483647.0f ? static_cast<int32_t>(step) : 2147483647;
    return true;
}

int32_t Clock::TakePendingInterval() {
    const int32_t pending = pendingInterval;
    pendingInterval = 0;
    return pending;
}

Clock* EngineClock() {
    // Held once for good: a counted handle dropped elsewhere never destroys it.
    static Clock* clock = [] {
        Clock* made = new Clock;
        made->AddRef();
        return made;
    }();
    return clock;
}
