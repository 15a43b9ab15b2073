/*
 * Implements a scene tree node: its placement, its links to parent and kids, its share in a
 * physics body, and its messages and properties. A node has a local and a world matrix; whichever
 * is written directly, the other is recomputed or marked stale and derived on the next reading.
 * After a placement change TransformChanged carries the news down to the parts and up to the
 * parent, where bounds and mass are brought up to date. Attaching and detaching run ParentChanged
 * over the moved subtree before the component lists change, so the old parent is still known while
 * matrices, body and owner are settled.
 */
#include "scene/Node.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/Angle.h"
#include "core/CosineTable.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "object/ObjectWatch.h"
#include "scene/BoneNames.h"

namespace {

// Filled in when the class is registered. SetProperty, GetProperty and Write recognise a property
// by comparing its handle with these.
PropertyInfo* nameInfo = nullptr;
PropertyInfo* positionInfo = nullptr;
PropertyInfo* rotationInfo = nullptr;
PropertyInfo* parentInfo = nullptr;
PropertyInfo* invisibleInfo = nullptr;
PropertyInfo* shadowsInfo = nullptr;

// Puts n of the class's own descriptions, starting at position first, ahead
// of everything else, keeping the order of the rest. An inherited
// description then stands at another place than in its parent's list, so the
// class gets its own copy of it (same serial) numbered for its new place.
void PlaceFirst(Class& record, int32_t first, int32_t n) {
    // With two inherited entries a, b and own entries c, d, e, a call with first = 2 and n = 2
    // gives c, d, a, b, e.
    Array<PropertyInfo*> ordered;
    for (int32_t i = first; i < first + n; ++i) {
        ordered.Append(record.children[i]);
    }
    for (int32_t i = 0; i < record.children.Count(); ++i) {
        if (i < first || i >= first + n) {
            ordered.Append(record.children[i]);
        }
    }
    record.SetPropertyOrder(ordered);
}

// Message ids that concern only the node that is their subject.
bool IsSubjectOnly(int32_t id) {
    // The negative values are complements, the ends of the events: -7 is ~6, -10 is ~9, -11 is ~10
    // and -12 is ~11.
    switch (id) {
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case -7:
        case -10:
        case -11:
        case -12:
            return true;
        default:
            return false;
    }
}

// A container keeps a record of its kids' spheres: a radius that changed
// without the parent hearing of it (too little to announce, or not through
// ComponentChanged at all) must still reach that record.
void TellResized(Node* node, float before) {
    Node* parent = node->GetParent();
    if (parent && node->radius != before && parent->HasFlags(ComponentFlag::kContainer)) {
        static_cast<Container*>(parent)->KidResized(node);
    }
}

Node* AsNode(Component* part) {
    return ObjectCast<Node>(part);
}

float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Element by element: the elements were just stored one at a time, and a
// wider read of them would wait for the stores to land.
bool SameBits(const Matrix& a, const Matrix& b) {
    for (int32_t i = 0; i < 16; ++i) {
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, &a.m[i], sizeof(x));
        std::memcpy(&y, &b.m[i], sizeof(y));
        // Bits are compared, not values: 0 and -0 count as different, and a NaN equals itself when
        // its pattern is the same.
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

Quaternion RotationOf(const Matrix& m) {
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix(q, m);
    return q;
}

Node::Node() {
    flags = ComponentFlag::kClimbs | ComponentFlag::kNode | ComponentFlag::kFollowParts | ComponentFlag::kVisible;
    MarkInverseStale();
}

// A node that is its own owner gives a copy that is its own owner, never one that points back at
// the source. Any other owner starts out null, to be worked out by TakeOwnerFromParent.
Node::Node(const Node& other)
    : Compound(other),
      history(other.history),
      name(other.name),
      owner(other.owner == &other ? this : nullptr),
      local(other.local),
      world(other.world) {}

void Node::Destroy() {
    // Set before the base class starts its work, so that whatever is reached from there already
    // sees the node as going away.
    beingDestroyed = true;
    Compound::Destroy();
}

Node::~Node() {
    // A node deleted outright is marked here, before its parts let go.
    beingDestroyed = true;
    ObjectWatch::Gone(this);
    parent = nullptr;
    if (physics && physics->owner != this) {
        physics->Unbind(this);
    }
    if (physics) {
        physics->ForgetBound(this);
    }
    // Kids that outlive this node (held elsewhere) must not keep a link to it.
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        Node* kid = AsNode(components[i]);
        if (kid && kid->parent == this) {
            kid->parent = nullptr;
        }
    }
    ReleaseComponents();
    // A body bound to this node without being one of its parts must not name
    // a dead owner.
    if (physics && physics->owner == this) {
        physics->owner = nullptr;
    }
}

Class* Node::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Node", sizeof(Node), Compound::StaticClass(), &Node::Create, &Node::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        record.SetPluralName("Nodes");
        // Taken before the node's own descriptions are added: it marks where they begin.
        // PlaceFirst then brings the first four of them, Name to Parent, ahead of the inherited
        // ones, so their order of creation matters.
        const int32_t first = record.children.Count();
        nameInfo = new PropertyInfo("Name", T::kString, accessor, 0, &record);
        positionInfo = new PropertyInfo("Position", T::kVector, accessor, 0, &record);
        rotationInfo = new PropertyInfo("Rotation", T::kQuaternion, accessor, 0, &record);
        parentInfo = new PropertyInfo("Parent", T::kObject,
                                      F::kBackReference | F::kTransient | F::kByReference | F::kElsewhere | F::kSetter,
                                      MemberOffset(&Node::parent), &record, &record);
        invisibleInfo = new PropertyInfo("Invisible", T::kBit + 1, accessor, 0, &record);
        shadowsInfo = new PropertyInfo("Shadows", T::kBit + 8, F::kNotify, MemberOffset(&Node::flags), &record);
        new PropertyInfo("Background", T::kBit + 13, 0, MemberOffset(&Node::flags), &record);
        PlaceFirst(record, first, 4);
    }
    return &record;
}

