#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"

class Console;

// A bit array of any length: up to 32 bits live in the field itself, more in
// a pooled buffer of whole 32-bit words. Bit i lies in byte i / 8 of the
// storage, at bit i mod 8. Two fields never share a buffer.
class BitField {
public:
    static constexpr int32_t kInlineBits = 32;

    BitField() = default;
    explicit BitField(int32_t count);
    BitField(const BitField& other);
    BitField& operator=(const BitField& other);
    ~BitField();

    int32_t Size() const { return count; }

    // Gives the field count bits of storage; the bits are unspecified
    // afterwards (callers clear them).
    void SetSize(int32_t newCount);
    // Keeps the first min(old, new) bits; the new ones are set or cleared.
    void Resize(int32_t newCount, bool set);
    void ClearAll();

    bool Get(int32_t i) const { return (Bytes()[i >> 3] >> (i & 7)) & 1; }
    void Set(int32_t i) { Bytes()[i >> 3] |= static_cast<uint8_t>(1u << (i & 7)); }
    void Clear(int32_t i) { Bytes()[i >> 3] &= static_cast<uint8_t>(~(1u << (i & 7))); }
    void Put(int32_t i, bool value) { value ? Set(i) : Clear(i); }

    // Number of set bits among the first count bits.
    int32_t Count() const;
    // Positions below this field's count set in both fields.
    int32_t CountCommon(const BitField& other) const;
    // The index of a random set bit, given the number of set bits; 0 when
    // there are none, or when the field holds fewer than it was told.
    int32_t RandomSetBit(int32_t setBits) const;

    void Print(Console& log) const;

    uint8_t* Bytes() { return count > kInlineBits ? buffer->Data() : reinterpret_cast<uint8_t*>(&bits); }
    const uint8_t* Bytes() const {
        return count > kInlineBits ? buffer->Data() : reinterpret_cast<const uint8_t*>(&bits);
    }
    // The 32-bit word that holds bits 32 x w to 32 x w + 31.
    uint32_t Word(int32_t w) const;
    static int32_t WordCount(int32_t bitCount) { return (bitCount + 31) / 32; }

    bool operator==(const BitField& other) const;
    bool operator!=(const BitField& other) const { return !(*this == other); }

private:
    // Takes over the other's storage, leaving it empty; this field must hold none.
    void MoveFrom(BitField& other);

    union {
        uint32_t bits = 0;
        ByteBuffer* buffer;
    };
    int32_t count = 0;
};
