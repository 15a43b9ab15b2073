#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "physics/RigidBody.h"

// The body the island solver simulates; it takes over the name "RigidBody",
// so rigid bodies in data are solver bodies. It keeps the planar force and
// torque gathered since the last solve, the rest timer of the sleep rule and
// the body's place in the solver's lists; everything that asks it to move
// also wakes it.
class L2dRigidBody : public RigidBody {
public:
    L2dRigidBody() = default;
    // The rigid body's part; force, torque, rest timer and place start afresh.
    L2dRigidBody(const L2dRigidBody& other) : RigidBody(other) {}
    // Leaves the world's lists while it is still a solver body.
    ~L2dRigidBody() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // The node's body when it is a solver body, else null (also for no node).
    static L2dRigidBody* Of(const Node* node);

    // From the owner with kind 0 (not keeping motion): the motion, force and
    // torque are dropped and the temporal constraints expire. Every change
    // re-syncs the centre of mass and wakes the body.
    void TransformChanged(Component* source, int32_t kind) override;
    // The force turns with the transfer's rotation.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    // Either half above 1e-6 squared: into Scoot and Turn, and the body
    // wakes with a motion pending.
    void AddMotion(const float motion[6]) override;
    // Wakes without a motion pending, so the spin survives the step.
    void SetVelocity(const float motion[6], bool add) override;
    // Only x and y, and only above 2.5e-15 squared.
    void AddForce(const Vector& force) override;
    void Stop() override;
    void SetOrientation(const Quaternion& rotation) override;
    void Wake() override;
    bool IsPushing(Node* node) override;
    // Ending expires the push; otherwise it lives 500 ms past the world
    // clock.
    Constraint* RefreshPush(Node* node, bool end) override;
    void SetMode(int32_t mode) override;

    // Moves the body by its velocity and spin over dt. A body that was given
    // a motion then keeps only the part of its velocity that falls along
    // down (none when gravity does not act on it), and no spin.
    void Integrate(float dt, const Vector& down);

    bool IsFullyLocked() const { return (physicsFlags & PhysicsFlag::kLocks) == PhysicsFlag::kLocks; }
    // A wake-up takes a quarter second off the rest timer.
    void ShortenRest();

    Vector2 force = {0.0f, 0.0f};
    float torque = 0.0f;
    // Seconds of net rest, 0 to 1.
    float restTime = 0.0f;
    // The place in the world's active list while enrolled, in the island
    // while solved; -1 otherwise.
    int32_t solverIndex = -1;

private:
    // The centre of mass from the owner's placement; the body wakes.
    void Resync();
};