Object* Node::Create() {
    return new Node();
}

Object* Node::CreateCopy(const Object* source) {
    return new Node(*static_cast<const Node*>(source));
}

// Matrices.

const Matrix& Node::LocalMatrix() {
    if (!IsLocalCurrent()) {
        UpdateLocalFromWorld();
    }
    return local;
}

const Matrix& Node::InverseWorld() {
    // A zero in the last element means not computed yet; the inverse of an affine matrix has a 1
    // there, so the two cannot be confused.
    if (world.inverse.m[15] == 0.0f) {
        world.matrix.Inverse(world.inverse);
    }
    return world.inverse;
}

// The local is the world times the inverse of the parent's world. A node at x = 5 under an
// unturned, unscaled parent at x = 2 gets a local x of 3.
void Node::UpdateLocalFromWorld() {
    if (parent) {
        world.matrix.MultiplyAffine(parent->InverseWorld(), local);
    } else {
        local = world.matrix;
    }
}

void Node::RecomputeWorld() {
    if (parent) {
        local.MultiplyAffine(parent->world.matrix, world.matrix);
    } else {
        world.matrix = local;
    }
    MarkInverseStale();
}

void Node::RefreshLocalTransforms() {
    LocalMatrix();
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (Node* kid = AsNode(components[i])) {
            kid->RefreshLocalTransforms();
        }
    }
}

bool Node::IsBodyRoot() const {
    // One body can be shared by a whole subtree through SetPhysics. Only the node that the body
    // names as its owner is moved by it directly.
    return physics && physics->owner == this;
}

Quaternion Node::WorldRotation() const {
    return IsBodyRoot() ? physics->orientation : RotationOf(world.matrix);
}

void Node::SetWorldTransform(const Quaternion& rotation, int32_t kind) {
    rotation.ToRotationScale(world.matrix, world.scale);
    MarkLocalStale();
    MarkInverseStale();
    // The body has an orientation of its own, which WorldRotation and Move read in place of the
    // matrix. It has to be set here too, or the body's next step would turn the node back.
    if (IsBodyRoot()) {
        physics->SetOrientation(rotation);
    }
    TransformChanged(this, kind);
}

