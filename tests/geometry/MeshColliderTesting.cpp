/*
 * Builds two meshes of known shape, a grid of unit squares and a closed cube, from positions and
 * 16-bit triangle indices. Each builder lists its corners once and lets neighbouring triangles
 * share them by index, then passes both lists to FillMesh as a single section.
 */
#include "MeshColliderTesting.h"

Ref<Mesh> FloorMesh(int32_t n, float x0, float z0, float (*height)(float x, float z)) {
    std::vector<Vector> positions;
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= n; ++j) {
            const float x = x0 + static_cast<float>(i);
            const float z = z0 + static_cast<float>(j);
            positions.push_back({x, height ? height(x, z) : 0.0f, z});
        }
    }
    std::vector<uint16_t> triangles;
    // Corners lie in rows of n + 1 along z, so for n = 4 the corner (1, 2) is number 7. The result
    // must fit 16 bits, which holds up to n = 255.
    const auto at = [n](int32_t i, int32_t j) { return static_cast<uint16_t>(i * (n + 1) + j); };
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // (x, z), (x, z + 1), (x + 1, z) faces up.
            triangles.insert(triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            triangles.insert(triangles.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    }
    Ref<Mesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, positions, {triangles});
    return mesh;
}

Ref<Mesh> CubeMesh(float h) {
    std::vector<Vector> positions;
    // The bits of b choose the sign on x, y and z: corner 5 is (h, -h, h). Setting one bit
    // therefore moves along one edge of the cube.
    for (int32_t b = 0; b < 8; ++b) {
        positions.push_back({b & 1 ? h : -h, b & 2 ? h : -h, b & 4 ? h : -h});
    }
    std::vector<uint16_t> triangles;
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t u = 1 << ((axis + 1) % 3);
            const int32_t v = 1 << ((axis + 2) % 3);
            // For axis 0 and side 1 the base is corner 1, u is 2 and v is 4, which gives the face
            // 1, 3, 7, 5.
            const int32_t base = side << axis;
            int32_t quad[4] = {base, base | u, base | u | v, base | v};
            // Outward when u x v points along the face's side.
            if (side == 0) {
                std::swap(quad[1], quad[3]);
            }
            for (int32_t k : {0, 1, 2, 0, 2, 3}) {
                triangles.push_back(static_cast<uint16_t>(quad[k]));
            }
        }
    }
    Ref<Mesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, positions, {triangles});
    return mesh;
}
