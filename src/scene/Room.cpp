/*
 * Keeps lists of a room's portals and background kids beside the container's own kids, and groups
 * rooms under one container that forwards messages, visitors, searches and lights to them. Adding
 * or removing a kid updates a room's lists, and removal also makes the remaining portals stop
 * watching it. Drawing settles the background kids' visible flags before the base container draws.
 * The outer container lists rooms itself and hands other nodes to its last room, while lights go
 * to the first.
 */
#include "scene/Room.h"

#include "object/ClassOrder.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Message.h"
#include "scene/Portal.h"
#include "scene/Visitor.h"

namespace {

// Takes one entry out of a list: the last entry goes, else the first
// occurrence from the front takes the last entry's place. An emptied list
// gives its buffer back. False when the entry is not listed.
template <class T>
bool TakeOut(Array<T>& list, const Node* entry) {
    const int32_t n = list.Count();
    int32_t place = -1;
    if (n > 0 && list[n - 1] == entry) {
        place = n - 1;
    } else {
        for (int32_t i = 0; i < n && place < 0; ++i) {
            if (list[i] == entry) {
                place = i;
            }
        }
    }
    if (place < 0) {
        return false;
    }
    // Filling the gap from the end changes the order: taking A from A, B, C leaves C, B. For rooms
    // this also changes which one is first.
    if (place != n - 1) {
        list[place] = list[n - 1];
    }
    list.SetCount(n - 1);
    if (n == 1) {
        list.Clear();
    }
    return true;
}

Portal* AsPortal(const Ref<Node>& node) {
    return static_cast<Portal*>(node.Get());
}

}  // namespace

// Rooms.

Room::Room() {
    AddLight(LightSet::Current());
}

Room::Room(const Room& other) : VoxelContainer(other) {}

Room::~Room() {
    // The portals' lists of watched nodes may be shared with portals in
    // other rooms, which outlive the kids about to go.
    for (int32_t p = portals.Count() - 1; p >= 0; --p) {
        for (int32_t i = kids.Count() - 1; i >= 0; --i) {
            AsPortal(portals[p])->Forget(kids[i]);
        }
    }
    // Linked portals hold counted references to each other, so a pair left linked could keep
    // itself alive after the room is gone.
    for (int32_t p = portals.Count() - 1; p >= 0; --p) {
        AsPortal(portals[p])->Unlink();
    }
    backgroundKids.Clear();
    portals.Clear();
}

Class* Room::StaticClass() {
    return ClassRecordOf<Room>("Room", VoxelContainer::StaticClass(), &Room::Create, &Room::CreateCopy);
}

Object* Room::Create() {
    return new Room();
}

Object* Room::CreateCopy(const Object* source) {
    return new Room(*static_cast<const Room*>(source));
}

void Room::Draw(Renderer& renderer, const Matrix& matrix) {
    if (const Camera* camera = CurrentCamera()) {
        const Vector eye = camera->current.eye;
        for (int32_t i = backgroundKids.Count() - 1; i >= 0; --i) {
            Node* kid = backgroundKids[i];
            const Vector toKid = kid->WorldPosition() - eye;
            // With the eye at the origin and a kid at z 5, a z axis of (0, 0, 1) gives 5 and shows
            // the kid, while (0, 0, -1) gives -5 and hides it. The slightly negative limit keeps
            // an edge-on kid visible despite rounding.
            if (toKid.Dot(kid->WorldMatrix().Row(2)) > -5e-8f) {
                kid->flags |= ComponentFlag::kVisible;
            } else {
                kid->flags &= ~ComponentFlag::kVisible;
            }
        }
    }
    VoxelContainer::Draw(renderer, matrix);
}

bool Room::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    // Must be worked out before the base call: afterwards a new kid would look already held and
    // miss both lists.
    const bool listed = kid && kid->GetParent() == this && kids.IndexOf(kid) >= 0;
    if (!VoxelContainer::AddKid(kid, mode, transfer, put)) {
        return false;
    }
    // A kid held already is listed already.
    if (listed) {
        return true;
    }
    if (kid->IsA(Portal::StaticClass())) {
        portals.Append(Ref<Node>(kid));
    }
    if (kid->HasFlags(ComponentFlag::kBackground)) {
        backgroundKids.Append(kid);
    }
    return true;
}

