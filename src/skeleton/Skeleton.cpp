/*
 * Keeps a skeleton's bones in one array held by value and passes the node's events on to them.
 * Because growth can move that array, SetBoneCount checks for outside holders first and then
 * repairs the tree links; Destroy keeps the storage alive while a bone is still held. Pose changes
 * write positions and rotations into the bones, and PoseRoots then rebuilds the matrices along the
 * root chain. Update runs the modifiers with the updating flag set, so that TransformChanged
 * leaves the posing to the single pass at its end.
 */
#include "skeleton/Skeleton.h"

#include <cstdint>
#include <new>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

// Filled in while StaticClass registers the class; GetProperty and SetProperty use it unchecked,
// so registration must come before either.
PropertyInfo* bonesInfo = nullptr;

// Where a pointer into the former buffer lands in the new one.
Bone* Relocated(Bone* pointer, uintptr_t formerStart, Bone* start) {
    // Worked out on integers, since the former buffer may be gone by now. A link 2 * sizeof(Bone)
    // bytes past the former start becomes start + 2.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - formerStart;
    return start + offset / sizeof(Bone);
}

// Whether a pointer lies in [first, end) of a bone buffer.
bool Within(const void* pointer, const Bone* first, const Bone* end) {
    // Compared as integers because a link may be null or, for a root's parent, the skeleton
    // itself, which lies outside the array.
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    return p >= reinterpret_cast<uintptr_t>(first) && p < reinterpret_cast<uintptr_t>(end);
}

}  // namespace

Skeleton::Skeleton(const Skeleton& other) : Node(other) {}

Skeleton::~Skeleton() {
    // A bone that shares another bone's body lets go of it first: the body
    // may die with an earlier bone, and a dying bone can no longer pass the
    // news down its children.
    for (int32_t i = 0; i < bones.Count(); ++i) {
        Bone& bone = bones[i];
        if (bone.physics && bone.physics->owner != &bone) {
            bone.physics->Unbind(&bone);
        }
    }
    // The bones go before the node part, in array order, while their
    // skeleton is still whole.
    bones.Clear();
}

Class* Skeleton::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Skeleton", sizeof(Skeleton), Node::StaticClass(), &Skeleton::Create, &Skeleton::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        bonesInfo = new PropertyInfo("Bones", T::kObjectList,
                                     F::kReadInto | F::kTransient | F::kElementwise | F::kSetter | F::kGetter, 0,
                                     &record, Bone::StaticClass());
    }
    return &record;
}

Object* Skeleton::Create() {
    return new Skeleton();
}

Object* Skeleton::CreateCopy(const Object* source) {
    return new Skeleton(*static_cast<const Skeleton*>(source));
}

void Skeleton::Destroy() {
    // Parts go first: a part (or a kid) of the skeleton or of a bone may
    // hold one of the bones, which must not keep the skeleton waiting.
    ReleaseComponents();
    for (int32_t i = 0; i < bones.Count(); ++i) {
        bones[i].ReleaseComponents();
    }
    for (int32_t i = 0; i < bones.Count(); ++i) {
        // Counts bones, not handles: a bone with three outside handles adds one. The array's own
        // reference is the 1 that is allowed for.
        if (bones[i].GetRefCount() > 1) {
            ++heldBones;
        }
    }
    if (heldBones == 0) {
        delete this;
        return;
    }
    // The array's own reference goes from each held bone, so the release of
    // the last outside handle reaches BoneReleased.
    for (int32_t i = 0; i < bones.Count(); ++i) {
        if (bones[i].GetRefCount() > 1) {
            bones[i].Release();
        }
    }
}

void Skeleton::BoneReleased() {
    // With two held bones the first call leaves 1 and the second deletes the skeleton, so a caller
    // must not touch it afterwards.
    if (heldBones > 0 && --heldBones == 0) {
        delete this;
    }
}

// The bone array.

