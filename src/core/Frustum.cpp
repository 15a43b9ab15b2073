#include "core/Frustum.h"

#include <cmath>

#include "core/Matrix.h"

namespace {

// Corners A, B, C of each plane: positive y, negative y, positive x,
// negative x, far, near.
const int kPlaneCorners[6][3] = {{1, 2, 3}, {7, 6, 5}, {2, 7, 3}, {1, 4, 0}, {3, 5, 1}, {0, 6, 2}};

}  // namespace

void Frustum::Transform(const Frustum& source, const Matrix& m) {
    for (int i = 0; i < 8; ++i) {
        m.Transform(source.corner[i], corner[i]);
    }
    BuildPlanes();
}

void Frustum::BuildPlanes() {
    for (int i = 0; i < 6; ++i) {
        const Vector& a = corner[kPlaneCorners[i][0]];
        const Vector& b = corner[kPlaneCorners[i][1]];
        const Vector& c = corner[kPlaneCorners[i][2]];
        Vector n;
        (a - b).Cross(b - c, n);
        const float length = std::sqrt(n.LengthSquared());
        if (length == 0.0f) {
            normal[i] = ZeroVector;
            distance[i] = 0.0f;
            continue;
        }
        normal[i] = {n.x / length, n.y / length, n.z / length};
        distance[i] = normal[i].Dot(a);
    }
}
