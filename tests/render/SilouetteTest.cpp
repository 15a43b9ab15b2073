#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "core/Matrix.h"
#include "render/SilouetteBuilders.h"

namespace {

// A mesh as the shapes hand it over: position and normal per vertex, 16-bit
// index triples.
struct TestMesh {
    struct Vertex {
        float position[3];
        float normal[3];
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    uint16_t Add(float x, float y, float z) {
        vertices.push_back(Vertex{{x, y, z}, {0.0f, 0.0f, 0.0f}});
        return static_cast<uint16_t>(vertices.size() - 1);
    }
    Vector At(uint16_t i) const {
        const float* p = vertices[i].position;
        return {p[0], p[1], p[2]};
    }
    // Appends the triangle wound so that its counter-clockwise normal points
    // along outward.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, const Vector& outward) {
        Vector n;
        (At(b) - At(a)).Cross(At(c) - At(b), n);
        if (n.Dot(outward) < 0.0f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }
    int32_t Triangles() const { return static_cast<int32_t>(indices.size() / 3); }

    void Build(SilouetteDetector& builder, const Matrix& matrix = IdentityMatrix) const {
        builder.VisitTriangles(reinterpret_cast<const uint8_t*>(vertices.data()), sizeof(Vertex), indices.data(),
                               Triangles(), matrix);
    }
};

// A cube of side 2 on its origin, two triangles per side; with shared
// corners its eight vertices serve every side, else each side has four.
TestMesh Cube(bool sharedCorners) {
    TestMesh mesh;
    if (sharedCorners) {
        for (int i = 0; i < 8; ++i) {
            mesh.Add(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = 0; sign < 2; ++sign) {
            const uint16_t bit = static_cast<uint16_t>(1 << axis);
            const uint16_t u = static_cast<uint16_t>(1 << ((axis + 1) % 3));
            const uint16_t v = static_cast<uint16_t>(1 << ((axis + 2) % 3));
            const uint16_t base = sign ? bit : 0;
            uint16_t corner[4] = {base, static_cast<uint16_t>(base | u), static_cast<uint16_t>(base | u | v),
                                  static_cast<uint16_t>(base | v)};
            if (!sharedCorners) {
                for (uint16_t& c : corner) {
                    c = mesh.Add(c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f, c & 4 ? 1.0f : -1.0f);
                }
            }
            Vector outward = {0.0f, 0.0f, 0.0f};
            (axis == 0 ? outward.x : axis == 1 ? outward.y : outward.z) = sign ? 1.0f : -1.0f;
            mesh.Triangle(corner[0], corner[1], corner[2], outward);
            mesh.Triangle(corner[0], corner[2], corner[3], outward);
        }
    }
    return mesh;
}

// The outline's segments as unordered pairs of positions.
std::set<std::pair<std::vector<float>, std::vector<float>>> Segments() {
    const SilouetteStore& store = SilouetteStore::Shared();
    std::set<std::pair<std::vector<float>, std::vector<float>>> segments;
    for (int32_t i = 0; i + 1 < store.vertexCount; i += 2) {
        std::vector<float> a = {store.vertices[i].x, store.vertices[i].y, store.vertices[i].z};
        std::vector<float> b = {store.vertices[i + 1].x, store.vertices[i + 1].y, store.vertices[i + 1].z};
        segments.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
    return segments;
}

TEST(SilouetteLineBuilderTest, CubeSeenAlongADiagonal) {
    const Vector eye = {5.0f, 5.0f, 5.0f};
    SilouetteLineBuilder builder(eye);

    Cube(true).Build(builder);
    EXPECT_EQ(SilouetteStore::Shared().vertexCount, 12);
    const auto outline = Segments();
    EXPECT_EQ(outline.size(), 6u);
    // The hexagon skips the corner nearest the eye and the one farthest.
    for (const auto& segment : outline) {
        for (const std::vector<float>* end : {&segment.first, &segment.second}) {
            const float sum = (*end)[0] + (*end)[1] + (*end)[2];
            EXPECT_TRUE(sum == 1.0f || sum == -1.0f);
        }
    }

    // Separate vertices per side share no indices between sides: only each
    // side's diagonal cancels.
    Cube(false).Build(builder);
    EXPECT_EQ(SilouetteStore::Shared().vertexCount, 24);
    // The three edges between two facing sides are drawn once from each.
    EXPECT_EQ(Segments().size(), 9u);
}

TEST(SilouetteLineBuilderTest, FacingTrianglesGiveTheirOpenEdges) {
    // Four corners of a square in the x-y plane, facing +z.
    TestMesh one;
    const uint16_t a = one.Add(0, 0, 0), b = one.Add(1, 0, 0), c = one.Add(1, 1, 0), d = one.Add(0, 1, 0);
    const Vector toEye = {0.0f, 0.0f, 1.0f};
    one.Triangle(a, b, c, toEye);
    TestMesh away = one;
    away.indices = {a, c, b};
    TestMesh two = one;
    two.Triangle(a, c, d, toEye);
    // The same square turned half a turn about y by its matrix faces away.
    Matrix turned = IdentityMatrix;
    turned.m[0] = -1.0f;
    turned.m[10] = -1.0f;

    struct Case {
        const char* name;
        const TestMesh* mesh;
        const Matrix* matrix;
        int32_t vertices;
    };
    const Case cases[] = {
        {"one facing", &one, &IdentityMatrix, 6},
        {"one facing away", &away, &IdentityMatrix, 0},
        {"two sharing an edge", &two, &IdentityMatrix, 8},
        {"turned away by its matrix", &one, &turned, 0},
    };
    SilouetteLineBuilder builder({0.5f, 0.5f, 10.0f});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SilouetteStore::Shared().vertexCount = -1;
        test.mesh->Build(builder, *test.matrix);
        EXPECT_EQ(SilouetteStore::Shared().vertexCount, test.vertices);
    }

    // The single triangle's edges in order: (a, b), (b, c), (c, a).
    one.Build(builder);
    const SilouetteStore& store = SilouetteStore::Shared();
    const Vector expected[6] = {one.At(a), one.At(b), one.At(b), one.At(c), one.At(c), one.At(a)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(store.vertices[i].x, expected[i].x) << i;
        EXPECT_EQ(store.vertices[i].y, expected[i].y) << i;
    }
}

TEST(SilouetteLineBuilderTest, AnOutlineLargerThanTheStoreIsClippedWithOneLine) {
    // Separate facing triangles: every edge stays open, three per triangle.
    TestMesh many;
    for (int t = 0; t < 2100; ++t) {
        const float x = static_cast<float>(t);
        many.Triangle(many.Add(x, 0, 0), many.Add(x + 1, 0, 0), many.Add(x, 1, 0), {0.0f, 0.0f, 1.0f});
    }
    SilouetteStore::ResetClipReport();
    LogCapture log;
    SilouetteLineBuilder builder({0.0f, 0.0f, 10.0f});
    many.Build(builder);
    many.Build(builder);
    EXPECT_EQ(SilouetteStore::Shared().edgeCount, SilouetteStore::kMaxEdges);
    EXPECT_EQ(SilouetteStore::Shared().vertexCount, 2 * SilouetteStore::kMaxEdges);
    EXPECT_EQ(log.Reported(),
              std::vector<std::string>{"**ERR** SilouetteLineBuilder outline clipped at the store's size"});
    SilouetteStore::ResetClipReport();
}

TEST(SilouetteStoreTest, CancelsAsASearchOfTheTableFromItsEndWould) {
    // Few vertices, so that edges come back reversed and repeated, in
    // either direction, many times over.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> vertex(0, 6);
    std::vector<std::pair<uint16_t, uint16_t>> model;
    SilouetteStore& store = SilouetteStore::Shared();
    store.Clear();
    for (int step = 0; step < 5000; ++step) {
        const uint16_t a = static_cast<uint16_t>(vertex(random));
        const uint16_t b = static_cast<uint16_t>(vertex(random));
        store.AddEdge(a, b);
        int found = -1;
        for (int i = static_cast<int>(model.size()) - 1; i >= 0 && found < 0; --i) {
            if (model[i].first == b && model[i].second == a) {
                found = i;
            }
        }
        if (found >= 0) {
            model[found] = model.back();
            model.pop_back();
        } else {
            model.emplace_back(a, b);
        }
        ASSERT_EQ(store.edgeCount, static_cast<int32_t>(model.size())) << step;
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(store.edges[i].from, model[i].first) << step << " " << i;
            ASSERT_EQ(store.edges[i].to, model[i].second) << step << " " << i;
        }
    }
    store.Clear();
    EXPECT_EQ(store.edgeCount, 0);
}

TEST(SilouetteSkirtBuilderTest, PushesEachOutlineVertexOutAcrossTheLineOfSight) {
    // One triangle facing the eye on the z axis, its normals leaning towards
    // the eye: only their x-y part may push the band out.
    TestMesh one;
    const uint16_t a = one.Add(1, 0, 0), b = one.Add(0, 1, 0), c = one.Add(-1, -1, 0);
    for (TestMesh::Vertex& v : one.vertices) {
        v.normal[0] = v.position[0] * 3.0f;
        v.normal[1] = v.position[1] * 3.0f;
        v.normal[2] = 5.0f;
    }
    one.Triangle(a, b, c, {0.0f, 0.0f, 1.0f});
    SilouetteSkirtBuilder builder({0.0f, 0.0f, 10.0f});
    one.Build(builder);
    const SilouetteStore& store = SilouetteStore::Shared();
    ASSERT_EQ(store.vertexCount, 18);
    // Each quad: a, b, b', a, b', a'; the band is 0.004 x 10 wide.
    const Vector& from = store.vertices[0];
    const Vector& pushed = store.vertices[5];
    const Vector offset = pushed - from;
    EXPECT_NEAR(std::sqrt(offset.LengthSquared()), 0.04f, 1e-4f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    EXPECT_GT(offset.Dot(from), 0.0f);
}

}  // namespace
