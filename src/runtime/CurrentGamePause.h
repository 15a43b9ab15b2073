#pragma once

#include "ui/GamePause.h"

// The interface's view of the current game's paused state; the System
// installs it while it lives. Without a current game nothing is paused and
// pausing does nothing.
class CurrentGamePause : public GamePause {
public:
    bool IsGamePaused() const override;
    void SetGamePaused(bool paused) override;

    // The one the System installs.
    static CurrentGamePause& Instance();
};
