#pragma once

#include <cstdint>

#include "scene/Node.h"

// Explodes at the player's tap or when another blast lights its fuse.
class Bomb : public Node {
public:
    Bomb() = default;
    Bomb(const Bomb& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    float force = 500.0f;
    // Another blast lights this bomb only when its force exceeds this.
    float fuseThreshold = 0.01f;
    // Milliseconds left before it explodes; 0 while not lit.
    int32_t fuse = 0;
};