void Node::SetLocalTransform(const Quaternion& rotation, int32_t kind) {
    // Only the rotation part is replaced, so a stale local must be derived first; otherwise
    // RecomputeWorld would use an outdated position.
    LocalMatrix();
    rotation.ToRotationScale(local, world.scale);
    RecomputeWorld();
    if (IsBodyRoot()) {
        physics->SetOrientation(RotationOf(world.matrix));
    }
    TransformChanged(this, kind);
}

void Node::PlaceLocal(const Quaternion* rotation, const Vector& translation) {
    // A copy, since LocalMatrix returns a reference to the very matrix that is overwritten below.
    // If the new placement has the same bits, nothing is announced, which spares the walk through
    // the tree for a node at rest.
    const Matrix before = LocalMatrix();
    if (rotation) {
        rotation->ToRotationScale(local, world.scale);
    }
    local.SetRow(3, translation);
    if (SameBits(local, before)) {
        return;
    }
    RecomputeWorld();
    TransformChanged(this, 1);
}

Vector Node::TurnVector(const Quaternion& q) {
    // A turn that is not finite (a damaged key sampled) is no turn: its
    // angle has no angle unit.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        return ZeroVector;
    }
    // The half angle goes to the nearest 16-bit angle unit and back.
    const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
    // The clamp above keeps rounding, such as a w of 1.0000001, from making acos return NaN.
    const float h = std::acos(w);
    const float snapped = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(0.5f + h * kAngleUnitsPerRadian))) *
                          kRadiansPerAngleUnit;
    // The series takes over near zero, where sin(h) / h would become 0 / 0. For a quarter turn
    // about z, h is 0.7854 and s is 0.9003, so k is 2.2214 and z goes from 0.7071 to 1.5708, the
    // full angle in radians.
    const float s = snapped < 1e-4f ? 1.0f - snapped * snapped / 6.0f : std::sin(snapped) / snapped;
    const float k = 2.0f / s;
    return {q.x * k, q.y * k, q.z * k};
}

Vector Node::RotationDelta(Quaternion& target) {
    const Quaternion current = RotationOf(LocalMatrix());
    // A quaternion and its negative are the same rotation, but the difference between them and the
    // current one can go the long way round. The sign that gives the shorter turn is chosen, and
    // the caller's target is changed to match.
    if (Dot(target, current) < 0.0f) {
        target = {-target.x, -target.y, -target.z, -target.w};
    }
    Quaternion q = IdentityQuaternion;
    current.ConjugateMultiply(target, q);
    return TurnVector(q);
}

Vector Node::WorldRotationDelta(Quaternion& target, const Physics* reference) {
    // The sign is chosen against the reference body's orientation and not against this node's
    // rotation. Without a reference the target keeps its sign.
    if (reference && Dot(target, reference->orientation) < 0.0f) {
        target = {-target.x, -target.y, -target.z, -target.w};
    }
    Quaternion q = IdentityQuaternion;
    WorldRotation().ConjugateMultiply(target, q);
    return TurnVector(q);
}

// Parents and kids.

bool Node::IsAncestorOrSelf(const Node* node) const {
    if (node == this) {
        return true;
    }
    // Only a node that holds kids can be above another: the walk up to the
    // root is spared when the node holds none, so a tree built from the top
    // down costs each attach the same, however deep.
    if (!node->HasFlags(ComponentFlag::kContainer) && !node->HoldsNodes()) {
        return false;
    }
    for (const Node* n = this; n; n = n->parent) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

bool Node::HoldsNodes() const {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (components[i]->HasFlags(ComponentFlag::kNode)) {
            return true;
        }
    }
    return false;
}

void Node::SetParent(Node* newParent, int32_t mode, const Matrix* transfer) {
    if (newParent == parent) {
        return;
    }
    if (newParent) {
        newParent->AddKid(this, mode, transfer, true);
        return;
    }
    Node* former = parent;
    // The former parent may hold the last reference.
    KeepAlive held(this);
    // ParentChanged clears the parent link, which is why the former parent was saved above.
    // Leaving for no parent uses kKeepLocal whatever mode was asked for: the local placement
    // becomes the world placement.
    ParentChanged(this, nullptr, former, ParentMode::kKeepLocal, nullptr);
    former->RemoveKid(this);
}

