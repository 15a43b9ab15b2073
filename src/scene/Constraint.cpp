/*
 * Keeps a constraint in step with the two nodes it ties and with the bodies that govern them.
 * SetEnd stores a node and adds the constraint to it as a component; the node's Attach and Detach
 * calls then list it with the node's body or take it off, and SetPhysics follows later changes of
 * body. The temporal kind skips the component route: LinkEnds enters it straight into the bodies'
 * lists or counts a node without a body, and Expire undoes exactly that.
 */
#include "scene/Constraint.h"

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

PropertyInfo* nodeInfo = nullptr;

// The end index a handle of "Node" names: -1 for the list, -2 for another
// property.
int32_t NodeIndex(const Property& handle) {
    if (handle.Is(nodeInfo)) {
        return -1;
    }
    // An element handle has an info of its own whose owner is the list's, so "Node" is recognised
    // through the owner here.
    if (handle.info && handle.info->owner && handle.info->owner->SameAs(nodeInfo) && handle.IsElement()) {
        return handle.ElementIndex();
    }
    return -2;
}

// Both helpers wake the body, since gaining or losing a constraint can set a resting body moving.
void ListIn(Physics* body, Constraint* constraint) {
    body->ListConstraint(constraint);
    body->Wake();
}

void UnlistFrom(Physics* body, Constraint* constraint) {
    body->UnlistConstraint(constraint);
    body->Wake();
}

}  // namespace

Constraint::Constraint(uint32_t type_) : type(type_) {
    flags |= kActive;
}

Constraint::Constraint(const Constraint& other) : Component(other), type(other.type) {}

Class* Constraint::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Constraint", sizeof(Constraint), Component::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        record.SetCategory("Physics");
        nodeInfo = new PropertyInfo("Node", PropertyType::kObject | PropertyType::kArray,
                                    F::kGetter | F::kSetter | F::kElementwise | F::kByReference, 0, &record,
                                    Node::StaticClass());
    }
    return &record;
}

void Constraint::SetProperty(const Property& handle, const void* value) {
    const int32_t index = NodeIndex(handle);
    if (index >= 0) {
        Object* given = *static_cast<Object* const*>(value);
        // Null passes and empties the end. An object that is not a node is ignored, yet the
        // property still counts as handled here.
        if (!given || given->IsA(Node::StaticClass())) {
            SetEnd(index, static_cast<Node*>(given));
        }
        return;
    }
    if (index == -1) {
        // The count is always two.
        return;
    }
    Component::SetProperty(handle, value);
}

intptr_t Constraint::GetProperty(const Property& handle, intptr_t* word) {
    const int32_t index = NodeIndex(handle);
    if (index >= 0) {
        return reinterpret_cast<intptr_t>(static_cast<Object*>(GetEnd(index)));
    }
    if (index == -1) {
        return 2;
    }
    return Component::GetProperty(handle, word);
}

Object* Constraint::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Object* made = Component::Copy(map, copy ? copyFlags : copyFlags | CopyFlag::kReal, copy);
    // When the result is this constraint itself nothing was duplicated, and its ends must stay as
    // they are.
    if (!made || made == this) {
        return made;
    }
    Constraint* twin = static_cast<Constraint*>(made);
    Node* ends[2] = {a, b};
    for (int32_t i = 0; i < 2; ++i) {
        if (!ends[i]) {
            continue;
        }
        // An end already copied is reused, so the twin ties the copies together and not a copy to
        // an original.
        Object* end = map.Find(ends[i]);
        if (!end) {
            // An end outside what is being copied comes along.
            end = ends[i]->Copy(map, copyFlags, nullptr);
        }
        if (end && end->IsA(Node::StaticClass())) {
            twin->SetEnd(i, static_cast<Node*>(end));
        }
    }
    return made;
}

bool Constraint::Attach(Compound* owner) {
    Node* node = ObjectCast<Node>(owner);
    if (!node) {
        return false;
    }
    // SetEnd stores the node before adding the constraint, so a call from there finds it as an end
    // and asks nothing. A node that adds the constraint by itself fills a, or b when a is taken.
    if (node != a && node != b && !Link(node)) {
        if (!a) {
            a = node;
        } else if (!b) {
            b = node;
        }
    }
    if (node->physics && IsActive()) {
        ListIn(node->physics, this);
    }
    return true;
}

