// The triangle meshes the parametric shapes are drawn from: one section of
// 16-bit indexed triangles, positions in node space, normals computed from
// the triangles, and texture coordinates projected by class.
#include <cmath>
#include <unordered_map>

#include "geometry/Box.h"
#include "geometry/ParametricShape.h"
#include "geometry/Sphere.h"

namespace {

constexpr uint32_t kBuiltFormat = Format::kSurfaceNormal | Format::kPosition | Format::kUV0;
constexpr uint32_t kAllIndices = 0xFFFFFFFFu;
constexpr uint32_t kPositions = Format::kSurfaceNormal | Format::kPosition;

// Box corners: per axis, the sign of the half extent, doubled where the
// bevel insets the vertex on that axis.
const int8_t kBoxCorners[24][3] = {
    {2, 1, 2},   {2, 1, -2},  {-2, 1, -2}, {-2, 1, 2},  {1, -2, 2},  {1, -2, -2}, {-2, -2, -1}, {-1, -2, 2},
    {1, 2, 2},   {1, 2, -2},  {-2, 2, -1}, {-1, 2, 2},  {2, -2, 1},  {2, -2, -1}, {-1, -2, -2}, {-2, -2, 1},
    {2, 2, 1},   {2, 2, -1},  {-1, 2, -2}, {-2, 2, 1},  {2, -1, 2},  {2, -1, -2}, {-2, -1, -2}, {-2, -1, 2},
};

// The twelve face triangles, then the 32 bevel triangles: corners, then
// the edge strips.
const uint16_t kBoxTriangles[44][3] = {
    {0, 1, 2},    {2, 3, 0},    {8, 5, 9},    {5, 8, 4},    {17, 6, 10},  {6, 17, 13},  {18, 7, 11},
    {7, 18, 14},  {19, 12, 16}, {12, 19, 15}, {20, 22, 21}, {22, 20, 23}, {0, 16, 8},   {1, 9, 17},
    {2, 10, 18},  {3, 11, 19},  {4, 12, 20},  {5, 21, 13},  {6, 22, 14},  {7, 23, 15},  {1, 0, 8},
    {8, 9, 1},    {0, 3, 19},   {19, 16, 0},  {3, 2, 18},   {18, 11, 3},  {2, 1, 17},   {17, 10, 2},
    {10, 6, 14},  {14, 18, 10}, {11, 7, 15},  {15, 19, 11}, {4, 8, 16},   {16, 12, 4},  {9, 5, 13},
    {13, 17, 9},  {6, 13, 21},  {21, 22, 6},  {7, 14, 22},  {22, 23, 7},  {12, 15, 23}, {23, 20, 12},
    {5, 4, 20},   {20, 21, 5},
};

float Corner(int8_t code, float half, float bevel) {
    const float inset = code == 2 || code == -2 ? half - bevel : half;
    return code > 0 ? inset : -inset;
}

Vector* PositionAt(uint8_t* base, int32_t stride, int32_t i) {
    return reinterpret_cast<Vector*>(base + static_cast<size_t>(i) * static_cast<size_t>(stride));
}

Vector2* UVAt(uint8_t* base, int32_t stride, int32_t i) {
    return reinterpret_cast<Vector2*>(base + static_cast<size_t>(i) * static_cast<size_t>(stride));
}

// Writes the positions and triangles, commits them with normals from the
// triangles; false when the mesh did not take them.
bool FillPositions(Mesh& mesh, const Array<Vector>& positions, const uint16_t* triangles, int32_t indexCount,
                   const Vector& centre) {
    int32_t stride = 0;
    uint8_t* at = mesh.EditElement(Format::kPositionElement, stride);
    uint16_t* indices = mesh.EditIndexData(kAllIndices);
    if (!at || !indices) {
        return false;
    }
    for (int32_t i = positions.Count() - 1; i >= 0; --i) {
        *PositionAt(at, stride, i) = positions[i] + centre;
    }
    for (int32_t i = 0; i < indexCount; ++i) {
        indices[i] = triangles[i];
    }
    mesh.CommitIndices(kAllIndices);
    mesh.CommitVertexData(kPositions, true);
    return true;
}

void CommitUVs(Mesh& mesh, const Array<Vector2>& uvs) {
    int32_t stride = 0;
    uint8_t* at = mesh.EditElement(Format::kUV0Element, stride);
    if (!at) {
        return;
    }
    for (int32_t i = 0; i < uvs.Count(); ++i) {
        *UVAt(at, stride, i) = uvs[i];
    }
    mesh.CommitVertexData(Format::kUV0, true);
}

}  // namespace