bool Node::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    if (!kid) {
        return false;
    }
    // Already in place: the mode and the transfer are not applied.
    if (kid->parent == this) {
        return true;
    }
    // A node under itself would make the tree a cycle that every walk follows
    // for ever.
    if (IsAncestorOrSelf(kid)) {
        Log() << "**ERR** " << "Node::AddKid " << kid->GetName() << " cannot go under " << GetName()
              << ", which it holds" << EndLine;
        return false;
    }
    if (LeavesAttachToRead(kid, mode, transfer)) {
        AttachWhileReading(kid, put);
        return true;
    }
    Ref<Node> held(kid);
    Node* former = kid->parent;
    // The change runs before either component list is altered. The kid then leaves the former
    // parent's list, which may drop its last other reference, so the reference held above carries
    // it over to the new list.
    kid->ParentChanged(kid, this, former, mode, transfer);
    if (former) {
        former->RemoveKid(kid);
    }
    Compound::AddComponent(kid, put);
    return true;
}

void Node::RemoveKid(Node* kid) {
    const int32_t place = IndexOf(kid);
    if (place < 0) {
        return;
    }
    // Alive until the change has been told.
    Ref<Node> held(kid);
    // When this is reached from SetParent, AddKid or Receive, the kid's parent link has already
    // been changed. The entry goes first and the change is told afterwards, so the bounds are
    // worked out without the kid.
    EraseAt(place);
    ComponentChanged(kid, ChangeReason::kRemoved);
}

bool Node::AddComponent(Component* component, bool put) {
    // Nodes take the way through AddKid, which refuses cycles and settles matrices, body and
    // owner; other components need none of that.
    if (component && component->HasFlags(ComponentFlag::kNode)) {
        return AddKid(static_cast<Node*>(component), ParentMode::kKeepLocal, nullptr, put);
    }
    return Compound::AddComponent(component, put);
}

void Node::Detach(Compound* owner) {
    // During a move the link already names the new parent when the old one lets go, so it is
    // cleared only if it still names the one letting go.
    if (owner && parent == owner) {
        parent = nullptr;
    }
    Compound::Detach(owner);
}

void Node::RemoveComponent(Component* component) {
    Compound::RemoveComponent(component);
}

void Node::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    // The same call runs through the whole moved subtree with the same node argument. Only the top
    // of that subtree changes its parent; the nodes below just follow.
    const bool moving = node == this;
    if (mode != ParentMode::kKeepWorld) {
        // The locals below must be current before the worlds above them
        // change. Each node makes its own kids' current just before its own
        // world moves, as the change runs down: one walk of the subtree, not
        // a second one ahead of it. A deeper local still stale is computed
        // against a parent world that has not moved yet, so it comes out the
        // same whenever it is read.
        if (moving) {
            LocalMatrix();
        }
        for (int32_t i = components.Count() - 1; i >= 0; --i) {
            if (Node* kid = AsNode(components[i])) {
                kid->LocalMatrix();
            }
        }
    }
    if (transfer) {
        world.matrix.MultiplyAffine(*transfer, world.matrix);
        MarkInverseStale();
    }
    // Without a transfer, take a local x of 3 and an unturned, unscaled new parent at x = 10.
    // kKeepLocal puts the world at 13 and kAtOrigin puts it at 10, while kKeepWorld leaves the
    // world alone and lets the local be derived later.
    if (moving) {
        parent = newParent;
        if (transfer) {
            // The world moved under a new parent: the local must follow.
            MarkLocalStale();
        } else if (mode == ParentMode::kKeepLocal) {
            RecomputeWorld();
        } else if (mode == ParentMode::kAtOrigin) {
            local = IdentityMatrix;
            RecomputeWorld();
        } else if (mode == ParentMode::kKeepWorld) {
            MarkLocalStale();
            MarkInverseStale();
        }
    } else if (mode != ParentMode::kKeepWorld) {
        if (parent) {
            LocalMatrix().MultiplyAffine(parent->world.matrix, world.matrix);
        } else {
            world.matrix = LocalMatrix();
        }
        MarkInverseStale();
    }
    // A node without a body joins the new parent's. A node that shared the old parent's body
    // changes over to the new parent's, or to none. A node with a body different from the old
    // parent's keeps it.
    if (!physics && newParent && newParent->physics) {
        SetPhysics(newParent->physics, nullptr, this);
    } else if (oldParent && oldParent->physics == physics) {
        SetPhysics(newParent ? newParent->physics : nullptr, physics, this);
    }
    TakeOwnerFromParent();
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // The count is tested again because a component that is told may remove others. Node kids
        // are passed over while tellingOneByOne is set.
        if (i < components.Count() && !(tellingOneByOne && AsNode(components[i]))) {
            components[i]->ParentChanged(node, newParent, oldParent, mode, transfer);
        }
    }
}

