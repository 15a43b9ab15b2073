#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "scene/Node.h"

class Context;
class Light;

// The abstract node that holds kids: the scene's grouping and spatial
// partition node. Every concrete container supplies AddKid and RemoveKid, the
// list GetKids answers, and an Accept that offers its kids through
// Visitor::VisitContainer. Kids are read, written and copied through the list
// property "Kid" and the "Kids" element; the scene searches work on any
// container.
class Container : public Node {
public:
    // Adds the container flag.
    Container();
    // No context: a copy is listed for no frame.
    Container(const Container& other) : Node(other), boundsCentre(other.boundsCentre) {}
    // Leaves the update context that lists it.
    ~Container() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Kid" element i: the i-th kid (null out of range); "Kid" itself: the
    // kid count.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Writing: the properties, then the kids, as "Kid[i]" entries that differ
    // from a base's kids (a base with kids and no more than this container),
    // otherwise as one "Kids" list.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // "Kids": every node read is put under this container, in file order,
    // then the change is announced once.
    void Read(const String& name, ObjectStream* stream) override;
    // The container and its parts, then everything below it.
    void FindComponents(const Class* base, Array<Component*>& list) override;
    // A container taken out of the tree leaves its update context.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override = 0;
    void RemoveKid(Node* kid) override = 0;

    virtual void AddLight(Light* light);
    virtual void RemoveLight(Light* light);
    // The kid, or a node further down, of that name; null by default.
    virtual Node* Find(const String& name, Node* skip);
    // Every node below the container of the node class, or every node below
    // it (the container itself included) holding a part of the component
    // class; nothing for any other class.
    virtual void FindAll(const Class* base, Array<Node*>& nodes);
    // The kid list (shared, not copied, by containers that keep one).
    virtual Array<Ref<Node>> GetKids();
    // The kids in a list of their own, which stays as it is while kids come
    // and go (a shared kid list shrinks as each kid leaves).
    Array<Ref<Node>> CopyKids();
    // The container in which room views start: this one by default.
    virtual Container* StartRoom();
    // Detaches every kid, last to first.
    virtual void RemoveAllKids();
    // A kid's radius changed without a change being announced (a "Resize",
    // an icon's size): nothing by default.
    virtual void KidResized(Node* kid);
    // Between a hold and its release the container may leave its bounds
    // stale while kids move (each move would otherwise walk every kid); the
    // last release brings them up to date and announces a change as a move
    // would have. Holds nest. Nothing by default.
    virtual void HoldBounds() {}
    virtual void ReleaseBounds() {}

    // The nodes below the container whose names match the wildcard pattern
    // (letters compared ignoring case; an empty pattern matches every node).
    // The container itself is never listed; containers below it are listed
    // when they match and always walked into.
    Array<Node*> FindAll(const String& pattern);

    // The search of the list-based containers: the container itself when
    // its own name field is the name (case ignored), else the kids last to
    // first, but the skipped one: a container kid by its Find, any other by
    // its GetName.
    static Node* FindKidByName(Container* container, const String& name, const Array<Ref<Node>>& kids, Node* skip);

    // Takes the container off the update list that holds it.
    void LeaveContext();

    // The update context that lists the container for the coming frame.
    Context* context = nullptr;
    // The centre of the sphere around the kids; the radius is the node's.
    Vector boundsCentre = ZeroVector;
};

// The root container of the loaded scene; null when none is loaded.
Ref<Container>& CurrentWorld();

// The object at a path of names separated by '/' (or, in a path without any
// '/', by '\') below the root: a leading separator is dropped, a path
// without text gives the root, and a name below a node that is not a
// container gives null.
Object* FindByPath(Object* root, const String& path);
