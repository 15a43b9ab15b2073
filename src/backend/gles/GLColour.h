#pragma once

#include <cstdint>

// Sets GL's current colour from an engine colour 0xAARRGGBB.
void SetGLColourArgb(uint32_t colour);
