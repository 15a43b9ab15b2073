/*
 * Joins portals in pairs, so that a node going through one side comes out at the other, carried by
 * the transfer matrix. A pair with a slave shares one set of parts and one side at a time is their
 * holder; drawing, colliding, casting, visiting and writing call Claim first to bring the parts
 * over. Collisions and sweeps only queue nodes; ProcessCrossings later tests each queued node
 * against the side recorded for it, and Pass moves those that changed sides. The recorded sides
 * sit in a Tracked list, which two linked portals in different rooms share.
 */
#include "scene/Physics.h"
#include "scene/Portal.h"

#include <cmath>
#include <cstring>

#include "core/FloatBits.h"
#include "core/Console.h"
#include "core/Frustum.h"
#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Renderer.h"
#include "scene/Container.h"
#include "scene/Visitor.h"

namespace {

PropertyInfo* slaveInfo = nullptr;
PropertyInfo* otherSideInfo = nullptr;
PropertyInfo* widthInfo = nullptr;
PropertyInfo* heightInfo = nullptr;

Portal::PassCheck passCheck = nullptr;

// One queued crossing test: both are held until the frame pass has run it.
struct Crossing {
    Ref<Portal> portal;
    Ref<Node> node;
};

// Lives for the whole run; emptied by every frame pass.
Array<Crossing>& CrossingQueue() {
    static Array<Crossing> queue;
    return queue;
}

// A half turn about y: what enters a one-sided portal's front leaves the
// front of the portal at the other side.
const Matrix& HalfTurn() {
    static const Matrix turn = {{-1.0f, 0.0f, 0.0f, 0.0f,  //
                                 0.0f, 1.0f, 0.0f, 0.0f,   //
                                 0.0f, 0.0f, -1.0f, 0.0f,  //
                                 0.0f, 0.0f, 0.0f, 1.0f}};
    return turn;
}

float FloatOf(const void* value) {
    float f = 0.0f;
    std::memcpy(&f, value, sizeof(f));
    return f;
}

intptr_t WordOf(float f) {
    return static_cast<intptr_t>(BitsOfReal(f));
}

}  // namespace

// Watched nodes.

int32_t Portal::Tracked::Find(const Node* node) const {
    // Each word is a node's address with the side in its lowest bit. That bit is free because a
    // node's alignment makes its address even, and it must be masked off before comparing. The
    // list holds no reference to the node.
    const uintptr_t address = reinterpret_cast<uintptr_t>(node);
    for (int32_t i = words.Count() - 1; i >= 0; --i) {
        if ((words[i] & ~uintptr_t{1}) == address) {
            return i;
        }
    }
    return -1;
}

void Portal::Tracked::Add(const Node* node, int32_t side) {
    words.Append(reinterpret_cast<uintptr_t>(node) | (side ? 1u : 0u));
}

// The last entry fills the gap, so the order is not kept and an index found earlier may now name
// another node. Resize is given a size in bytes here, not a count.
void Portal::Tracked::RemoveAt(int32_t i) {
    const int32_t last = words.Count() - 1;
    words[i] = words[last];
    words.Resize(last * static_cast<int32_t>(sizeof(uintptr_t)));
}

// Construction.

Portal::Portal() {
    flags |= kHolder;
    transfer.inverse.m[15] = 0.0f;
}

// The link to the other side and the tracked nodes are not taken over by this constructor. The
// copy counts as holder of its own parts until it is linked.
Portal::Portal(const Portal& other)
    : Node(other), halfWidth(other.halfWidth), halfHeight(other.halfHeight), transfer(other.transfer) {
    flags |= kHolder;
}

Portal::~Portal() {
    tracked = nullptr;
    otherSide = nullptr;
}

