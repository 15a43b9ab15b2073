/*
 * Supplies what containers share whatever way they store their kids: property access, reading and
 * writing of the kid list, searches, and the bookkeeping of which container updates a node. The
 * storage is reached through GetKids, Accept and Find, so the defaults here behave as an empty
 * container. A search builds a visitor and hands it to Accept; the visitor appends to the caller's
 * list, and its answer tells the walk whether to go below a container. The two Node methods near
 * the end move a node's update registration when it, or something above it, changes parent.
 */
#include "scene/Container.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/ObjectStream.h"
#include "scene/Context.h"
#include "scene/Visitor.h"

namespace {

// Null until StaticClass has registered the class, which is why GetProperty tests it before
// comparing.
PropertyInfo* kidInfo = nullptr;

// The first container from the node up through its parents.
Container* ContainerAtOrAbove(Node* node) {
    // The node itself counts, so a container passed in is its own answer; a null node gives null.
    for (; node; node = node->GetParent()) {
        if (Container* found = ObjectCast<Container>(node)) {
            return found;
        }
    }
    return nullptr;
}

// "Kid[i]".
String KidName(int32_t i) {
    String name = String::Wrap("Kid[");
    name.Append(String::FromDecimal(i));
    name.AppendChar(']');
    return name;
}

// Collects the nodes below a start container that a test accepts: it needs
// no parts of a node, and goes into every container.
class NodeCollector : public Visitor {
public:
    explicit NodeCollector(Array<Node*>& found_) : found(found_) {}

    bool VisitNode(Node* node) override {
        if (Wants(node)) {
            found.Append(node);
        }
        return false;
    }
    // The container is tested before anything below it, and is entered even when it was not
    // wanted, since nodes further down may be.
    bool VisitContainer(Container* container) override {
        VisitNode(container);
        return true;
    }

protected:
    virtual bool Wants(Node* node) const = 0;

private:
    // The caller's list, which is added to and never cleared. Its pointers are not counted.
    Array<Node*>& found;
};

// Nodes whose names match a pattern; never the start container.
class NameLister : public NodeCollector {
public:
    NameLister(Container* start_, const String& pattern_, Array<Node*>& found_)
        : NodeCollector(found_), start(start_), pattern(String::Copy(pattern_.Text(), pattern_.Length())) {}

protected:
    bool Wants(Node* node) const override {
        return node != start && (pattern.IsEmpty() || node->GetName().MatchWildcard(pattern.Text()));
    }

private:
    Container* start;
    // A copy of its own: MatchWildcard reads up to a NUL, which a wrapped
    // text need not have.
    String pattern;
};

// Nodes of a node class; never the start container.
class NodeLister : public NodeCollector {
public:
    NodeLister(Container* start_, const Class* base_, Array<Node*>& found_)
        : NodeCollector(found_), start(start_), base(base_) {}

protected:
    bool Wants(Node* node) const override { return node != start && node->IsA(base); }

private:
    Container* start;
    const Class* base;
};

// Nodes holding a part of a component class; the start container too.
class HolderLister : public NodeCollector {
public:
    HolderLister(const Class* base_, Array<Node*>& found_) : NodeCollector(found_), base(base_) {}

protected:
    // GetComponent looks at the node's own parts only, so a container is not listed for a part
    // that one of its kids holds.
    bool Wants(Node* node) const override { return node->GetComponent(base) != nullptr; }

private:
    const Class* base;
};

// Collects the parts of a class below a start container: each node and each
// container below it adds its own (a container searches below itself).
class ComponentLister : public Visitor {
public:
    ComponentLister(Container* start_, const Class* base_, Array<Component*>& found_)
        : start(start_), base(base_), found(found_) {}

    bool VisitNode(Node* node) override {
        node->FindComponents(base, found);
        return false;
    }
    bool VisitContainer(Container* container) override {
        // The start's own parts were added by Container::FindComponents before the walk; calling
        // it again here would start the same search without end.
        if (container == start) {
            return true;
        }
        container->FindComponents(base, found);
        // The call above has already searched everything below this container, so entering it as
        // well would list those parts twice.
        return false;
    }

private:
    Container* start;
    const Class* base;
    Array<Component*>& found;
};

}  // namespace

Container::Container() {
    flags |= ComponentFlag::kContainer;
}

Container::~Container() {
    // Keeps the context from listing a container that no longer exists.
    LeaveContext();
}

