/*
 * Applies and takes back changes of a node's local transform by exchanging matrices: a record
 * stores one matrix and the node has the other, so Do and Undo are the same swap and must
 * alternate. The keyed kind also records the changed channels after swapping, against a reference
 * taken when the record was made.
 */
#include "editor/TransformEdits.h"

#include <cmath>

#include "core/Quaternion.h"

namespace {

constexpr float kMoved = 0.01f;
constexpr float kTurned = 5e-8f;

// The comparison is strict, so a difference of exactly the tolerance, or a NaN, counts as a
// change.
bool Near(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;
}

}  // namespace

void EditTransform::Swap() {
    if (!node) {
        return;
    }
    const Matrix old = node->LocalMatrix();
    node->local = matrix;
    // The world matrix is brought up to date before the node is told of the change.
    node->RecomputeWorld();
    node->TransformChanged(node, keyFlag);
    if (keyFlag == 0) {
        NodeAnimator::ShiftAbsoluteKeys(node, node->local, old);
    }
    matrix = old;
}

AnimateTransform::AnimateTransform(Node* node_, const KeyRequest& request_, const Matrix& whole)
    : EditTransform(node_, whole, 1), request(request_), reference(IdentityMatrix) {
    if (node) {
        reference = NodeAnimator::ReferenceTransform(node, request);
    }
}

AnimateTransform::AnimateTransform(Node* node_, const KeyRequest& request_, const Vector& position)
    : AnimateTransform(node_, request_, WorldAt(node_, position)) {}

Matrix AnimateTransform::WorldAt(Node* node, const Vector& position) {
    Matrix world = node ? node->WorldMatrix() : IdentityMatrix;
    world.SetRow(3, position);
    // The record holds the node's local matrix: under a moved or turned
    // parent the world placement goes through the parent's inverse.
    Matrix local = world;
    // With an unturned, unscaled parent at (10, 0, 0), a world position of (12, 0, 0) becomes the
    // local position (2, 0, 0).
    if (node && node->parent) {
        world.MultiplyAffine(node->parent->InverseWorld(), local);
    }
    return local;
}

int32_t AnimateTransform::ChannelMask() {
    const Matrix& now = node->LocalMatrix();
    // Starts with both channels and strikes out the unchanged ones: a pure move gives 3 & 1 = 1, a
    // pure turn 2, no change 2 & 1 = 0.
    int32_t mask = 3;
    const Vector a = now.Row(3);
    const Vector b = matrix.Row(3);
    if (Near(a.x, b.x, kMoved) && Near(a.y, b.y, kMoved) && Near(a.z, b.z, kMoved)) {
        mask = 2;
    }
    Quaternion p = IdentityQuaternion;
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix(p, now);
    Quaternion::FromMatrix(q, matrix);
    if (Near(p.x, q.x, kTurned) && Near(p.y, q.y, kTurned) && Near(p.z, q.z, kTurned) && Near(p.w, q.w, kTurned)) {
        mask &= 1;
    }
    return mask;
}

void AnimateTransform::Do() {
    if (!node) {
        return;
    }
    Swap();
    keyId = NodeAnimator::KeyTransform(node, request, ChannelMask(), reference);
}

void AnimateTransform::Undo() {
    if (!node) {
        return;
    }
    Swap();
    // A key once recorded stays: undoing the edit only moves the node back.
    NodeAnimator::UnkeyTransform();
}