void Room::RemoveKid(Node* kid) {
    if (!kid) {
        return;
    }
    // The lists may hold the last reference to a portal.
    KeepAlive held(kid);
    TakeOut(portals, kid);
    // Looked for whatever the kid's flags say now: data may have cleared
    // "Background" since the kid came, and the list must not keep it.
    TakeOut(backgroundKids, kid);
    // A departing portal is off the list by now, so only the others are told. Their tracked words
    // are plain addresses that keep no node alive.
    for (int32_t p = portals.Count() - 1; p >= 0; --p) {
        AsPortal(portals[p])->Forget(kid);
    }
    VoxelContainer::RemoveKid(kid);
}

// The Roomiverse.

Roomiverse::Roomiverse(const Roomiverse& other) : Container(other) {
    // The copy refers to the same rooms; they are not cloned.
    for (const Ref<Node>& room : other.rooms) {
        rooms.Append(room);
    }
}

Class* Roomiverse::StaticClass() {
    return ClassRecordOf<Roomiverse>("Roomiverse", Container::StaticClass(), &Roomiverse::Create, &Roomiverse::CreateCopy);
}

Object* Roomiverse::Create() {
    return new Roomiverse();
}

Object* Roomiverse::CreateCopy(const Object* source) {
    return new Roomiverse(*static_cast<const Roomiverse*>(source));
}

int32_t Roomiverse::Receive(Message* message) {
    KeepAlive self(this);
    for (int32_t i = rooms.Count() - 1; i >= 0; --i) {
        // Receiving may take rooms out, so the index is checked again and the room is held during
        // the call. If three rooms shrink to one at index 2, index 1 is skipped and 0 is still
        // reached.
        if (i < rooms.Count()) {
            const Ref<Node> room = rooms[i];
            room->Receive(message);
        }
    }
    return Node::Receive(message);
}

void Roomiverse::Accept(Visitor& visitor) {
    if (!visitor.VisitContainer(this)) {
        return;
    }
    for (int32_t i = rooms.Count() - 1; i >= 0; --i) {
        if (i < rooms.Count()) {
            const Ref<Node> room = rooms[i];
            room->Accept(visitor);
        }
    }
}

Container* Roomiverse::Place(Node* kid, int32_t, const Matrix*) {
    if (!kid || kid == this) {
        return nullptr;
    }
    if (kid->IsA(Room::StaticClass())) {
        rooms.Append(Ref<Node>(kid));
        return this;
    }
    // A node that is not a room needs one to live in, so the first such node creates it.
    if (rooms.IsEmpty()) {
        Room* made = new Room();
        rooms.Append(Ref<Node>(made));
        made->MakeUniqueName();
    }
    Container* last = static_cast<Container*>(rooms.Last().Get());
    // The caller's mode and transfer are not used here; the kid is added with its local placement
    // kept.
    return last->AddKid(kid, ParentMode::kKeepLocal, nullptr, false) ? last : nullptr;
}

bool Roomiverse::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool) {
    return Place(kid, mode, transfer) != nullptr;
}

void Roomiverse::RemoveKid(Node* kid) {
    const Ref<Node> held(kid);
    TakeOut(rooms, kid);
}

void Roomiverse::AddLight(Light* light) {
    // Without rooms the light is ignored, and nothing remembers it for a room added later.
    if (!rooms.IsEmpty()) {
        static_cast<Container*>(rooms[0].Get())->AddLight(light);
    }
}

void Roomiverse::RemoveLight(Light* light) {
    if (!rooms.IsEmpty()) {
        static_cast<Container*>(rooms[0].Get())->RemoveLight(light);
    }
}

Node* Roomiverse::Find(const String& text, Node* skip) {
    if (name.Equals(text)) {
        return this;
    }
    for (int32_t i = rooms.Count() - 1; i >= 0; --i) {
        Node* room = rooms[i];
        if (room == skip) {
            continue;
        }
        if (Node* found = static_cast<Container*>(room)->Find(text, this)) {
            return found;
        }
    }
    return nullptr;
}

Array<Ref<Node>> Roomiverse::GetKids() {
    return rooms;
}

Container* Roomiverse::StartRoom() {
    return rooms.IsEmpty() ? nullptr : static_cast<Container*>(rooms[0].Get());
}
