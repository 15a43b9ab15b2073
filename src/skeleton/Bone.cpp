/*
 * Poses a tree of bones and keeps their matrices in step with bodies, components and properties. A
 * pose change enters through UpdateTransform, SetRotation or a property write, is composed into
 * local under the parent's local, and goes down through PoseChildren, so a parent has to be
 * composed before its children. Movement by a body runs the other way: Move changes world first,
 * local is derived from it through the skeleton's inverse, and the children follow. SetPhysics
 * sets the flags that decide which way a bone takes.
 */
#include "skeleton/Bone.h"

#include <cmath>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "physics/Joints.h"
#include "scene/BoneNames.h"
#include "scene/MassProperties.h"
#include "scene/Physics.h"
#include "skeleton/Skeleton.h"

namespace {

// Null until StaticClass registers the class. SetProperty and GetProperty dereference it to reach
// the element description, so registration has to come before either of them.
PropertyInfo* bonesInfo = nullptr;
const PropertyInfo* positionInfo = nullptr;
const PropertyInfo* rotationInfo = nullptr;

// One of the node's own descriptions, by name.
const PropertyInfo* NodeProperty(const char* name) {
    const Class* record = Node::StaticClass();
    for (int32_t i = 0; i < record->ChildCount(); ++i) {
        if (record->GetChild(i)->name.EqualsText(name)) {
            return record->GetChild(i);
        }
    }
    return nullptr;
}

// A joint put on a bone ties it to its parent bone where the bone stands
// relative to that parent, not where it stands in the skeleton.
bool PlacementOfBone(Node* node, Vector& position, Quaternion& rotation) {
    const Bone* bone = ObjectCast<Bone>(node);
    if (!bone) {
        return false;
    }
    position = bone->position;
    rotation = bone->rotation;
    return true;
}

}  // namespace

// Vectors are rows: the translation sits in row 3, and in a product a x b the transform a is
// applied first. Child placement times parent local relies on that order.
Matrix PlacementMatrix(const Quaternion& rotation, const Vector& position) {
    Matrix m = IdentityMatrix;
    rotation.ToRotationScale(m, 1.0f);
    m.SetRow(3, position);
    // The fourth column is written outright because element 15 doubles as the validity mark of a
    // bone's world matrix, where 0 means stale.
    m.m[3] = 0.0f;
    m.m[7] = 0.0f;
    m.m[11] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}

// Take B as the rotation before the turn, A as the one after, and C as a child's placement, so the
// child stood at C x B. Its corrected placement C x B x inverse(A), put under the turned bone,
// gives C x B x inverse(A) x A, which is C x B again. Both matrices are built without translation,
// so the correction is a pure rotation.
BoneTurn::BoneTurn(const Quaternion& boneRotation, const Matrix& m) : turn(m), shift(m.Row(3)) {
    const Matrix before = PlacementMatrix(boneRotation, ZeroVector);
    const Matrix after = PlacementMatrix(Turned(boneRotation), ZeroVector);
    Matrix afterInverse = IdentityMatrix;
    after.Inverse(afterInverse);
    childCorrection = IdentityMatrix;
    before.MultiplyAffine(afterInverse, childCorrection);
}

// The turn is the left factor, so it acts in the bone's own axes before the old rotation. Its
// translation comes along in the product and is cleared, since Moved adds that part separately.
Quaternion BoneTurn::Turned(const Quaternion& rotation) const {
    Matrix turned = IdentityMatrix;
    turn.MultiplyAffine(PlacementMatrix(rotation, ZeroVector), turned);
    turned.SetRow(3, ZeroVector);
    return RotationOf(turned);
}

Quaternion BoneTurn::ChildRotation(const Quaternion& rotation) const {
    Matrix placed = IdentityMatrix;
    PlacementMatrix(rotation, ZeroVector).MultiplyAffine(childCorrection, placed);
    return RotationOf(placed);
}

Vector BoneTurn::ChildPosition(const Vector& position) const {
    Vector out = ZeroVector;
    childCorrection.Rotate(position, out);
    return out;
}

Bone::Bone(int32_t id_) : id(id_) {
    MarkWorldStale();
}

