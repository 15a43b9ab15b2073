#pragma once

#include <cstdint>

// One table of 4096 cosines over the turn, entry i = cos(i * 2 pi / 4096),
// standing in for sine and cosine in per-frame code. A lookup takes the top 12
// bits of an angle's 16: one entry covers 16 units, with no interpolation.
inline constexpr int kCosineTableSize = 4096;

extern float CosineTable[kCosineTableSize];

// Fills the table. The program has it filled during static initialisation
// (below), so calling it is never needed; a later call writes the same
// values again.
void InitCosineTable();

// Filled ahead of the static objects of every file that includes this header
// (an inline variable is initialised before the variables defined after it),
// and so before main: a lookup from a constructor, a test or a tool that
// never started the System finds the cosines, not zeros.
inline const bool kCosineTableFilled = (InitCosineTable(), true);

// Any integer phase works: only its bits 4 to 15 select the entry, so a signed
// or unsigned reading of an Angle finds the same one.
inline float TableCos(int32_t phase) { return CosineTable[(phase >> 4) & (kCosineTableSize - 1)]; }
// A quarter turn (1024 entries) earlier: cos(a - 90 degrees) = sin a.
inline float TableSin(int32_t phase) { return CosineTable[((phase >> 4) - 1024) & (kCosineTableSize - 1)]; }
