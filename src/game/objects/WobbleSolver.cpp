/*
 * Steps a hole's physics in a fixed order: the clock moves on, the collider runs over the active
 * bodies, then the base class solves the islands, with SolveConstraints trying the paired solve
 * before the engine's own. The list of hole bodies stands apart from this: CollectPhysics fills it
 * from the current world and RemoveBody trims it, so that a body leaving the world does not stay
 * behind in it as a raw pointer.
 */
#include "game/objects/WobbleSolver.h"

#include "game/objects/WobbleCollider.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "physics/L2dRigidBody.h"
#include "scene/Container.h"
#include "scene/Physics.h"

WobbleSolver::WobbleSolver(const WobbleSolver& other)
    : L2dSolver(other), pairedRows(other.pairedRows), holeBodies(other.holeBodies) {}

WobbleSolver::~WobbleSolver() {
    holeBodies.Clear();
    colliding.Clear();
}

Class* WobbleSolver::StaticClass() {
    return ClassRecordOf<WobbleSolver>("WobbleSolver", L2dSolver::StaticClass(), &CreateInstanceOf<WobbleSolver>,
                                       &CopyInstanceOf<WobbleSolver>);
}

void WobbleSolver::RemoveBody(Physics* body) {
    const int32_t count = holeBodies.Count();
    // The last entry is tried first, which spares the search when bodies leave in reverse order.
    // Otherwise the last entry overwrites the one removed, so the list does not keep its order.
    if (count > 0 && holeBodies[count - 1] == body) {
        holeBodies.SetCount(count - 1);
    } else {
        const int32_t at = holeBodies.Find(body);
        if (at >= 0) {
            holeBodies[at] = holeBodies[count - 1];
            holeBodies.SetCount(count - 1);
        }
    }
    if (holeBodies.IsEmpty()) {
        holeBodies.Clear();
    }
    L2dSolver::RemoveBody(body);
}

void WobbleSolver::Step(float seconds) {
    if (!CanStep(seconds)) {
        return;
    }
    inverseTimeStep = 1.0f / seconds;
    // The cast drops the fraction: a step of 0.0167 s moves the clock by 16 ms.
    clock += static_cast<int32_t>(seconds * 1000.0f);
    {
        WobbleCollider collider(*this);
        colliding.SetCount(0);
        for (L2dRigidBody* body : activeBodies) {
            colliding.Append(body);
        }
        collider.Collide(colliding.Data(), colliding.Count());
    }
    IslandBasedPhysics::Step(seconds);
}

void WobbleSolver::SolveConstraints(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) {
    if (pairedRows) {
        SolverBodyState* states = pairs.Begin(bodies.Count());
        for (int32_t i = 0; i < bodies.Count(); ++i) {
            // State i belongs to bodies[i], so a null body is passed over without shifting the
            // states after it.
            if (bodies[i]) {
                states[i].inverseInertia = InverseInertia(i);
            }
        }
        if (pairs.Solve(*this, bodies, constraints, seconds)) {
            return;
        }
    }
    L2dSolver::SolveConstraints(bodies, constraints, seconds);
}

void WobbleSolver::ProvideFor(Node* hole) {
    if (!hole || hole->physics) {
        return;
    }
    // Its own part binds it to the hole, which steps it from then on, and
    // a file written from the hole names it.
    const Ref<WobbleSolver> solver = new WobbleSolver();
    hole->AddComponent(solver.Get(), true);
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
    // Walking down makes the swap removal work: the entry moved into slot i comes from the end and
    // has been tested already. With A pinned in A, B, C, slot 0 takes C and the list ends as C, B.
    for (int32_t i = holeBodies.Count() - 1; i >= 0; --i) {
        if ((holeBodies[i]->physicsFlags & kPinned) == kPinned) {
            holeBodies[i] = holeBodies[holeBodies.Count() - 1];
            holeBodies.SetCount(holeBodies.Count() - 1);
        }
    }
}
