#pragma once

#include <cstdint>

#include "core/Array.h"
#include "physics/PhysicsWorld.h"

class Constraint;
class L2dRigidBody;

// A world that steps its awake bodies one island at a time: the bodies a
// container update enrols, split by a flood fill over their constraints into
// groups that only affect each other, each handed to SolveIsland.
class IslandBasedPhysics : public PhysicsWorld {
public:
    // A place in the active list held by a walk that calls out to other code:
    // removals below or at it move it down, so the walk neither skips nor
    // repeats a body that stays.
    struct Cursor {
        int32_t index = 0;
        Cursor* next = nullptr;
    };

    explicit IslandBasedPhysics(bool makeCurrent = true);
    // The lists are copied; no cursor is.
    IslandBasedPhysics(const IslandBasedPhysics& other);
    ~IslandBasedPhysics() override;

    // Enrols the body for the coming step, at most once per game-time tick
    // however many containers update it; only an enabled, awake solver body
    // is enrolled.
    bool ModifyBody(Physics* body) override;
    // Forgets the body: it leaves the active list and the island being
    // solved (its entry there becomes null).
    void RemoveBody(Physics* body) override;
    // Forgets the active bodies, leaving their flags as they are.
    void Reset() override;
    // Solves every island of the active bodies; the list is then empty. A
    // step that is not a positive, finite time only lets the bodies go.
    void Step(float seconds) override;
    // The bodies are solver bodies (or null, once removed): fields are handed
    // the same list.
    virtual void SolveIsland(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) = 0;

    void RegisterCursor(Cursor& cursor);
    void UnregisterCursor(Cursor& cursor);

    // The bodies to simulate in the coming step; each holds its place here.
    Array<L2dRigidBody*> activeBodies;
    // The island being solved, all solver bodies; removed bodies leave null
    // entries.
    Array<Physics*> islandBodies;

protected:
    // False for a step that is not a positive, finite time; the enrolled
    // bodies are then let go, to enrol afresh on the next tick.
    bool CanStep(float seconds);
    // Takes the body out of the active list when it is listed at its place.
    void Unlist(L2dRigidBody* body);
    // Ask for what a walk reads of every constraint in the body's list, all
    // at once: a walk that then reads them one by one waits about once for
    // the list instead of once per constraint. The update reads a
    // constraint's class, type, stamps and (for a contact) touching bits;
    // the island fill only its ends. Pool entries start anywhere in a line,
    // so the lines asked for are those of the bytes read.
    static void PrefetchConstraintHeads(const Physics* body);
    static void PrefetchConstraintEnds(const Physics* body);
    // The walks over the bodies' lists chase body -> list -> constraint ->
    // end; each of these asks for one link of a body the walk reaches a
    // little later, so the waits overlap: the body's line that holds the
    // list, then the list itself (which reads that line).
    static void PrefetchBody(const Physics* body);
    static void PrefetchList(const Physics* body);

private:
    Cursor* cursors = nullptr;
    // The flood fill's bodies still to visit and the island's constraints,
    // kept between steps so a step allocates nothing once they have grown
    // to the scene.
    Array<L2dRigidBody*> floodStack;
    Array<Constraint*> islandConstraints;
};
