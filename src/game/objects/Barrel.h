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

    // Keeps every message from the node: a barrel ignores even Delete.
    int32_t Receive(Message* message) override;

    // Back to its starting state: holding nothing.
    virtual void Rewind();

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
