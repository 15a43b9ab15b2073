#pragma once

#include <cstdint>

#include "scene/Node.h"

// A block that vanishes at the character's first touch. It stays out of the
// scene until the hole is restored or loaded again.
class Destructablock : public Node {
public:
    Destructablock() = default;
    Destructablock(const Destructablock& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A contact that begins answers 1, and takes the block out of the scene
    // when the character made it. Every other message, Delete and Resize
    // too, is dropped with 0.
    int32_t Receive(Message* message) override;
};
