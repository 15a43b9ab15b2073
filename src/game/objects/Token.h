#pragma once

#include <cstdint>

#include "scene/Node.h"

class BitField;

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

    // Bit i of a hole record's found stars belongs to this token: a token
    // that is no longer to collect sets it (bits are never cleared here; a
    // bit past the field is not written). Answers i + 1.
    int32_t SaveFound(BitField& bits, int32_t i) const;
    // Found before when bit i is set, else to collect; shown (visible and
    // solid) only when shown is asked and the bit is clear, otherwise
    // hidden. Answers i + 1.
    int32_t RestoreFound(const BitField& bits, bool shown, int32_t i);

    int32_t state = kToCollect;
    // How near the character must pass to collect it.
    float pickupRadius = 0.3f;
};