Class* Container::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Container", sizeof(Container), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        kidInfo = new PropertyInfo("Kid", PropertyType::kObjectList,
                                   F::kTransient | F::kElsewhere | F::kElementwise | F::kSetter | F::kGetter, 0,
                                   &record, Node::StaticClass());
    }
    return &record;
}

intptr_t Container::GetProperty(const Property& handle, intptr_t* word) {
    const PropertyInfo* info = handle.info;
    if (info && kidInfo && info->SameAs(kidInfo)) {
        return GetKids().Count();
    }
    if (info && kidInfo && info->owner && info->owner->SameAs(kidInfo) && handle.IsElement()) {
        const Array<Ref<Node>> kids = GetKids();
        const int32_t i = handle.ElementIndex();
        // With three kids, index 2 gives the last one and index 3 gives null. The cast to Object
        // comes before the integer one, so that the word holds the address of the Object, as a
        // reader of an object property expects.
        return i >= 0 && i < kids.Count() ? reinterpret_cast<intptr_t>(static_cast<Object*>(kids[i].Get())) : 0;
    }
    return Node::GetProperty(handle, word);
}

void Container::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    Node::Serialise(stream, prototype, description);
    // Only writing goes on from here; when reading, the kids arrive through Read.
    if (!stream || !stream->IsWriting()) {
        return;
    }
    const Array<Ref<Node>> kids = GetKids();
    const int32_t count = kids.Count();
    if (count == 0) {
        return;
    }
    Container* base = ObjectCast<Container>(prototype);
    const Array<Ref<Node>> baseKids = base && base != this ? base->GetKids() : Array<Ref<Node>>();
    const int32_t baseCount = baseKids.Count();
    // Single entries can replace or add a kid but cannot take one away, so they serve only when
    // the base has no more kids than this container. With base kids A, B and own kids A, C, D, the
    // entries are Kid[1] = C and Kid[2] = D; against a base of four kids the whole list is
    // written.
    if (baseCount > 0 && baseCount <= count) {
        for (int32_t i = 0; i < count; ++i) {
            Node* theirs = i < baseCount ? baseKids[i].Get() : nullptr;
            if (kids[i].Get() != theirs) {
                stream->WriteObjectProperty(KidName(i), kids[i], 0, theirs);
            }
        }
        return;
    }
    Array<Ref<Object>> objects;
    for (const Ref<Node>& kid : kids) {
        objects.Append(Ref<Object>(kid.Get()));
    }
    stream->WriteObjectList(String::Wrap("Kids"), objects, 0);
}

void Container::Read(const String& name, ObjectStream* stream) {
    if (!name.EqualsText("Kids")) {
        Node::Read(name, stream);
        return;
    }
    // Holds a count on each object read until its new parent has taken it.
    Array<Ref<Object>> objects;
    stream->Read(objects);
    for (const Ref<Object>& object : objects) {
        // Null entries and objects that are not nodes are skipped without stopping the rest.
        if (object && object->IsA(Node::StaticClass())) {
            static_cast<Node*>(object.Get())->SetParent(this, ParentMode::kKeepLocal, nullptr);
        }
    }
    ComponentChanged(this, ChangeReason::kBodyMoved);
}

void Container::FindComponents(const Class* base, Array<Component*>& list) {
    Compound::FindComponents(base, list);
    ComponentLister lister(this, base, list);
    Accept(lister);
}

void Container::KidResized(Node*) {}

void Container::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    // Only the container's own removal counts. A move to another parent, or a change further up
    // the tree, keeps the context.
    if (node == this && !newParent) {
        LeaveContext();
    }
}

void Container::AddLight(Light*) {}

void Container::RemoveLight(Light*) {}

Node* Container::Find(const String&, Node*) {
    return nullptr;
}

void Container::FindAll(const Class* base, Array<Node*>& nodes) {
    if (!base) {
        return;
    }
    // Node classes must be tested first: Node derives from Component, so the second test would
    // accept them too and search for parts instead of nodes.
    if (base->IsA(Node::StaticClass())) {
        NodeLister lister(this, base, nodes);
        Accept(lister);
    } else if (base->IsA(Component::StaticClass())) {
        HolderLister lister(base, nodes);
        Accept(lister);
    }
}

Array<Ref<Node>> Container::GetKids() {
    return Array<Ref<Node>>();
}

