#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/Node.h"
#include "skeleton/Bone.h"

class GeometryVisitor;

// A node carrying a tree of bones for skinned meshes, ropes and characters.
// The bones live by value in one array the skeleton owns; each holds one
// reference from the array, so no counted handle ever deletes one. Bone
// pointers (tree links and other holders') point into the array's buffer,
// which only SetBoneCount moves: the bone count is settled before anything
// else refers to bones. The root chain starts at the first bone and runs
// through the roots' next-sibling links.
//
// Scene walks (drawing, visits, ray casts, collision, bounds, mass) reach the
// bones through the skeleton's overrides, since no bone is a kid.
class Skeleton : public Node {
public:
    // Bone counts a stored skeleton may announce.
    static constexpr int32_t kMaxBones = 65536;

    Skeleton() = default;
    // The node part only: no bones.
    Skeleton(const Skeleton& other);
    ~Skeleton() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The last release: a skeleton whose bones are still held elsewhere (an
    // object table, a part's handle) lives on, out of every count, until the
    // last of those is released, so no handle outlives its bone's storage.
    void Destroy() override;
    // A bone's last outside handle went; nothing unless the skeleton waits
    // for its bones.
    void BoneReleased();

    // "Bones": a bone by index, or with index -1 the count.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    void SetProperty(const Property& handle, const void* value) override;
    // The bones are duplicated and every link and component rebuilt within
    // the copy.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Every bone hears the message (last to first, whatever they answer),
    // then the skeleton itself.
    int32_t Receive(Message* message) override;
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;
    // The modifier pass (at most once per game-time tick); the bones are
    // re-posed when a modifier changed them. True when they were.
    bool Update() override;
    bool ModifyNode(Node* node) override;
    void TransformChanged(Component* source, int32_t kind) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    // The skeleton's own search first, then each bone's, last to first.
    Component* FindComponent(const Class* base) override;
    Component* FindComponentByName(const String& name) override;
    void FindComponents(const Class* base, Array<Component*>& list) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* origin) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // The skeleton's parts, then its bones in array order; a bone's hit
    // names the skeleton when nothing was named before.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    bool ComputeMassProperties(MassProperties& record, Node* root) override;
    void Accept(Visitor& visitor) override;
    // Below 0: the last bone with that id; otherwise the bone at the index.
    bool AddComponentAt(Component* component, int32_t index) override;
    bool UpdateBounds(Component* component, int32_t kind) override;
    // The bones' parts count too: a node held by a bone is below the
    // skeleton though no bone is a part of it.
    bool HoldsNodes() const override;

    // The skeleton's geometry, then every bone's, last to first.
    virtual void VisitBoneGeometry(GeometryVisitor& visitor);
    // The walk among the skeleton's own bones and up from them.
    virtual void CollideBones(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                              int32_t count);

    // Makes the skeleton hold exactly count bones (below 0 reads 0). New
    // bones are default roots' candidates under the skeleton; fewer bones
    // destroy from the end and clear every remaining link to them. Refused,
    // with a line, while a bone it would destroy or move is counted by
    // another holder.
    void SetBoneCount(int32_t count);
    int32_t BoneCount() const { return bones.Count(); }
    Bone* GetBone(int32_t i) { return i >= 0 && i < bones.Count() ? &bones[i] : nullptr; }
    const Bone* GetBone(int32_t i) const { return i >= 0 && i < bones.Count() ? &bones[i] : nullptr; }
    // The first root, or null without bones.
    Bone* FirstRoot() { return bones.IsEmpty() ? nullptr : &bones[0]; }

    void GetPose(Array<BonePose>& pose) const;
    void SetPose(const Array<BonePose>& pose);
    // Every root in root-chain order posed under the identity.
    void PoseRoots();
    // Turns and moves a bone by M, its children keeping their skeleton-space
    // placement, then re-poses the roots. The skeleton's animator re-keys
    // the bone and its children first, so its animations keep the change.
    void TransformBone(Bone* bone, const Matrix& m);

    // Reads one "Bone" element into an existing bone; counter numbers the
    // bones in the order their elements open.
    static void ReadBone(Skeleton* skeleton, Bone* bone, ObjectStream* stream, int32_t& counter);

    // Whether the bone's sphere overlaps the node's.
    static bool Overlaps(Bone& bone, const Node* node);

private:
    void ReadBones(ObjectStream* stream);
    void WriteBones(ObjectStream* stream, Object* prototype);
    // Whether the bone's sphere lies inside every plane of the view.
    bool InView(const Renderer& renderer, Bone& bone) const;

    Array<Bone> bones;
    // Set while Update poses the bones, so the skeleton's own transform
    // change does not pose them again.
    int32_t updating = 0;
    // Bones still held elsewhere after the skeleton's last release.
    int32_t heldBones = 0;
};
