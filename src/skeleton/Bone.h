#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "scene/Node.h"

class Skeleton;

// One bone's pose: its placement relative to its parent bone.
struct BonePose {
    Vector position;
    Quaternion rotation;
};

// A joint of a skeleton. Bones live by value in their skeleton's bone array
// and are linked into a tree by parent, first-child and next-sibling
// pointers into that array; they are never kids of a node. The node's local
// matrix holds the bone's placement in skeleton space (not relative to its
// parent, which only position and rotation express); its world matrix is
// local x the skeleton's world, kept current only for bones with components
// (a stale world has 0 in element (3, 3)).
class Bone : public Node {
public:
    explicit Bone(int32_t id_ = 0);
    // The node part, placement, id and raw links; no skeleton, no body
    // flags. The skeleton fixes links and skeleton afterwards.
    Bone(const Bone& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // A bone of a skeleton's array is never deleted by a count: its skeleton
    // hears of it. A bone of its own is deleted.
    void Destroy() override;

    // "Position" and "Rotation" set the bone's own placement and re-pose it.
    void SetProperty(const Property& handle, const void* value) override;
    // "Position" and "Rotation" are the bone's own placement, except for a
    // bone its body moves (then skeleton space); "Bones" its children.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // The id's text: a number, or its entry in the bone names.
    String GetName() const override;
    void SetName(const String& text) override;
    // Properties, then (without a prototype) the children, nested.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // Position and rotation come from the bone's own fields, and not at all
    // against a prototype.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* origin) override;
    // A climb up from the bone's own parts goes on at the skeleton's bones.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    // The bone, then every other bone of its skeleton on the same body.
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    bool ComputeMassProperties(MassProperties& record, Node* root) override;
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    bool UpdateBounds(Component* component, int32_t kind) override;
    bool Move(const float motion[6], float dt, Physics* mover) override;
    // local = world x the skeleton's inverse world, when the local is stale.
    void UpdateLocalFromWorld() override;

    // Appends child to parent's children; the child is not taken out of any
    // list it was in.
    static void AddChild(Bone* parent, Bone* child);
    // Poses the bone under its parent's skeleton-space matrix and carries the
    // change down to the children that no body moves.
    void UpdateTransform(const Matrix& parentMatrix);
    void SetRotation(const Quaternion& q, int32_t mode);
    // Depth first from start's later siblings and its children (start itself
    // is not tested): the first bone with the id, or null.
    static Bone* FindBone(Bone* start, int32_t id);
    // The local from the world, then the children re-posed from it.
    void RefreshFromWorld();
    // Not supported: logs and changes nothing.
    void Remove(Bone* b);

    bool HasComponents() const { return !components.IsEmpty(); }
    // The skeleton's world matrix, or the identity without a skeleton.
    const Matrix& SkeletonWorld() const;
    // The parent bone's local matrix, or the identity under the skeleton.
    const Matrix& ParentLocal() const;
    // world = local x the skeleton's world; the inverse goes stale.
    void RecomputeBoneWorld();
    // The same, only when the world is stale.
    void MakeWorldCurrent();
    bool IsWorldCurrent() const { return world.matrix.m[15] != 0.0f; }
    void MarkWorldStale() { world.matrix.m[15] = 0.0f; }
    // Each child without a body that moves it, posed under this bone.
    void PoseChildren();
    // Every component, last to first, hears the change; each is held while
    // it is told, so one that leaves in the call goes only afterwards.
    void TellComponents(int32_t kind);

    Vector position = ZeroVector;
    Quaternion rotation = IdentityQuaternion;
    // The skeleton whose array holds the bone; not counted.
    Skeleton* skeleton = nullptr;
    // 0 or more: a bone number; below 0: ~(index in the bone names).
    int32_t id = 0;
    // The bone is a finite body's root: the body moves it.
    int32_t drivenByBody = 0;
    // The bone is an immovable body's root (or taken over by an animator):
    // posing moves the body.
    int32_t drivesBody = 0;
    Bone* firstChild = nullptr;
    Bone* nextSibling = nullptr;

    // The local matrix of position and rotation, valid, times parentMatrix.
    void ComposeLocal(const Matrix& parentMatrix);
};

// The matrix of a rotation with a translation, valid (1 at (3, 3)).
Matrix PlacementMatrix(const Quaternion& rotation, const Vector& position);

// A bone turned by a matrix's rotation and moved by its translation, with
// the correction that keeps its children's skeleton-space placement: what
// Skeleton::TransformBone does to the bone and its children, and what an
// animator does to their keys. Made from the bone's rotation before the turn.
class BoneTurn {
public:
    BoneTurn(const Quaternion& boneRotation, const Matrix& m);

    // The bone's own pose after the turn.
    Quaternion Turned(const Quaternion& rotation) const;
    Vector Moved(const Vector& position) const { return position + shift; }
    // A child's pose re-expressed under the turned bone.
    Quaternion ChildRotation(const Quaternion& rotation) const;
    Vector ChildPosition(const Vector& position) const;

private:
    Matrix turn;
    Vector shift;
    // The bone's rotation before the turn, times the inverse of it after.
    Matrix childCorrection;
};
