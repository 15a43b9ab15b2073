#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "scene/Node.h"

class GeometryVisitor;
struct Frustum;

// A rectangular doorway node joining two places of the scene. It names its
// other side, another portal elsewhere (in another room or in the same one):
// the camera looks through it into what lies beyond the other side, and a
// node that moves through it is put under the other side's parent, its
// placement carried across by the transfer matrix.
//
// The rectangle lies in the local x-y plane, x from -halfWidth to
// +halfWidth and y from 0 to 2 x halfHeight (the origin is the middle of its
// bottom edge); its front faces positive local z.
//
// Two linked portals may share one set of parts (a frame shape, a collision
// shape): a portal marked "Slave" takes its other side's parts and physics
// body, and the shared parts move to whichever side is being drawn, hit,
// collided or written (the holder).
class Portal : public Node {
public:
    // Bits of the flags word.
    static constexpr uint32_t kSlave = 0x80000;
    // The shared parts currently belong to this side.
    static constexpr uint32_t kHolder = 0x100000;
    static constexpr uint32_t kDoubleSided = 0x200000;
    static constexpr uint32_t kWindow = 0x400000;

    // A crossing within this distance of the plane is not taken yet, so that
    // a node hovering on the plane does not flicker between the sides.
    static constexpr float kDeadZone = 0.025f;

    // Unlinked, 1.5 x 1.5, holding its own parts.
    Portal();
    // The transfer and size are copied; no other side, nothing tracked.
    Portal(const Portal& other);
    ~Portal() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // "Slave", "OtherSide", "Width" and "Height".
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Claims the shared parts before they are written.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // A slave writes no "Components": the other side writes the shared parts.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // Keeps the transfer of both sides current.
    void TransformChanged(Component* source, int32_t kind) override;
    // A portal taken out of the scene lets go of its other side, and the
    // other side of it, so that a linked pair does not keep itself alive.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // Queues the other node for the crossing test, then collides the parts.
    void Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                 int32_t count) override;
    void CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                       int32_t count) override;
    // The parts' hit; a physics sweep also queues and tracks the swept node.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    void Accept(Visitor& visitor) override;
    // Keep a shared part list shared.
    bool AddComponent(Component* component, bool put) override;
    void RemoveComponent(Component* component) override;
    // The radius reaches at least the rectangle's corners.
    bool UpdateBounds(Component* component, int32_t kind) override;

    // The parts' geometry in the portal's own space.
    virtual void VisitLocalGeometry(GeometryVisitor& visitor);
    // Moves the node to the other side when the game allows it.
    virtual void Pass(Node* node);

    // Links this portal to another (null unlinks this side only). A portal
    // without an other side of its own is linked back. A node that is not a
    // portal is refused.
    void SetOtherSide(Node* portal);
    void SetSlave(bool slave);
    // Recomputes the transfer matrix and its inverse from the placements.
    void UpdateTransfer();
    // The rectangle's corners in world space, into corners 0, 2, 4 and 6 (the
    // near face); nothing else of the frustum is touched.
    void GetCorners(Frustum& out) const;
    // The crossing test of one node against this portal.
    void TestCrossing(Node* node);
    // Unlinks this portal and, when it points back, the other side.
    void Unlink();
    // Stops watching the node and every node below it: they left the place
    // where the portal could see them.
    void Forget(Node* node);

    // The frame pass over the crossings queued since the last one.
    static void ProcessCrossings();
    // The crossings queued and not yet tested.
    static int32_t QueuedCrossings();

    // Whether the game lets a node pass; installed by the layer that owns the
    // game. Without one, every node passes. Answers the check it replaced.
    using PassCheck = bool (*)(Node* node, Portal* portal);
    static PassCheck SetPassCheck(PassCheck check);

    Portal* OtherSide() const;
    const ScaledTransform& Transfer() const { return transfer; }
    bool IsHolder() const { return HasFlags(kHolder); }
    // The recorded side of a watched node: 1 in front, 0 behind, -1 when the
    // node is not watched.
    int32_t TrackedSide(const Node* node) const;
    int32_t TrackedCount() const;
    // Whether the two sides watch one list.
    bool SharesTrackedWith(const Portal* other) const;

    float halfWidth = 0.75f;
    float halfHeight = 0.75f;

private:
    // The watched nodes, shared by two linked portals in different rooms:
    // each word is a node's address with its recorded side in bit 0.
    class Tracked : public RefCounter {
    public:
        int32_t Find(const Node* node) const;
        void Add(const Node* node, int32_t side);
        void RemoveAt(int32_t i);

        Array<uintptr_t> words;
    };

    // Whether both sides hold the same parts (a slave pair).
    bool SharesParts() const;
    // The shared parts come to this side (a slave pair only).
    void Claim();
    // Takes the other side's physics body and part list.
    void FollowOther(Portal* holder);
    // The node's world position in this portal's frame.
    Vector LocalPoint(const Node* node);
    // Whether a local point lies within the rectangle's crossing band.
    bool InBand(const Vector& p) const;
    void Track(const Node* node, int32_t side);
    void Queue(Node* node);

    Ref<Node> otherSide;
    ScaledTransform transfer = {IdentityMatrix, IdentityMatrix, 1.0f};
    Ref<Tracked> tracked;
};

// Applies the portal crossings queued during the frame; the frame update
// calls it last.
void ApplyPortalCrossings();
