#pragma once

#include "core/Vector.h"

// How far q lies beyond [-h, h]: signed, 0 inside.
inline float BoxExcess(float q, float h) {
    if (q > h) {
        return q - h;
    }
    if (q < -h) {
        return q + h;
    }
    return 0.0f;
}

inline Vector BoxExcess(const Vector& q, const Vector& half) {
    return {BoxExcess(q.x, half.x), BoxExcess(q.y, half.y), BoxExcess(q.z, half.z)};
}

// The squared distance from the point to the box of the centre and half
// sizes.
float SquaredDistancePointToBox(const Vector& point, const Vector& centre, const Vector& half);
// The squared distance from the segment from + t along, t in [0, 1], to the
// box; t gives the nearest point (the smallest where a stretch is nearest).
float SquaredDistanceSegmentToBox(const Vector& from, const Vector& along, const Vector& centre, const Vector& half,
                                  float& t);