Ref<Mesh> ParametricShape::MakeMesh() {
    Ref<Mesh> made(ObjectCast<Mesh>(Mesh::StaticClass()->CreateInstance()));
    if (made) {
        BuildMesh(*made);
    }
    return made;
}

void Box::BuildMesh(Mesh& mesh) {
    const bool bevelled = static_cast<double>(bevel) > 5e-8;
    const int32_t triangles = bevelled ? 44 : 12;
    mesh.AddSection(PrimitiveType::kTriIndex16, triangles);
    mesh.SetVertexFormat(kBuiltFormat, 24);
    Array<Vector> positions;
    positions.Resize(24 * static_cast<int32_t>(sizeof(Vector)));
    for (int32_t i = 0; i < 24; ++i) {
        positions[i] = {Corner(kBoxCorners[i][0], half.x, bevel), Corner(kBoxCorners[i][1], half.y, bevel),
                        Corner(kBoxCorners[i][2], half.z, bevel)};
    }
    if (!FillPositions(mesh, positions, &kBoxTriangles[0][0], 3 * triangles, centre)) {
        return;
    }
    // Each face takes the texture in its own plane, one repeat per 6 units:
    // the top and bottom from x and z, the sides from across and down them.
    // One projection for all (x and z) would leave every side face a single
    // row of texels, drawn as stripes, and the sides are what a side view
    // shows. A vertex belongs to the face whose axis its corner code holds
    // at full extent.
    Array<Vector2> uvs;
    uvs.Resize(24 * static_cast<int32_t>(sizeof(Vector2)));
    for (int32_t i = 0; i < 24; ++i) {
        const Vector p = positions[i];
        const float across = (p.x + half.x) / 6.0f;
        const float down = (half.y - p.y) / 6.0f;
        const float deep = (p.z + half.z) / 6.0f;
        if (kBoxCorners[i][1] == 1 || kBoxCorners[i][1] == -1) {
            uvs[i] = {across, deep};
        } else if (kBoxCorners[i][0] == 1 || kBoxCorners[i][0] == -1) {
            uvs[i] = {deep, down};
        } else {
            uvs[i] = {across, down};
        }
    }
    CommitUVs(mesh, uvs);
}

