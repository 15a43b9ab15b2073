#pragma once

#include <cstdint>

// The screen's size in pixels for the window's current orientation. The
// system stores it whenever it (re)creates the window surface; whatever lays
// out or projects onto the screen reads it.
struct ScreenDimensions {
    int32_t width;
    int32_t height;
};

extern ScreenDimensions ScreenSize;

// The pixel nearest to a point given as fractions of the screen's width and
// height.
void ScreenFractionToPixels(int32_t& x, int32_t& y, float fx, float fy);

// A float pixel coordinate as an integer, truncated toward zero; what lies
// beyond an integer is pinned to its end, and NaN gives 0.
int32_t PixelOf(float value);
