#include "runtime/SceneServices.h"

#include "object/Class.h"
#include "persist/ResourceManager.h"
#include "scene/Container.h"
#include "scene/Context.h"

void UpdateFrame() {
    Context::UpdateAll();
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

// No physics world exists yet: the simulation is not built.
void ResetPhysicsWorld() {}

void ClearResourceCaches() {
    ResourceManager::Clear();
}
