/*
 * Runs one pair of shapes through a collision table and lets the test compare substances by
 * address. Pair takes the cell for the shapes as given, or else the transposed one, and the
 * routine's reports end up in the collider's lists. The hook installs a process-wide substance
 * source and clears it again, so hooks must not overlap.
 */
#include "CollisionTesting.h"

#include <cmath>

#include "scene/Shape.h"

namespace {

const int zeroRecord = 0;

const Substance* TestSubstance(Object* material) {
    return material ? reinterpret_cast<const Substance*>(material) : kZeroSubstance;
}

}  // namespace

// Just an address to compare with. The int behind it is not a Substance and must not be read as
// one.
const Substance* const kZeroSubstance = reinterpret_cast<const Substance*>(&zeroRecord);

SubstanceHook::SubstanceHook() {
    DiscreteCollider::SetSubstanceSource(&TestSubstance);
}

SubstanceHook::~SubstanceHook() {
    DiscreteCollider::SetSubstanceSource(nullptr);
}

RecordingCollider::RecordingCollider(const CollisionTable* rows) {
    table = rows;
}

void RecordingCollider::Pair(Node* first, Shape* firstShape, Node* second, Shape* secondShape) {
    moving = first;
    other = second;
    // moving and other keep the caller's order even when the routine gets its arguments the other
    // way round. With neither cell filled, nothing is called and nothing is recorded.
    if (PairRoutine routine = table->Entry(firstShape->kind, secondShape->kind)) {
        (this->*routine)(first, firstShape, second, secondShape);
    } else if (PairRoutine routine = table->Entry(secondShape->kind, firstShape->kind)) {
        // Tells the reporting code that the arguments are turned round. It has to be cleared
        // afterwards, or the next direct pair would be reported reversed.
        swapped = 1;
        (this->*routine)(second, secondShape, first, firstShape);
        swapped = 0;
    }
}

void PlaceWorld(Node* node, const Vector& at, float angle) {
    Matrix& m = node->world.matrix;
    m = IdentityMatrix;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    // A plain placement's inverse has 1 in this element, so the zero can't belong to one. It is
    // written whenever the matrix changes.
    node->world.inverse.m[15] = 0.0f;
    node->local = m;
}

Ref<Node> PlacedNode(Shape* shape, const Vector& at, float angle) {
    Ref<Node> node = new Node();
    if (shape) {
        node->AddComponent(shape, true);
    }
    PlaceWorld(node, at, angle);
    return node;
}
