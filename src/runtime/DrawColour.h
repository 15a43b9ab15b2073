#pragma once

#include <cstdint>

#include "core/Vector.h"

// The drawing interface takes colours as 32-bit words in two byte orders:
// lines and filled rectangles take 0xRRGGBBAA (red in the top byte, alpha in
// the low byte), arrows and images 0xAARRGGBB. Each caller packs its colour
// in the order of the operation it calls.
struct ColourBytes {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    bool operator==(const ColourBytes& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

namespace ColourWord {

// 0xRRGGBBAA: DrawLineStrip, DrawLines, FillRect, FillGradientRect.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | uint32_t(a);
}
// 0xAARRGGBB: DrawArrow, DrawImage.
constexpr uint32_t Argb(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr ColourBytes FromRgba(uint32_t word) {
    return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}
constexpr ColourBytes FromArgb(uint32_t word) {
    return {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
}

}  // namespace ColourWord

// A vertex of the coloured line calls: a point, then its colour as the bytes
// red, green, blue, alpha.
struct ColouredVertex {
    Vector position;
    ColourBytes colour;
};
static_assert(sizeof(ColouredVertex) == 16, "coloured vertices are 16 bytes apart");
