#pragma once

#include <cstdint>

#include "object/Object.h"

// The engine's time keeper. Each frame's raw elapsed milliseconds become a
// clamped, smoothed (averaged over the last ten steps) and speed-scaled game
// step; game time stands still while the game is paused, real time does not.
class Clock : public Object {
public:
    static constexpr int32_t kHistory = 10;
    static constexpr int32_t kMaxPending = 60000;

    Clock() = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Advances the clock by one frame of e milliseconds.
    Clock* Tick(int32_t elapsed);

    // MaxStep = int(1000 / rate + 0.5) in single precision. A rate that is
    // 0, negative or not finite would divide by zero or make no sense: it
    // leaves MaxStep as it was and logs an error.
    bool SetMinFrameRate(float rate);

    // Clamped steps since a reader last took them (input devices do).
    int32_t TakePendingInterval();

    // The game's paused flag, read at every tick; null means never paused.
    static void WatchPausedFlag(const bool* flag);
    // The watched flag's value: false while none is watched.
    static bool IsPaused();

    int32_t Time = 0;
    int32_t realTime = 0;
    int32_t TimeStep = 1;
    float stepSeconds = 0.0f;
    float stepsPerSecond = 0.0f;
    int32_t pendingInterval = 0;
    float Speed = 1.0f;
    int32_t MaxStep = 100;
    int32_t history[kHistory] = {};
    int32_t historyIndex = 0;
};

// The one engine clock, alive from first use until the process exits.
Clock* EngineClock();
