#pragma once

#include <cstdint>

#include "scene/Node.h"

// A block the character breaks by touching it.
class Destructablock : public Node {
public:
    Destructablock() = default;
    Destructablock(const Destructablock& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Keeps every message from the node: a block ignores even Delete.
    int32_t Receive(Message* message) override;
};
