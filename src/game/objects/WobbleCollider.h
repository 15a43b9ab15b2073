#pragma once

#include <cstdint>

#include "physics/L2dCollider.h"

class L2dSolver;
class Physics;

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
};
