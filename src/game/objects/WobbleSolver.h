#pragma once

#include "core/Array.h"
#include "physics/L2dSolver.h"

class Physics;

// The physics world of the game's holes: the engine's island solver, keeping
// the list of the current hole's movable bodies that the game reads to tell
// when everything has come to rest.
class WobbleSolver : public L2dSolver {
public:
    WobbleSolver() = default;
    // The solver's copy, sharing the body list.
    WobbleSolver(const WobbleSolver& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A body leaving the world leaves the hole's list too.
    void RemoveBody(Physics* body) override;

    // Refills the hole's list with every physics component of the current
    // world, less the bodies locked in both x and y.
    void CollectPhysics();

    const Array<Physics*>& HoleBodies() const { return holeBodies; }

private:
    // Not counted: the bodies belong to their nodes.
    Array<Physics*> holeBodies;
};