// Under a container, a node A gets no owner if the container has none. A kid B of A then gets A as
// owner, and so do the nodes below B, by inheritance. A node that owns itself is left alone.
void Node::TakeOwnerFromParent() {
    if (owner == this) {
        return;
    }
    if (!parent) {
        owner = nullptr;
    } else if (parent->owner) {
        owner = parent->owner;
    } else {
        owner = parent->HasFlags(ComponentFlag::kContainer) ? nullptr : parent;
    }
}

void Node::TransformChanged(Component* source, int32_t kind) {
    if (parent && source == parent) {
        if (IsBodyRoot()) {
            // Left to the body: it is asked to get where the parent's move
            // puts it. With a stale local there is no such place, and the body
            // keeps its world placement like any other node.
            if (IsLocalCurrent()) {
                Matrix target = IdentityMatrix;
                local.MultiplyAffine(parent->world.matrix, target);
                // The body's own motion is dropped, so that what it is asked for next is just the
                // step and turn from the present world placement to the target.
                physics->velocity = ZeroVector;
                physics->spin = ZeroVector;
                Matrix3 turn = IdentityMatrix3;
                InverseWorld().MultiplyRotation(target, turn);
                const Vector d = target.Row(3) - world.matrix.Row(3);
                Quaternion q = IdentityQuaternion;
                Quaternion::FromMatrix3(q, turn);
                const Vector angular = TurnVector(q);
                const float motion[6] = {d.x, d.y, d.z, angular.x, angular.y, angular.z};
                physics->AddMotion(motion);
            }
        } else if (IsLocalCurrent()) {
            local.MultiplyAffine(parent->world.matrix, world.matrix);
            MarkInverseStale();
        }
    }
    Compound::TransformChanged(source, kind);
    // A move that came from the parent is not reported back to it; otherwise every kid would
    // answer its parent's move with a change of its own.
    if (parent && source != parent) {
        parent->KidChanged(this);
    }
}

void Node::KidChanged(Node* kid) {
    // Two nodes without any body also compare equal and give kBodyMoved.
    ComponentChanged(kid, kid->physics == physics ? ChangeReason::kBodyMoved : ChangeReason::kKidMoved);
}

bool Node::ComponentChanged(Component* component, int32_t reason) {
    const float before = radius;
    // The news climbs for as long as each level reports a change. Where it stops, the radius may
    // still differ slightly, and TellResized passes that on to a container parent.
    const bool changed = UpdateBounds(component, reason);
    if (changed && parent) {
        parent->ComponentChanged(this, reason);
    } else {
        TellResized(this, before);
    }
    return changed;
}

// The part of ComponentChanged that stays on this node: bounds, and the body's mass when the
// reason calls for it. RefreshShadows uses it to avoid the climb.
bool Node::UpdateBounds(Component* component, int32_t kind) {
    const bool changed = Compound::ComponentChanged(component, kind);
    if (physics && (kind & ChangeReason::kMassChanges)) {
        physics->UpdateMassProperties(this, component, kind);
    }
    return changed;
}

