#pragma once

#include "core/Ref.h"
#include "scene/Node.h"

// A barrel takes in the character that enters it; the goal is the barrel
// that ends a hole.
class Barrel : public Node {
public:
    Barrel() = default;
    // A copy has captured nothing.
    Barrel(const Barrel& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The character entering or leaving the sensor enters or leaves the
    // barrel; every other message is kept from the node: a barrel ignores
    // even Delete.
    int32_t Receive(Message* message) override;
    // The held node leaves and is let go where it is.
    void RemoveKid(Node* kid) override;

    // A node entered the sensor: it is captured.
    virtual void Enter(Node* node);
    virtual void Leave(Node* node);
    // Back to its starting state: holding nothing.
    virtual void Rewind();
    // Puts the capture sensor among the parts (anew with reset).
    virtual void BuildSensor(bool reset);

    // Holds the node at the barrel's origin, motionless, immovable and
    // without gravity, letting go of the one held before; "Splat" sounds.
    void Capture(Node* node);
    // Lets the held node go; with reparent it goes under the barrel's parent
    // where it stands, at z 0. Its body weighs 1 and falls again.
    void Release(bool reparent);
    // The counted release stays reachable beside the barrel's own.
    using Node::Release;

    // The node it holds; null when none.
    Node* Captured() const { return captured.Get(); }

protected:
    Ref<Node> captured;
};

class Goal : public Barrel {
public:
    Goal() = default;
    Goal(const Goal& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
