#pragma once

#include <cstdint>

#include "core/Array.h"

class ObjectStream;

// The keys of a keyframed value, back to back in one byte buffer: each key a
// 32-bit duration in milliseconds (the time since the previous key) followed
// by a fixed number of value bytes whose meaning belongs to the owner. A copy
// shares the key buffer; an owner that needs keys of its own calls MakeOwn
// before it writes.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(const AnimationCurve&) = default;
    AnimationCurve& operator=(const AnimationCurve&) = default;
    virtual ~AnimationCurve() = default;

    int32_t KeyCount() const { return stride > 0 ? keys.Length() / stride : 0; }
    int32_t Stride() const { return stride; }
    int32_t ValueBytes() const { return stride - 4; }
    // Key i's duration word; its value starts four bytes later.
    uint8_t* Key(int32_t i) { return keys.Data() + i * stride; }
    const uint8_t* Key(int32_t i) const { return keys.Data() + i * stride; }
    int32_t Duration(int32_t i) const;
    void SetDuration(int32_t i, int32_t milliseconds);

    // The playing length: the durations of keys 1 to n - 1, and of the key
    // a looping curve wraps into.
    virtual int32_t Duration() const;
    // Owners that keep a length of their own take it; a plain curve has none.
    virtual void SetDuration(int32_t milliseconds);
    // The key at an editing time (the sum of the durations up to and
    // including its own), inserted with a copy of the next key's value when
    // missing; its duration word, the value four bytes on.
    uint8_t* InsertKey(int32_t milliseconds);
    // The key at exactly that editing time, or null.
    uint8_t* FindKey(int32_t milliseconds);
    // Every key lasts the same; 0 gives 1 ms keys.
    void SetDurations(int32_t milliseconds);
    // The "Sampler" group: the key count, "FPS" or "Time", and "Loop".
    // Nothing for a curve without keys.
    void WriteSampler(ObjectStream& stream) const;

    // Stride valueBytes + 4 and count keys, the existing bytes kept; no keys
    // for a count or value size of 0. False, with no keys, for a size the
    // buffer pool cannot hold.
    bool Resize(int32_t count, int32_t valueBytes);
    // Copies the key buffer when another curve shares it.
    void MakeOwn();
    // The "Sampler" element met in an owner's element loop: its integer is
    // the key count; "FPS", "Time" and "Loop" inside give the durations and
    // the loop word. The owner has set the value size before.
    void ReadSampler(ObjectStream& stream);

    Array<uint8_t> keys;
    // Bytes per key: the duration word and the value bytes.
    int32_t stride = 4;
    // 0: played once; L: after the last key the last L keys repeat.
    int32_t loop = 0;
};
