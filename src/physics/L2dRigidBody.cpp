/*
 * Gathers what moves a rigid body between solver steps and settles what is left of it afterwards.
 * Motions and forces add up in scoot, turn and force under a pending flag; the solver turns them
 * into velocity, calls Integrate, and then clears the force and the flag. Changes of placement go
 * through Resync instead. Most requests also shorten the rest timer, which delays sleep for the
 * whole island, since its bodies fall asleep together.
 */
#include "physics/L2dRigidBody.h"

#include "core/Matrix.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "physics/PhysicsWorld.h"
#include "scene/Constraint.h"
#include "scene/Node.h"

namespace {

// Motions and forces at or below these squared sizes are no request at all.
constexpr float kLeastMotion = 1.0000001e-6f;
// As a length this is 5e-8.
constexpr double kLeastForce = 2.5e-15;

// How long a refreshed push lives past the world clock, in milliseconds.
constexpr int32_t kPushLife = 500;

// Any one of these flags is enough. The solver skips gravity by the same set, so the two must stay
// in step.
constexpr uint32_t kNoGravity = PhysicsFlag::kAntiGrav | PhysicsFlag::kHeld | PhysicsFlag::kWeightless;

}  // namespace

L2dRigidBody::~L2dRigidBody() {
    if (BodyWorld* world = BodyWorld::Current()) {
        world->RemoveBody(this);
    }
}

Class* L2dRigidBody::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RigidBody", sizeof(L2dRigidBody), RigidBody::StaticClass(), &CreateInstanceOf<L2dRigidBody>,
                        &CopyInstanceOf<L2dRigidBody>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Force", PropertyType::kVector2, 0, MemberOffset(&L2dRigidBody::force), &record);
        new PropertyInfo("Torque", PropertyType::kReal, 0, MemberOffset(&L2dRigidBody::torque), &record);
        PlaceComponentsLast(record);
    }
    return &record;
}

L2dRigidBody* L2dRigidBody::Of(const Node* node) {
    // Asked of both ends of every constraint in every step of a pile: the
    // record is looked up once, not through the getter each time.
    static const Class* const record = StaticClass();
    Physics* body = node ? node->physics : nullptr;
    return body && body->IsA(record) ? static_cast<L2dRigidBody*>(body) : nullptr;
}

void L2dRigidBody::ShortenRest() {
    // A full timer of 1 drops to 0.75, so the body needs another quarter second of slow steps
    // before its island can sleep; 0.1 drops to 0.
    restTime = restTime > 0.25f ? restTime - 0.25f : 0.0f;
}

void L2dRigidBody::Resync() {
    SetWorldCentre(WorldCentreOfMass());
    physicsFlags |= PhysicsFlag::kAwake;
    ShortenRest();
}

void L2dRigidBody::TransformChanged(Component* source, int32_t kind) {
    if (owner && source == owner) {
        if (kind == 0) {
            torque = 0.0f;
            velocity = ZeroVector;
            spin = ZeroVector;
            force = {0.0f, 0.0f};
            ExpireConstraints(true, nullptr);
        }
        TakeOrientationFrom(owner->WorldMatrix());
    }
    Resync();
}

void L2dRigidBody::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    if (transfer) {
        Vector turned = ZeroVector;
        transfer->Rotate({force.x, force.y, 0.0f}, turned);
        force = {turned.x, turned.y};
    }
    RigidBody::ParentChanged(node, newParent, oldParent, mode, transfer);
}

void L2dRigidBody::AddMotion(const float motion[6]) {
    const Vector linear = {motion[0], motion[1], motion[2]};
    const Vector angular = {motion[3], motion[4], motion[5]};
    // Written as "not greater" so that a NaN half counts as too small. One half above the limit
    // lets both in, however small the other is.
    if (!(linear.LengthSquared() > kLeastMotion) && !(angular.LengthSquared() > kLeastMotion)) {
        return;
    }
    scoot = scoot + linear;
    turn = turn + angular;
    physicsFlags |= PhysicsFlag::kAwake | PhysicsFlag::kMotionPending;
    ShortenRest();
}

void L2dRigidBody::SetVelocity(const float motion[6], bool add) {
    RigidBody::SetVelocity(motion, add);
    physicsFlags |= PhysicsFlag::kAwake;
    physicsFlags &= ~PhysicsFlag::kMotionPending;
}

void L2dRigidBody::AddForce(const Vector& f) {
    if (!(static_cast<double>(f.x * f.x + f.y * f.y) > kLeastForce)) {
        return;
    }
    force.x += f.x;
    force.y += f.y;
    // With no scoot pending, Integrate keeps the velocity this force gives but still drops the
    // spin.
    physicsFlags |= PhysicsFlag::kAwake | PhysicsFlag::kMotionPending;
    ShortenRest();
}

void L2dRigidBody::Stop() {
    velocity = ZeroVector;
    spin = ZeroVector;
    Resync();
}

void L2dRigidBody::SetOrientation(const Quaternion& rotation_) {
    spin = ZeroVector;
    orientation = rotation_;
    // The solver reads the matrix for the inertia about z, so it must change together with the
    // quaternion.
    orientation.ToMatrix3(rotation);
    Resync();
}

void L2dRigidBody::Wake() {
    // The rest timer stays as it is, so a body with a full one can sleep again after a single slow
    // step.
    physicsFlags |= PhysicsFlag::kAwake;
}

bool L2dRigidBody::IsPushing(Node* node) {
    return node && FindConstraint(ConstraintType::kPush, node) != nullptr;
}

Constraint* L2dRigidBody::RefreshPush(Node* node, bool end) {
    Constraint* push = node ? FindConstraint(ConstraintType::kPush, node) : nullptr;
    if (!push) {
        return nullptr;
    }
    if (end) {
        push->Expire(true);
    } else if (const PhysicsWorld* world = PhysicsWorld::Current()) {
        // At clock 10000 the stamp becomes 10500, and the solver expires the push once its clock
        // reaches 10501.
        static_cast<TemporalConstraint*>(push)->stamp = world->clock + kPushLife;
    }
    return push;
}

void L2dRigidBody::SetMode(int32_t mode) {
    physicsFlags |= PhysicsFlag::kAwake;
    RigidBody::SetMode(mode);
}

void L2dRigidBody::Integrate(float dt, const Vector& down) {
    const float motion[6] = {velocity.x, velocity.y, velocity.z, spin.x, spin.y, spin.z};
    // The body moves by its full velocity before any is taken away: a scoot of 0.5 over 0.02 s was
    // added as 25, and is spent here.
    Physics::Integrate(motion, dt);
    if (!(physicsFlags & PhysicsFlag::kMotionPending)) {
        return;
    }
    if (scoot.x != 0.0f || scoot.y != 0.0f || scoot.z != 0.0f) {
        if (physicsFlags & kNoGravity) {
            velocity = ZeroVector;
        } else {
            const float falling = velocity.Dot(down);
            // With down (0, -1, 0), a velocity of (3, -4, 0) leaves (0, -4, 0), and a rising one
            // leaves zero. This relies on down having unit length.
            velocity = down * (falling > 0.0f ? falling : 0.0f);
        }
    }
    spin = ZeroVector;
    // Left standing, these would be added again with the next pending motion.
    scoot = ZeroVector;
    turn = ZeroVector;
}