Bone::Bone(const Bone& other)
    : Node(other),
      position(other.position),
      rotation(other.rotation),
      id(other.id),
      firstChild(other.firstChild),
      nextSibling(other.nextSibling) {
    if (HasComponents()) {
        // The copy has no skeleton yet, so its skeleton world counts as the identity and world
        // equals local. It has to be recomputed once a skeleton is set.
        world.matrix = local;
        MarkInverseStale();
    } else {
        MarkWorldStale();
    }
}

Class* Bone::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bone", sizeof(Bone), Node::StaticClass(), &Bone::Create, &Bone::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        bonesInfo = new PropertyInfo("Bones", T::kObjectList,
                                     F::kTransient | F::kElementwise | F::kSetter | F::kGetter, 0, &record, &record);
        positionInfo = NodeProperty("Position");
        rotationInfo = NodeProperty("Rotation");
        // Every program that knows bones registers this class at start-up:
        // the joints learn from here how a bone sits in its parent.
        SetBonePlacement(&PlacementOfBone);
    }
    return &record;
}

Object* Bone::Create() {
    return new Bone(0);
}

Object* Bone::CreateCopy(const Object* source) {
    return new Bone(*static_cast<const Bone*>(source));
}

void Bone::Destroy() {
    if (skeleton) {
        skeleton->BoneReleased();
        return;
    }
    delete this;
}

// Matrices and posing.

const Matrix& Bone::SkeletonWorld() const {
    return skeleton ? skeleton->WorldMatrix() : IdentityMatrix;
}

const Matrix& Bone::ParentLocal() const {
    const Bone* above = ObjectCast<Bone>(static_cast<Object*>(parent));
    return above ? above->local : IdentityMatrix;
}

void Bone::RecomputeBoneWorld() {
    local.MultiplyAffine(SkeletonWorld(), world.matrix);
    MarkInverseStale();
}

void Bone::MakeWorldCurrent() {
    if (!IsWorldCurrent()) {
        RecomputeBoneWorld();
    }
}

void Bone::ComposeLocal(const Matrix& parentMatrix) {
    // Straight from the placement into the member: a copy of the placement
    // first costs more than the product (its parts were just written one
    // float at a time, and are read back four at once).
    const Matrix placed = PlacementMatrix(rotation, position);
    placed.MultiplyAffine(parentMatrix, local);
}

// Each child composes under this bone's local, so local must be final here. A child moved by its
// own body is passed over with its whole branch, which follows through Move.
void Bone::PoseChildren() {
    for (Bone* child = firstChild; child; child = child->nextSibling) {
        if (!child->drivenByBody) {
            child->UpdateTransform(local);
        }
    }
}

void Bone::TellComponents(int32_t kind) {
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // A component may leave the bone during the call, as a finished fade does, so the index is
        // checked again against the current count.
        if (i < components.Count()) {
            const Ref<Component> held(components[i]);
            held->TransformChanged(this, kind);
        }
    }
}

void Bone::UpdateTransform(const Matrix& parentMatrix) {
    ComposeLocal(parentMatrix);
    if (drivesBody && physics) {
        Matrix target = IdentityMatrix;
        local.MultiplyAffine(SkeletonWorld(), target);
        physics->velocity = ZeroVector;
        physics->spin = ZeroVector;
        // The body holds the bone where it last put it.
        world.matrix.m[15] = 1.0f;
        Matrix3 turn = IdentityMatrix3;
        // The inverse of world times target is the turn still missing between where the body holds
        // the bone and where the pose wants it. The offset is a plain difference: with the body at
        // x = 2 and the target at x = 5, d.x is 3.
        InverseWorld().MultiplyRotation(target, turn);
        Quaternion q = IdentityQuaternion;
        Quaternion::FromMatrix3(q, turn);
        const Vector d = target.Row(3) - world.matrix.Row(3);
        const Vector angular = TurnVector(q);
        const float motion[6] = {d.x, d.y, d.z, angular.x, angular.y, angular.z};
        physics->AddMotion(motion);
        // The children are not posed here; Move poses them when the body moves the bone.
        return;
    }
    if (drivenByBody) {
        return;
    }
    if (HasComponents()) {
        RecomputeBoneWorld();
    } else {
        MarkWorldStale();
    }
    // Components come before children because a constraint on this bone, such as BoneRotate,
    // rewrites local during the call. Children posed earlier would hang from the unconstrained
    // matrix.
    TellComponents(1);
    PoseChildren();
}

