#pragma once

#include "scene/DiscreteCollider.h"

class L2dContact;
class L2dSolver;
class Substance;

// The solver's collider, built on the stack for one step: it turns every
// touching pair into a contact point (with a stack between two resting
// Block bodies) and every solid inside a sensor into an intersection, all
// living one step past the world clock unless found again.
class L2dCollider : public DiscreteCollider2d {
public:
    // Bound to the solver, with the two-dimensional table.
    explicit L2dCollider(L2dSolver& owner);
    ~L2dCollider() override = default;

    // The normal points towards a; substances follow the nodes. A null
    // substance counts as one of friction and bounciness 0.
    void AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                    const Substance* materialA, const Substance* materialB) override;
    void AddIntersection(Node* solidNode, Shape* solid, Node* sensorNode, Shape* sensor) override;

    // Shapes report their materials as substances from now on; a shape
    // without one reads 0 everywhere. The solver installs it.
    static void InstallSubstances();

private:
    // Finds or makes the stack of the two Block bodies, upper first.
    void AddStack(Node* upper, Node* lower);

    L2dSolver& world;
    // The contact the last report went to: a pair's points come one after
    // another, and looking the pair up in a body's list reads every
    // constraint there.
    L2dContact* lastContact = nullptr;
};
