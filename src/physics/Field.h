#pragma once

#include "core/Array.h"
#include "scene/Node.h"

class Physics;

// A node that pushes bodies: while it has a parent it is listed in the
// current world, and the solver asks it once per island and step to act on
// that island's bodies.
class Field : public Node {
public:
    Field() = default;
    Field(const Field& other) : Node(other) {}
    // Leaves the current world's list.
    ~Field() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Leaves the world with the old parent and joins it again (at the end of
    // its list) with a new one.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    virtual void Apply(const Array<Physics*>& bodies, float seconds) = 0;
};
