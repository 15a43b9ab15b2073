#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "scene/Compound.h"
#include "scene/MassProperties.h"

class Constraint;
class Shape;

// The physics flags of a body.
namespace PhysicsFlag {
// A body is simulated only while both Enabled and Awake are set.
constexpr uint32_t kEnabled = 0x1;
constexpr uint32_t kAwake = 0x2;
constexpr uint32_t kMotionPending = 0x4;
// Gravity does not act on the body.
constexpr uint32_t kAntiGrav = 0x10;
// The body stacks on other blocks.
constexpr uint32_t kBlock = 0x20;
// The mode bits, replaced together by SetMode: Held and Weightless act as
// AntiGrav, NoCollision takes the body out of collision.
constexpr uint32_t kHeld = 0x40;
constexpr uint32_t kWeightless = 0x80;
constexpr uint32_t kNoCollision = 0x100;
constexpr uint32_t kModeBits = kHeld | kWeightless | kNoCollision;
// The mass properties come from the owner's shapes.
constexpr uint32_t kAutoCoG = 0x200;
// The centre of mass lies away from the owner's origin.
constexpr uint32_t kCoGOffset = 0x400;
constexpr uint32_t kGathered = 0x800;
// No motion along world x, y, z; no rotation about world x, y, z.
constexpr uint32_t kLockX = 0x10000;
constexpr uint32_t kLockY = 0x20000;
constexpr uint32_t kLockZ = 0x40000;
constexpr uint32_t kLockI = 0x80000;
constexpr uint32_t kLockJ = 0x100000;
constexpr uint32_t kLockK = 0x200000;
constexpr uint32_t kLocks = 0x3F0000;
constexpr uint32_t kDefault = kEnabled | kAwake | kAutoCoG;
}  // namespace PhysicsFlag

// The physics component of a body: it moves its owner node and the nodes it
// governs (the owner's tree down to nodes with bodies of their own), which
// point at it as their physics. The simulation derives from it; the base
// keeps the motion state, the flags, the constraints acting on the body and
// its mass record, and binds and unbinds the nodes.
class Physics : public Compound {
public:
    Physics();
    // Unattached, with the source's flags plus Awake, its orientation and
    // mass; no motion and no constraints.
    Physics(const Physics& other);
    // Expires the temporal constraints, leaves the world, and unbinds the
    // nodes it still governs: no node is left pointing at a dead body.
    ~Physics() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Always a real copy.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    void CopyProperties(Object* source, const MemberSet& kept) override;
    // A component that is not a node is accepted and attaches nothing.
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    // Offers the body to the current world, which decides whether it moves
    // in the coming step; nothing without a world.
    bool Update() override;
    void TransformChanged(Component* source, int32_t kind) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    // Becomes the node's physics when it has none; true when it did, so a
    // binding goes on into the node's kids.
    virtual int32_t Bind(Node* node);
    // Stops being the node's physics; false when it was not. A node other
    // than the owner takes its temporal constraints with it.
    virtual int32_t Unbind(Node* node);
    // The node's link to this body is cleared by other means: the body no
    // longer counts it among the nodes bound to it.
    void ForgetBound(Node* node);

    virtual void Enable();
    // The nodes then move with the parent's body.
    virtual void Disable();
    // Rebuilds the body's mass when a part of it changed; nothing here.
    virtual bool UpdateMassProperties(Node* node, Component* component, int32_t kind);
    // A motion for the next step: linear into Scoot, angular into Turn.
    virtual void AddMotion(const float motion[6]);
    virtual void SetVelocity(const float motion[6], bool add);
    virtual void AddForce(const Vector& force);
    // Velocity and Spin become zero. (Stopping a behaviour by its signal is
    // the part's own Stop, kept beside it.)
    using Compound::Stop;
    virtual void Stop();
    // Sets the orientation and stops the spin.
    virtual void SetOrientation(const Quaternion& rotation);
    virtual void Wake();
    virtual bool IsPushing(Node* node);
    // The push refreshed (or, with end, expired); null when there is none.
    virtual Constraint* RefreshPush(Node* node, bool end);
    // Replaces the mode bits and keeps every other flag. Switching
    // NoCollision on parks the owner's Solid and Sensor flags, switching it
    // off restores them.
    virtual void SetMode(int32_t mode);
    virtual void SetMassProperties(const MassProperties& record);
    // Told when a solid shape joins or leaves the body.
    virtual bool AttachShape(Node* node, Shape* shape);
    virtual bool DetachShape(Node* node, Shape* shape);