void Node::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    // A former body that refuses to let go ends the change here, with nothing handed on.
    if (former && !former->Unbind(this)) {
        return;
    }
    if (newPhysics && newPhysics->Bind(this)) {
        Compound::SetPhysics(newPhysics, former, this);
        return;
    }
    // Reached when there is no new body or it did not accept the node. If a former body was
    // released, the change is still passed on; with neither, nothing happens.
    if (former) {
        Compound::SetPhysics(newPhysics, former, this);
    }
}

void Node::RegisterForUpdate(Node* node, Component* component) {
    if (parent) {
        parent->RegisterForUpdate(node, component);
    }
}

void Node::UnregisterForUpdate(Node* node, Component* component) {
    if (parent) {
        parent->UnregisterForUpdate(node, component);
    }
}

bool Node::Move(const float motion[6], float dt, Physics* mover) {
    bool still = true;
    for (int32_t i = 0; i < 6; ++i) {
        still = still && motion[i] == 0.0f;
    }
    if (still) {
        return true;
    }
    if (IsBodyRoot()) {
        // Motion from anyone but the body itself is handed to the body as a request. False tells
        // the caller that the node has not been moved yet.
        if (mover != physics) {
            physics->AddMotion(motion);
            return false;
        }
        // Here the motion is a rate: 5 units with dt = 0.02 move the node by 0.1. The turning
        // words are not used, since the rotation is taken from the body's orientation. For a node
        // that is not a body root, further down, the motion is the whole displacement and dt plays
        // no part.
        world.matrix.m[12] += dt * motion[0];
        world.matrix.m[13] += dt * motion[1];
        world.matrix.m[14] += dt * motion[2];
        MarkLocalStale();
        MarkInverseStale();
        physics->orientation.ToRotationScale(world.matrix, world.scale);
        TransformChanged(mover, 1);
        return true;
    }
    const Vector angular = {motion[3], motion[4], motion[5]};
    Quaternion q = RotationOf(world.matrix);
    // Builds a quaternion from the rotation vector using half its length. For 0.5 radians about z,
    // h is 0.25, s is 0.9896 and k is 0.4948, so z becomes 0.2474, which is sin(0.25).
    const float h = std::sqrt(angular.LengthSquared()) * 0.5f;
    const float s = h < 1e-4f ? 1.0f - h * h / 6.0f : std::sin(h) / h;
    const float c = TableCos(static_cast<int32_t>(0.5f + h * kAngleUnitsPerRadian));
    const float k = 0.5f * s;
    q.MultiplyInPlace({angular.x * k, angular.y * k, angular.z * k, c});
    // The cosine comes from a table and the sine does not, so their squares need not add up to 1.
    // Without this step the error would enter the matrix as scale and grow from move to move.
    const float length = std::sqrt(Dot(q, q));
    if (length > 0.0f) {
        q = {q.x / length, q.y / length, q.z / length, q.w / length};
    }
    world.matrix.m[12] += motion[0];
    world.matrix.m[13] += motion[1];
    world.matrix.m[14] += motion[2];
    q.ToRotationScale(world.matrix, world.scale);
    MarkLocalStale();
    MarkInverseStale();
    TransformChanged(this, 1);
    return true;
}

// Messages.

int32_t Node::Receive(Message* message) {
    const int32_t id = message->id;
    if (IsSubjectOnly(id) && message->subject != this) {
        return 0;
    }
    // Whatever the message makes of it, the node outlives its own dispatch.
    KeepAlive held(this);
    if (id == MessageIds::kDelete) {
        if (parent) {
            Node* former = parent;
            ParentChanged(this, nullptr, former, ParentMode::kKeepLocal, nullptr);
            former->RemoveKid(this);
        }
        return 1;
    }
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    if (id == MessageIds::kResize) {
        const float factor = uber ? uber->GetReal(0) : 0.0f;
        const float before = radius;
        radius *= static_cast<float>(static_cast<int32_t>(factor));
        TellResized(this, before);
        return 1;
    }
    if (id == MessageIds::kShapeShift) {
        Component* subject = nullptr;
        // The subject is only compared by address and not used through the message. It counts as a
        // component once it is found among this node's own parts; otherwise no change is
        // announced.
        for (int32_t i = components.Count() - 1; i >= 0 && !subject; --i) {
            if (static_cast<Object*>(components[i].Get()) == message->subject) {
                subject = components[i];
            }
        }
        if (subject) {
            ComponentChanged(subject, uber ? uber->GetInt(0) : 0);
        }
    }
    // The first part with an answer other than 0 ends the search. The count is tested again at
    // each step because handling the message may remove parts.
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->Receive(message)) {
            return 1;
        }
    }
    return 0;
}

