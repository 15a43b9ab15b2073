#pragma once

#include "core/Vector.h"

struct Matrix;

// A view volume: eight corners and the six inward planes through them. In
// corner indices bit 0 is far (0 near), bit 1 positive x, bit 2 negative y, so
// 0, 2, 4, 6 are the near face and 1, 3, 5, 7 the far face.
struct Frustum {
    Vector corner[8];
    // A point p is inside when normal[i] . p >= distance[i] for every plane.
    Vector normal[6];
    float distance[6];

    // This frustum becomes source carried by m (corners transformed, planes
    // rebuilt from them). source may be this frustum.
    void Transform(const Frustum& source, const Matrix& m);
    // Rebuilds the six planes from the corners. A plane whose corners are
    // collinear gets a zero normal and distance, so it excludes nothing.
    void BuildPlanes();
};
