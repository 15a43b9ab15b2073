/*
 * Moves a node as a rigid body, keeping motion, orientation, mass and constraints for one owner
 * node and the nodes bound to the body. Attach takes the owner's rotation, links the tree through
 * SetPhysics and joins the update list and the current world; Detach and the destructor undo the
 * links while owner is still set. Integrate turns the orientation and moves the owner. Changes
 * that touch constraints raise a flag shared by all bodies, which stays up until a call clears it.
 */
#include "scene/Physics.h"

#include <cmath>
#include <cstring>

#include "core/CosineTable.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Constraint.h"
#include "scene/Container.h"
#include "scene/Node.h"

namespace {

PropertyInfo* scootInfo = nullptr;
PropertyInfo* turnInfo = nullptr;
PropertyInfo* axisLockInfo = nullptr;

// The letters of the six lock bits, in the order they are read back.
constexpr char kLockLetters[] = "xyzijk";

bool constraintListsChanged = false;

// Moves the inherited "Components" behind the class's own properties: to
// place 100, or to the end of a shorter list.
void PutComponentsLast(Class& record) {
    int32_t from = -1;
    for (int32_t i = 0; i < record.children.Count(); ++i) {
        if (record.children[i]->name.EqualsText("Components")) {
            from = i;
        }
    }
    if (from < 0) {
        return;
    }
    Array<PropertyInfo*> ordered;
    for (int32_t i = 0; i < record.children.Count(); ++i) {
        if (i != from) {
            ordered.Append(record.children[i]);
        }
    }
    // With 12 other properties the place is 12, the end; with 150 it is 100.
    const int32_t place = ordered.Count() < 100 ? ordered.Count() : 100;
    ordered.Insert(place, record.children[from]);
    record.SetPropertyOrder(ordered);
}

// Starts at the node itself, so a container is its own answer; null when there is none up to the
// root.
Node* ContainerAbove(Node* node) {
    for (; node; node = node->GetParent()) {
        if (node->HasFlags(ComponentFlag::kContainer)) {
            return node;
        }
    }
    return nullptr;
}

// The body's per-frame update moves with its owner between containers.
void MoveUpdate(Node* owner, Component* body, Node* newPlace, Node* oldPlace) {
    Node* former = ContainerAbove(oldPlace);
    Node* next = ContainerAbove(newPlace);
    // Between two places under the same container the registration stands. A null place has no
    // container, so Attach only registers and Detach only unregisters.
    if (!owner || former == next) {
        return;
    }
    if (former) {
        former->UnregisterForUpdate(owner, body);
    }
    if (next) {
        next->RegisterForUpdate(owner, body);
    }
}

BodyWorld* currentWorld = nullptr;

}  // namespace

void PlaceComponentsLast(Class& record) {
    PutComponentsLast(record);
}

bool ConstraintListsChanged() {
    return constraintListsChanged;
}

void MarkConstraintListsChanged() {
    constraintListsChanged = true;
}

void ClearConstraintListsChanged() {
    constraintListsChanged = false;
}

Physics::Physics() = default;

// The owner, bound nodes, constraints and motion are not taken over: the copy is a body of its own
// that has yet to be attached.
Physics::Physics(const Physics& other)
    : Compound(other),
      physicsFlags(other.physicsFlags | PhysicsFlag::kAwake),
      orientation(other.orientation),
      rotation(other.rotation),
      mass(other.mass) {}

Physics::~Physics() {
    MarkConstraintListsChanged();
    ExpireTemporal();
    if (owner) {
        if (BodyWorld* world = BodyWorld::Current()) {
            world->RemoveBody(this);
        }
        // The nodes of the tree must not keep pointing at this body.
        LeaveOwner();
    }
    // A bound node may have been given to another body by Adopt since, so only links that still
    // lead here are cleared.
    for (int32_t i = 0; i < bound.Count(); ++i) {
        if (bound[i]->physics == this) {
            bound[i]->physics = nullptr;
        }
    }
    constraints.Clear();
}

void Physics::ForgetBound(Node* node) {
    // Going down lets the last entry fill the gap: it has been checked already. Resize is given
    // bytes, so three 8-byte pointers less one make 16.
    for (int32_t i = bound.Count() - 1; i >= 0; --i) {
        if (bound[i] == node) {
            bound[i] = bound[bound.Count() - 1];
            bound.Resize((bound.Count() - 1) * static_cast<int32_t>(sizeof(Node*)));
        }
    }
}

