// The current game as the players below the runtime see it.
#include "runtime/Game.h"
#include "ui/Player.h"

namespace {

class CurrentGameHost : public PlayerHost {
public:
    const Array<Ref<Player>>* Players() override {
        const Game* game = CurrentGame();
        return game ? &game->Players() : nullptr;
    }
    void OnControlGained(Node* node, Player* player) override {
        if (Game* game = CurrentGame()) {
            game->OnControlGained(node, player);
        }
    }
    void OnControlLost(Node* node, Player* player) override {
        if (Game* game = CurrentGame()) {
            game->OnControlLost(node, player);
        }
    }
};

CurrentGameHost currentGameHost;

// Only stores the address: nothing here may register a class.
const bool installed = (PlayerHost::SetCurrent(&currentGameHost), true);

}  // namespace
