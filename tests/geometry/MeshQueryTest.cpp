/*
 * Fills small meshes with known points and checks what the mesh works out from them: ray hits,
 * index ranges, normals, radius, bounds, and the runs it hands to a visitor or a renderer.
 * FillMesh sets the positions and one section per index list; the test then makes its query and
 * compares the result with numbers worked out by hand. Two recording classes keep what the mesh
 * passes them, and a LogCapture counts the lines left by sections or primitive types the mesh
 * can't handle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../LogCapture.h"
#include "MeshTesting.h"
#include "core/Matrix.h"
#include "core/RayQuery.h"
#include "scene/GeometryVisitor.h"
#include "scene/Message.h"
#include "scene/Renderer.h"

namespace {

// A unit square in z = 0 as two triangles.
const std::vector<Vector> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The direction has length 2, so a reported distance counts multiples of the direction and not
// units of length: a plane 4 below the origin is at distance 2.
RayQuery DownFrom(const Vector& from) {
    RayQuery query;
    query.origin = from;
    query.direction = {0.0f, 0.0f, -2.0f};
    return query;
}

// Keeps the submitted pointers without owning them, so the mesh and the shaders must stay alive
// until the checks are done.
class CountingRenderer : public Renderer {
public:
    void Submit(Shape* shape, Object* shader, const Matrix&, int32_t part) override {
        submitted.push_back({shape, shader, part});
    }
    struct Item {
        Shape* shape;
        Object* shader;
        int32_t part;
    };
    std::vector<Item> submitted;
};

class RunVisitor : public GeometryVisitor {
public:
    void VisitTriangles(const uint8_t*, int32_t stride, const uint16_t* indices, int32_t triangles,
                        const Matrix&) override {
        // Reads the first index of the run, so a run must hold at least one index.
        runs.push_back({stride, indices[0], triangles});
    }
    struct Run {
        int32_t stride;
        uint16_t first;
        int32_t triangles;
    };
    std::vector<Run> runs;
};

}  // namespace

TEST(MeshQueries, TheTriangleTest) {
    const Vector a = {0, 0, 0};
    const Vector b = {1, 0, 0};
    const Vector c = {0, 1, 0};
    struct Case {
        const char* what;
        Vector origin;
        Vector direction;
        float nearest;
        bool hits;
        float t;
    };
    // The nearest distance is both limit and result. The first ray meets the plane at 4 / 2 = 2,
    // which is below 100 and replaces it; with a limit of 1.5 the same hit is too far, and the
    // limit stays as it was.
    const Case cases[] = {
        {"through the middle", {0.25f, 0.25f, 4.0f}, {0, 0, -2.0f}, 100.0f, true, 2.0f},
        {"a nearer query distance", {0.25f, 0.25f, 4.0f}, {0, 0, -2.0f}, 1.5f, false, 1.5f},
        {"an edge touched within 1e-5", {-0.000005f, 0.5f, 1.0f}, {0, 0, -1.0f}, 100.0f, true, 1.0f},
        {"just past the edge", {-0.001f, 0.5f, 1.0f}, {0, 0, -1.0f}, 100.0f, false, 100.0f},
        {"in the plane", {-1.0f, 0.25f, 0.0f}, {1.0f, 0, 0}, 100.0f, false, 100.0f},
        {"behind the origin", {0.25f, 0.25f, -1.0f}, {0, 0, -1.0f}, 100.0f, false, 100.0f},
    };
    for (const Case& c0 : cases) {
        float nearest = c0.nearest;
        EXPECT_EQ(Mesh::HitTriangle(a, b, c, c0.origin, c0.direction, nearest), c0.hits) << c0.what;
        EXPECT_FLOAT_EQ(nearest, c0.t) << c0.what;
    }
}

TEST(MeshQueries, RayCastsReportTheFirstSectionThatHits) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    // The far triangle (z = -3) in the first section, the near one (z = 0) in the second.
    FillMesh(*mesh, Format::kPosition, {{0, 0, -3}, {1, 0, -3}, {0, 1, -3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
             {{0, 1, 2}, {3, 4, 5}});
    RayQuery query = DownFrom({0.25f, 0.25f, 1.0f});
    // A non-null marker that is never dereferenced: the check for null below can pass only if the
    // cast clears the field.
    query.hit = reinterpret_cast<Node*>(&query);
    EXPECT_TRUE(mesh->RayCast(query, query));
    // The far triangle gives (1 + 3) / 2 = 2. The near one would give 0.5, so the cast stopped at
    // the first section that hit and did not look for the closest.
    EXPECT_FLOAT_EQ(query.distance, 2.0f);
    EXPECT_EQ(query.hitShape, mesh.Get());
    EXPECT_EQ(query.hit, nullptr);

    RayQuery miss = DownFrom({5.0f, 5.0f, 1.0f});
    EXPECT_FALSE(mesh->RayCast(miss, miss));
    EXPECT_EQ(miss.distance, RayQuery::kNoHit);
}

TEST(MeshQueries, IndexCommitsPlaceSectionsAndWidenTheirRanges) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    std::vector<Vector> points(10, Vector{0, 0, 0});
    FillMesh(*mesh, Format::kPosition, points, {{1, 2, 3, 2, 3, 4}, {5, 6, 7, 6, 7, 8, 7, 8, 9}});
    EXPECT_EQ(mesh->GetSection(0).offset, 0);
    // Offsets are in bytes: the six 16-bit indices of section 0 take 12.
    EXPECT_EQ(mesh->GetSection(1).offset, 12);
    EXPECT_EQ(mesh->GetSection(0).smallest, 1);
    EXPECT_EQ(mesh->GetSection(0).largest, 4);
    EXPECT_EQ(mesh->GetSection(1).smallest, 5);

    // After these edits section 0 reaches down to vertex 0, and its range widens. Section 1 no
    // longer uses vertex 5, its smallest index now being 6, but keeps 5 as its lower limit. A
    // range may thus be wider than the indices need, but must not be narrower.
    uint16_t* indices = mesh->EditIndexData(Format::kIndex16);
    indices[0] = 0;
    indices[6] = 9;
    indices[7] = 9;
    mesh->CommitIndices(Format::kIndex16);
    EXPECT_EQ(mesh->GetSection(0).smallest, 0);
    EXPECT_EQ(mesh->GetSection(1).smallest, 5) << "a commit never narrows";
    indices = mesh->EditIndexData(Format::kIndex16);
    indices[0] = 3;
    mesh->CommitIndices(Format::kIndex16);
    EXPECT_EQ(mesh->GetSection(0).smallest, 0);

    // The count starts at -1 so that a call which left it alone would show. Both sections are
    // counted together: 6 + 9 = 15 indices, or 5 triangles.
    int32_t count = -1;
    EXPECT_EQ(mesh->IndexFormat(&count), Format::kIndex16);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(mesh->TriangleCount(), 5);

    LogCapture log;
    Ref<SingleIndexMesh> strips = new SingleIndexMesh();
    strips->AddSection(PrimitiveType::kTriStrips16, 4);
    // A type that can't be handled gives format 0 and also sets the count to 0, so the 15 from
    // before does not linger.
    EXPECT_EQ(strips->IndexFormat(&count), 0u);
    EXPECT_EQ(count, 0);
    strips->CommitIndexData(nullptr, 0);
    EXPECT_EQ(log.Count("**ERR** Mesh::IndexFormat unable to handle PrimitiveType 3"), 1);
    EXPECT_EQ(log.Count("**ERR** OpenGLMesh::CommitIndexData unable to handle Primitive Type 3"), 1);
}

TEST(MeshQueries, NormalsOfAFlatSquare) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    std::vector<Vector> points = kSquare;
    // A fifth point that no triangle uses. It has no face to take a normal from and ends with y =
    // 1, while the corners of the square get a z just short of 1.
    points.push_back({5, 5, 5});
    FillMesh(*mesh, Format::kSurfaceNormal | Format::kPosition, points, {{0, 1, 2, 0, 2, 3}});
    for (int32_t i = 0; i < 4; ++i) {
        const Vector n = VertexElement(*mesh, Format::kNormalElement, i);
        EXPECT_NEAR(n.x, 0.0f, 1e-6f);
        EXPECT_NEAR(n.y, 0.0f, 1e-6f);
        EXPECT_NEAR(n.z, 0.99995f, 1e-6f) << i;
    }
    const Vector unused = VertexElement(*mesh, Format::kNormalElement, 4);
    EXPECT_EQ(unused.y, 1.0f);
}

TEST(MeshQueries, VolumeBoundsAndResize) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, {{3, 4, 0}, {1, 1, 1}, {1e10f, 0, 0}, {-2, 0, 0}}, {});
    mesh->ComputeVolume();
    // The radius is the length of (3, 4, 0), which is 5. The point at 1e10 does not enter into it,
    // though Bounds still counts all four vertices.
    EXPECT_FLOAT_EQ(mesh->radius, 5.0f);
    Vector low;
    Vector high;
    EXPECT_EQ(mesh->Bounds(low, high), 4);
    EXPECT_EQ(low.x, -2.0f);
    EXPECT_EQ(high.y, 4.0f);

    // The factor loses its fraction before it is applied: 2.7 scales by 2 and takes y from 4 to 8,
    // while 0.5 scales by 0 and collapses the mesh.
    const float factors[][2] = {{2.7f, 2.0f}, {0.5f, 0.0f}};
    for (const auto& f : factors) {
        Ref<SingleIndexMesh> resized = new SingleIndexMesh();
        FillMesh(*resized, Format::kPosition, {{3, 4, 0}}, {});
        UberMessage resize(MessageIds::kResize, nullptr, resized);
        resize.SetReal(0, f[0]);
        resized->Receive(&resize);
        EXPECT_EQ(VertexElement(*resized, Format::kPositionElement, 0).y, 4.0f * f[1]) << f[0];
    }

    Ref<SingleIndexMesh> empty = new SingleIndexMesh();
    EXPECT_EQ(empty->Bounds(low, high), 0);
    // With no vertices the lower bound stays at plus infinity, so a caller must look at the
    // returned count before using the bounds.
    EXPECT_TRUE(std::isinf(low.x) && low.x > 0);
    empty->ComputeVolume();
    EXPECT_EQ(empty->radius, 0.0f);
}

TEST(MeshQueries, SectionsPastTheVerticesAreSkipped) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    // The middle section names vertex 9 of a mesh with four. The ray at (0.1, 0.5) passes beside
    // the first triangle, where y is at most x, and hits the third, so the hit shows that the walk
    // goes on after the section it skips.
    FillMesh(*mesh, Format::kSurfaceNormal | Format::kPosition, kSquare, {{0, 1, 2}, {0, 2, 9}, {0, 2, 3}});
    LogCapture log;
    RayQuery query = DownFrom({0.1f, 0.5f, 1.0f});
    EXPECT_TRUE(mesh->RayCast(query, query));
    EXPECT_EQ(log.Count("**ERR** Mesh::RayCast skipping a section"), 1);

    mesh->CalculateNormals();
    EXPECT_EQ(log.Count("**ERR** Mesh::CalculateNormals skipping a section"), 1);

    RunVisitor visitor;
    mesh->VisitGeometry(visitor, IdentityMatrix);
    ASSERT_EQ(visitor.runs.size(), 2u);
    EXPECT_EQ(visitor.runs[0].triangles, 1);
    EXPECT_EQ(visitor.runs[1].first, 0);
    EXPECT_EQ(log.Count("**ERR** Mesh::VisitGeometry skipping a section"), 1);
}

TEST(MeshQueries, DrawingSubmitsEachSection) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, kSquare, {{0, 1, 2}, {0, 2, 3}});
    Ref<Object> material = new Object();
    mesh->SetMaterial(material, 1);
    CountingRenderer renderer;
    mesh->Draw(renderer, IdentityMatrix);
    ASSERT_EQ(renderer.submitted.size(), 2u);
    // Only section 1 was given a material, so section 0 is submitted with a null shader.
    EXPECT_EQ(renderer.submitted[0].shader, nullptr);
    EXPECT_EQ(renderer.submitted[1].shader, material.Get());
    EXPECT_EQ(renderer.submitted[1].part, 1);

    Ref<Object> shader = new Object();
    // A shader passed as an integer takes the place of the materials, and the mesh goes out in one
    // submission with part -1 instead of one for each section.
    mesh->DrawTransformed(renderer, IdentityMatrix, 0, reinterpret_cast<intptr_t>(shader.Get()));
    ASSERT_EQ(renderer.submitted.size(), 3u);
    EXPECT_EQ(renderer.submitted[2].shader, shader.Get());
    EXPECT_EQ(renderer.submitted[2].part, -1);
}
