#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Node.h"

// A shot a projectile cannon fires; spent shots wait in the free pool.
class Projectile : public Node {
public:
    Projectile() = default;
    Projectile(const Projectile& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Spent shots, kept for the next firing; a copy starts without any.
    Array<Ref<Node>> freePool;
};
