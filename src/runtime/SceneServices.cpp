#include "runtime/SceneServices.h"

#include "object/Class.h"
#include "object/Clock.h"
#include "persist/ResourceManager.h"
#include "physics/PhysicsWorld.h"
#include "runtime/Game.h"
#include "scene/Container.h"
#include "scene/Context.h"
#include "scene/DelayedMessage.h"
#include "scene/Portal.h"
#include "script/ScriptTimer.h"

namespace {

// A node passes a portal when the current game lets it; with no game, it
// passes.
bool GameLetsPass(Node* node, Portal* portal) {
    Game* game = CurrentGame();
    return !game || game->CanPassPortal(node, portal);
}

// Only stores the function: nothing here may register a class.
const bool portalCheckInstalled = (Portal::SetPassCheck(&GameLetsPass), true);

}  // namespace

void UpdateFrame() {
    if (Clock::IsPaused()) {
        return;
    }
    DeliverMessages();
    ScriptTimer::Tick();
    Context::ServeAll();
    ApplyPortalCrossings();
}

void ReleaseUpdateContexts() {
    Context::ReleaseAll();
}

void FindAllOfClass(Container* container, const Class* base, Array<Node*>& found) {
    if (container && base) {
        container->FindAll(base, found);
    }
}

Container* StartRoomOf(Container* container) {
    return container ? container->StartRoom() : nullptr;
}

void ResetPhysicsWorld() {
    if (PhysicsWorld* world = CurrentPhysicsWorld()) {
        world->Reset();
    }
}

void ClearResourceCaches() {
    ResourceManager::Clear();
}
