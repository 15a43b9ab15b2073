#pragma once

#include <cstdint>

#include "scene/Node.h"

// Pushes away whatever touches it.
class Bumper : public Node {
public:
    Bumper() = default;
    Bumper(const Bumper& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Keeps every message from the node: a bumper ignores even Delete.
    int32_t Receive(Message* message) override;

    float power = 10.0f;
};