Class* Portal::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Portal", sizeof(Portal), Node::StaticClass(), &Portal::Create, &Portal::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const intptr_t flagsWord = MemberOffset(&Portal::flags);
        slaveInfo = new PropertyInfo("Slave", T::kBit + 19, F::kSetter, flagsWord, &record);
        otherSideInfo = new PropertyInfo("OtherSide", T::kObject,
                                         F::kBackReference | F::kByReference | F::kElsewhere | F::kSetter,
                                         MemberOffset(&Portal::otherSide), &record, Node::StaticClass());
        new PropertyInfo("DoubleSided", T::kBit + 21, 0, flagsWord, &record);
        new PropertyInfo("Window", T::kBit + 22, 0, flagsWord, &record);
        // Width and Height have no field of their own, hence the offset 0: they go through
        // SetProperty and GetProperty, which halve and double them. A Width of 4 is kept as a
        // halfWidth of 2.
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        widthInfo = new PropertyInfo("Width", T::kReal, accessor, 0, &record);
        heightInfo = new PropertyInfo("Height", T::kReal, accessor, 0, &record);
    }
    return &record;
}

Object* Portal::Create() {
    return new Portal();
}

Object* Portal::CreateCopy(const Object* source) {
    return new Portal(*static_cast<const Portal*>(source));
}

Portal* Portal::OtherSide() const {
    return static_cast<Portal*>(otherSide.Get());
}

// Properties.

void Portal::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(slaveInfo)) {
        int32_t on = 0;
        std::memcpy(&on, value, sizeof(on));
        SetSlave(on != 0);
    } else if (handle.Is(otherSideInfo)) {
        Object* given = *static_cast<Object* const*>(value);
        // This check makes the cast to Node below valid; SetOtherSide then checks that the node is
        // a portal.
        if (given && !given->IsA(Node::StaticClass())) {
            Log() << "**ERR** " << "Portal::SetOtherSide " << GetName() << ": " << given->GetName()
                  << " is not a portal" << EndLine;
            return;
        }
        SetOtherSide(static_cast<Node*>(given));
    } else if (handle.Is(widthInfo)) {
        halfWidth = FloatOf(value) * 0.5f;
    } else if (handle.Is(heightInfo)) {
        halfHeight = FloatOf(value) * 0.5f;
    } else {
        Node::SetProperty(handle, value);
    }
}

intptr_t Portal::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(widthInfo)) {
        return WordOf(2.0f * halfWidth);
    }
    if (handle.Is(heightInfo)) {
        return WordOf(2.0f * halfHeight);
    }
    return Node::GetProperty(handle, word);
}

void Portal::SetSlave(bool slave) {
    if (slave) {
        flags |= kSlave;
    } else {
        flags &= ~kSlave;
    }
}

// Linking.

void Portal::SetOtherSide(Node* node) {
    if (node == otherSide.Get()) {
        return;
    }
    if (node && !node->IsA(StaticClass())) {
        Log() << "**ERR** " << "Portal::SetOtherSide " << GetName() << ": " << node->GetName() << " is not a portal"
              << EndLine;
        return;
    }
    Portal* p = static_cast<Portal*>(node);
    otherSide = p;
    UpdateTransfer();
    // The link becomes mutual only when p is still free. A p that already has another side keeps
    // it, and this side then points at it one way, which is why other methods compare the other
    // side's own link with this before changing it. When both are slaves, p is the one that
    // follows.
    if (!p || p->otherSide) {
        return;
    }
    p->otherSide = this;
    p->UpdateTransfer();
    if (p->HasFlags(kSlave)) {
        p->FollowOther(this);
    } else if (HasFlags(kSlave)) {
        FollowOther(p);
    }
}

// Takes over the holder's physics and parts. Parts of its own are released before the list is
// replaced; equal buffers mean that the parts are already the shared ones, which must not be
// released. Afterwards the holder flag is set on the other side and clear on this one.
void Portal::FollowOther(Portal* holder) {
    SetPhysics(holder->physics, physics, this);
    if (components.GetBuffer() != holder->components.GetBuffer()) {
        ReleaseComponents();
        components = holder->components;
    }
    flags &= ~kHolder;
    ComponentChanged(this, ChangeReason::kChanged);
    holder->flags |= kHolder;
}

