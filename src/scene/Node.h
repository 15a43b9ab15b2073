#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "object/History.h"
#include "scene/Compound.h"

class Message;
struct Rectagon;

// How a node placed under another parent keeps its placement.
namespace ParentMode {
// The world placement stays (portal crossings, with their transfer matrix).
constexpr int32_t kKeepWorld = 1;
// The local placement stays and the world follows the new parent.
constexpr int32_t kKeepLocal = 2;
// The node sits at the new parent's origin.
constexpr int32_t kAtOrigin = 4;
}  // namespace ParentMode

// The placed element of the scene: a compound with a name, a parent, a local
// placement relative to the parent and a world placement, an optional link to
// the physics body that moves it, and a provenance record. Kid nodes are
// simply parts that carry the node flag; the parent and physics links back
// are not counted.
//
// The world matrix is always current. The local matrix and the inverse world
// are computed on demand; a 0 in element (3, 3) marks either stale.
class Node : public Compound {
public:
    // Flags 0x48202: visible, a node, taking part in climbing collisions, its
    // modifier bit following its parts.
    Node();
    // Flags, radius, name, history and matrices are copied; no parts, no
    // parent, no physics; the owner is the copy itself only for a source that
    // is its own owner.
    Node(const Node& other);
    ~Node() override;

    // Marks the node as being destroyed before any destructor runs.
    void Destroy() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Always a real copy (flag 1), with its parts.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // A name that is only the class name is not written.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // Sets "Shadows"; a node comes under its parent through AddKid, not here.
    void Setup(Object* owner) override;
    // Its own name, else the class name.
    String GetName() const override;
    int32_t Receive(Message* message) override;
    History* GetHistory() const override;
    void SetHistory(History* record) override;
    void ClearHistory() override;
    // Takes the other node's name, and its parts (same or derived class) or
    // the node itself as a kid.
    int32_t Absorb(Object* other) override;

