#pragma once

// Scripts sleeping until a game time: each frame update wakes the due ones.
class ScriptTimer {
public:
    // Wakes the scripts whose time has come.
    static void Tick();
    // Returns every active timer to the pool without waking its script.
    static void CancelAll();
};
