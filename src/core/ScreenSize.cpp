#include "core/ScreenSize.h"

ScreenDimensions ScreenSize = {0, 0};

void ScreenFractionToPixels(int32_t& x, int32_t& y, float fx, float fy) {
    x = static_cast<int32_t>(0.5f + static_cast<float>(ScreenSize.width) * fx);
    y = static_cast<int32_t>(0.5f + static_cast<float>(ScreenSize.height) * fy);
}