void Skeleton::SetBoneCount(int32_t count) {
    if (count < 0) {
        count = 0;
    }
    const int32_t present = bones.Count();
    if (count == present) {
        return;
    }
    // A bone counted by another holder (a reader's object table, a script)
    // would be left pointing into freed storage if it were destroyed or moved;
    // so would the parts of a bone, which point to it uncounted (a kid's
    // parent, a constraint's bone).
    const int32_t bytes = count * static_cast<int32_t>(sizeof(Bone));
    // Capacity, Reserve and SetLength work in bytes, while Count works in bones.
    const bool moves = count > present && bones.Capacity() < bytes;
    // When another array shares the buffer, growth copies the bones and the old ones stay where
    // they are, so pointers to them remain good.
    const bool shared = bones.GetBuffer() && bones.GetBuffer()->GetRefCount() != 1;
    // Picks the bones that would be destroyed or moved: shrinking from 6 to 4 checks bones 4 and
    // 5, growing into a new unshared buffer checks all, and growing in place checks none.
    for (int32_t i = moves && !shared ? 0 : count; i < present; ++i) {
        const bool held = bones[i].GetRefCount() > 1;
        if (held || bones[i].HasComponents()) {
            Log() << "**ERR** " << "Skeleton::SetBoneCount refused: bone " << i
                  << (held ? " is held elsewhere" : " has parts") << EndLine;
            return;
        }
    }
    if (count < present) {
        // The bones were built by placement new, so they are destroyed by hand, last first, before
        // the length is cut.
        for (int32_t i = present - 1; i >= count; --i) {
            bones[i].~Bone();
        }
        bones.GetBuffer()->SetLength(count * static_cast<int32_t>(sizeof(Bone)));
        // What remains must never lead to a bone that is gone.
        Bone* first = bones.Data();
        // The range still reaches to the old count: going from 6 to 4, links to slots 4 and 5 are
        // cut. A cut link becomes null; it does not skip on to the lost bone's next sibling.
        Bone* end = first + present;
        Bone* kept = first + count;
        for (int32_t i = 0; i < count; ++i) {
            Bone& bone = bones[i];
            if (Within(bone.parent, kept, end)) {
                bone.parent = nullptr;
            }
            if (Within(bone.firstChild, kept, end)) {
                bone.firstChild = nullptr;
            }
            if (Within(bone.nextSibling, kept, end)) {
                bone.nextSibling = nullptr;
            }
        }
        if (count == 0) {
            bones.Clear();
        }
        return;
    }
    // Taken before Reserve, which may replace the buffer; the old links can only be turned into
    // indices against this address.
    const uintptr_t formerStart = reinterpret_cast<uintptr_t>(bones.Data());
    if (bones.Capacity() < bytes) {
        bones.Reserve(bytes);
    }
    if (!bones.GetBuffer()) {
        return;
    }
    Bone* start = bones.Data();
    // The bones are built in the reserved room before the length grows to cover them, so the array
    // never counts a slot without a bone.
    for (int32_t i = present; i < count; ++i) {
        new (&start[i]) Bone(0);
    }
    bones.GetBuffer()->SetLength(bytes);
    // A skeleton without an owner is itself the top of its tree; ParentChanged keeps the same rule
    // when the top changes.
    Node* top = owner ? owner : this;
    for (int32_t i = present; i < count; ++i) {
        start[i].parent = this;
        start[i].skeleton = this;
        start[i].owner = top;
        // This is the array's own reference. Destroy relies on it when it reads a count above 1 as
        // an outside holder.
        start[i].AddRef();
    }
    // Links need repair only if earlier bones now live at another address.
    if (reinterpret_cast<uintptr_t>(start) == formerStart || present == 0) {
        return;
    }
    for (int32_t i = 0; i < present; ++i) {
        Bone& bone = start[i];
        if (shared) {
            // Copied, not moved: the copies start uncounted and unowned.
            bone.AddRef();
            bone.skeleton = this;
        }
        if (bone.firstChild) {
            bone.firstChild = Relocated(bone.firstChild, formerStart, start);
        }
        if (bone.nextSibling) {
            bone.nextSibling = Relocated(bone.nextSibling, formerStart, start);
        }
    }
    // A second pass, because the walk follows firstChild and nextSibling, which must all point
    // into the new buffer by then. A bone on no child list keeps the parent it has.
    for (int32_t i = 0; i < present; ++i) {
        for (Bone* child = start[i].firstChild; child; child = child->nextSibling) {
            child->parent = &start[i];
        }
    }
}

