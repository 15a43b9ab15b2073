#pragma once

#include "scene/DiscreteCollider.h"
#include "scene/Node.h"

// A collider that keeps nothing it is given.
class SilentCollider : public DiscreteCollider {
public:
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
    void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
};

// Counts each time another node's collision reaches it.
class MetNode : public Node {
public:
    void Collide(Node*, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override { ++met; }
    void CollideShapes(Node*, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override { ++met; }
    int met = 0;
};
