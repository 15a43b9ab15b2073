/*
 * Writes a node's world matrix and then notifies the node.
 */
#include "editor/NodePlacement.h"

#include "scene/Node.h"

void PlaceWorld(Node* node, const Matrix& world) {
    node->world.matrix = world;
    // A zero here marks the matrix as out of date.
    node->local.m[15] = 0.0f;
    node->world.inverse.m[15] = 0.0f;
    node->TransformChanged(node, 1);
}

void PlaceWorldAt(Node* node, const Vector& position) {
    Matrix world = node->WorldMatrix();
    world.SetRow(3, position);
    PlaceWorld(node, world);
}