void Skeleton::GetPose(Array<BonePose>& pose) const {
    const int32_t n = bones.Count();
    const int32_t before = pose.Count();
    pose.Resize(n * static_cast<int32_t>(sizeof(BonePose)));
    for (int32_t i = before; i < n; ++i) {
        pose[i].rotation = IdentityQuaternion;
    }
    for (int32_t i = 0; i < n; ++i) {
        pose[i].position = bones[i].position;
        pose[i].rotation = bones[i].rotation;
    }
}

void Skeleton::SetPose(const Array<BonePose>& pose) {
    // The shorter of the two decides: a pose of 10 entries on 12 bones leaves the last two
    // untouched.
    const int32_t n = bones.Count() < pose.Count() ? bones.Count() : pose.Count();
    for (int32_t i = 0; i < n; ++i) {
        Bone& bone = bones[i];
        bone.position = pose[i].position;
        bone.rotation = pose[i].rotation;
        // The local matrix is composed before the world is recomputed. The parent's local matrix
        // is read as it stands, so only parents at lower indices have already taken their new
        // pose.
        bone.ComposeLocal(bone.ParentLocal());
        bone.RecomputeBoneWorld();
        bone.TransformChanged(&bone, 0);
    }
}

void Skeleton::PoseRoots() {
    for (Bone* root = FirstRoot(); root; root = root->nextSibling) {
        // The identity stands in for a parent matrix, which makes the bones' local matrices
        // relative to the skeleton and not to the world.
        root->UpdateTransform(IdentityMatrix);
    }
}

void Skeleton::TransformBone(Bone* bone, const Matrix& m) {
    if (!bone) {
        return;
    }
    // The animator's keys first, while the bone still has its old rotation.
    if (SkeletonAnimator* animator = ObjectCast<SkeletonAnimator>(Node::FindComponent(SkeletonAnimator::StaticClass()))) {
        animator->RekeyBone(bone, m);
    }
    const BoneTurn turn(bone->rotation, m);
    bone->rotation = turn.Turned(bone->rotation);
    bone->position = turn.Moved(bone->position);
    // Only direct children need correcting; deeper bones are placed relative to them and follow.
    for (Bone* child = bone->firstChild; child; child = child->nextSibling) {
        child->rotation = turn.ChildRotation(child->rotation);
        child->position = turn.ChildPosition(child->position);
    }
    PoseRoots();
}

// The per-frame update.

bool Skeleton::Update() {
    // Stays set through PoseRoots, so a transform change raised by a modifier or by the posing
    // itself does not start another posing.
    updating = 1;
    const bool modified = RunModifierPass([](Component& part, Compound& holder) {
        return part.ModifySkeleton(static_cast<Node*>(&holder));
    });
    if (modified) {
        PoseRoots();
    }
    updating = 0;
    return modified;
}

bool Skeleton::ModifyNode(Node*) {
    return Update();
}

// Node operations.

intptr_t Skeleton::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(bonesInfo->Element())) {
        Bone* bone = GetBone(handle.ElementIndex());
        // The cast to Object* comes before the cast to a word, so the reader gets the address of
        // the Object part. An index outside the array gives 0.
        return reinterpret_cast<intptr_t>(bone ? static_cast<Object*>(bone) : nullptr);
    }
    if (handle.Is(bonesInfo) && handle.location == -1) {
        return bones.Count();
    }
    return Node::GetProperty(handle, word);
}

void Skeleton::SetProperty(const Property& handle, const void* value) {
    // The bones are the skeleton's own: they are read into, never replaced.
    if (handle.Is(bonesInfo) || handle.Is(bonesInfo->Element())) {
        return;
    }
    Node::SetProperty(handle, value);
}