Class* Physics::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Physics", sizeof(Physics), Compound::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetCategory("Physics");
        scootInfo = new PropertyInfo("Scoot", T::kVector, F::kSetter, MemberOffset(&Physics::scoot), &record);
        new PropertyInfo("Velocity", T::kVector, 0, MemberOffset(&Physics::velocity), &record);
        turnInfo = new PropertyInfo("Turn", T::kVector, F::kSetter, MemberOffset(&Physics::turn), &record);
        new PropertyInfo("Spin", T::kVector, 0, MemberOffset(&Physics::spin), &record);
        axisLockInfo = new PropertyInfo("AxisLock", T::kString, F::kGetter | F::kSetter | F::kElementwise, 0, &record);
        new PropertyInfo("AntiGrav", T::kBit + 4, 0, MemberOffset(&Physics::physicsFlags), &record);
        // Must come after the properties above, since it reorders the ones the record holds by
        // now.
        PutComponentsLast(record);
    }
    return &record;
}

void Physics::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(scootInfo)) {
        const Vector& v = *static_cast<const Vector*>(value);
        const float motion[6] = {v.x, v.y, v.z, 0.0f, 0.0f, 0.0f};
        AddMotion(motion);
    } else if (handle.Is(turnInfo)) {
        turn = *static_cast<const Vector*>(value);
    } else if (handle.Is(axisLockInfo)) {
        const String& text = *static_cast<const String*>(value);
        physicsFlags &= ~PhysicsFlag::kLocks;
        for (int32_t i = 0; i < text.Length(); ++i) {
            // strchr also finds the closing zero of the letters, hence the second test. Unknown
            // letters are skipped; "xk" sets the first and the sixth lock bit.
            const char* found = std::strchr(kLockLetters, text.Text()[i]);
            if (found && *found) {
                physicsFlags |= PhysicsFlag::kLockX << (found - kLockLetters);
            }
        }
        // A fully locked body keeps its motion: the solver treats it as
        // immovable anyway.
        if ((physicsFlags & PhysicsFlag::kLocks) != PhysicsFlag::kLocks) {
            velocity = ZeroVector;
            spin = ZeroVector;
        }
    } else {
        Compound::SetProperty(handle, value);
    }
}

intptr_t Physics::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(axisLockInfo)) {
        // Six letters and a closing zero. They come in a fixed order, so locks set as "kx" read
        // back as "xk".
        char letters[7] = {};
        int32_t n = 0;
        for (int32_t i = 0; i < 6; ++i) {
            if (physicsFlags & (PhysicsFlag::kLockX << i)) {
                letters[n++] = kLockLetters[i];
            }
        }
        *reinterpret_cast<String*>(*word) = n ? String::Copy(letters, n) : String();
        return *word;
    }
    return Compound::GetProperty(handle, word);
}

Object* Physics::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    return Compound::Copy(map, copy ? copyFlags : copyFlags | CopyFlag::kReal, copy);
}

void Physics::CopyProperties(Object* source, const MemberSet& kept) {
    MarkConstraintListsChanged();
    ExpireTemporal();
    Compound::CopyProperties(source, kept);
}

bool Physics::Attach(Compound* compound) {
    Node* node = ObjectCast<Node>(compound);
    if (!node) {
        return true;
    }
    if (owner && owner != node) {
        // The former owner may hold the last reference to this body.
        KeepAlive held(this);
        owner->RemoveComponent(this);
    }
    // Read before binding: a bound node answers with its body's orientation,
    // which is not the node's until it is taken from it here.
    orientation = node->WorldRotation();
    orientation.ToMatrix3(rotation);
    // MoveUpdate does nothing without an owner, so it is set first; the null old place makes that
    // call a plain registration.
    owner = node;
    node->SetPhysics(this, node->physics, node);
    MoveUpdate(owner, this, owner->GetParent(), nullptr);
    Wake();
    if (BodyWorld* world = BodyWorld::Current()) {
        world->AddBody(this);
    }
    return true;
}

