/*
 * Keeps a container's kids in a list and carries messages, drawing, collision and ray casts to
 * them, last to first, leaving out kids whose bounding spheres or flags rule them out. Two caches
 * hang on that list: the bounds record, from which centre and radius come, and the sweep used by
 * collision passes. Whatever adds, removes, moves or resizes a kid must tell both before anyone
 * relies on them again. Kids may change the list while they are being called, so the walks check
 * each place anew or work on a snapshot. Each frame the registered entries are updated first and
 * the physics world is stepped after them.
 */
#include "scene/ListContainer.h"

#include <cmath>

#include "core/RayQuery.h"
#include "scene/DiscreteCollider.h"
#include "object/ClassOrder.h"
#include "scene/Physics.h"
#include "scene/Renderer.h"
#include "scene/RoomView.h"
#include "scene/Visitor.h"

namespace {

constexpr float kEpsilon = 5e-8f;

// How far the kid reaches from the world origin.
float Reach(const Node* kid) {
    // A kid of radius 2 at (3, 4, 0) reaches 5 + 2 = 7.
    return kid->radius + std::sqrt(kid->WorldPosition().LengthSquared());
}

bool Matches(const Renderer& renderer, const Node* kid) {
    const uint32_t bits = kid->flags & 0xFFFFu;
    // One shared bit is enough for anyOfMask, while allOfMask must be covered whole. Bits 0x5 pass
    // with masks 0x4 and 0x1, but fail when allOfMask is 0x3; an anyOfMask of 0 lets nothing
    // through.
    return (bits & renderer.anyOfMask) && (bits & renderer.allOfMask) == renderer.allOfMask;
}

}  // namespace

ListContainer::ListContainer() {
    lights.AddRef();
    AdoptByCurrentWorld();
}

ListContainer::ListContainer(const ListContainer& other) : Container(other) {
    lights.AddRef();
    AdoptByCurrentWorld();
}

void ListContainer::AdoptByCurrentWorld() {
    // The container steps its world and keeps a link to it, so the world
    // must outlive it even when a newer world is made current.
    if (Physics* world = AdoptingWorld()) {
        world->Adopt(this);
        world->AddRef();
        adopter = world;
    }
}

ListContainer::~ListContainer() {
    if (Physics* world = AdoptingWorld()) {
        world->Disown(this);
    }
    if (adopter) {
        if (physics == adopter) {
            adopter->Disown(this);
        }
        Physics* world = adopter;
        // The link is cleared before Release, which may destroy the world.
        adopter = nullptr;
        world->Release();
    }
    // Kids that outlive the container (held elsewhere) must not keep a link
    // to it.
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        if (kids[i]->GetParent() == this) {
            kids[i]->parent = nullptr;
        }
    }
}

Class* ListContainer::StaticClass() {
    return ClassRecordOf<ListContainer>("Container", Container::StaticClass(), &ListContainer::Create, &ListContainer::CreateCopy);
}

Object* ListContainer::Create() {
    return new ListContainer();
}

Object* ListContainer::CreateCopy(const Object*) {
    return new ListContainer();
}

Object* ListContainer::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Object* made = Node::Copy(map, copyFlags, copy);
    // Without a new node to put them under, the kids are not copied.
    if (!made || made == this || !made->IsA(Node::StaticClass())) {
        return made;
    }
    Node* target = static_cast<Node*>(made);
    for (int32_t i = 0; i < kids.Count(); ++i) {
        Object* kidCopy = kids[i]->Copy(map, copyFlags, nullptr);
        if (kidCopy && kidCopy->IsA(Node::StaticClass())) {
            static_cast<Node*>(kidCopy)->SetParent(target, ParentMode::kKeepLocal, nullptr);
        }
    }
    return made;
}

int32_t ListContainer::Receive(Message* message) {
    // Its own counted copy: a kid's Receive may remove, destroy or add kids.
    const Array<Ref<Node>>& listed = kids.Entries();
    Array<Ref<Node>> snapshot;
    snapshot.Reserve(listed.Length());
    for (const Ref<Node>& kid : listed) {
        snapshot.Append(kid);
    }
    // A kid may drop the last reference to this container, which is still needed for the parent
    // test and for Node::Receive after the loop.
    KeepAlive self(this);
    for (int32_t i = snapshot.Count() - 1; i >= 0; --i) {
        Node* kid = snapshot[i];
        if (kid && kid->GetParent() == this) {
            kid->Receive(message);
        }
    }
    return Node::Receive(message);
}

bool ListContainer::Update() {
    updates.Walk([](Component* entry) { entry->Update(); });
    // Stepped after the entries, so that the world sees what they changed this frame.
    if (physics) {
        physics->Update();
    }
    return true;
}