// Properties.

void Node::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(positionInfo)) {
        LocalMatrix();
        local.SetRow(3, *static_cast<const Vector*>(value));
        RecomputeWorld();
        TransformChanged(this, 0);
    } else if (handle.Is(rotationInfo)) {
        LocalMatrix();
        static_cast<const Quaternion*>(value)->ToRotationScale(local, world.scale);
        RecomputeWorld();
        if (IsBodyRoot()) {
            physics->SetOrientation(RotationOf(world.matrix));
        }
        TransformChanged(this, 0);
    } else if (handle.Is(parentInfo)) {
        Object* given = *static_cast<Object* const*>(value);
        // Null detaches the node. An object that is not a node is ignored and the parent stays as
        // it is.
        if (!given) {
            MoveUnder(nullptr);
        } else if (given->IsA(StaticClass())) {
            MoveUnder(static_cast<Node*>(given));
        }
    } else if (handle.Is(invisibleInfo)) {
        int32_t invisible = 0;
        std::memcpy(&invisible, value, sizeof(invisible));
        if (invisible) {
            flags &= ~ComponentFlag::kVisible;
        } else {
            flags |= ComponentFlag::kVisible;
        }
        ComponentChanged(this, ChangeReason::kChanged);
    } else if (handle.Is(shadowsInfo)) {
        // Nothing is stored here: the description refers straight to the flags word, so only the
        // effect on the bounds has to be announced.
        ComponentChanged(this, ChangeReason::kChanged);
    } else if (handle.Is(nameInfo)) {
        SetName(*static_cast<const String*>(value));
    } else {
        Compound::SetProperty(handle, value);
    }
}

// For the vector, quaternion and string properties the word holds the address of the caller's
// storage, which is filled and returned. The invisible bit comes back as the result itself, the
// reverse of the visible flag.
intptr_t Node::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(positionInfo)) {
        *reinterpret_cast<Vector*>(*word) = LocalMatrix().Row(3);
        return *word;
    }
    if (handle.Is(rotationInfo)) {
        *reinterpret_cast<Quaternion*>(*word) = RotationOf(LocalMatrix());
        return *word;
    }
    if (handle.Is(invisibleInfo)) {
        return HasFlags(ComponentFlag::kVisible) ? 0 : 1;
    }
    if (handle.Is(nameInfo)) {
        *reinterpret_cast<String*>(*word) = GetName();
        return *word;
    }
    return Compound::GetProperty(handle, word);
}

Object* Node::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    return Compound::Copy(map, copyFlags | CopyFlag::kReal, copy);
}

void Node::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    // A name that only repeats the class name tells a reader nothing new, so it is left out of the
    // stream.
    if (handle.Is(nameInfo) && GetName().Equals(GetClass()->name)) {
        return;
    }
    Object::Write(handle, stream, prototype);
}

void Node::Setup(Object*) {
    flags |= ComponentFlag::kShadows;
}

// Names and history.

String Node::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

void Node::SetName(const String& text) {
    name = text;
}

