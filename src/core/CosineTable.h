#pragma once

#include <cstdint>

// One table of 4096 cosines over the turn, entry i = cos(i * 2 pi / 4096),
// standing in for sine and cosine in per-frame code. A lookup takes the top 12
// bits of an angle's 16: one entry covers 16 units, with no interpolation.
inline constexpr int kCosineTableSize = 4096;

extern float CosineTable[kCosineTableSize];

// Fills the table; start-up calls it once before anything looks up.
void InitCosineTable();

// Any integer phase works: only its bits 4 to 15 select the entry, so a signed
// or unsigned reading of an Angle finds the same one.
inline float TableCos(int32_t phase) { return CosineTable[(phase >> 4) & (kCosineTableSize - 1)]; }
// A quarter turn (1024 entries) earlier: cos(a - 90 degrees) = sin a.
inline float TableSin(int32_t phase) { return CosineTable[((phase >> 4) - 1024) & (kCosineTableSize - 1)]; }