void Sphere::BuildMesh(Mesh& mesh) {
    // No radius gives no triangles: subdivided midpoints of length 0 would
    // not be numbers.
    if (!(sphereRadius > 0.0f)) {
        return;
    }
    // More subdivisions would overflow 16-bit indices.
    const int32_t s = subdivisions < 0 ? 0 : (subdivisions > kMaxSubdivisions ? kMaxSubdivisions : subdivisions);
    const int32_t total = 8 << (2 * s);
    const int32_t vertexCount = total / 2 + 2;
    mesh.SetVertexFormat(kBuiltFormat, vertexCount);
    mesh.AddSection(PrimitiveType::kTriIndex16, total);

    const float r = sphereRadius;
    const float h = static_cast<float>(r / std::sqrt(2.0));
    Array<Vector> positions;
    positions.Reserve(vertexCount * static_cast<int32_t>(sizeof(Vector)));
    const Vector octahedron[6] = {{0.0f, 0.0f, r}, {0.0f, 0.0f, -r}, {-h, -h, 0.0f},
                                  {h, -h, 0.0f},   {h, h, 0.0f},     {-h, h, 0.0f}};
    for (const Vector& v : octahedron) {
        positions.Append(v);
    }
    Array<uint16_t> triangles;
    triangles.Resize(3 * total * static_cast<int32_t>(sizeof(uint16_t)));
    const uint16_t faces[8][3] = {{0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {0, 2, 3},
                                  {1, 4, 3}, {1, 5, 4}, {1, 2, 5}, {1, 3, 2}};
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t j = 0; j < 3; ++j) {
            triangles[3 * k + j] = faces[k][j];
        }
    }
    const float u = static_cast<float>(static_cast<double>(r) * (1.0 + 2.0 * M_PI / total));
    int32_t w = 8;
    for (int32_t pass = 0; pass < s; ++pass) {
        // The midpoints made in this pass, by the edge they halve: the same
        // edge met from its other triangle gives the same vertex.
        std::unordered_map<uint32_t, uint16_t> made;
        for (int32_t k = 0; k < w; ++k) {
            const uint16_t e = triangles[3 * k];
            const uint16_t f = triangles[3 * k + 1];
            const uint16_t g = triangles[3 * k + 2];
            const uint16_t corners[3][2] = {{e, f}, {f, g}, {g, e}};
            uint16_t mids[3];
            for (int32_t m = 0; m < 3; ++m) {
                const uint16_t a = corners[m][0];
                const uint16_t b = corners[m][1];
                const uint32_t key = a < b ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a);
                const auto at = made.find(key);
                if (at != made.end()) {
                    mids[m] = at->second;
                    continue;
                }
                Vector mid = (positions[a] + positions[b]) * 0.5f;
                mid = mid * (u / std::sqrt(mid.LengthSquared()));
                mids[m] = static_cast<uint16_t>(positions.Append(mid));
                made[key] = mids[m];
            }
            const uint16_t replaced[4][3] = {
                {mids[0], mids[1], mids[2]}, {e, mids[0], mids[2]}, {mids[0], f, mids[1]}, {mids[1], g, mids[2]}};
            for (int32_t j = 0; j < 3; ++j) {
                triangles[3 * k + j] = replaced[0][j];
            }
            for (int32_t n = 1; n < 4; ++n) {
                for (int32_t j = 0; j < 3; ++j) {
                    triangles[3 * (w + 3 * k + n - 1) + j] = replaced[n][j];
                }
            }
        }
        w *= 4;
    }
    if (!FillPositions(mesh, positions, triangles.Data(), 3 * total, centre)) {
        return;
    }
    // Each hemisphere onto the same disc about (0.5, 0.5): the pole to the
    // centre, the equator about sqrt(2) / 2 from it.
    Array<Vector2> uvs;
    uvs.Resize(vertexCount * static_cast<int32_t>(sizeof(Vector2)));
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vector d = (positions[i] + centre) - centre;
        const float rho = d.x * d.x + d.y * d.y;
        const float depth = r - std::fabs(d.z);
        uvs[i] = {0.5f, 0.5f};
        if (static_cast<double>(rho + depth * depth) > 5e-8 && rho > 0.0f) {
            const float k = (0.5f / r) * std::sqrt((rho + depth * depth) / rho);
            uvs[i] = {0.5f + k * d.x, 0.5f + k * d.y};
        }
    }
    CommitUVs(mesh, uvs);
}

void Capsule::BuildMesh(Mesh& mesh) {
    Sphere::BuildMesh(mesh);
    int32_t stride = 0;
    uint8_t* at = mesh.EditElement(Format::kPositionElement, stride);
    if (!at) {
        return;
    }
    const int32_t n = mesh.VertexCount(Format::kPositionElement);
    for (int32_t i = 0; i < n; ++i) {
        Vector& p = *PositionAt(at, stride, i);
        p.y += p.y > centre.y ? segment : -segment;
    }
    mesh.CommitVertexData(kPositions, true);
}
