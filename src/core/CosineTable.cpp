#include "core/CosineTable.h"

#include <cmath>

// Static storage rather than a heap block: it is there, zeroed, before any
// initialiser runs, and the header's initialiser fills it.
float CosineTable[kCosineTableSize];

void InitCosineTable() {
    for (int i = 0; i < kCosineTableSize; ++i) {
        // The product in single precision, then the single-precision cosine.
        const float radians = static_cast<float>(i) * 0.0015339808f;
        CosineTable[i] = std::cos(radians);
    }
}