void Portal::Unlink() {
    // Held while the two let go of each other: either may hold the other's
    // last reference.
    const Ref<Portal> self(this);
    const Ref<Portal> other(OtherSide());
    otherSide = nullptr;
    // A side without a partner has nobody to share with, so both become holders and Claim does
    // nothing for them. An other side that does not point back here is left as it is.
    flags |= kHolder;
    if (other && other->OtherSide() == this) {
        other->otherSide = nullptr;
        other->flags |= kHolder;
    }
}

void Portal::UpdateTransfer() {
    const Matrix& inverse = InverseWorld();
    const Portal* other = OtherSide();
    Matrix& m = transfer.matrix;
    if (HasFlags(kDoubleSided)) {
        if (other) {
            inverse.MultiplyAffine(other->world.matrix, m);
        } else {
            m = IdentityMatrix;
        }
    } else {
        // A world point goes into this side's local space, makes the half turn and leaves through
        // the other side's world matrix. With this side at the origin and the other at (10,0,0),
        // both unrotated, (1,0,-2) turns into (-1,0,2) and arrives at (9,0,2): behind one front,
        // before the other. Without another side the portal's own matrix takes its place.
        Matrix turned = IdentityMatrix;
        inverse.MultiplyAffine(HalfTurn(), turned);
        turned.MultiplyAffine(other ? other->world.matrix : world.matrix, m);
    }
    transfer.inverse.m[15] = 0.0f;
    m.Inverse(transfer.inverse);
}

void Portal::GetCorners(Frustum& out) const {
    // The origin lies in the middle of the lower edge. With halfWidth 1, halfHeight 1.5 and an
    // identity world matrix, corner 0 is (-1,3,0) and corner 6 is (1,0,0). A double-sided portal
    // has left and right exchanged, so its corner 0 is (1,3,0).
    const float a = HasFlags(kDoubleSided) ? -halfWidth : halfWidth;
    const Vector x = world.matrix.Row(0);
    const Vector y = world.matrix.Row(1);
    const Vector t = world.matrix.Row(3);
    const Vector up = y * (2.0f * halfHeight);
    out.corner[0] = t - x * a + up;
    out.corner[2] = t + x * a + up;
    out.corner[4] = t - x * a;
    out.corner[6] = t + x * a;
}

// Shared parts.

bool Portal::SharesParts() const {
    // Sharing needs a link and a slave on at least one side. Equal buffers settle it at once;
    // otherwise the lists must hold the same parts in the same order.
    const Portal* other = OtherSide();
    if (!other || !((flags | other->flags) & kSlave)) {
        return false;
    }
    if (components.GetBuffer() == other->components.GetBuffer()) {
        return true;
    }
    const int32_t n = components.Count();
    if (n != other->components.Count()) {
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (components[i].Get() != other->components[i].Get()) {
            return false;
        }
    }
    return true;
}

// Brings the shared parts to this side. Each part is told that its parent changed from the other
// side to this one, with the other side's transfer matrix to carry it across, and only then does
// the holder flag change hands. A holder returns at once, so callers may claim as often as they
// like.
void Portal::Claim() {
    if (IsHolder()) {
        return;
    }
    Portal* other = OtherSide();
    if (other) {
        // The body must drop the other side from its bound nodes before the link is cleared;
        // afterwards it could no longer be reached from there.
        if (other->physics) {
            other->physics->ForgetBound(other);
        }
        other->physics = nullptr;
    }
    const Matrix* carried = other ? &other->transfer.matrix : nullptr;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // Should a part's reaction shorten the list, the index may lie past its end, so it is
        // checked again on each round. The other loops over parts do the same where they call out.
        if (i < components.Count()) {
            components[i]->ParentChanged(this, this, other, ParentMode::kKeepWorld, carried);
        }
    }
    flags |= kHolder;
    if (other) {
        other->flags &= ~kHolder;
    }
}