    // Advances the orientation by the angular part over dt seconds and moves
    // the owner by the linear part (the centre of mass travels with it).
    void Integrate(const float motion[6], float dt);
    // The newest constraint of the type, with the node as an end when one is
    // given; null when none.
    Constraint* FindConstraint(uint32_t type, const Node* node) const;
    // With a node: its temporal constraints expire and (unless temporalOnly)
    // its other constraints are detached from it. Without: every temporal
    // constraint expires.
    void ExpireConstraints(bool temporalOnly, Node* node);

    // Sets the node's physics link to this body (a world adopts its
    // containers this way).
    void Adopt(Node* node);
    // Clears the node's physics link, whatever it points to; a body it
    // pointed to no longer counts the node among its bound nodes.
    void Disown(Node* node);

    // The constraint list: a constraint is in it at most once unless it was
    // linked as a temporal one; removal moves the last entry into the gap.
    void ListConstraint(Constraint* constraint);
    void UnlistConstraint(Constraint* constraint);

    bool HasPhysicsFlags(uint32_t mask) const { return (physicsFlags & mask) != 0; }
    // The world centre of mass: rigid bodies keep one.
    virtual void SetWorldCentre(const Vector&) {}

    // The body's root node; not counted.
    Node* owner = nullptr;
    uint32_t physicsFlags = PhysicsFlag::kDefault;
    Vector velocity = ZeroVector;
    Vector spin = ZeroVector;
    Vector scoot = ZeroVector;
    Vector turn = ZeroVector;
    Quaternion orientation = IdentityQuaternion;
    Matrix3 rotation = IdentityMatrix3;
    // Plain pointers: the nodes hold the constraints.
    Array<Constraint*> constraints;
    MassProperties mass;

protected:
    // Every temporal constraint expires with recycling, newest first.
    void ExpireTemporal();
    void TakeOrientationFrom(const Matrix& m);
    // The world centre of mass for the owner's placement.
    Vector WorldCentreOfMass() const;

private:
    void LeaveOwner();

    // The nodes Bind linked to this body, so that a body that goes first
    // leaves none of them pointing at it (a damaged file can part a body
    // from its owner and leave it held elsewhere).
    Array<Node*> bound;
};

// The world bodies live in. The simulation's world derives from it; the
// current one is held by a counted reference and is adopted by every list
// container built while it is current.
class BodyWorld : public Physics {
public:
    // Told when a body attaches to a node and when it leaves.
    virtual void AddBody(Physics* body);
    virtual void RemoveBody(Physics* body);

    // The current world, or null.
    static BodyWorld* Current();
    // Holds the new world before dropping the old one (which may die).
    static void SetCurrent(BodyWorld* world);
};

// Moves the inherited "Components" behind a class's own properties (to place
// 100, or the end of a shorter list), so a body's parts are written after its
// own values.
void PlaceComponentsLast(Class& record);

// The current world as a container adopts it; null when none.
inline Physics* AdoptingWorld() {
    return BodyWorld::Current();
}

// Raised by everything that can take constraints out of a body's list or
// change which body governs a node; the solver clears it and checks it after
// each message it may have caused.
bool ConstraintListsChanged();
void MarkConstraintListsChanged();
void ClearConstraintListsChanged();
