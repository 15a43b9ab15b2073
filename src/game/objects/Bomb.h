#pragma once

#include <cstdint>

#include "scene/Node.h"

// Explodes at the player's tap during a shot, or when the blast of another
// bomb has lit its fuse. The blast pushes the bodies within 20 units away
// from it, weaker with distance, and lights the bombs in reach so that they
// go off one after another. A bomb that went off stays out of the scene
// until the hole is restored or loaded again.
class Bomb : public Node {
public:
    // How far a blast reaches, and how far it travels in a millisecond of
    // fuse.
    static constexpr float kBlastRadius = 20.0f;
    static constexpr float kFuseRate = 0.015f;

    Bomb() = default;
    Bomb(const Bomb& other);
    // No longer waits for the player's tap.
    ~Bomb() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // "Start" makes it the play controls' tap action; every message then
    // goes on to the node.
    int32_t Receive(Message* message) override;
    // Burns the fuse down by the frame's milliseconds and explodes when it
    // is out. Always false.
    bool Update() override;
    // Its updates follow it to the container above its new place.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    // The tap action; the argument is not used. The bomb stops waiting for
    // the tap, leaves the scene (which may drop its last reference: nothing
    // of it is read afterwards) and its blast sweeps the current world.
    void Detonate(intptr_t argument);

    float force = 500.0f;
    // Another blast lights this bomb only when its force exceeds this.
    float fuseThreshold = 0.01f;
    // Milliseconds left before it explodes; 0 while not lit.
    int32_t fuse = 0;

private:
    // Takes itself out of the play controls' tap action.
    void StopWaiting();
};