Array<Ref<Node>> Container::CopyKids() {
    // Appending one by one gives the result a buffer of its own; returning GetKids directly could
    // hand out the list that shrinks.
    Array<Ref<Node>> copy;
    for (const Ref<Node>& kid : GetKids()) {
        copy.Append(kid);
    }
    return copy;
}

Container* Container::StartRoom() {
    return this;
}

void Container::RemoveAllKids() {
    const Array<Ref<Node>> kids = GetKids();
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        // The list may be the container's own, shrinking as kids leave.
        if (i < kids.Count()) {
            // The counted reference keeps the kid alive through SetParent, which may drop the
            // list's reference, possibly the last.
            Ref<Node> kid = kids[i];
            kid->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        }
    }
}

Array<Node*> Container::FindAll(const String& pattern) {
    Array<Node*> found;
    NameLister lister(this, pattern, found);
    Accept(lister);
    return found;
}

Node* Container::FindKidByName(Container* container, const String& name, const Array<Ref<Node>>& kids, Node* skip) {
    if (container->name.EqualsNoCase(name)) {
        return container;
    }
    // Going backwards, the later of two kids with the same name is found first.
    for (int32_t i = kids.Count() - 1; i >= 0; --i) {
        Node* kid = kids[i];
        if (!kid || kid == skip) {
            continue;
        }
        if (Container* inner = ObjectCast<Container>(kid)) {
            // A container kid's own name is not compared here; its Find has to do that, as the
            // test at the top does for this container. Passing this container as the one to skip
            // keeps the inner search from turning straight back into it.
            if (Node* found = inner->Find(name, container)) {
                return found;
            }
        } else if (kid->GetName().EqualsNoCase(name)) {
            return kid;
        }
    }
    return nullptr;
}

void Container::LeaveContext() {
    if (context) {
        context->Leave(this);
    }
}

void Node::ChangeUpdateContainer(Node* node, Node* newParent, Node* formerParent) {
    if (newParent == formerParent) {
        return;
    }
    Container* former = ContainerAtOrAbove(formerParent);
    Container* next = ContainerAtOrAbove(newParent);
    // A move between two parents under the same container changes nothing. Otherwise a node
    // entering the tree has no former container and is only registered, and one leaving it has no
    // next and is only unregistered.
    if (former == next) {
        return;
    }
    if (former) {
        former->UnregisterForUpdate(node, nullptr);
    }
    if (next) {
        next->RegisterForUpdate(node, nullptr);
    }
}

// Walks from this node's parent up to and including the moved node. A container met on the way
// remains the nearest one above this node, whatever happens higher up, so the registration stands.
// With none on the way, the nearest is found from the moved node's parents, and those are passed
// on.
void Node::FollowUpdateContainer(Node* moved, Node* newParent, Node* formerParent) {
    for (Node* between = moved == this ? nullptr : parent; between;
         between = between == moved ? nullptr : between->GetParent()) {
        if (between->IsA(Container::StaticClass())) {
            return;
        }
    }
    ChangeUpdateContainer(this, newParent, formerParent);
}

Ref<Container>& CurrentWorld() {
    // Made on the first call, so code running during static initialisation can use it too. Callers
    // assign through the reference to change the world.
    static Ref<Container> world;
    return world;
}

Object* FindByPath(Object* root, const String& path) {
    Object* current = root;
    String rest = path;
    while (!rest.IsEmpty() && current) {
        // The separator is chosen afresh for what is left of the path: "a/b\c" is split at the
        // slash first, then "b\c" at the backslash.
        int32_t separator = rest.Find("/");
        if (separator < 0) {
            separator = rest.Find("\\");
        }
        // Drops one separator per round, so a doubled one, as in "a//b", is passed over too.
        if (separator == 0) {
            rest = rest.SubString(1, rest.Length());
            continue;
        }
        Container* container = ObjectCast<Container>(current);
        if (separator < 0) {
            return container ? container->Find(rest, nullptr) : nullptr;
        }
        // For "hall/lamp" the separator is at 4: "hall" is looked up here and "lamp" in the next
        // round, as the last name. After a trailing separator nothing is left, and the node just
        // found is the answer. A failed lookup makes current null and ends the loop.
        current = container ? container->Find(rest.SubString(0, separator), nullptr) : nullptr;
        rest = rest.SubString(separator + 1, rest.Length());
    }
    return current;
}