bool Portal::AddComponent(Component* component, bool put) {
    // Asked before the part is added: afterwards the two lists differ and SharesParts would answer
    // false, so the other side would not receive the new list.
    const bool shared = SharesParts();
    if (put && shared) {
        Claim();
    }
    if (!Node::AddComponent(component, put)) {
        return false;
    }
    if (shared) {
        Portal* other = OtherSide();
        other->components = components;
        other->ComponentChanged(component, ChangeReason::kAdded);
    }
    return true;
}

void Portal::RemoveComponent(Component* component) {
    if (!SharesParts()) {
        Node::RemoveComponent(component);
        return;
    }
    // The parts are claimed first, so that the component is removed from the side it belongs to at
    // that moment; the other side then gets the shortened list.
    Claim();
    Node::RemoveComponent(component);
    if (Portal* other = OtherSide()) {
        other->components = components;
    }
}

// Movement.

void Portal::TransformChanged(Component* source, int32_t) {
    // A side that does not hold the shared parts lets go of them while it
    // moves, so that they, sitting on the other side, do not hear of it.
    Array<Ref<Component>> lent;
    const bool lending = !IsHolder();
    if (lending) {
        lent = components;
        components.Clear();
    }
    Node::TransformChanged(source, 1);
    UpdateTransfer();
    Portal* other = OtherSide();
    // The other side's transfer is built from this side's world matrix, so it is out of date after
    // the move, but only if its link leads back here.
    if (other && other->OtherSide() == this) {
        other->UpdateTransfer();
    }
    if (lending) {
        // The list is taken from the other side rather than from the saved copy, so a change made
        // to it during the move is kept. The copy serves when no other side is left.
        components = other ? other->components : lent;
    }
}

void Portal::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* matrix) {
    Array<Ref<Component>> lent;
    const bool lending = !IsHolder();
    if (lending) {
        lent = components;
        components.Clear();
    }
    Node::ParentChanged(node, newParent, oldParent, mode, matrix);
    if (lending) {
        const Portal* other = OtherSide();
        components = other ? other->components : lent;
    }
    // Comes after the parts are put back, since that step still reads the other side, which Unlink
    // lets go.
    if (!newParent) {
        Unlink();
    }
}

// Drawing, collision, casting and visiting.

void Portal::Draw(Renderer& renderer, const Matrix& matrix) {
    if (components.IsEmpty() || !renderer.IsInFront(this)) {
        return;
    }
    Claim();
    Node::Draw(renderer, matrix);
}

void Portal::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    if (components.IsEmpty()) {
        return;
    }
    Claim();
    Node::DrawTransformed(renderer, matrix, mode, extra);
}

void Portal::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                     int32_t count) {
    // A call from anywhere but the parent is sent up to the parent, with this portal as the
    // sender. Only a call from the parent itself queues the node and tests the parts. Queuing
    // comes before the check for parts, as an opening without any can still be crossed.
    if (from != parent) {
        if (parent) {
            parent->Collide(other, collider, this, otherParts, count);
        }
        return;
    }
    Queue(other);
    if (!components.IsEmpty()) {
        Claim();
        Node::Collide(other, collider, from, otherParts, count);
    }
}

void Portal::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                           int32_t count) {
    if (components.IsEmpty()) {
        return;
    }
    Claim();
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kNode)) {
            components[i]->CollideShapes(other, collider, from, otherParts, count);
        }
    }
}

bool Portal::RayCast(const RayQuery& localRay, RayQuery& query) {
    bool hit = false;
    if (!components.IsEmpty()) {
        Claim();
        hit = Node::RayCast(localRay, query);
    }
    if ((query.options & RayQuery::kSweep) && query.subject) {
        Node* subject = query.subject;
        Queue(subject);
        // A sweep's subject not yet tracked gets its present side recorded, so that the queued
        // test has something to compare with. At z 0.3 it is recorded as 1; found at z -0.3 by the
        // test, it has changed sides. A point outside the opening's band is recorded as 1 too.
        if (TrackedSide(subject) < 0) {
            const Vector p = LocalPoint(subject);
            Track(subject, InBand(p) && p.z <= 0.0f ? 0 : 1);
        }
    }
    return hit;
}

