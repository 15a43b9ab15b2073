#include "game/objects/WobbleSolver.h"

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "scene/Container.h"
#include "scene/Physics.h"

Class* WobbleSolver::StaticClass() {
    return ClassRecordOf<WobbleSolver>("WobbleSolver", L2dSolver::StaticClass(), &CreateInstanceOf<WobbleSolver>,
                                       &CopyInstanceOf<WobbleSolver>);
}

void WobbleSolver::RemoveBody(Physics* body) {
    const int32_t at = holeBodies.Find(body);
    if (at >= 0) {
        holeBodies[at] = holeBodies[holeBodies.Count() - 1];
        holeBodies.SetCount(holeBodies.Count() - 1);
    }
    L2dSolver::RemoveBody(body);
}

void WobbleSolver::CollectPhysics() {
    holeBodies.SetCount(0);
    Container* world = CurrentWorld();
    if (!world) {
        return;
    }
    Array<Component*> found;
    world->FindComponents(Physics::StaticClass(), found);
    for (Component* component : found) {
        holeBodies.Append(static_cast<Physics*>(component));
    }
    constexpr uint32_t kPinned = PhysicsFlag::kLockX | PhysicsFlag::kLockY;
    for (int32_t i = holeBodies.Count() - 1; i >= 0; --i) {
        if ((holeBodies[i]->physicsFlags & kPinned) == kPinned) {
            holeBodies[i] = holeBodies[holeBodies.Count() - 1];
            holeBodies.SetCount(holeBodies.Count() - 1);
        }
    }
}
