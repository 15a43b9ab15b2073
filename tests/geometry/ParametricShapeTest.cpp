/*
 * Checks solids that are described by a few numbers: box, sphere, capsule and cylinder. A size
 * changed by property or by resize message must carry through to what is derived from it: the
 * kind, the bounding radius and the mesh, which is dropped until the next EnsureMesh. Equal shapes
 * draw their mesh from a cache shared by the whole program, so that test compares counts with a
 * starting value. Ray casts, mass records, drawing and a round trip through text and bytes cover
 * how the rest of the engine uses the same fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ShapeTesting.h"
#include "core/RayQuery.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/Property.h"
#include "scene/MassProperties.h"
#include "scene/Message.h"
#include "PropertyTesting.h"

namespace {

// Sets only the origin and direction; the mask, the options and the starting distance keep the
// defaults of RayQuery. The tests pass one query as both ray and result, so a hit overwrites its
// distance, and each new cast starts from a fresh query.
RayQuery Ray(const Vector& origin, const Vector& direction) {
    RayQuery query;
    query.origin = origin;
    query.direction = direction;
    return query;
}

// The factor travels in real slot 0, and Receive is called directly on the shape, so the new size
// can be checked as soon as this returns.
void Resize(Object* shape, float factor) {
    UberMessage message(MessageIds::kResize, nullptr, shape);
    message.SetReal(0, factor);
    shape->Receive(&message);
}

}  // namespace

TEST(ParametricShapes, BoxSizesAreWholeWidths) {
    // The last argument stands the box on the ground: the centre rises by half the height, 2 / 2 =
    // 1.
    Ref<Box> box = new Box(3.0f, 2.0f, 1.0f, true);
    EXPECT_EQ(box->kind, 1);
    EXPECT_FLOAT_EQ(box->centre.y, 1.0f);
    EXPECT_FLOAT_EQ(At(box, "Width").GetReal(), 3.0f);
    box->EnsureMesh();
    ASSERT_TRUE(box->GetMesh());
    // The property takes a whole width and the field keeps half of it, so 4 becomes 2. The radius
    // reaches from the local origin to the farthest corner, with the centre's offset added to each
    // half size: x 0 + 2, y 1 + 1, z 0 + 0.5, which gives the root of 4 + 4 + 0.25.
    At(box, "Width").SetReal(4.0f);
    EXPECT_FLOAT_EQ(box->half.x, 2.0f);
    EXPECT_FALSE(box->GetMesh());
    EXPECT_FLOAT_EQ(box->radius, std::sqrt(4.0f + 4.0f + 0.25f));

    // The mesh is made again first, since otherwise the check after the bevel would pass on the
    // mesh already dropped by the width.
    box->EnsureMesh();
    At(box, "Bevel").SetReal(0.1f);
    EXPECT_FLOAT_EQ(box->bevel, 0.1f);
    EXPECT_FALSE(box->GetMesh());
    // Moving the centre changes the bounds too: x now reaches 1 + 2 = 3 and y only 0 + 1 = 1.
    At(box, "Centre").SetVector({1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(box->centre.x, 1.0f);
    EXPECT_FLOAT_EQ(box->radius, std::sqrt(9.0f + 1.0f + 0.25f));
}

TEST(ParametricShapes, ACapsuleSegmentSetsItsKind) {
    Ref<Capsule> capsule = new Capsule();
    EXPECT_EQ(capsule->kind, 4);
    // A segment of zero is stored as 5e-8 rather than 0, and the kind turns from 4 to 3. A real
    // length turns it back, so the kind follows the segment in both directions.
    At(capsule, "Segment").SetReal(0.0f);
    EXPECT_EQ(capsule->segment, 5e-8f);
    EXPECT_EQ(capsule->kind, 3);
    At(capsule, "Segment").SetReal(0.2f);
    EXPECT_EQ(capsule->segment, 0.2f);
    EXPECT_EQ(capsule->kind, 4);
    // The segment is half the length between the cap centres, so the bounds are 0.2 + 0.5 = 0.7.
    EXPECT_FLOAT_EQ(capsule->radius, 0.7f);

    Ref<Capsule> made = new Capsule(1.0f, 0.0f, true);
    EXPECT_EQ(made->kind, 3);
    EXPECT_FLOAT_EQ(made->centre.y, 1.0f + 5e-8f);
}

TEST(ParametricShapes, ACylinderReadsItsHeightAfterItsRadius) {
    Ref<Cylinder> cylinder = static_cast<Cylinder*>(Cylinder::Create());
    EXPECT_EQ(cylinder->kind, 2);
    EXPECT_EQ(cylinder->sphereRadius, 0.0f);
    // Its properties are the sphere's and its own.
    EXPECT_TRUE(At(cylinder, "Segment").IsEmpty());
    // The segment is what remains of half the height after the radius, 3 / 2 - 0.5 = 1. The radius
    // therefore has to be in place before the height is set.
    At(cylinder, "Radius").SetReal(0.5f);
    At(cylinder, "Height").SetReal(3.0f);
    EXPECT_FLOAT_EQ(cylinder->segment, 1.0f);
    EXPECT_EQ(cylinder->kind, 2);
    EXPECT_FLOAT_EQ(At(cylinder, "Height").GetReal(), 3.0f);
    // The bounding radius covers the ends.
    EXPECT_GE(cylinder->radius, 1.5f);

    Ref<Cylinder> grounded = new Cylinder(0.5f, 3.0f, true);
    EXPECT_FLOAT_EQ(grounded->segment, 1.0f);
    EXPECT_FLOAT_EQ(grounded->centre.y, 1.5f);
}

TEST(ParametricShapes, ResizeScalesByTheTruncatedFactor) {
    Ref<Box> box = new Box(1.0f, 1.0f, 1.0f, true);
    box->bevel = 0.1f;
    // 2.7 is cut to 2, so the half width goes from 0.5 to 1 and the raised centre from 0.5 to 1.
    // The bevel is not scaled.
    Resize(box, 2.7f);
    EXPECT_FLOAT_EQ(box->half.x, 1.0f);
    EXPECT_FLOAT_EQ(box->centre.y, 1.0f);
    EXPECT_FLOAT_EQ(box->bevel, 0.1f);

    Ref<Cylinder> cylinder = new Cylinder(0.5f, 3.0f, false);
    cylinder->EnsureMesh();
    // Radius and height double to 1 and 6, and the segment agrees with them: 6 / 2 - 1 = 2. The
    // bounds run to the rim of an end, 1 out and 3 up.
    Resize(cylinder, 2.7f);
    EXPECT_FLOAT_EQ(cylinder->sphereRadius, 1.0f);
    EXPECT_FLOAT_EQ(cylinder->segment, 2.0f);
    EXPECT_FLOAT_EQ(cylinder->height, 6.0f);
    // The bounds and the mesh follow the new size.
    EXPECT_FLOAT_EQ(cylinder->radius, std::sqrt(1.0f + 9.0f));
    EXPECT_FALSE(cylinder->GetMesh());

    Ref<Sphere> sphere = new Sphere(1.0f, false);
    // A factor below 1 is cut to 0, so the sphere does not halve but collapses to radius 0.
    Resize(sphere, 0.5f);
    EXPECT_EQ(sphere->sphereRadius, 0.0f);
}

TEST(ParametricShapes, EqualShapesShareOneMesh) {
    // Other live shapes may already be counted, so later checks are relative to this number.
    const int32_t before = ParametricShape::MeshCacheCount();
    Ref<Sphere> a = new Sphere(0.5f, false);
    Ref<Sphere> b = new Sphere(0.5f, false);
    // Equal numbers share, however their zeros are signed.
    a->centre = {0.0f, -0.0f, 0.0f};
    a->EnsureMesh();
    b->EnsureMesh();
    ASSERT_TRUE(a->GetMesh());
    EXPECT_EQ(a->GetMesh(), b->GetMesh());
    // Two shapes with one mesh between them raise the count by two, so it is not a count of
    // distinct meshes.
    EXPECT_EQ(ParametricShape::MeshCacheCount(), before + 2);

    // A capsule of the same radius is of another class.
    Ref<Capsule> capsule = new Capsule();
    capsule->EnsureMesh();
    EXPECT_NE(capsule->GetMesh(), a->GetMesh());

    // A plain pointer is enough here because b goes on holding the mesh. That also keeps its
    // address from being reused for the new mesh of a, which would spoil the comparison below.
    Mesh* shared = a->GetMesh();
    At(a, "Radius").SetReal(1.0f);
    EXPECT_FALSE(a->GetMesh());
    a->EnsureMesh();
    EXPECT_NE(a->GetMesh(), shared);
    EXPECT_EQ(b->GetMesh(), shared);

    // Letting go of the shapes must also release what they added to the cache, or the count would
    // stay above its starting value.
    a = nullptr;
    b = nullptr;
    capsule = nullptr;
    EXPECT_EQ(ParametricShape::MeshCacheCount(), before);
}

TEST(ParametricShapes, BoxRays) {
    Ref<Box> box = new Box(2.0f, 2.0f, 2.0f, false);
    struct Case {
        Vector origin;
        Vector direction;
        uint32_t options;
        bool hit;
        float distance;
    };
    // Distances are multiples of the direction, not lengths: in the second row the face is 4 away
    // and the direction is 2 long, so the hit is at 2.
    const Case cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0, true, 4.0f},
        {{5.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, 0, true, 2.0f},
        // Grazing the edge of a face hits it.
        {{1.0f, 5.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, 0, true, 4.0f},
        {{1.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0, false, 0.0f},
        // From inside: at 0, unless insides are skipped.
        {{0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0, true, 0.0f},
        {{0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, RayQuery::kSkipInside, false, 0.0f},
        // Pointing away.
        {{0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        RayQuery query = Ray(c.origin, c.direction);
        query.options = c.options;
        EXPECT_EQ(box->RayCast(query, query), c.hit) << c.origin.x << " " << c.origin.y;
        if (c.hit) {
            EXPECT_FLOAT_EQ(query.distance, c.distance);
            EXPECT_EQ(query.hitShape, box.Get());
        }
    }
    // The face is at 4, beyond the distance of 3 already in the query, so a farther hit must not
    // replace a nearer one.
    RayQuery nearer = Ray({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    nearer.distance = 3.0f;
    EXPECT_FALSE(box->RayCast(nearer, nearer));
}

TEST(ParametricShapes, SphereAndCapsuleRays) {
    Ref<Sphere> sphere = new Sphere(1.0f, false);
    RayQuery query = Ray({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
    EXPECT_TRUE(sphere->RayCast(query, query));
    EXPECT_FLOAT_EQ(query.distance, 4.0f);
    // From inside: the nearer root is behind.
    query = Ray({0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, -1.0f});
    EXPECT_FALSE(sphere->RayCast(query, query));
    // A direction of zero length points nowhere and must count as a miss.
    query = Ray({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(sphere->RayCast(query, query));

    // The constructor takes the whole length between the cap centres: 2 gives a segment of 1, so
    // with radius 1 the ends are at y 2 and -2.
    Ref<Capsule> capsule = new Capsule(1.0f, 2.0f, false);
    // Down the axis: the upper cap.
    query = Ray({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_TRUE(capsule->RayCast(query, query));
    EXPECT_FLOAT_EQ(query.distance, 3.0f);
    // Up the axis: the lower cap.
    query = Ray({0.0f, -5.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_TRUE(capsule->RayCast(query, query));
    EXPECT_FLOAT_EQ(query.distance, 3.0f);
    // Across the middle: the side.
    query = Ray({5.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(capsule->RayCast(query, query));
    EXPECT_FLOAT_EQ(query.distance, 4.0f);
    // At y 3 the ray passes above the upper end.
    query = Ray({5.0f, 3.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(capsule->RayCast(query, query));
}

TEST(ParametricShapes, MassRecordsOfTheSolids) {
    Ref<Box> box = new Box(2.0f, 4.0f, 6.0f, false);
    box->centre = {1.0f, 0.0f, 0.0f};
    MassProperties record;
    EXPECT_TRUE(box->ComputeMassProperties(record, nullptr));
    // The mass equals the volume, 2 * 4 * 6 = 48. Each moment is 48 / 12 times the sum of the
    // other two sides squared, such as 4 * (16 + 36) = 208. The shifted centre adds nothing to
    // them, so they are taken about the box's own centre, which is reported separately.
    EXPECT_FLOAT_EQ(record.mass, 48.0f);
    EXPECT_FLOAT_EQ(record.inertia(0, 0), 208.0f);
    EXPECT_FLOAT_EQ(record.inertia(1, 1), 160.0f);
    EXPECT_FLOAT_EQ(record.inertia(2, 2), 80.0f);
    EXPECT_FLOAT_EQ(record.centre.x, 1.0f);

    MassProperties expected;
    expected.SetCylinder(0.5f, 3.0f, 1.0f);
    Ref<Cylinder> cylinder = new Cylinder(0.5f, 3.0f, false);
    MassProperties cylinderRecord;
    cylinder->ComputeMassProperties(cylinderRecord, nullptr);
    EXPECT_FLOAT_EQ(cylinderRecord.mass, expected.mass);
    // Guards against both records being left at zero, which would satisfy the equality above.
    EXPECT_GT(cylinderRecord.mass, 0.0f);

    expected = MassProperties();
    expected.SetCapsule(0.5f, 0.25f, 1.0f);
    MassProperties capsuleRecord;
    Ref<Capsule> capsule = new Capsule();
    capsule->ComputeMassProperties(capsuleRecord, nullptr);
    EXPECT_FLOAT_EQ(capsuleRecord.mass, expected.mass);
}

TEST(ParametricShapes, DrawnWithTheirMaterialAsPartZero) {
    Ref<Sphere> sphere = new Sphere();
    Ref<Object> material = new Object();
    // The index 3 is not kept: the material is found at 0 and submitted with part 0. A copy made
    // by CreateCopy carries it along.
    sphere->SetMaterial(material, 3);
    SubmitList renderer;
    sphere->Draw(renderer, IdentityMatrix);
    ASSERT_EQ(renderer.items.size(), 1u);
    EXPECT_EQ(renderer.items[0].shader, material.Get());
    EXPECT_EQ(renderer.items[0].part, 0);
    EXPECT_EQ(sphere->VertexFormat(), 6u);
    Ref<Sphere> copy = static_cast<Sphere*>(Sphere::CreateCopy(sphere));
    EXPECT_EQ(copy->GetMaterial(0), material.Get());
}

TEST(ParametricShapes, ReadFromBothFileForms) {
    Ref<Cylinder> cylinder = new Cylinder(0.5f, 3.0f, true);
    Ref<Box> box = new Box(2.0f, 1.0f, 3.0f, false);
    box->bevel = 0.25f;
    for (bool binary : {false, true}) {
        Ref<Object> read = binary ? ReadJug(JugBytes(cylinder)) : ReadCog(CogText(cylinder));
        Cylinder* copy = ObjectCast<Cylinder>(read.Get());
        ASSERT_TRUE(copy) << binary;
        EXPECT_FLOAT_EQ(copy->segment, 1.0f);
        EXPECT_EQ(copy->kind, 2);
        EXPECT_FLOAT_EQ(copy->height, 3.0f);
        EXPECT_FLOAT_EQ(copy->centre.y, 1.5f);
        // With its base on the ground the cylinder's top is at y 3, so bounds about the local
        // origin must reach at least that far.
        EXPECT_GE(copy->radius, 3.0f);

        // Assigning to read releases the cylinder, so copy must not be used from here on.
        read = binary ? ReadJug(JugBytes(box)) : ReadCog(CogText(box));
        Box* boxCopy = ObjectCast<Box>(read.Get());
        ASSERT_TRUE(boxCopy) << binary;
        EXPECT_FLOAT_EQ(boxCopy->half.z, 1.5f);
        EXPECT_FLOAT_EQ(boxCopy->bevel, 0.25f);
    }
}
