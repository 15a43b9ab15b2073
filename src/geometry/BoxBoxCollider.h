#pragma once

#include <cstdint>

#include "core/Vector.h"
#include "geometry/Box.h"

// What the box-box test found: the normal points from the first box towards
// the second; code 1-3 a face of the first, 4-6 of the second, 7 + 3i + j
// the edges along the first's axis i and the second's axis j.
struct BoxBoxResult {
    static constexpr int32_t kMaxPoints = 8;

    int32_t count = 0;
    Vector normal = ZeroVector;
    float penetration = 0.0f;
    int32_t code = 0;
    Vector points[kMaxPoints];
    float depths[kMaxPoints];
};

// The contacts of two oriented boxes by separating axes; the count is 0
// when they are apart.
int32_t BoxBoxContacts(const OrientedBox& first, const OrientedBox& second, BoxBoxResult& result);

// True when the box's third axis lies along world z and the other two in the
// plane: a box turned only about z.
bool IsFlat(const OrientedBox& box);

// BoxBoxContacts for two flat boxes, worked in the plane; the same contacts
// within rounding.
int32_t BoxBoxContactsFlat(const OrientedBox& first, const OrientedBox& second, BoxBoxResult& result);

// The contacts of two flat boxes for a solver that acts in the plane: the
// separating axes of the plane (z only parts them), and at most two points,
// the incident side's edge clipped to the reference side, in the middle of
// the boxes' overlap in z.
int32_t BoxBoxContactsPlanar(const OrientedBox& first, const OrientedBox& second, BoxBoxResult& result);
