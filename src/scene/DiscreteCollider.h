#pragma once

#include <cstdint>

class DiscreteCollider;
class Node;
class Physics;
class Shape;

// One pair routine of the collider: (first node, its shape, second node, its
// shape). A member function, so a derived collider may supply its own.
using PairRoutine = void (DiscreteCollider::*)(Node* first, Shape* firstShape, Node* second, Shape* secondShape);

// The pair routines indexed by the two shapes' collision kinds. An empty
// entry is tried transposed by the caller.
struct CollisionTable {
    static constexpr int32_t kKinds = 6;

    PairRoutine entries[kKinds][kKinds] = {};

    // Null for an empty entry and for any kind outside the table.
    PairRoutine Entry(int32_t first, int32_t second) const {
        if (first < 0 || first >= kKinds || second < 0 || second >= kKinds) {
            return nullptr;
        }
        return entries[first][second];
    }
};

// The per-step collision driver a solver builds for one step and hands to
// the scene's collision traversal.
class DiscreteCollider {
public:
    virtual ~DiscreteCollider() = default;

    // The body being collided, and its physics.
    Node* moving = nullptr;
    Physics* physics = nullptr;
    // The node under test, set as the traversal moves.
    Node* other = nullptr;
    // The moving body cannot move (no physics, or immovable mass).
    int32_t isStatic = 0;
    // Set while a pair is dispatched in transposed order.
    int32_t swapped = 0;
    // The moving body's bounding radius.
    float radius = 0.0f;
    // A kid takes part only when its flags share a bit with the mask.
    uint32_t flagsMask = 0;
    const CollisionTable* table = nullptr;
};