void Portal::Accept(Visitor& visitor) {
    if (visitor.VisitPortal(this)) {
        Claim();
        OfferParts(visitor);
    }
}

void Portal::VisitLocalGeometry(GeometryVisitor& visitor) {
    Claim();
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count()) {
            components[i]->VisitGeometry(visitor, IdentityMatrix);
        }
    }
}

bool Portal::UpdateBounds(Component* component, int32_t kind) {
    bool changed = Node::UpdateBounds(component, kind);
    // The radius must reach as far as the half sizes demand, even without parts. Half sizes 3 and
    // 4 give a corner of 25, so a radius of 4 grows to 5. TestCrossing watches nodes up to half
    // the radius from the plane, here 2.5.
    const float corner = halfWidth * halfWidth + halfHeight * halfHeight;
    if (corner > radius * radius) {
        radius = std::sqrt(corner);
        changed = true;
    }
    return changed;
}

// Writing.

void Portal::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Claim();
    Node::Serialise(stream, prototype, description);
}

void Portal::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    // A slave gets its parts from the other side through FollowOther, so its own list is left out.
    if (HasFlags(kSlave) && handle.info && handle.info->name.EqualsText("Components")) {
        return;
    }
    Node::Write(handle, stream, prototype);
}

// Crossings.

Portal::PassCheck Portal::SetPassCheck(PassCheck check) {
    const PassCheck former = passCheck;
    passCheck = check;
    return former;
}

Vector Portal::LocalPoint(const Node* node) {
    Vector p = ZeroVector;
    InverseWorld().Transform(node->WorldPosition(), p);
    return p;
}

bool Portal::InBand(const Vector& p) const {
    // The band reaches half a height below the lower edge, so a node whose origin lies somewhat
    // under the opening still counts. With halfHeight 1 the opening spans y 0 to 2 and the band -1
    // to 2, the limits themselves excluded.
    return std::fabs(p.x) < halfWidth && -halfHeight < p.y && p.y < 2.0f * halfHeight;
}

void Portal::Track(const Node* node, int32_t side) {
    if (!tracked) {
        tracked = new Tracked();
    }
    tracked->Add(node, side);
}

// Only notes the node: Pass may change its parent, which would disturb the tree while a collision
// or cast is still walking it. A null node is ignored.
void Portal::Queue(Node* node) {
    if (node) {
        CrossingQueue().Append(Crossing{Ref<Portal>(this), Ref<Node>(node)});
    }
}

// Gives -1 for a node that is not tracked, otherwise the recorded side: 1 for the front, where
// local z is positive, 0 for behind.
int32_t Portal::TrackedSide(const Node* node) const {
    const int32_t at = tracked ? tracked->Find(node) : -1;
    return at < 0 ? -1 : static_cast<int32_t>(tracked->words[at] & 1u);
}

int32_t Portal::TrackedCount() const {
    return tracked ? tracked->words.Count() : 0;
}

bool Portal::SharesTrackedWith(const Portal* other) const {
    return other && tracked && tracked == other->tracked;
}

void Portal::TestCrossing(Node* node) {
    if (!node) {
        return;
    }
    const Vector p = LocalPoint(node);
    // Outside the band the distance counts as infinite, so the node fails the range test below and
    // is no longer tracked.
    const float c = InBand(p) ? p.z : INFINITY;
    const int32_t at = tracked ? tracked->Find(node) : -1;
    if (std::fabs(c) < radius * 0.5f) {
        if (at < 0) {
            Track(node, c > 0.0f ? 1 : 0);
        } else if (std::fabs(c) > kDeadZone) {
            const uintptr_t side = tracked->words[at] & 1u;
            if ((side == 1 && c < 0.0f) || (side == 0 && c > 0.0f)) {
                // The side the node will have relative to the other portal,
                // which faces the other way unless the portal is two-sided.
                const bool front = HasFlags(kDoubleSided) ? c > 0.0f : !(c > 0.0f);
                // Take a node recorded as 1 and now at z -0.2, beyond the dead zone. A one-sided
                // portal's half turn brings it out at +0.2, so 1 is stored; a double-sided one
                // brings it out at -0.2, so 0 is stored. This happens before Pass, while the index
                // is known to be the node's.
                tracked->words[at] = reinterpret_cast<uintptr_t>(node) | (front ? 1u : 0u);
                Pass(node);
            }
        }
    } else if (at >= 0) {
        tracked->RemoveAt(at);
    }
    // Two sides in different rooms watch one list.
    Portal* other = OtherSide();
    if (other && other->parent != parent && tracked && other->tracked != tracked) {
        // A node that has just passed is thus already tracked at the side where it arrives, with
        // the side value stored above.
        other->tracked = tracked;
    }
}

