#pragma once

#include "core/Array.h"
#include "game/objects/RowPairSolve.h"
#include "physics/L2dSolver.h"

class Node;
class Physics;

// The physics world of the game's holes: the engine's island solver with the
// game's own collision pass and contact rules (WobbleCollider), keeping the
// list of the current hole's movable bodies that the game reads to tell when
// everything has come to rest.
class WobbleSolver : public L2dSolver {
public:
    // Twice the engine's sweeps: a hole's ropes are chains of up to a few
    // dozen joints whose light upper links carry the whole weight below, and
    // twenty sweeps from rest leave each link a few percent long.
    explicit WobbleSolver(bool makeCurrent = true) : L2dSolver(makeCurrent) { iterationLimit = kIterationLimit; }
    // Every setting and list of the solver; the body list is shared.
    WobbleSolver(const WobbleSolver& other);
    ~WobbleSolver() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A body leaving the world leaves the hole's list too.
    void RemoveBody(Physics* body) override;
    // Advances the clock by the whole milliseconds of the step, runs the
    // game's collision pass over the active bodies (which ends by updating
    // their temporal constraints), then solves the islands. A step that is
    // not a positive, finite time only lets the enrolled bodies go.
    void Step(float seconds) override;

    // A hole that no world steps (its file brings no solver) takes a new
    // one as a part of its own, which becomes the current world; a hole
    // stepped by a world keeps it as it is.
    static void ProvideFor(Node* hole);

    // Refills the hole's list with every physics component of the current
    // world, less the bodies locked in both x and y.
    void CollectPhysics();

    const Array<Physics*>& HoleBodies() const { return holeBodies; }

    // Solves the islands two rows at a time, a contact point's normal and
    // friction rows together (RowPairSolve); off, the engine's row-by-row
    // solve of the same rows.
    bool pairedRows = true;

    static constexpr int32_t kIterationLimit = 2 * L2dSolver::kDefaultIterationLimit;

protected:
    void SolveConstraints(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) override;

private:
    // Not counted: the bodies belong to their nodes.
    Array<Physics*> holeBodies;
    // The active bodies as the collision pass takes them; kept between steps
    // so a step allocates nothing.
    Array<Physics*> colliding;
    // The paired solve's working arrays; not copied.
    RowPairSolve pairs;
};
