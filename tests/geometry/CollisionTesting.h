#pragma once

#include <vector>

#include "core/Matrix.h"
#include "core/Ref.h"
#include "scene/DiscreteCollider.h"
#include "scene/Node.h"

// A collider that keeps what the pair routines report.
class RecordingCollider : public DiscreteCollider2d {
public:
    struct Contact {
        Node* a;
        Node* b;
        Vector point;
        Vector normal;
        float depth;
        const Substance* materialA;
        const Substance* materialB;
    };
    struct Intersection {
        Node* solidNode;
        Shape* solid;
        Node* sensorNode;
        Shape* sensor;
    };

    explicit RecordingCollider(const CollisionTable* rows);

    void AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                    const Substance* materialA, const Substance* materialB) override {
        contacts.push_back({a, b, point, normal, depth, materialA, materialB});
    }
    void AddIntersection(Node* solidNode, Shape* solid, Node* sensorNode, Shape* sensor) override {
        intersections.push_back({solidNode, solid, sensorNode, sensor});
    }

    // Runs the table's routine for the pair as the scene does, the first
    // node moving.
    void Pair(Node* first, Shape* firstShape, Node* second, Shape* secondShape);

    std::vector<Contact> contacts;
    std::vector<Intersection> intersections;
};

// The shape, made Solid.
template <class T>
T* Solid(T* shape) {
    shape->flags |= ComponentFlag::kSolid;
    return shape;
}

// A node placed in world space (rotated by angle radians about z), holding
// the shape; the caller owns the reference.
Ref<Node> PlacedNode(Shape* shape, const Vector& at, float angle = 0.0f);
// Places the node's world transform: position and a turn about z.
void PlaceWorld(Node* node, const Vector& at, float angle);

// The substance the test hook answers: material objects map to themselves,
// no material to the zero record below. Installed for the fixture's life.
extern const Substance* const kZeroSubstance;
class SubstanceHook {
public:
    SubstanceHook();
    ~SubstanceHook();
};