// A missing check lets the node through, and one that returns false leaves it where it is. The
// node goes under the other portal's parent, not under the portal itself.
void Portal::Pass(Node* node) {
    if (passCheck && !passCheck(node, this)) {
        return;
    }
    const Portal* other = OtherSide();
    if (!other) {
        return;
    }
    Node* target = other->GetParent();
    if (!target) {
        // An other side outside the scene has no place to receive the node,
        // which would leave the scene with nowhere to go.
        return;
    }
    if (target == node->GetParent()) {
        // Both sides in one room: the node stays under its parent and is
        // carried across as a change of parent would carry it.
        node->ParentChanged(node, target, target, ParentMode::kKeepWorld, &transfer.matrix);
        node->TransformChanged(node, 1);
        return;
    }
    node->SetParent(target, ParentMode::kKeepWorld, &transfer.matrix);
}

void Portal::Forget(Node* node) {
    Tracked* lists[2] = {tracked.Get(), nullptr};
    if (const Portal* other = OtherSide()) {
        // A shared list is taken once only. Both lists are searched because the node may be
        // recorded at either side, and the search below the node is skipped when neither holds an
        // entry.
        if (other->tracked != tracked) {
            lists[1] = other->tracked.Get();
        }
    }
    const bool watching = (lists[0] && !lists[0]->words.IsEmpty()) || (lists[1] && !lists[1]->words.IsEmpty());
    if (!node || !watching) {
        return;
    }
    for (Tracked* list : lists) {
        const int32_t at = list ? list->Find(node) : -1;
        if (at >= 0) {
            list->RemoveAt(at);
        }
    }
    // What lies below the node went with it: a container's kids, or the
    // kid nodes among a node's parts.
    if (node->IsA(Container::StaticClass())) {
        const Array<Ref<Node>> kids = static_cast<Container*>(node)->GetKids();
        for (int32_t i = kids.Count() - 1; i >= 0; --i) {
            Forget(kids[i]);
        }
        return;
    }
    const Array<Ref<Component>>& parts = node->Components();
    for (int32_t i = parts.Count() - 1; i >= 0; --i) {
        // A node can be listed among the parts without being a kid, as with parts shared by two
        // portals, so its parent decides whether it went along.
        if (parts[i]->HasFlags(ComponentFlag::kNode) && static_cast<Node*>(parts[i].Get())->GetParent() == node) {
            Forget(static_cast<Node*>(parts[i].Get()));
        }
    }
}

void Portal::ProcessCrossings() {
    Array<Crossing>& queue = CrossingQueue();
    for (int32_t i = queue.Count() - 1; i >= 0; --i) {
        if (i < queue.Count()) {
            // A copy, not a reference: it holds the portal and the node during the test, and stays
            // valid if the queue's storage moves because more crossings are appended. Entries
            // appended during this loop are not tested; the loop below drops them with the rest.
            const Crossing crossing = queue[i];
            crossing.portal->TestCrossing(crossing.node);
        }
    }
    // One at a time, each released after it left the queue: a node that dies
    // now finds the queue consistent.
    while (!queue.IsEmpty()) {
        const Crossing last = queue.Last();
        queue.SetCount(queue.Count() - 1);
    }
}

int32_t Portal::QueuedCrossings() {
    return CrossingQueue().Count();
}

void ApplyPortalCrossings() {
    Portal::ProcessCrossings();
}
