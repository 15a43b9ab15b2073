#pragma once

#include <cstdint>

#include "scene/Node.h"

// A paddle that flips while the player touches the screen.
class Flipper : public Node {
public:
    Flipper() = default;
    Flipper(const Flipper& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    static constexpr int32_t kRest = 0;

    int32_t flipState = kRest;
};