void ListContainer::Draw(Renderer& renderer, const Matrix& world) {
    // The handle points at a member. When it lets go, the count falls back to the reference taken
    // in the constructor and not to zero.
    renderer.BeginGroup(Ref<Object>(&lights));
    const RoomView* view = renderer.roomView;
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        // Drawing a kid may have shortened the list since the loop took its count.
        if (i >= kids.Count()) {
            continue;
        }
        Node* kid = kids[i];
        if (!Matches(renderer, kid) || (view && !view->Contains(kid->WorldPosition(), kid->radius))) {
            continue;
        }
        kid->Draw(renderer, world);
    }
}

void ListContainer::Collide(Node*, DiscreteCollider& collider, Node* from, const Ref<Component>*, int32_t) {
    Node* moving = collider.moving;
    if (!moving) {
        return;
    }
    const Vector centre = moving->WorldPosition();
    // A pass that brings many bodies to many kids asks only the kids near
    // each; the kids it skips are those whose spheres miss the body's.
    if (collider.pass && sweep.Ready(collider.pass, kids)) {
        for (const int32_t i : sweep.Near(centre, collider.radius)) {
            if (i < kids.Count()) {
                CollideKid(kids[i], collider, from, centre);
            }
        }
        // Until this call Ready answers false, so a Collide nested in the loop takes the plain
        // walk and leaves the array being read alone. Without it later queries would be refused
        // the sweep too.
        sweep.Done();
        return;
    }
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        if (i < kids.Count()) {
            CollideKid(kids[i], collider, from, centre);
        }
    }
}

void ListContainer::CollideKid(Node* kid, DiscreteCollider& collider, const Node* from, const Vector& centre) {
    Node* moving = collider.moving;
    if (kid == from || kid == moving || !(kid->flags & collider.flagsMask)) {
        return;
    }
    collider.other = kid;
    const float reach = kid->radius + collider.radius;
    // Squares are compared to spare the root. Radii 2 and 3 give a reach of 5, so the kid is met
    // while the squared distance is below 25; spheres that just touch at 25 are passed over.
    if (reach * reach > (kid->WorldPosition() - centre).LengthSquared()) {
        kid->Collide(moving, collider, kid->GetParent(), nullptr, 0);
    }
}

bool ListContainer::IsRayCandidate(const RayQuery& query, const Node* node) {
    if (!(node->flags & query.mask)) {
        return false;
    }
    if ((query.options & RayQuery::kSkipBodies) && node->physics) {
        return false;
    }
    // Solves a*t*t + b*t + c = 0 for where the ray enters the sphere. With the origin at 0,
    // direction (1, 0, 0) and a sphere of radius 2 at (10, 0, 0), c = 96, b = -20, a = 1 and disc
    // = 16, so it enters at t = (20 - 4) / 2 = 8. A positive b means the sphere lies behind.
    const Vector d = query.origin - node->WorldPosition();
    const float r = node->radius;
    const float c = d.LengthSquared() - r * r;
    if (c <= 0.0f) {
        return true;
    }
    const Vector& direction = query.direction;
    const float b = 2.0f * d.Dot(direction);
    const float a = direction.LengthSquared();
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f || b > 0.0f || b * b < disc) {
        return false;
    }
    // Tests whether the entry comes before query.distance without taking a root. In the example a
    // distance of 9 gives ahead = -2, and 16 > 4 keeps the node; a distance of 5 gives -10, and 16
    // > 100 fails.
    const float ahead = b + 2.0f * a * query.distance;
    return ahead >= 0.0f || disc > ahead * ahead;
}

bool ListContainer::RayCast(const RayQuery&, RayQuery& query) {
    bool hit = false;
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        if (i < kids.Count() && IsRayCandidate(query, kids[i])) {
            // The call stands before the "or", so an earlier hit does not keep this kid from being
            // asked. All kids share one query, so a nearer hit recorded in it prunes those still
            // to come.
            hit = kids[i]->RayCast(query, query) || hit;
        }
    }
    return hit;
}

void ListContainer::KidBoundsBelow(Vector& min, Vector& max, float limit) const {
    BoundsRecord::Box(kids, limit, min, max);
}

void ListContainer::KidBounds(Vector& min, Vector& max) const {
    KidBoundsBelow(min, max, INFINITY);
}

void ListContainer::ComputeVolume() {
    boundsStale = false;
    bounds.Rebuild(kids, WorldPosition());
    boundsCentre = bounds.Centre();
    radius = bounds.Reach() * world.scale;
}

void ListContainer::UpdateVolume(Component*) {
    if (!bounds.IsValid()) {
        if (boundsHeld > 0) {
            // Centre and radius stay as they were until the last hold is released.
            boundsStale = true;
        } else {
            ComputeVolume();
        }
        return;
    }
    boundsCentre = bounds.Centre();
    radius = bounds.Reach() * world.scale;
}

