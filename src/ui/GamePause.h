#pragma once

// The game's paused state as the interface sees it: the game installs one
// when it starts. Without one nothing is paused and pausing does nothing.
class GamePause {
public:
    virtual bool IsGamePaused() const = 0;
    virtual void SetGamePaused(bool paused) = 0;

    // The installed one; null when none is.
    static GamePause* Current();
    // Null uninstalls.
    static void Install(GamePause* pause);

protected:
    ~GamePause() = default;
};
