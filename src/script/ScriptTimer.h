#pragma once

#include <cstdint>

// A script waiting for a moment of game time. The script system derives its
// timers from this; the frame update wakes them through Tick. Active timers
// form one process-wide list; a timer leaves it when it wakes, when it is
// stopped and when it is destroyed.
class ScriptTimer {
public:
    ScriptTimer() = default;
    ScriptTimer(const ScriptTimer&) = delete;
    ScriptTimer& operator=(const ScriptTimer&) = delete;
    virtual ~ScriptTimer();

    // Becomes active, due delay milliseconds of game time from now (a timer
    // already active is moved to its new time).
    void Start(int32_t delay);
    void Stop();
    bool IsActive() const { return active; }
    int32_t DueTime() const { return due; }

    // Wakes every active timer whose time has come (the engine clock's game
    // time), the earliest first. A timer started during the pass (again by
    // its own Wake, say) waits for the next pass, whatever its time.
    static void Tick();
    static int32_t ActiveCount();
    // Stops every active timer without waking its script (a game that
    // unloads drops every sleeping script).
    static void CancelAll();

protected:
    // The script goes on; the timer is no longer active when this is called.
    virtual void Wake() = 0;

private:
    int32_t due = 0;
    // The pass of Tick during which the timer was started.
    int32_t startedIn = 0;
    bool active = false;
};
