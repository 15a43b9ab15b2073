/*
 * Turns screen fractions and float coordinates into whole pixels, the fractions against one shared
 * size that reads 0 by 0 until it is stored.
 */
#include "core/ScreenSize.h"

#include <climits>

ScreenDimensions ScreenSize = {0, 0};

void ScreenFractionToPixels(int32_t& x, int32_t& y, float fx, float fy) {
    x = static_cast<int32_t>(0.5f + static_cast<float>(ScreenSize.width) * fx);
    y = static_cast<int32_t>(0.5f + static_cast<float>(ScreenSize.height) * fy);
}

int32_t PixelOf(float value) {
    // Negated so that NaN enters too.
    if (!(value > -2147483648.0f)) {
        return value != value ? 0 : INT32_MIN;
    }
    return value < 2147483647.0f ? static_cast<int32_t>(value) : INT32_MAX;
}