void Constraint::Detach(Compound* owner) {
    Node* node = ObjectCast<Node>(owner);
    if (!node) {
        return;
    }
    KeepAlive held(this);
    if (a == node) {
        a = nullptr;
    }
    // Tested apart from a, because one node may be both ends.
    if (b == node) {
        b = nullptr;
    }
    if (node->physics) {
        UnlistFrom(node->physics, this);
    }
}

void Constraint::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    const Physics* bodyA = a ? a->physics : nullptr;
    const Physics* bodyB = b ? b->physics : nullptr;
    // The ends may share a body: when A moves from body X to Y while B is still under X, X must
    // keep the constraint.
    if (former && former != bodyA && former != bodyB) {
        UnlistFrom(former, this);
    }
    if (newPhysics && IsActive()) {
        ListIn(newPhysics, this);
    }
}

void Constraint::Expire(bool) {
    // The nodes' references may be the last.
    KeepAlive held(this);
    if (Node* end = a) {
        end->RemoveComponent(this);
        a = nullptr;
    }
    // Read only now: when one node was both ends, its Detach has already cleared b.
    if (Node* end = b) {
        end->RemoveComponent(this);
        b = nullptr;
    }
}

bool Constraint::Link(Node*) {
    return false;
}

int32_t Constraint::RowCount(int32_t*) {
    return 0;
}

void Constraint::BuildRows(SolverRows&) {}

void Constraint::SetEnd(int32_t index, Node* node) {
    if (index < 0 || index > 1) {
        return;
    }
    // A reference to the field itself, so the test after the removal sees what Detach did to it.
    Node*& end = index == 0 ? a : b;
    if (end == node) {
        return;
    }
    // Between leaving the old node and joining the new one, nothing else may be counting the
    // constraint.
    KeepAlive held(this);
    if (Node* old = end) {
        old->RemoveComponent(this);
        // Detach clears the end only when the node was in it.
        if (end == old) {
            end = nullptr;
        }
    }
    end = node;
    if (node) {
        node->AddComponent(this, true);
    }
}

void Constraint::Activate() {
    if (IsActive()) {
        return;
    }
    flags |= kActive;
    for (Node* end : {a, b}) {
        if (end && end->physics) {
            ListIn(end->physics, this);
        }
    }
}

// An inactive constraint stays a component of its ends; it only leaves the bodies' lists, and
// Attach and SetPhysics do not list it until Activate.
void Constraint::Deactivate() {
    if (!IsActive()) {
        return;
    }
    flags &= ~kActive;
    for (Node* end : {a, b}) {
        if (end && end->physics) {
            UnlistFrom(end->physics, this);
        }
    }
}

TemporalConstraint::TemporalConstraint(uint32_t type_) : Constraint(type_) {}

void TemporalConstraint::Expire(bool recycle) {
    KeepAlive held(this);
    UnlinkEnd(0, a);
    a = nullptr;
    UnlinkEnd(1, b);
    b = nullptr;
    if (recycle) {
        Recycle();
    }
}

bool TemporalConstraint::Update() {
    return false;
}

void TemporalConstraint::Recycle() {
    if (GetRefCount() == 0) {
        Destroy();
    }
}

// Expects both ends to be unlinked, since the former ones are overwritten without being let go.
void TemporalConstraint::LinkEnds(Node* endA, Node* endB) {
    a = endA;
    b = endB;
    LinkEnd(0, endA);
    LinkEnd(1, endB);
}

void TemporalConstraint::SwapEnds() {
    Node* held = a;
    a = b;
    b = held;
    // The held bits trade places with the nodes: 1 (only A held) becomes 2, while 0 and 3 stay.
    // The body lists name no end, so they need no change.
    heldEnds = ((heldEnds & 1u) << 1) | ((heldEnds >> 1) & 1u);
}

void TemporalConstraint::LinkEnd(int32_t index, Node* node) {
    if (!node) {
        return;
    }
    if (node->physics) {
        node->physics->constraints.Append(this);
        node->physics->Wake();
    } else {
        node->AddRef();
        heldEnds |= 1u << index;
    }
}

void TemporalConstraint::UnlinkEnd(int32_t index, Node* node) {
    if (!node) {
        return;
    }
    if (node->physics) {
        UnlistFrom(node->physics, this);
    }
    // Decided by the bit and not by the body: a node that gained a body since LinkEnd still gives
    // its count back. Release comes last because it may destroy the node.
    if (heldEnds & (1u << index)) {
        heldEnds &= ~(1u << index);
        node->Release();
    }
}