void Physics::Detach(Compound* compound) {
    if (!owner || compound != owner) {
        return;
    }
    MarkConstraintListsChanged();
    ExpireTemporal();
    if (BodyWorld* world = BodyWorld::Current()) {
        world->RemoveBody(this);
    }
    // Needs owner, which LeaveOwner sets to null.
    MoveUpdate(owner, this, nullptr, owner->GetParent());
    LeaveOwner();
}

void Physics::LeaveOwner() {
    Node* node = owner;
    node->SetPhysics(nullptr, this, node);
    // The owner's own link is cleared too when the body was bound elsewhere
    // first.
    if (node->physics == this) {
        node->physics = nullptr;
    }
    owner = nullptr;
}

bool Physics::Update() {
    if (BodyWorld* world = BodyWorld::Current()) {
        world->ModifyBody(this);
    }
    return true;
}

void Physics::TransformChanged(Component* source, int32_t) {
    if (!owner || source != owner) {
        return;
    }
    TakeOrientationFrom(owner->WorldMatrix());
    SetWorldCentre(WorldCentreOfMass());
}

// When the old parent is the owner, the body itself goes to another node, and the former owner's
// tree is released before the new one is linked. Otherwise the tree above has changed and the body
// keeps its owner.
void Physics::ParentChanged(Node*, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    MoveUpdate(owner, this, newParent, oldParent);
    if (transfer && owner) {
        TakeOrientationFrom(owner->WorldMatrix());
        Vector turned = ZeroVector;
        // The velocity turns with the transfer; the separate vector keeps the old components
        // intact until all three results are done.
        transfer->Rotate(velocity, turned);
        velocity = turned;
    }
    MarkConstraintListsChanged();
    ExpireTemporal();
    if (owner && oldParent == owner) {
        // The body itself moves from one node to another.
        owner->SetPhysics(nullptr, this, owner);
        owner = newParent;
        if (newParent) {
            newParent->SetPhysics(this, newParent->physics, newParent);
            Wake();
        } else if (BodyWorld* world = BodyWorld::Current()) {
            world->RemoveBody(this);
        }
        return;
    }
    // With the world placement kept there is no new pose to read.
    if (owner && mode != ParentMode::kKeepWorld) {
        TransformChanged(owner, 1);
    }
    if (newParent) {
        Wake();
    } else if (BodyWorld* world = BodyWorld::Current()) {
        world->RemoveBody(this);
    }
}

// Returns 1 when the node was taken, 0 for null or for a node that has a body, even this one; so
// Bind never lists a node that is linked already.
int32_t Physics::Bind(Node* node) {
    if (!node || node->physics) {
        return 0;
    }
    node->physics = this;
    bound.Append(node);
    return 1;
}

int32_t Physics::Unbind(Node* node) {
    if (!node || node->physics != this) {
        return 0;
    }
    // For a node other than the owner, temporary constraints ending on it expire and lasting ones
    // stay. Expire may shorten the list, hence the second bounds test.
    if (node != owner) {
        for (int32_t i = constraints.Count() - 1; i >= 0; --i) {
            if (i >= constraints.Count()) {
                continue;
            }
            Constraint* c = constraints[i];
            if (c->IsTemporary() && c->HasEnd(node)) {
                c->Expire(true);
            }
        }
        MarkConstraintListsChanged();
    }
    node->physics = nullptr;
    ForgetBound(node);
    return 1;
}

void Physics::Enable() {
    if (physicsFlags & PhysicsFlag::kEnabled) {
        return;
    }
    physicsFlags |= PhysicsFlag::kEnabled;
    if (owner) {
        owner->SetPhysics(this, owner->physics, owner);
        // The node may have turned while the body was off, so its pose is read afresh.
        TransformChanged(owner, 1);
    }
}

void Physics::Disable() {
    if (!(physicsFlags & PhysicsFlag::kEnabled)) {
        return;
    }
    if (owner) {
        Node* parent = owner->GetParent();
        owner->SetPhysics(parent ? parent->physics : nullptr, this, owner);
    }
    physicsFlags &= ~PhysicsFlag::kEnabled;
}

bool Physics::UpdateMassProperties(Node*, Component*, int32_t) {
    return false;
}

// Places 0 to 2 are linear, 3 to 5 angular. The sums go to scoot and turn, apart from the velocity
// and spin that SetVelocity writes.
void Physics::AddMotion(const float motion[6]) {
    scoot = scoot + Vector{motion[0], motion[1], motion[2]};
    turn = turn + Vector{motion[3], motion[4], motion[5]};
}

