#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"
#include "scene/Node.h"

// Moving shape points between node frames for the pair colliders.

// A point of the node's own space in world space.
inline Vector ToWorld(const Node* node, const Vector& local) {
    Vector out;
    node->WorldMatrix().Transform(local, out);
    return out;
}

// A direction of the node's own space in world space (rotation only).
inline Vector TurnToWorld(const Node* node, const Vector& local) {
    Vector out;
    node->WorldMatrix().Rotate(local, out);
    return out;
}

// A world point in the node's own space.
inline Vector ToLocal(Node* node, const Vector& world) {
    Vector out;
    node->InverseWorld().Transform(world, out);
    return out;
}

// A world direction in the node's own space.
inline Vector TurnToLocal(Node* node, const Vector& world) {
    Vector out;
    node->InverseWorld().Rotate(world, out);
    return out;
}

inline Vector Cross(const Vector& a, const Vector& b) {
    Vector out;
    a.Cross(b, out);
    return out;
}

inline Vector Normalised(Vector v) {
    v.Normalise();
    return v;
}

// The closest approach of the line through p along unit u and the line
// through q along unit w: the parameters along each; both 0 when the lines
// are nearly parallel.
inline void ClosestApproach(const Vector& p, const Vector& u, const Vector& q, const Vector& w, float& alpha,
                            float& beta) {
    const float c = u.Dot(w);
    alpha = 0.0f;
    beta = 0.0f;
    if (1.0f - c * c > 1e-4f) {
        const Vector delta = q - p;
        alpha = (u.Dot(delta) - c * w.Dot(delta)) / (1.0f - c * c);
        beta = (c * u.Dot(delta) - w.Dot(delta)) / (1.0f - c * c);
    }
}
