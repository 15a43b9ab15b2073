#pragma once

#include "runtime/Task.h"
#include "ui/PlayerControl.h"

// The part of a player that turns device input into control of its
// characters: a task, so that it can run as a scheduled behaviour, and the
// input handler its players attach to their devices. Concrete schemes say
// what the sticks do; none exists in the engine itself.
class ControlScheme : public Task, public PlayerControl {
public:
    ControlScheme() = default;
    ControlScheme(const ControlScheme& other) : Task(other), PlayerControl() {}
    // Leaves every device, then goes as a task.
    ~ControlScheme() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