void Skeleton::TransformChanged(Component* source, int32_t kind) {
    Node::TransformChanged(source, kind);
    for (int32_t i = 0; i < bones.Count(); ++i) {
        Bone& bone = bones[i];
        if (!bone.HasComponents()) {
            continue;
        }
        if (kind == 1) {
            // Here the world matrix is the one to keep: the local matrix is derived back from it
            // through the skeleton's inverse world, and the children are posed from the result. In
            // the other cases the world is recomputed.
            if (bone.drivenByBody && bone.IsWorldCurrent()) {
                bone.world.matrix.MultiplyAffine(InverseWorld(), bone.local);
                bone.PoseChildren();
                continue;
            }
            bone.RecomputeBoneWorld();
            // The qualified call runs Compound's version directly and bypasses the bone's own
            // override.
            bone.Compound::TransformChanged(&bone, 1);
            continue;
        }
        bone.RecomputeBoneWorld();
        if (bone.drivenByBody) {
            bone.UpdateTransform(bone.ParentLocal());
        }
        bone.Compound::TransformChanged(&bone, 0);
    }
    if (!updating) {
        PoseRoots();
    }
}

void Skeleton::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    // Saved first, since the base call may change owner; the bones' copies are rewritten only when
    // the top differs.
    Node* const formerTop = owner;
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    if (owner != formerTop) {
        Node* top = owner ? owner : this;
        for (int32_t i = 0; i < bones.Count(); ++i) {
            bones[i].owner = top;
        }
    }
    for (int32_t i = 0; i < bones.Count(); ++i) {
        if (bones[i].HasComponents()) {
            bones[i].ParentChanged(node, newParent, oldParent, mode, transfer);
        }
    }
}

void Skeleton::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    // Tested before the base call can replace physics: a skeleton whose body is not the one being
    // replaced keeps its own, and its bones are not told.
    if (former != physics) {
        return;
    }
    Node::SetPhysics(newPhysics, former, this);
    for (Bone* root = FirstRoot(); root; root = root->nextSibling) {
        root->SetPhysics(newPhysics, former, this);
    }
}

int32_t Skeleton::Receive(Message* message) {
    // A handler may drop the last outside reference to the skeleton, which must outlive the loop.
    KeepAlive held(this);
    int32_t result = 0;
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        // The index is tested again because a handler may have lowered the bone count since the
        // loop began.
        if (i < bones.Count() && bones[i].Receive(message)) {
            result = 1;
        }
    }
    if (Node::Receive(message)) {
        result = 1;
    }
    return result;
}

Component* Skeleton::FindComponent(const Class* base) {
    if (Component* found = Node::FindComponent(base)) {
        return found;
    }
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        if (Component* found = bones[i].FindComponent(base)) {
            return found;
        }
    }
    return nullptr;
}

Component* Skeleton::FindComponentByName(const String& text) {
    if (Component* found = Node::FindComponentByName(text)) {
        return found;
    }
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        if (Component* found = bones[i].FindComponentByName(text)) {
            return found;
        }
    }
    return nullptr;
}

void Skeleton::FindComponents(const Class* base, Array<Component*>& list) {
    Node::FindComponents(base, list);
    for (int32_t i = bones.Count() - 1; i >= 0; --i) {
        bones[i].FindComponents(base, list);
    }
}

bool Skeleton::AddComponentAt(Component* component, int32_t index) {
    Bone* chosen = nullptr;
    // Negative values are ids and are searched from the end: if bones 2 and 5 both have id -3,
    // bone 5 is chosen. Zero and above are array indices.
    if (index < 0) {
        for (int32_t i = bones.Count() - 1; i >= 0 && !chosen; --i) {
            if (bones[i].id == index) {
                chosen = &bones[i];
            }
        }
    } else {
        chosen = GetBone(index);
    }
    if (!chosen) {
        return false;
    }
    chosen->Node::AddComponent(component, true);
    // True says only that a bone was found; what AddComponent did is not reported.
    return true;
}