    void TransformChanged(Component* source, int32_t kind) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* origin) override;
    // The modifier pass, then the matching parts with the world matrix.
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // Casts the query's own ray in this node's local space; the given ray is
    // not used.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // Grows a parent's radius by this node's radius plus its offset.
    bool GrowRadius(float& r) override;
    void ComputeVolume() override;
    bool ComputeMassProperties(MassProperties& record, Node* root) override;
    void Accept(Visitor& visitor) override;
    void VisitGeometry(GeometryVisitor& visitor, const Matrix& world) override;
    // A node part becomes a kid.
    bool AddComponent(Component* component, bool put) override;
    // A node taken out of its parent's list by any road (a list write, a
    // removal, a release) no longer names that parent: the parent may die
    // while the node lives on.
    void Detach(Compound* owner) override;
    void RemoveComponent(Component* component) override;
    // Bounds first, then the parent hears of it while bounds change.
    bool ComponentChanged(Component* component, int32_t reason) override;

    virtual void SetName(const String& text);
    // Puts the kid under this node (appended with put), holding it while it
    // moves. A node is never put under itself or its own descendant.
    virtual bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put);
    // Takes the kid out of the part list; its parent field is left as it is.
    virtual void RemoveKid(Node* kid);
    virtual void KidChanged(Node* kid);
    // Adds the component to the sub-compound named by the index (its decimal
    // text, or for a negative index a bone name).
    virtual bool AddComponentAt(Component* component, int32_t index);
    virtual bool UpdateBounds(Component* component, int32_t kind);
    // Passed up to the container that updates nodes each frame.
    virtual void RegisterForUpdate(Node* node, Component* component);
    virtual void UnregisterForUpdate(Node* node, Component* component);
    // Motion: linear x, y, z, then angular x, y, z (a rotation vector).
    virtual bool Move(const float motion[6], float dt, Physics* mover);
    // The screen square around the bounding sphere.
    virtual void ScreenRect(Camera* camera, Rectagon& rectangle);
    // The pixel of a point given in units of the bounding radius.
    virtual void ProjectToScreen(Camera* camera, const Vector& point, int32_t pixel[2]);
    // local = world x inverse of the parent's world.
    virtual void UpdateLocalFromWorld();

    // Moves the node's per-frame update registration from the container
    // nearest above the former parent to the one nearest above the new
    // parent (each parent included), when the two differ.
    static void ChangeUpdateContainer(Node* node, Node* newParent, Node* formerParent);
    // The same for a node that updates itself, from its ParentChanged: the
    // moved node is this one or a node above it, whose parents changed. A
    // move above a container between the two leaves the registration alone.
    void FollowUpdateContainer(Node* moved, Node* newParent, Node* formerParent);

    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Puts the node under newParent (appended), or with null detaches it.
    void SetParent(Node* newParent, int32_t mode, const Matrix* transfer);
    // Keeps the local placement.
    void MoveUnder(Node* newParent) { SetParent(newParent, ParentMode::kKeepLocal, nullptr); }
    void RecomputeWorld();
    // Makes the local matrices of this node and its descendants current.
    void RefreshLocalTransforms();
    Quaternion WorldRotation() const;
    void SetWorldTransform(const Quaternion& rotation, int32_t kind);
    void SetLocalTransform(const Quaternion& rotation, int32_t kind);
    // Puts the node at a local rotation (null keeps the present one; the
    // scale stays) and translation, the world following, and tells its parts
    // and parent as Move does; nothing when that is where it stands. For a
    // node that no body moves.
    void PlaceLocal(const Quaternion* rotation, const Vector& translation);
    // The rotation vector that turns the local rotation into the target
    // (negated in place when it lies in the other hemisphere).
    Vector RotationDelta(Quaternion& target);
    Vector WorldRotationDelta(Quaternion& target, const Physics* reference);
    // Takes the class name when unnamed, then a number after it while another
    // node of the current world has the name.
    void MakeUniqueName();
    Vector CentreOfMass();
    void EnablePhysics();
    void DisablePhysics();
    void ReleasePhysics();
    void RefreshShadows();

    // The local matrix, made current first.
    const Matrix& LocalMatrix();
    const Matrix& WorldMatrix() const { return world.matrix; }
    // The inverse world matrix, made current first.
    const Matrix& InverseWorld();
    // The query's ray in this node's own space, carrying the sweep radius.
    void LocalRay(const RayQuery& query, RayQuery& local);
    Vector WorldPosition() const { return world.matrix.Row(3); }
    bool IsLocalCurrent() const { return local.m[15] != 0.0f; }
    bool IsBodyRoot() const;
    Node* GetParent() const { return parent; }
    const String& OwnName() const { return name; }
    // True from the start of the node's destruction: what it lets go then
    // must not send it anything.
    bool IsBeingDestroyed() const { return beingDestroyed; }
    // True when a node sits below this one: among its parts, or (for a node
    // that keeps some outside its part list) wherever else it holds them.
    virtual bool HoldsNodes() const;

    // The modifier pass of drawing: at most once per game-time value. True
    // when a part modified the node.
    bool RunModifiers();
    // Offers each part, last to first: shapes to VisitShape, the others to
    // their own Accept.
    void OfferParts(Visitor& visitor);

    Ref<History> history;
    // The physics of the body that moves this node; not counted.
    Physics* physics = nullptr;
    String name;
    // Not counted: the parent's part list holds this node.
    Node* parent = nullptr;
    // The outermost composite object this node belongs to; not counted.
    Node* owner = nullptr;
    // Where a spatial container filed the node; not read here.
    void* cell = nullptr;
    // Linked under its parent by a read that has not told it yet.
    bool attachLeftToRead = false;
    // While the read's end tells nodes one by one, ParentChanged passes a
    // node's message to its other parts but not to its kids.
    inline static bool tellingOneByOne = false;
    Matrix local = IdentityMatrix;
    // The world matrix, its inverse (stale at first) and the uniform scale.
    ScaledTransform world = {IdentityMatrix, IdentityMatrix, 1.0f};

    // This node, or a node above it, is the given one.
    bool IsAncestorOrSelf(const Node* node) const;

protected:
    // The node's own parts that the renderer admits, last first, drawn at
    // its world matrix.
    void DrawOwnParts(Renderer& renderer);
    // The same placed by the matrix (in mode 4 after the node's own local
    // placement); the matrix they were drawn at.
    const Matrix* DrawOwnPartsTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra);
    void MarkLocalStale() { local.m[15] = 0.0f; }
    void MarkInverseStale() { world.inverse.m[15] = 0.0f; }
    // The rotation vector of a turn given as a quaternion.
    static Vector TurnVector(const Quaternion& q);

private:
    bool beingDestroyed = false;

    // Reading a file builds each tree from the bottom up. An attach into a
    // node with no parent yet, made while a read is open, only links the kid
    // (its own placement and owner made current); the read's end tells each
    // tree so built once, from the top down, what building it top-down in
    // code tells it.
    bool LeavesAttachToRead(const Node* kid, int32_t mode, const Matrix* transfer) const;
    void AttachWhileReading(Node* kid, bool put);
    static void FinishAttachesOfRead();
    // ParentChanged for the node and every node below it, each told of its
    // own parent alone.
    static void TellPlacedOneByOne(Node* top);
    // The owner the parent gives.
    void TakeOwnerFromParent();
    // Pairs a part of the other node with one of this node.
    void PairParts(Node* other, Component* theirs, Component* mine, DiscreteCollider& collider);
};

// The rotation part of a matrix as a quaternion.
Quaternion RotationOf(const Matrix& m);
