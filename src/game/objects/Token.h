#pragma once

#include <cstdint>

#include "particles/Emitter.h"

class BitField;

// A star the character collects in a hole: a disc of sparkles around the
// place it waits. Whether it was found is kept by the hole's record, one bit
// per token in the hole's token list.
class Token : public DiscEmitter {
public:
    // Still to collect, found in an earlier play, or collected during this
    // play.
    static constexpr int32_t kCollected = 0;
    static constexpr int32_t kToCollect = 1;
    static constexpr int32_t kFoundBefore = 2;
    // The effect every token sparkles with, shared rather than copied.
    static constexpr const char* kSparkle = "Effects#Sparkle";
    static constexpr float kDefaultReach = 0.3f;
    // The reach grows by this share of the collecting body's bounding radius.
    static constexpr float kReachPerRadius = 0.325f;

    // To collect, the default reach, sparkling on a disc half again as wide
    // as the reach.
    Token();
    // A copy is still to collect, with the source's reach.
    Token(const Token& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Writing marks the token still to collect first, so that a written hole
    // (the snapshot of every hole start among them) holds no star found; its
    // visibility stays as it is.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // Written against a prototype the generated parts are left out.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;

    // Bit i of a hole record's found stars belongs to this token: a token
    // that is no longer to collect sets it (bits are never cleared here; a
    // bit past the field is not written). Answers i + 1.
    int32_t SaveFound(BitField& bits, int32_t i) const;
    // Found before when bit i is set, else to collect; shown (visible and
    // solid) only when shown is asked and the bit is clear, otherwise
    // hidden. Answers i + 1.
    int32_t RestoreFound(const BitField& bits, bool shown, int32_t i);
    // Collects the token when the move of the body from one point to the
    // other passes, in x and y, within reach of it: the token's own reach
    // grown by a share of the body's bounding radius. A token collected
    // during this play is never collected again. A collected token plays
    // the starburst and hides, but sparkles on.
    bool TryCollect(const Node& body, const Vector& from, const Vector& to);

    int32_t state = kToCollect;
    // How near the character must pass to collect it.
    float pickupRadius = kDefaultReach;
};
