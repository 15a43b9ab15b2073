#pragma once

#include <cstdint>

// A colour as properties hold it: four floats, red, green, blue, alpha.
struct Colour {
    float r;
    float g;
    float b;
    float a;
};

// The 0xAARRGGBB word of a colour: each component clamped to 0..1 and taken
// as (int)(0.5 + c * 255).
inline uint32_t ColourToArgb(const Colour& colour) {
    const auto byte = [](float c) -> uint32_t {
        if (c >= 1.0f) {
            return 255;
        }
        if (!(c > 0.0f)) {
            return 0;
        }
        return static_cast<uint32_t>(0.5f + c * 255.0f);
    };
    return byte(colour.a) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
}

// The colour of a 0xAARRGGBB word, each byte times 1 / 255.
inline Colour ColourFromArgb(uint32_t word) {
    const float k = 0.003921569f;
    return Colour{static_cast<float>((word >> 16) & 0xFF) * k, static_cast<float>((word >> 8) & 0xFF) * k,
                  static_cast<float>(word & 0xFF) * k, static_cast<float>((word >> 24) & 0xFF) * k};
}
