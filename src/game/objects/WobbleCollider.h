#pragma once

#include <cstdint>

#include "physics/L2dCollider.h"

class Class;
class L2dContact;
class L2dSolver;
class Physics;
class Rope;

// The game's collider, built on the stack for one step of its solver. It
// tests every body where it stands (no sweep ahead of fast bodies), lets the
// character's one-sided parts, ropes and the character, and two ropes settle
// their touches first, and records what is left as plain frictional contacts
// that report touching only, make no stacks and never bounce. Sensor
// overlaps are the engine's.
class WobbleCollider : public L2dCollider {
public:
    // Bound to the solver, with the two-dimensional table.
    explicit WobbleCollider(L2dSolver& owner);
    ~WobbleCollider() override = default;

    // The collision pass over the bodies, newest first, then the update of
    // the solver's temporal constraints: contacts not found again end there.
    void Collide(Physics* const* bodies, int32_t count);

    // The normal points towards a; it is made of unit length in x and y when
    // it has any length there (z is left as it is).
    void AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                    const Substance* materialA, const Substance* materialB) override;

    // What every recorded point carries.
    static constexpr float kFrictionSoftness = 0.02f;
    static constexpr float kBounceThreshold = 0.1f;
    // How far behind its own side a point may touch a part of the character
    // that has a body of its own before it is ignored.
    static constexpr float kPartReach = 0.2f;

private:
    // What the game's rules make of a node: its owner (the node itself when
    // it has none) as the character or as a rope, when it is either.
    struct Role {
        Node* node;
        Node* character;
        Rope* rope;
    };
    // The node's role, from the slot when the slot holds that node's.
    Role& RoleOf(Node* node, Role& slot) const;

    // The two classes the rules tell apart, found once a step: a class's
    // record getter asks for its parent's on every call.
    Class* const characterClass;
    Class* const ropeClass;
    // The roles of the last point's two nodes: a pair's points come one
    // after another, and the moving node stays the same over all its pairs.
    // Forgotten whenever a rope takes hold, which runs the game's own code.
    Role roleA = {nullptr, nullptr, nullptr};
    Role roleB = {nullptr, nullptr, nullptr};
    // The record the last point went to, for the same reason.
    L2dContact* lastContact = nullptr;
};
