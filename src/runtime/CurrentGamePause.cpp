/*
 * Reads and changes the pause through whichever game is current at each call, so no game pointer
 * is held between calls.
 */
#include "runtime/CurrentGamePause.h"

#include "runtime/Game.h"

bool CurrentGamePause::IsGamePaused() const {
    const Game* game = CurrentGame();
    return game && game->IsPaused();
}

void CurrentGamePause::SetGamePaused(bool paused) {
    if (Game* game = CurrentGame()) {
        game->SetPaused(paused);
    }
}

CurrentGamePause& CurrentGamePause::Instance() {
    static CurrentGamePause instance;
    return instance;
}
