#pragma once

#include <cstdint>

#include "core/Vector.h"

class Container;
class Locator;
class Node;
class Portal;
class Shape;
struct Matrix;

// Walks a scene: made on the stack and handed to a tree's Accept. Each kind
// of scene object calls the one operation that fits it, and the answer
// decides whether the walk goes into that object. The specific operations
// fall back to VisitNode, so a visitor that supplies only VisitNode sees
// every kind of node and prunes them all alike.
class Visitor {
public:
    // What QueryKind answers.
    static constexpr int32_t kEverything = 0;
    static constexpr int32_t kFrustum = 1;
    static constexpr int32_t kSphere = 2;

    Visitor() = default;
    virtual ~Visitor() = default;

    // True: go into the node's parts.
    virtual bool VisitNode(Node* node);
    // True: go into the container's kids.
    virtual bool VisitContainer(Container* container);
    virtual bool VisitPortal(Portal* portal);
    virtual void VisitShape(Shape* shape, Node* node);
    // Locators, regions and paths.
    virtual bool VisitLocator(Locator* locator);
    // A particle system (a node of the particles layer, which hands itself
    // over here and walks no further); by default visited as a node.
    virtual bool VisitParticleSystem(Node* system);
    // The region the visitor looks at (kEverything, kFrustum, kSphere).
    virtual int32_t QueryKind() const;
    // Moves the visitor's region by a matrix.
    virtual void SetTransform(const Matrix& matrix);
};

// Goes only into nodes whose bounding sphere reaches the query sphere.
class ProximityVisitor : public Visitor {
public:
    bool VisitNode(Node* node) override;
    int32_t QueryKind() const override { return kSphere; }
    // The centre moves by the matrix's translation; its rotation is not used.
    void SetTransform(const Matrix& matrix) override;

    float radius = 0.0f;
    // The query's centre in the space the caller chose, and the one tested.
    Vector centre = ZeroVector;
    Vector worldCentre = ZeroVector;
};
