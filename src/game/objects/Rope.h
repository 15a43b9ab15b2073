#pragma once

#include <cstdint>

#include "scene/Node.h"

// A chain of segments the character grabs and swings on.
class Rope : public Node {
public:
    Rope() = default;
    Rope(const Rope& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    float length = 0.0f;
    float width = 0.0f;
    float mass = 0.0f;
    float elasticity = 0.0f;
    float stiffness = 0.0f;
    float friction = 0.0f;
};
