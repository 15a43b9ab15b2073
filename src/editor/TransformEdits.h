#pragma once

#include <cstdint>

#include "animation/NodeAnimator.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "editor/Edit.h"
#include "scene/Node.h"

// A node's local transform replaced. Keys of the node's Absolute animations
// move with a plain transform edit, so that its animation stays where it was
// relative to the node.
class EditTransform : public Edit {
public:
    EditTransform(Node* node_, const Matrix& local) : EditTransform(node_, local, 0) {}

    void Do() override { Swap(); }
    void Undo() override { Swap(); }

    // The local matrix the node does not have now: the one before the edit
    // while it is applied, the edit's own while it is undone. The tools
    // rewrite it while undone to update a drag's records in place.
    const Matrix& Stored() const { return matrix; }
    void SetStored(const Matrix& local) { matrix = local; }
    Node* Target() const { return node.Get(); }

protected:
    EditTransform(Node* node_, const Matrix& local, int32_t keyFlag_)
        : node(node_), keyFlag(keyFlag_), matrix(local) {}

    // Puts the stored matrix on the node and keeps the one it had.
    void Swap();

    Ref<Node> node;
    // 0 for a plain edit; 1 when the change is keyed instead (the flag the
    // node's TransformChanged is told).
    int32_t keyFlag;
    Matrix matrix;
};

// A node's transform replaced and recorded as a key of its animation, on the
// channels that changed. Undoing it puts the node back and leaves the key.
class AnimateTransform : public EditTransform {
public:
    // The rotate tool's form: the whole matrix.
    AnimateTransform(Node* node_, const KeyRequest& request_, const Matrix& whole);
    // The move tool's form: the node's world matrix moved to the (world)
    // position, held as the local matrix that places it there.
    AnimateTransform(Node* node_, const KeyRequest& request_, const Vector& position);

    void Do() override;
    void Undo() override;

    // What keying answered on the last Do (0 before the first).
    int32_t KeyId() const { return keyId; }

private:
    // Position (1) when the translation moved by 0.01 or more on an axis,
    // rotation (2) when the rotation changed, between the node and the stored
    // matrix.
    int32_t ChannelMask();
    static Matrix WorldAt(Node* node, const Vector& position);

    KeyRequest request;
    Matrix reference;
    int32_t keyId = 0;
};