void Bone::SetRotation(const Quaternion& q, int32_t mode) {
    rotation = q;
    ComposeLocal(ParentLocal());
    if (HasComponents()) {
        RecomputeBoneWorld();
    } else {
        MarkWorldStale();
    }
    TransformChanged(this, mode);
    PoseChildren();
}

void Bone::AddChild(Bone* parent, Bone* child) {
    child->parent = parent;
    child->nextSibling = nullptr;
    if (!parent->firstChild) {
        parent->firstChild = child;
        return;
    }
    Bone* last = parent->firstChild;
    while (last->nextSibling) {
        last = last->nextSibling;
    }
    last->nextSibling = child;
}

Bone* Bone::FindBone(Bone* start, int32_t wanted) {
    if (!start) {
        return nullptr;
    }
    // Siblings come first: with next sibling B and first child C, B and everything reached from it
    // are searched before C. The recursion runs along sibling chains too, so its depth grows with
    // their length.
    Bone* const next[2] = {start->nextSibling, start->firstChild};
    for (Bone* bone : next) {
        if (!bone) {
            continue;
        }
        if (bone->id == wanted) {
            return bone;
        }
        if (Bone* found = FindBone(bone, wanted)) {
            return found;
        }
    }
    return nullptr;
}

void Bone::RefreshFromWorld() {
    const Matrix& skeletonInverse = skeleton ? skeleton->InverseWorld() : IdentityMatrix;
    world.matrix.MultiplyAffine(skeletonInverse, local);
    PoseChildren();
}

void Bone::Remove(Bone*) {
    Log() << "**ERR** " << "Bone::Remove( Bone* B) is NOT IMPLEMENTED!!!!" << EndLine;
}

// Node operations.

void Bone::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(positionInfo) || handle.Is(rotationInfo)) {
        if (handle.Is(positionInfo)) {
            position = *static_cast<const Vector*>(value);
        } else {
            rotation = *static_cast<const Quaternion*>(value);
        }
        UpdateTransform(ParentLocal());
        return;
    }
    if (handle.Is(bonesInfo) || handle.Is(bonesInfo->Element())) {
        return;
    }
    Node::SetProperty(handle, value);
}

intptr_t Bone::GetProperty(const Property& handle, intptr_t* word) {
    // The word holds the address of the caller's vector, which is filled in. A bone driven by its
    // body falls through to Node, because Move updates local but not position and rotation.
    if (!drivenByBody && handle.Is(positionInfo)) {
        *reinterpret_cast<Vector*>(*word) = position;
        return *word;
    }
    if (!drivenByBody && handle.Is(rotationInfo)) {
        *reinterpret_cast<Quaternion*>(*word) = rotation;
        return *word;
    }
    if (handle.Is(bonesInfo->Element())) {
        int32_t i = handle.ElementIndex();
        Bone* child = firstChild;
        // Index 2 among children A, B and C steps twice and gives C; with just A and B the list
        // runs out and the result is 0. A negative index takes no step and gives 0 as well.
        while (child && i > 0) {
            child = child->nextSibling;
            --i;
        }
        return i == 0 && child ? reinterpret_cast<intptr_t>(static_cast<Object*>(child)) : 0;
    }
    if (handle.Is(bonesInfo) && handle.location == -1) {
        int32_t n = 0;
        for (const Bone* child = firstChild; child; child = child->nextSibling) {
            ++n;
        }
        return n;
    }
    return Node::GetProperty(handle, word);
}

String Bone::GetName() const {
    return BoneNameText(id);
}

void Bone::SetName(const String& text) {
    id = BoneNameId(text);
}

void Bone::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Node::Serialise(stream, prototype, description);
    if (!stream || !stream->IsWriting() || prototype) {
        return;
    }
    for (Bone* child = firstChild; child; child = child->nextSibling) {
        stream->WriteObject(child);
    }
}

