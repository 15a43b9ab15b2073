#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/VoxelContainer.h"

class Portal;

// One room of a scene divided by portals: a voxel container that also keeps
// the list of its portal kids, which the camera follows into the
// neighbouring rooms, and of its background kids, which are shown only while
// the camera sees their front.
class Room : public VoxelContainer {
public:
    // Lit by the current light set.
    Room();
    // An empty room with the source's radius limit and no light set: Copy
    // adds the kids.
    Room(const Room& other);
    // Lets the portals go of their other sides (a linked pair would keep
    // itself alive) and of the kids they watch.
    ~Room() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The background kids face the camera or hide, then the voxel
    // container draws.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // A new portal kid is listed with the portals, a new kid flagged
    // "Background" with the background kids.
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    // The kid leaves both lists, whatever its flags say now, and the portals
    // stop watching it.
    void RemoveKid(Node* kid) override;

    const Array<Ref<Node>>& Portals() const { return portals; }
    const Array<Node*>& BackgroundKids() const { return backgroundKids; }

private:
    Array<Ref<Node>> portals;
    // Not counted: the kid list holds them.
    Array<Node*> backgroundKids;
};

// The container of a scene divided into rooms: its kids are its rooms, and
// any other node put into it lands in its last room. The camera starts its
// views in the first room.
class Roomiverse : public Container {
public:
    Roomiverse() = default;
    // The node and container parts, and a list of its own holding the same
    // rooms: the rooms themselves are not copied.
    Roomiverse(const Roomiverse& other);
    ~Roomiverse() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Offered to every room, last to first, then to the node itself.
    int32_t Receive(Message* message) override;
    // The container, then (when it goes into it) every room, last to first.
    void Accept(Visitor& visitor) override;
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override;
    // Only rooms are found: other nodes live in rooms and leave there.
    void RemoveKid(Node* kid) override;
    // To the first room; nothing without rooms.
    void AddLight(Light* light) override;
    void RemoveLight(Light* light) override;
    // Its own name (case counts), else the rooms' searches, last to first.
    Node* Find(const String& name, Node* skip) override;
    // The rooms list itself.
    Array<Ref<Node>> GetKids() override;
    // The first room, or null.
    Container* StartRoom() override;

    // The container that took the kid: the Roomiverse for a room, a room
    // for any other node (the last one, made when there is none), null for
    // the Roomiverse itself.
    Container* Place(Node* kid, int32_t mode, const Matrix* transfer);

    const Array<Ref<Node>>& Rooms() const { return rooms; }

private:
    // Not parented: a room's parent link stays as it was.
    Array<Ref<Node>> rooms;
};
