#pragma once

#include <cstdint>

class AnimationCurve;

// Plays one curve in time: turns elapsed milliseconds into a pair of
// neighbouring keys ("from" and "to") and a fraction between them, with a
// blend-in from a start value its user captured, forward or backward play,
// looping and a loop counter. The keys are borrowed: the curve outlives the
// sampler and is not edited while it plays (Repoint follows a curve whose
// buffer moved). How values are interpolated is the user's business.
class AnimationSampler {
public:
    AnimationSampler() = default;
    ~AnimationSampler() = default;

    // Starts on the curve. A blend longer than 0 first runs from the start
    // value (no from key) for blend ms, shortened by a speed above 1. A
    // curve without keys gives a sampler that plays nothing.
    void Start(const AnimationCurve& curve, float speed, int32_t blend);
    // Starts again on the same keys, keeping the blend length.
    void Restart(float speed);
    // 1 while playing, 0 when the play has ended.
    int32_t Advance(int32_t elapsed);
    // Milliseconds from key 0.
    int32_t GetTime() const;
    // Moves to a time; without wrapFreely a fully looping curve stops at key
    // 0 once a whole cycle is consumed. Ends any blend-in.
    void SetTime(int32_t milliseconds, bool wrapFreely);
    // elapsed x speed truncated toward zero, kept in the integer range.
    static int32_t ScaledStep(int32_t elapsed, float speed);
    // Takes the curve's present buffer, keeping the key positions.
    void Repoint(const AnimationCurve& curve);

    // Value bytes of the from key (null during the blend-in or without
    // keys) and of the to key.
    const uint8_t* From() const { return ValueOf(fromKey); }
    const uint8_t* To() const { return ValueOf(toKey); }
    bool InBlend() const { return fromKey < 0; }
    int32_t Duration(int32_t key) const;
    int32_t KeyCount() const { return count; }
    int32_t ToKey() const { return toKey; }

    float speed = 0.0f;
    int32_t blend = 0;
    int32_t time = 0;
    float fraction = 0.0f;
    // The key to points at.
    int32_t index = 0;
    // Raised each time play steps past the loop's first key; users read it
    // and set it back to 0.
    int32_t loops = 0;
    // 0 plays once; L repeats the last L keys.
    int32_t loop = 0;

protected:
    const uint8_t* ValueOf(int32_t key) const {
        return key >= 0 && key < count ? keys + key * stride + 4 : nullptr;
    }
    float FractionOf(int32_t key) const;

    const uint8_t* keys = nullptr;
    int32_t stride = 4;
    int32_t count = 0;
    int32_t fromKey = -1;
    int32_t toKey = -1;
};
