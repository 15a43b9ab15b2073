#pragma once

#include <cstdint>

#include "core/Vector.h"

class DiscreteCollider;
class Node;
class Object;
class Physics;
class Shape;
class Substance;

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

// The polymorphic root of the colliders.
class Collider {
public:
    virtual ~Collider() = default;
};

// The per-step collision driver a solver builds for one step: it runs the
// collision pass over the solver's bodies, the scene's traversal hands it
// the candidate pairs, and its pair routines report what they find to the
// solver's own collider through AddContact and AddIntersection.
class DiscreteCollider : public Collider {
public:
    // A shape's surface as the solver reads it: its material's substance, or
    // the shared record that reads 0 everywhere for a shape without one. The
    // physics layer installs it; without one every material is null.
    using SubstanceSource = const Substance* (*)(Object* material);

    ~DiscreteCollider() override = default;

    // A contact between the moving node (a) and the other node (b): the
    // normal points from b's shape towards a's and need not be of unit
    // length; materials follow a and b.
    virtual void AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                            const Substance* materialA, const Substance* materialB) = 0;
    // A solid shape overlapping a sensor shape.
    virtual void AddIntersection(Node* solidNode, Shape* solid, Node* sensorNode, Shape* sensor) = 0;

    // The collision pass over the solver's bodies, last to first: fast ones
    // are swept over the step (seconds) first. Each pair of active bodies
    // meets once.
    void Collide(Physics* const* bodies, int32_t count, float step);
    // The same without the sweep.
    void Collide(Physics* const* bodies, int32_t count);

    // The reporting rule for one point found between the first and second
    // shape as a pair routine received them (normal from second towards
    // first): a contact for two solids (turned round when swapped), else an
    // intersection for a solid and a sensor.
    void Report(const Vector& point, const Vector& normal, float depth, Shape* first, Shape* second,
                const Substance* firstMaterial, const Substance* secondMaterial);
    // Report with the shapes' own materials.
    void Report(const Vector& point, const Vector& normal, float depth, Shape* first, Shape* second);

    // What the reporting rule makes of one pair of shapes as a pair routine
    // received them: settled once, by the routines that report many points,
    // so that each point costs only the receiver's call.
    struct PairRule {
        enum Result : int32_t { kNothing, kContact, kIntersection };
        Result result;
        // Contacts: the normal's sign, and the materials in a-b order.
        float sign;
        const Substance* materialA;
        const Substance* materialB;
        // Intersections.
        Node* solidNode;
        Shape* solid;
        Node* sensorNode;
        Shape* sensor;
    };
    PairRule Rule(Shape* first, Shape* second, const Substance* firstMaterial, const Substance* secondMaterial) const;
    // With the shapes' own materials, looked up only for two solids.
    PairRule Rule(Shape* first, Shape* second) const;
    void Report(const PairRule& rule, const Vector& point, const Vector& normal, float depth) {
        if (rule.result == PairRule::kContact) {
            AddContact(moving, other, point, rule.sign < 0.0f ? normal * -1.0f : normal, depth, rule.materialA,
                       rule.materialB);
        } else if (rule.result == PairRule::kIntersection) {
            AddIntersection(rule.solidNode, rule.solid, rule.sensorNode, rule.sensor);
        }
    }

    static void SetSubstanceSource(SubstanceSource source);
    // The substance reported for the shape (a mesh's first material).
    static const Substance* SubstanceOf(const Shape* shape);

    // The pair routines the collision tables hold (the geometry layer defines
    // them with the shapes they read). The first shape's kind is the row.
    void CollideMeshMesh(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideBoxMesh(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideBoxBox(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideBoxBox2d(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideCapsuleMesh(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideCapsuleBox(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideCapsuleCapsule(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereMesh(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereBox2d(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereBox(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereCapsule(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereSphere2d(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideSphereSphere(Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollidePolygonPolygon(Node* first, Shape* firstShape, Node* second, Shape* secondShape);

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
    // The solver that built the collider; its receivers read it.
    Physics* solver = nullptr;
    // Numbers the collision pass under way apart from every other (0
    // outside one): nothing but the moving body's own sweep moves a kid
    // while a pass runs, so a container may read its kids' places once for
    // the whole pass.
    uint32_t pass = 0;
    // Numbers each moving body's visit in a pass apart from every other
    // visit of any collider (0 outside one): the moving node stays where it
    // is throughout, so what a pair routine works out from its place alone
    // holds for the whole visit.
    uint32_t visit = 0;

private:
    // The sphere-box routine in the box's x-y plane, or with its z axis too.
    void CollideSphereBoxIn(bool withZ, Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void CollideBoxBoxIn(bool planar, Node* first, Shape* firstShape, Node* second, Shape* secondShape);
    void Pass(Physics* const* bodies, int32_t count, float step, bool sweep);
    // Moves a fast body to 0.45 of its radius short of what its motion over
    // the step would hit.
    void Sweep(Node* node, const Vector& velocity, float step);
};

// The collider of the two-dimensional solvers.
class DiscreteCollider2d : public DiscreteCollider {};
