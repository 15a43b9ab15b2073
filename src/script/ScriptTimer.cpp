#include "script/ScriptTimer.h"

#include "core/Array.h"
#include "object/Clock.h"

namespace {

// Counts the passes of ScriptTimer::Tick.
int32_t pass = 0;

// The active timers; plain pointers, each timer takes itself out.
Array<ScriptTimer*>& Active() {
    static Array<ScriptTimer*> timers;
    return timers;
}

void Remove(ScriptTimer* timer) {
    Array<ScriptTimer*>& timers = Active();
    const int32_t place = timers.Find(timer);
    if (place >= 0) {
        timers.RemoveAt(place);
    }
}

}  // namespace

ScriptTimer::~ScriptTimer() {
    Stop();
}

void ScriptTimer::Start(int32_t delay) {
    Stop();
    due = EngineClock()->Time + delay;
    startedIn = pass;
    active = true;
    Active().Append(this);
}

void ScriptTimer::Stop() {
    if (active) {
        active = false;
        Remove(this);
    }
}

void ScriptTimer::Tick() {
    const int32_t now = EngineClock()->Time;
    ++pass;
    // One timer at a time, searched afresh: a woken script may start, stop or
    // destroy any timer, itself included.
    for (;;) {
        Array<ScriptTimer*>& timers = Active();
        ScriptTimer* earliest = nullptr;
        for (ScriptTimer* timer : timers) {
            if (timer->startedIn != pass && timer->due <= now && (!earliest || timer->due < earliest->due)) {
                earliest = timer;
            }
        }
        if (!earliest) {
            return;
        }
        earliest->Stop();
        earliest->Wake();
    }
}

int32_t ScriptTimer::ActiveCount() {
    return Active().Count();
}

void ScriptTimer::CancelAll() {
    Array<ScriptTimer*>& timers = Active();
    while (timers.Count() > 0) {
        timers[timers.Count() - 1]->Stop();
    }
}