void Node::MakeUniqueName() {
    if (name.IsEmpty()) {
        name = GetClass()->name;
    }
    Container* scene = CurrentWorld();
    if (!scene) {
        return;
    }
    const String base = name;
    const int32_t n = base.Length();
    const Array<Node*> candidates = scene->FindAll(base + "*");
    // Numbers count down from the number of matches. With "Lamp" taken and three matches, "Lamp3"
    // is tried first; if that clashes too, "Lamp2" follows. Resetting i restarts the whole
    // comparison, because the new name has to be checked against every candidate.
    int32_t counter = candidates.Count();
    // Every candidate starts with the base name (case aside): only what
    // follows it is compared. Each clash takes a new number and looks again.
    for (int32_t i = candidates.Count() - 1; i >= 0; --i) {
        const Node* candidate = candidates[i];
        if (candidate == this || candidate->name.IsEmpty()) {
            continue;
        }
        const String theirs = candidate->name.SubString(n, candidate->name.Length());
        const String mine = name.SubString(n, name.Length());
        if (theirs.Equals(mine)) {
            name = base + String::FromDecimal(counter);
            --counter;
            i = candidates.Count();
        }
    }
}

History* Node::GetHistory() const {
    return history ? history.Get() : Object::EmptyHistory();
}

void Node::SetHistory(History* record) {
    history = record;
}

void Node::ClearHistory() {
    history = nullptr;
}

int32_t Node::Absorb(Object* other) {
    if (!other || !other->IsA(StaticClass())) {
        return 0;
    }
    Node* absorbed = static_cast<Node*>(other);
    SetName(absorbed->GetName());
    // If this node's class is the absorbed node's class or derives from it, the parts are taken
    // over one by one. Otherwise the other node is put under this one whole, at its origin.
    if (GetClass()->IsA(absorbed->GetClass())) {
        for (int32_t i = absorbed->components.Count() - 1; i >= 0; --i) {
            // Taking a node kid over removes it from the absorbed node's list, so the loop runs
            // from the end and tests the index again.
            if (i < absorbed->components.Count()) {
                AddComponent(absorbed->components[i], true);
            }
        }
    } else {
        absorbed->MoveUnder(this);
        absorbed->local = IdentityMatrix;
        absorbed->RecomputeWorld();
        absorbed->TransformChanged(absorbed, 1);
    }
    return 1;
}

bool Node::AddComponentAt(Component* component, int32_t index) {
    String target;
    if (index >= 0) {
        target = String::FromDecimal(index);
    } else {
        const Array<String>& bones = BoneNames();
        if (bones.IsEmpty()) {
            return false;
        }
        // Negative indexes are complements of bone positions: -1 means bone 0 and -3 means bone 2.
        // A position past the end falls back to bone 0.
        const int32_t position = ~index;
        target = position < bones.Count() ? bones[position] : bones[0];
    }
    Component* found = FindComponentByName(target);
    if (!found || !found->IsA(Compound::StaticClass())) {
        return false;
    }
    // The qualified call names Compound's own version, so an override such as Node::AddComponent,
    // and with it AddKid, is not entered.
    static_cast<Compound*>(found)->Compound::AddComponent(component, true);
    return true;
}

// Physics.

Vector Node::CentreOfMass() {
    MassProperties record;
    record.Clear();
    ComputeMassProperties(record, this);
    return record.centre;
}

void Node::EnablePhysics() {
    // Looks among the components and not at the bound body, so a body that this node is not bound
    // to at the moment can be enabled as well. DisablePhysics, in contrast, acts only at the body
    // root.
    if (Component* body = GetComponent(Physics::StaticClass())) {
        static_cast<Physics*>(body)->Enable();
    }
}

void Node::DisablePhysics() {
    if (IsBodyRoot()) {
        physics->Disable();
    }
}

void Node::ReleasePhysics() {
    if (physics) {
        physics->ParentChanged(this, nullptr, parent, ParentMode::kKeepLocal, nullptr);
        // Tested again because telling the body that the node has left can already clear the link.
        if (physics) {
            physics->ForgetBound(this);
        }
        physics = nullptr;
    }
}

void Node::RefreshShadows() {
    // The flag is raised for the bounds update and taken away afterwards if the node casts no
    // shadows. The radius difference goes only to a container parent, not up the whole tree.
    flags |= ComponentFlag::kShadows;
    const float before = radius;
    UpdateBounds(this, ChangeReason::kChanged);
    TellResized(this, before);
    if (!HasFlags(ComponentFlag::kCastsShadows)) {
        flags &= ~ComponentFlag::kShadows;
    }
}