void Physics::SetVelocity(const float motion[6], bool add) {
    const Vector linear = {motion[0], motion[1], motion[2]};
    const Vector angular = {motion[3], motion[4], motion[5]};
    velocity = add ? velocity + linear : linear;
    spin = add ? spin + angular : angular;
}

void Physics::AddForce(const Vector&) {}

void Physics::Stop() {
    velocity = ZeroVector;
    spin = ZeroVector;
}

void Physics::SetOrientation(const Quaternion& q) {
    orientation = q;
    // rotation is the matrix form of orientation and has to be rebuilt whenever that changes.
    orientation.ToMatrix3(rotation);
    spin = ZeroVector;
}

void Physics::Wake() {}

bool Physics::IsPushing(Node*) {
    return false;
}

Constraint* Physics::RefreshPush(Node*, bool) {
    return nullptr;
}

void Physics::SetMode(int32_t mode) {
    using namespace ComponentFlag;
    const uint32_t next = static_cast<uint32_t>(mode) & PhysicsFlag::kModeBits;
    const bool wasOff = (physicsFlags & PhysicsFlag::kNoCollision) != 0;
    const bool isOff = (next & PhysicsFlag::kNoCollision) != 0;
    // Without an owner there are no collision flags to park.
    if (owner && !wasOff && isOff) {
        // The parked copies sit one place above Solid and Sensor.
        const uint32_t live = owner->flags & (kSolid | kSensor);
        owner->flags |= live << 1;
        owner->flags &= ~(kSolid | kSensor);
    } else if (owner && wasOff && !isOff) {
        owner->flags |= (owner->flags & (kClimbSolid | kClimbSensor)) >> 1;
    }
    physicsFlags = (physicsFlags & ~PhysicsFlag::kModeBits) | next;
}

void Physics::SetMassProperties(const MassProperties& record) {
    mass = record;
}

bool Physics::AttachShape(Node*, Shape*) {
    return true;
}

bool Physics::DetachShape(Node*, Shape*) {
    return true;
}

void Physics::Integrate(const float motion[6], float dt) {
    const Vector w = {motion[3], motion[4], motion[5]};
    // a is half the turned angle, as a quaternion needs. With w (0, 0, 2) and dt 0.5, a is 0.5, s
    // is sin(0.5) / 0.5 = 0.959, k is 0.240 and change.z is 0.479, which is sin(0.5).
    const float a = dt * 0.5f * std::sqrt(w.LengthSquared());
    // The series also keeps a zero spin from dividing 0 by 0.
    const float s = a < 1e-4f ? 1.0f - a * a / 6.0f : std::sin(a) / a;
    const int32_t phase = static_cast<int32_t>(a * 10430.06f + 0.5f);
    const float c = TableCos(phase);
    const float k = dt * 0.5f * s;
    const Quaternion change = {k * w.x, k * w.y, k * w.z, c};
    orientation.MultiplyInPlace(change);
    // Brings the length back to 1, which rounding and the table's cosine would let drift step by
    // step.
    const float length = std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                                   orientation.z * orientation.z + orientation.w * orientation.w);
    if (length > 0.0f) {
        orientation = {orientation.x / length, orientation.y / length, orientation.z / length, orientation.w / length};
    }
    // The body turns about its centre of mass, so the node's origin must shift to keep that centre
    // in place. p0 is read before rotation is rebuilt, p1 after. If the turn takes the centre from
    // (1, 0, 0) to (0, 1, 0) at scale 1 and dt 0.5, shift is (2, -2, 0) and moves the origin by
    // (1, -1, 0): origin plus p1 is where p0 was. A dt of 0 is left out because shift divides by
    // it.
    if ((physicsFlags & PhysicsFlag::kCoGOffset) && owner && dt != 0.0f) {
        const float scale = owner->world.scale;
        Vector p0 = ZeroVector;
        rotation.Transform(mass.centre, p0);
        orientation.ToMatrix3(rotation);
        Vector p1 = ZeroVector;
        rotation.Transform(mass.centre, p1);
        const Vector shift = (p0 * scale - p1 * scale) * (1.0f / dt);
        const float moved[6] = {motion[0] + shift.x, motion[1] + shift.y, motion[2] + shift.z, w.x, w.y, w.z};
        owner->Move(moved, dt, this);
        SetWorldCentre(p1 * scale + owner->WorldPosition());
        return;
    }
    orientation.ToMatrix3(rotation);
    if (owner) {
        owner->Move(motion, dt, this);
        SetWorldCentre(owner->WorldPosition());
    }
}

