#pragma once

#include <cstdint>

#include "scene/Node.h"

// A star the character collects in a hole.
class Token : public Node {
public:
    // Still to collect, found in an earlier play, or collected during this
    // play.
    static constexpr int32_t kCollected = 0;
    static constexpr int32_t kToCollect = 1;
    static constexpr int32_t kFoundBefore = 2;

    Token() = default;
    // A copy is still to collect, with the source's reach.
    Token(const Token& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t state = kToCollect;
    // How near the character must pass to collect it.
    float pickupRadius = 0.3f;
};
