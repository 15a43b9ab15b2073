#pragma once

#include <cstdint>
#include <cstring>

// A float's bit pattern as a word, and back: how real values travel in
// 32-bit slots and file words.
inline uint32_t BitsOfReal(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline float RealOfBits(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