// A null node matches any end. The search runs from the back, but UnlistConstraint reorders the
// list, so the match is not always the newest.
Constraint* Physics::FindConstraint(uint32_t type, const Node* node) const {
    for (int32_t i = constraints.Count() - 1; i >= 0; --i) {
        Constraint* c = constraints[i];
        if (c->type == type && (!node || c->HasEnd(node))) {
            return c;
        }
    }
    return nullptr;
}

// With a node, temporary constraints that end on it expire and lasting ones are detached unless
// temporalOnly is set. Without one, lasting constraints stay whatever temporalOnly says. The
// snapshot's references keep each constraint alive while it is handled.
void Physics::ExpireConstraints(bool temporalOnly, Node* node) {
    MarkConstraintListsChanged();
    // The list as it stood: expiring and detaching change it.
    Array<Ref<Constraint>> snapshot;
    for (int32_t i = 0; i < constraints.Count(); ++i) {
        snapshot.Append(Ref<Constraint>(constraints[i]));
    }
    for (int32_t i = snapshot.Count() - 1; i >= 0; --i) {
        Constraint* c = snapshot[i].Get();
        if (node) {
            if (!c->HasEnd(node)) {
                continue;
            }
            if (c->IsTemporary()) {
                c->Expire(true);
            } else if (!temporalOnly) {
                c->Detach(node);
            }
        } else if (c->IsTemporary()) {
            c->Expire(true);
        }
    }
    snapshot.SetCount(0);
}

void Physics::ExpireTemporal() {
    // UnlistConstraint fills a gap with the last entry; going down, that entry has been checked
    // already.
    for (int32_t i = constraints.Count() - 1; i >= 0; --i) {
        if (i < constraints.Count() && constraints[i]->IsTemporary()) {
            constraints[i]->Expire(true);
        }
    }
}

// Adopted nodes are not listed in bound, so the destructor does not clear their links; Disown
// does.
void Physics::Adopt(Node* node) {
    if (node) {
        node->physics = this;
    }
}

void Physics::Disown(Node* node) {
    if (!node) {
        return;
    }
    // The link may be a body's that bound the node after the world adopted
    // it (a damaged file can give a container a body): that body must stop
    // counting the node, or it walks a dead node when it goes.
    if (node->physics) {
        node->physics->ForgetBound(node);
    }
    node->physics = nullptr;
}

void Physics::ListConstraint(Constraint* constraint) {
    if (constraints.Find(constraint) < 0) {
        constraints.Append(constraint);
    }
}

void Physics::UnlistConstraint(Constraint* constraint) {
    const int32_t place = constraints.Find(constraint);
    if (place < 0) {
        return;
    }
    const int32_t last = constraints.Count() - 1;
    // Order is not kept: taking A from A, B, C leaves C, B.
    constraints[place] = constraints[last];
    if (last == 0) {
        constraints.Clear();
    } else {
        constraints.SetCount(last);
    }
}

void Physics::TakeOrientationFrom(const Matrix& m) {
    Quaternion::FromMatrix(orientation, m);
    orientation.ToMatrix3(rotation);
}

Vector Physics::WorldCentreOfMass() const {
    if (!owner) {
        return ZeroVector;
    }
    if (physicsFlags & PhysicsFlag::kCoGOffset) {
        Vector out = ZeroVector;
        owner->WorldMatrix().Transform(mass.centre, out);
        return out;
    }
    return owner->WorldPosition();
}

void BodyWorld::AddBody(Physics*) {}

void BodyWorld::RemoveBody(Physics*) {}

BodyWorld* BodyWorld::Current() {
    return currentWorld;
}

void BodyWorld::SetCurrent(BodyWorld* world) {
    // The new world is referenced before the old one is released, so setting the current world
    // again cannot destroy it; currentWorld changes before the release, so code run by it sees the
    // new world.
    if (world) {
        world->AddRef();
    }
    BodyWorld* old = currentWorld;
    currentWorld = world;
    if (old) {
        old->Release();
    }
}
