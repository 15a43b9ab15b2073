#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"

class Node;

// The tools write a node's world matrix and let the local and inverse
// matrices follow from it when next asked for; the node and its parts hear
// of the change at once.
void PlaceWorld(Node* node, const Matrix& world);
// The same with only the translation changed.
void PlaceWorldAt(Node* node, const Vector& position);
