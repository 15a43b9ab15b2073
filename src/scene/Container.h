#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "scene/Node.h"

class Context;

// The abstract node that holds kids: the scene's grouping and spatial
// partition node. Every concrete container supplies AddKid and RemoveKid and
// an Accept that offers its kids through Visitor::VisitContainer.
class Container : public Node {
public:
    // Adds the container flag.
    Container();
    Container(const Container& other) : Node(other) {}
    ~Container() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override = 0;
    void RemoveKid(Node* kid) override = 0;

    // The nodes below the container whose names match the wildcard pattern
    // (letters compared ignoring case; an empty pattern matches every node).
    // The container itself is never listed; containers below it are listed
    // when they match and always walked into.
    Array<Node*> FindAll(const String& pattern);

    // The update context that lists the container for the coming frame.
    Context* context = nullptr;
    // The centre of the sphere around the kids; the radius is the node's.
    Vector boundsCentre = ZeroVector;
};

// The root container of the loaded scene; null when none is loaded.
Ref<Container>& CurrentWorld();
