#pragma once

#include <cstdint>
#include <limits>

// The x-y extent of one zone of a hole (its Volume, Thumbnail, AimZone or
// PlayZone box), in world units. Invalid bounds reach to infinity on every
// side, so every test against them passes and every distance measured from
// them is infinite: a hole without the zone is treated as unbounded.
struct ZoneBounds {
    // 0 while the zone is missing or is not a box.
    int32_t valid = 0;
    float top = std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    // The edge of the smaller x.
    float left = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
};