void Bone::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (handle.Is(positionInfo)) {
        if (!prototype) {
            stream->WriteVector(handle.info->name, position);
        }
        return;
    }
    if (handle.Is(rotationInfo)) {
        if (!prototype) {
            stream->WriteRotation(handle.info->name, rotation);
        }
        return;
    }
    Node::Write(handle, stream, prototype);
}

void Bone::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    if (node == this) {
        parent = newParent;
    } else if (HasComponents()) {
        RecomputeBoneWorld();
    } else {
        MarkWorldStale();
    }
    // A bone without a body joins the new parent's. One that shared the old parent's body changes
    // to the new parent's, or to none, while one on a different body keeps it.
    if (!physics && newParent && newParent->physics) {
        SetPhysics(newParent->physics, nullptr, this);
    } else if (oldParent && oldParent->physics == physics) {
        SetPhysics(newParent ? newParent->physics : nullptr, physics, this);
    }
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->ParentChanged(node, newParent, oldParent, mode, transfer);
        }
    }
}

void Bone::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    // The former body is the one being replaced. A bone on some other body stops the walk here, so
    // its whole branch keeps what it has.
    if (former != physics) {
        return;
    }
    Node::SetPhysics(newPhysics, former, this);
    // The body's owner gets one of the two flags: with immovable mass the pose leads, with any
    // other mass the body leads. Other bones on the same body are posed as usual.
    if (physics && physics->owner == this) {
        drivesBody = physics->mass.mass == MassProperties::kImmovable ? 1 : 0;
        drivenByBody = drivesBody ? 0 : 1;
    } else {
        drivesBody = 0;
        drivenByBody = 0;
    }
    for (Bone* child = firstChild; child; child = child->nextSibling) {
        child->SetPhysics(newPhysics, former, this);
    }
}

bool Bone::Move(const float motion[6], float dt, Physics* mover) {
    if (!Node::Move(motion, dt, mover)) {
        return false;
    }
    const Matrix& skeletonInverse = skeleton ? skeleton->InverseWorld() : IdentityMatrix;
    world.matrix.MultiplyAffine(skeletonInverse, local);
    PoseChildren();
    return true;
}

void Bone::UpdateLocalFromWorld() {
    if (IsLocalCurrent()) {
        return;
    }
    const Matrix& skeletonInverse = skeleton ? skeleton->InverseWorld() : IdentityMatrix;
    world.matrix.MultiplyAffine(skeletonInverse, local);
}

bool Bone::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    // The bone's own skeleton, or a node above it, would close a cycle that
    // every walk down the skeleton follows for ever. The node's own check
    // cannot see it while the skeleton holds no node yet (as it is read).
    if (kid && skeleton && skeleton->IsAncestorOrSelf(kid)) {
        Log() << "**ERR** " << "Bone::AddKid " << kid->GetName() << " cannot go under " << GetName()
              << ", which it holds" << EndLine;
        return false;
    }
    // A bone without components may carry a stale world, so it is refreshed before the node code
    // attaches the kid.
    MakeWorldCurrent();
    return Node::AddKid(kid, mode, transfer, put);
}

bool Bone::ComputeMassProperties(MassProperties& record, Node* root) {
    // The recursion passes the parent bone as root, so each child is compared with its parent, and
    // one on another body adds nothing.
    if (!root || physics != root->physics) {
        return false;
    }
    Compound::ComputeMassProperties(record, this);
    for (Bone* child = firstChild; child; child = child->nextSibling) {
        if (!child->HasComponents() || !child->HasFlags(ComponentFlag::kSolid)) {
            continue;
        }
        MassProperties part;
        part.Clear();
        if (child->ComputeMassProperties(part, this)) {
            record.Add(part);
        }
    }
    // Written as a negated range so that a NaN mass is refused too, along with near-zero and
    // immovable ones.
    if (!(record.mass < MassProperties::kImmovable && record.mass > 5e-8f)) {
        return false;
    }
    // The root's record stays in its own space. Any other is carried by the bone's placement into
    // its parent's space, where the caller adds it.
    if (this == root) {
        return true;
    }
    const Matrix placement = PlacementMatrix(rotation, position);
    record.Offset(position);
    record.Rotate(placement);
    return true;
}
