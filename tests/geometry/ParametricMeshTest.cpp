/*
 * Builds boxes, spheres, capsules and cylinders from their parameters and checks the meshes that
 * come out: counts, index order, positions, texture coordinates and normals. A test sets up a
 * shape, calls EnsureMesh and only then reads GetMesh; after a parameter changes, EnsureMesh has
 * to run again before the new numbers are read. Many checks name vertices by number, so they pin
 * the order in which the builders emit vertices as well as the shape itself. The tests share no
 * state beyond the small helpers at the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MeshTesting.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/Property.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Copies the 16-bit indices into ints, so a test can compare them with plain int lists. The count
// is in indices, not triangles: 36 for a box of 12 triangles.
std::vector<int> Indices(const Mesh& mesh) {
    const uint16_t* data = mesh.GetIndexData(Format::kIndex16);
    return std::vector<int>(data, data + mesh.IndexDataCount(Format::kIndex16));
}

float Distance(const Vector& v, const Vector& from) {
    return std::sqrt((v - from).LengthSquared());
}

}  // namespace

TEST(ParametricMeshes, BoxFacesAndBevel) {
    Ref<Box> box = static_cast<Box*>(Box::Create());
    box->EnsureMesh();
    Mesh* mesh = box->GetMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->VertexCount(Format::kPositionElement), 24);
    EXPECT_EQ(mesh->TriangleCount(), 12);
    EXPECT_EQ(mesh->VertexFormat(), 15u);
    const std::vector<int> first = Indices(*mesh);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 6), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // The list ends with the bottom face, whose corners are vertices 20 to 23.
    EXPECT_EQ(std::vector<int>(first.end() - 3, first.end()), (std::vector<int>{22, 20, 23}));
    const Vector v8 = VertexElement(*mesh, Format::kPositionElement, 8);
    EXPECT_EQ(v8.x, 0.5f);
    EXPECT_EQ(v8.y, 0.5f);
    // The top face's texture: (1/6, 1/6) at vertex 0, (0, 0) at vertex 2,
    // and every vertex at x = z = 0.5 as vertex 0.
    const Vector uv0 = VertexElement(*mesh, Format::kUV0Element, 0);
    EXPECT_FLOAT_EQ(uv0.x, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(uv0.y, 1.0f / 6.0f);
    const Vector uv2 = VertexElement(*mesh, Format::kUV0Element, 2);
    EXPECT_EQ(uv2.x, 0.0f);
    EXPECT_EQ(uv2.y, 0.0f);
    // Vertices 4 and 8 belong to the +x side and 20 to the bottom, so the shared corner edge is
    // checked on faces other than the top.
    for (int32_t i : {4, 8, 20}) {
        EXPECT_FLOAT_EQ(VertexElement(*mesh, Format::kUV0Element, i).x, 1.0f / 6.0f) << i;
    }
    // The normals come from the triangles: the top face's point up.
    EXPECT_NEAR(VertexElement(*mesh, Format::kNormalElement, 0).y, 1.0f, 1e-3f);

    Property bevel = Property::ForObject(box).Resolve(String::Wrap("Bevel"));
    bevel.SetReal(0.1f);
    box->EnsureMesh();
    // 12 triangles for the faces, two for each of the 12 edges and one for each of the 8 corners:
    // 12 + 24 + 8 = 44. The 24 vertices suffice for these too; they only move inwards, here from x
    // = 0.5 to 0.4.
    EXPECT_EQ(box->GetMesh()->TriangleCount(), 44);
    EXPECT_EQ(box->GetMesh()->VertexCount(Format::kPositionElement), 24);
    EXPECT_FLOAT_EQ(VertexElement(*box->GetMesh(), Format::kPositionElement, 0).x, 0.4f);
    // A bevel this close to zero counts as none, and the box goes back to its 12 plain triangles.
    bevel.SetReal(4e-8f);
    box->EnsureMesh();
    EXPECT_EQ(box->GetMesh()->TriangleCount(), 12);

    // Positions are in node space.
    Ref<Box> moved = new Box(1.0f, 1.0f, 1.0f, true);
    moved->EnsureMesh();
    // With true as the last argument the unit box stands on its origin, so its top lies at y = 1
    // and not at 0.5.
    EXPECT_FLOAT_EQ(VertexElement(*moved->GetMesh(), Format::kPositionElement, 0).y, 1.0f);
}

// Every face of a box, the sides a side view shows as much as the top,
// spans its texture both ways, one repeat per 6 units of its own plane:
// a face whose corners share a coordinate draws its texels as stripes.
TEST(ParametricMeshes, EveryBoxFaceTakesTheTextureInItsOwnPlane) {
    struct Face {
        const char* name;
        int32_t corners[4];
        float width;   // the face's extent along u
        float height;  // along v
    };
    // A box 3 wide, 2 high and 1 deep.
    Ref<Box> box = new Box(3.0f, 2.0f, 1.0f, false);
    box->EnsureMesh();
    const Mesh& mesh = *box->GetMesh();
    // The six rows use each of the 24 vertices once. The order within a row does not matter, since
    // only the lowest and highest coordinates are taken: +z, 3 by 2, must span 0.5 in u and 1/3 in
    // v.
    const Face faces[] = {{"top", {0, 1, 2, 3}, 3.0f, 1.0f},     {"bottom", {20, 21, 22, 23}, 3.0f, 1.0f},
                          {"+x", {4, 5, 8, 9}, 1.0f, 2.0f},      {"-x", {7, 11, 14, 18}, 1.0f, 2.0f},
                          {"+z", {12, 15, 16, 19}, 3.0f, 2.0f},  {"-z", {6, 10, 13, 17}, 3.0f, 2.0f}};
    for (const Face& face : faces) {
        SCOPED_TRACE(face.name);
        float lowU = INFINITY, highU = -INFINITY, lowV = INFINITY, highV = -INFINITY;
        for (int32_t i : face.corners) {
            const Vector uv = VertexElement(mesh, Format::kUV0Element, i);
            lowU = std::fmin(lowU, uv.x);
            highU = std::fmax(highU, uv.x);
            lowV = std::fmin(lowV, uv.y);
            highV = std::fmax(highV, uv.y);
        }
        EXPECT_FLOAT_EQ(highU - lowU, face.width / 6.0f);
        EXPECT_FLOAT_EQ(highV - lowV, face.height / 6.0f);
    }
    // A side's texture stands upright: its top edge at the texture's first
    // row, whichever way up the box is drawn.
    EXPECT_EQ(VertexElement(mesh, Format::kUV0Element, 16).y, 0.0f);
    EXPECT_FLOAT_EQ(VertexElement(mesh, Format::kUV0Element, 12).y, 2.0f / 6.0f);
}

TEST(ParametricMeshes, SpheresOfSubdividedOctahedra) {
    struct Case {
        int32_t subdivisions;
        int32_t vertices;
        int32_t triangles;
    };
    // Each subdivision splits a triangle into four, so there are 8 * 4^n triangles and half as
    // many vertices plus two: 128 / 2 + 2 = 66.
    for (const Case& c : {Case{0, 6, 8}, Case{1, 18, 32}, Case{2, 66, 128}}) {
        Ref<Sphere> sphere = new Sphere(0.5f, false);
        sphere->subdivisions = c.subdivisions;
        sphere->EnsureMesh();
        Mesh& mesh = *sphere->GetMesh();
        EXPECT_EQ(mesh.VertexCount(Format::kPositionElement), c.vertices) << c.subdivisions;
        EXPECT_EQ(mesh.TriangleCount(), c.triangles) << c.subdivisions;
        // The octahedron's six corners come first and stay on the radius; every vertex added later
        // is pushed out a little, by an amount that shrinks as triangles grow in number. With 32
        // triangles it lies at about 0.598, with 128 at about 0.525. Without subdivision there are
        // no such vertices and this value goes unused.
        const float far = 0.5f * (1.0f + 2.0f * kPi / static_cast<float>(c.triangles));
        for (int32_t i = 0; i < c.vertices; ++i) {
            const float d = Distance(VertexElement(mesh, Format::kPositionElement, i), ZeroVector);
            EXPECT_NEAR(d, i < 6 ? 0.5f : far, 1e-5f) << i;
        }
    }

    Ref<Sphere> sphere = new Sphere(0.5f, true);
    sphere->EnsureMesh();
    Mesh& mesh = *sphere->GetMesh();
    // The poles to the centre of the disc, the equator's corners about
    // sqrt(2) / 2 from it.
    const Vector pole = VertexElement(mesh, Format::kUV0Element, 1);
    EXPECT_FLOAT_EQ(pole.x, 0.5f);
    EXPECT_FLOAT_EQ(pole.y, 0.5f);
    const Vector corner = VertexElement(mesh, Format::kUV0Element, 3);
    EXPECT_NEAR(Distance({corner.x, corner.y, 0.0f}, {0.5f, 0.5f, 0.0f}), std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(VertexElement(mesh, Format::kPositionElement, 0).y, 0.5f);
}

TEST(ParametricMeshes, CapsuleHalvesMoveApart) {
    Ref<Capsule> capsule = new Capsule();
    Ref<Sphere> sphere = new Sphere(0.5f, false);
    capsule->EnsureMesh();
    sphere->EnsureMesh();
    const int32_t n = sphere->GetMesh()->VertexCount(Format::kPositionElement);
    ASSERT_EQ(capsule->GetMesh()->VertexCount(Format::kPositionElement), n);
    int lowered = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Vector s = VertexElement(*sphere->GetMesh(), Format::kPositionElement, i);
        const Vector c = VertexElement(*capsule->GetMesh(), Format::kPositionElement, i);
        // Vertices pair up by number because both shapes come out with the same count and order. A
        // vertex exactly on the equator goes down with the lower half, hence the strict
        // comparison.
        EXPECT_FLOAT_EQ(c.y, s.y + (s.y > 0.0f ? 0.125f : -0.125f)) << i;
        lowered += s.y == 0.0f ? 1 : 0;
    }
    // Guards the case above: without a vertex at exactly y = 0 the loop would pass and say nothing
    // about the equator.
    EXPECT_GT(lowered, 0);
}

TEST(ParametricMeshes, OutOfRangeNumbersBuildSafely) {
    for (int32_t subdivisions : {-1, 7, 40}) {
        Ref<Sphere> sphere = new Sphere(0.5f, false);
        Property::ForObject(sphere).Resolve(String::Wrap("Subdivisions")).SetInt(subdivisions);
        // The property keeps the number as it was given; the limit applies only when the mesh is
        // built.
        EXPECT_EQ(sphere->subdivisions, subdivisions);
        sphere->EnsureMesh();
        ASSERT_TRUE(sphere->GetMesh());
        // Below zero builds the bare octahedron, and anything too high stops at six subdivisions:
        // 32768 triangles and 16386 vertices. A seventh would need 65538 vertices, more than a
        // 16-bit index can reach.
        const int32_t expected = subdivisions < 0 ? 6 : 32770 / 2 + 1;
        EXPECT_EQ(sphere->GetMesh()->VertexCount(Format::kPositionElement), expected) << subdivisions;
    }
    // A radius that is zero, negative or not a number still yields a mesh object, so callers find
    // one without sections or vertices instead of null.
    for (float radius : {0.0f, -1.0f, NAN}) {
        Ref<Cylinder> cylinder = new Cylinder();
        cylinder->sphereRadius = radius;
        cylinder->EnsureMesh();
        ASSERT_TRUE(cylinder->GetMesh());
        EXPECT_EQ(cylinder->GetMesh()->SectionCount(), 0);
        EXPECT_EQ(cylinder->GetMesh()->VertexCount(Format::kPositionElement), 0);
    }
}
