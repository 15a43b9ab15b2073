#pragma once

#include <cstdint>

// The engine's one random generator: a process-wide seed that every draw, in
// any subsystem, advances. A seeded run therefore repeats exactly, as long as
// the draws come in the same order.
extern uint32_t RandomSeed;

// Advances the seed and returns its low 31 bits.
inline uint32_t RandomNext() {
    RandomSeed = RandomSeed * 13u + 300017u;
    return RandomSeed & 0x7fffffffu;
}

// A real in [0, 1): the low 31 bits, converted to a float, times 2^-31. The
// largest values round up to 1.0 in the conversion.
inline float RandomReal() {
    return static_cast<float>(RandomNext()) * (1.0f / 2147483648.0f);
}

// An integer choice among n (n above 0).
inline uint32_t RandomInt(uint32_t n) {
    return RandomNext() % n;
}