void ListContainer::ReleaseBounds() {
    // Holds nest: only the release that brings the count to zero goes on, and only if an update
    // was put off meanwhile. A release without a hold does nothing.
    if (boundsHeld <= 0 || --boundsHeld > 0 || !boundsStale) {
        return;
    }
    const float before = radius;
    ComputeVolume();
    // What a change of a kid tells the parent once the volume is computed
    // (see Node::ComponentChanged).
    Node* above = GetParent();
    if (!above) {
        return;
    }
    // A larger change is announced in full. A smaller one only reaches the parent's bounds record,
    // so that it does not keep an outdated radius; an equal radius tells nobody.
    if (std::fabs(radius - before) > 5e-8f) {
        above->ComponentChanged(this, ChangeReason::kKidMoved);
    } else if (radius != before && above->HasFlags(ComponentFlag::kContainer)) {
        static_cast<Container*>(above)->KidResized(this);
    }
}

bool ListContainer::ComponentChanged(Component* component, int32_t reason) {
    sweep.Forget();
    // The kNode flag is tested before the cast, as parts report here too. Only a direct kid
    // touches the record, and it must do so before Node::ComponentChanged has the volume updated.
    if (component && component != this && component->HasFlags(ComponentFlag::kNode) &&
        static_cast<Node*>(component)->GetParent() == this) {
        bounds.Moved(static_cast<Node*>(component));
    }
    return Node::ComponentChanged(component, reason);
}

void ListContainer::KidResized(Node* kid) {
    bounds.Moved(kid);
    sweep.Forget();
}

void ListContainer::Accept(Visitor& visitor) {
    if (visitor.VisitContainer(this)) {
        kids.Walk([&visitor](Node* kid) { kid->Accept(visitor); });
    }
}

bool ListContainer::Admit(Node* kid, bool& listed) {
    listed = false;
    if (!kid) {
        return false;
    }
    if (kid->GetParent() == this && kids.IndexOf(kid) >= 0) {
        listed = true;
        return true;
    }
    // A container under itself (or under one of its kids) would make every
    // walk endless: Node::AddKid refuses it, and says so, before the kid is
    // listed here.
    for (const Node* above = this; above; above = above->GetParent()) {
        if (above == kid) {
            return Node::AddKid(kid, ParentMode::kKeepLocal, nullptr, false);
        }
    }
    return true;
}

void ListContainer::List(Node* kid) {
    kids.Append(kid);
    bounds.Moved(kid);
}

void ListContainer::GrowFor(Node* kid) {
    if (Reach(kid) >= radius + kEpsilon) {
        // Passing the container itself keeps ComponentChanged from noting a moved kid in the
        // record.
        ComponentChanged(this, ChangeReason::kBodyMoved);
    }
}

bool ListContainer::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool) {
    bool listed = false;
    if (!Admit(kid, listed)) {
        return false;
    }
    if (listed) {
        return true;
    }
    // Listed before the node takes the kid, so that changes reported on the way in find it among
    // the kids.
    List(kid);
    sweep.Forget();
    Node::AddKid(kid, mode, transfer, false);
    // Its volume may have been computed on the way in.
    bounds.Moved(kid);
    GrowFor(kid);
    return true;
}

void ListContainer::RemoveKid(Node* kid) {
    if (!kid) {
        return;
    }
    // Alive until its bounds have been read.
    KeepAlive held(kid);
    // The list may hold the last reference, yet the kid is read again below. Its parent link is
    // not touched here.
    if (!kids.Remove(kid)) {
        return;
    }
    sweep.Forget();
    bounds.Left(kid);
    if (Reach(kid) > radius - kEpsilon) {
        ComponentChanged(this, ChangeReason::kBodyMoved);
    }
}

// A part registered through its node (a body, a waiting script) is what
// gets the update, not the node that passed the request on.
void ListContainer::RegisterForUpdate(Node* node, Component* component) {
    Component* entry = component ? component : node;
    if (entry) {
        updates.Append(entry);
    }
}

void ListContainer::UnregisterForUpdate(Node* node, Component* component) {
    // The same choice as in RegisterForUpdate, so both calls must be given the same pair for the
    // entry to be found.
    Component* entry = component ? component : node;
    KeepAlive held(entry);
    updates.Remove(entry);
}

void ListContainer::AddLight(Light* light) {
    lights.Add(light);
}

void ListContainer::RemoveLight(Light* light) {
    lights.Remove(light);
}

Node* ListContainer::Find(const String& name, Node* skip) {
    return FindKidByName(this, name, kids.Entries(), skip);
}

Array<Ref<Node>> ListContainer::GetKids() {
    return kids.Entries();
}
