/*
 * Pins down the arithmetic of mass records: mass, centre, inertia tensor and the inverses derived
 * from them. Tests build a record by hand or with one of the solid setters, apply a single
 * operation and compare with values worked out from closed formulas. Much of the attention goes to
 * the limits, where a zero, negative or tiny mass, or a tensor that cannot be inverted, must give
 * a zero inverse or an immovable body and no infinities. The inverses are only brought up to date
 * by the operations, so a record filled by hand has stale ones until then.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/MassProperties.h"

namespace {

// Fills only the mass and the diagonal. The inverses keep their cleared values, which lets a test
// see whether an operation recomputed them.
MassProperties Diagonal(float mass, float x, float y, float z) {
    MassProperties record;
    record.mass = mass;
    record.inertia(0, 0) = x;
    record.inertia(1, 1) = y;
    record.inertia(2, 2) = z;
    return record;
}

// Rejects infinities and NaN alike, but says nothing about whether the inverse is correct.
void ExpectFiniteInverse(const MassProperties& record) {
    for (const float element : record.inverseInertia.m) {
        EXPECT_TRUE(std::isfinite(element));
    }
}

TEST(MassPropertiesTest, SetMassScalesTheTensorOfTheSameShape) {
    struct Case {
        float newMass;
        float mass;
        float inverseMass;
        float scale;
    };
    // The scale is the mass used for the tensor divided by the old mass of 2. A mass of 4 gives 4
    // / 2 = 2. Zero and negative masses become 1e10 with a zero inverse, so the scale is 1e10 / 2
    // = 5e9. Tiny masses are stored as given, but their tensor is scaled as if the mass were
    // 0.001, and their inverse mass is zero too.
    const Case cases[] = {
        {0.0f, 1e10f, 0.0f, 5e9f},
        {-3.0f, 1e10f, 0.0f, 5e9f},
        {4.0f, 4.0f, 0.25f, 2.0f},
        {1e-9f, 1e-9f, 0.0f, 0.001f / 2.0f},
        {4e-8f, 4e-8f, 0.0f, 0.001f / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newMass);
        MassProperties record = Diagonal(2.0f, 1.0f, 2.0f, 3.0f);
        // An off-diagonal element shows that the whole tensor is scaled and not just its diagonal.
        record.inertia(0, 1) = 0.5f;
        record.SetMass(c.newMass);
        EXPECT_FLOAT_EQ(record.mass, c.mass);
        EXPECT_FLOAT_EQ(record.inverseMass, c.inverseMass);
        EXPECT_FLOAT_EQ(record.inertia(0, 0), 1.0f * c.scale);
        EXPECT_FLOAT_EQ(record.inertia(1, 1), 2.0f * c.scale);
        EXPECT_FLOAT_EQ(record.inertia(2, 2), 3.0f * c.scale);
        EXPECT_FLOAT_EQ(record.inertia(0, 1), 0.5f * c.scale);
        ExpectFiniteInverse(record);
    }
}

TEST(MassPropertiesTest, SetMassKeepsTheInverseTensorMatching) {
    MassProperties record = Diagonal(2.0f, 1.0f, 2.0f, 4.0f);
    // Going from mass 2 to 4 doubles the tensor to 2, 4, 8, so the inverse diagonal is 0.5, 0.25,
    // 0.125.
    record.SetMass(4.0f);
    EXPECT_FLOAT_EQ(record.inverseInertia(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(record.inverseInertia(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(record.inverseInertia(2, 2), 0.125f);
    EXPECT_FLOAT_EQ(record.inverseInertia(0, 1), 0.0f);
}

// A cleared record has no tensor to invert: it gets a zero inverse rather
// than infinities, here and wherever the inverse is recomputed.
TEST(MassPropertiesTest, ASingularTensorGetsAZeroInverse) {
    MassProperties cleared;
    cleared.SetMass(3.0f);
    EXPECT_FLOAT_EQ(cleared.mass, 3.0f);
    EXPECT_FLOAT_EQ(cleared.inverseMass, 1.0f / 3.0f);
    for (const float element : cleared.inverseInertia.m) {
        EXPECT_EQ(element, 0.0f);
    }

    MassProperties flat = Diagonal(1.0f, 1.0f, 1.0f, 0.0f);
    // A planted value that must be overwritten: zero afterwards proves that Offset stored a new
    // inverse and did not just leave the old one.
    flat.inverseInertia.m[0] = 7.0f;
    flat.Offset({1.0f, 0.0f, 0.0f});
    for (const float element : flat.inverseInertia.m) {
        EXPECT_EQ(element, 0.0f);
    }

    // The elements are finite, but a product of two is 1e60, far beyond the float range, so the
    // determinant overflows. Such a tensor counts as singular as well.
    MassProperties huge = Diagonal(1.0f, 1e30f, 1e30f, 1e30f);
    huge.Add(Diagonal(1.0f, 0.0f, 0.0f, 0.0f));
    for (const float element : huge.inverseInertia.m) {
        EXPECT_EQ(element, 0.0f);
    }
}

TEST(MassPropertiesTest, SolidsOfUnitDensity) {
    MassProperties box;
    // The mass is 2 * 4 * 6 = 48. Each moment takes the two sides across its axis: about x it is
    // 48 * (16 + 36) / 12 = 208, about y 48 * (4 + 36) / 12 = 160, about z 48 * (4 + 16) / 12 =
    // 80.
    box.SetBox(2.0f, 4.0f, 6.0f, 1.0f);
    EXPECT_FLOAT_EQ(box.mass, 48.0f);
    EXPECT_FLOAT_EQ(box.inverseMass, 1.0f / 48.0f);
    EXPECT_FLOAT_EQ(box.inertia(0, 0), 208.0f);
    EXPECT_FLOAT_EQ(box.inertia(1, 1), 160.0f);
    EXPECT_FLOAT_EQ(box.inertia(2, 2), 80.0f);
    EXPECT_FLOAT_EQ(box.inverseInertia(2, 2), 1.0f / 80.0f);

    MassProperties cylinder;
    // Radius 1 and length 2, with the axis along x. That is why element (0, 0) is the plain m * r
    // * r / 2 and the other two, which are equal, carry the length term.
    cylinder.SetCylinder(1.0f, 2.0f, 1.0f);
    const float m = 3.1415927f * 2.0f;
    EXPECT_FLOAT_EQ(cylinder.mass, m);
    EXPECT_FLOAT_EQ(cylinder.inertia(0, 0), m / 2.0f);
    EXPECT_FLOAT_EQ(cylinder.inertia(1, 1), m * (4.0f / 12.0f + 0.25f));
    EXPECT_FLOAT_EQ(cylinder.inertia(2, 2), m * (4.0f / 12.0f + 0.25f));

    MassProperties capsule;
    capsule.SetCapsule(1.0f, 2.0f, 1.0f);
    const float c = 3.1415927f * 2.0f;
    const float s = 4.1887903f;
    EXPECT_FLOAT_EQ(capsule.mass, c + s);
    EXPECT_FLOAT_EQ(capsule.inverseMass, 1.0f / (c + s));
    // The capsule is a cylinder of mass c with a sphere of mass s split over its ends. Along the
    // axis the two moments simply add. Across it the halves sit away from the centre, which adds
    // length squared / 4 = 1 and 3 / 8 * length * radius = 0.75 to the sphere's own 0.4.
    EXPECT_FLOAT_EQ(capsule.inertia(0, 0), 0.4f * s + 0.5f * c);
    EXPECT_FLOAT_EQ(capsule.inertia(1, 1), s * (0.75f + 0.4f + 1.0f) + c * (4.0f / 12.0f + 0.25f));
}

TEST(MassPropertiesTest, SmallSpheresKeepTheInertiaOfHalfAUnit) {
    MassProperties sphere;
    sphere.SetSphere(0.25f, 1.0f);
    EXPECT_NEAR(sphere.mass, 0.0654f, 1e-4f);
    // The mass follows the real radius of 0.25, but the moment uses 0.5 * 0.5 = 0.25 in place of
    // 0.0625. The radius is held at half a unit or more for the tensor only.
    EXPECT_FLOAT_EQ(sphere.inertia(0, 0), 0.4f * sphere.mass * 0.25f);
    EXPECT_FLOAT_EQ(sphere.inertia(2, 2), 0.4f * sphere.mass * 0.25f);

    MassProperties big;
    // A centre set beforehand must be reset by the setter, which describes a sphere about the
    // origin.
    big.centre = {1.0f, 2.0f, 3.0f};
    big.SetSphereMass(2.0f, 5.0f);
    EXPECT_FLOAT_EQ(big.inertia(1, 1), 0.4f * 5.0f * 4.0f);
    EXPECT_FLOAT_EQ(big.inverseMass, 0.2f);
    EXPECT_EQ(big.centre.x, 0.0f);

    MassProperties still;
    still.SetSphereMass(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(still.mass, MassProperties::kImmovable);
    EXPECT_EQ(still.inverseMass, 0.0f);
    ExpectFiniteInverse(still);
}

TEST(MassPropertiesTest, TheMassConstructorMakesAHalfUnitSphere) {
    // The moment is 0.4 * 2 * 0.5 * 0.5 = 0.2, and its inverse is 5.
    const MassProperties two(2.0f);
    EXPECT_FLOAT_EQ(two.mass, 2.0f);
    EXPECT_FLOAT_EQ(two.inverseMass, 0.5f);
    EXPECT_FLOAT_EQ(two.inertia(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(two.inertia(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(two.inverseInertia(2, 2), 5.0f);

    const MassProperties none(0.0f);
    const MassProperties& immovable = MassProperties::Immovable();
    EXPECT_EQ(none.mass, MassProperties::kImmovable);
    EXPECT_EQ(immovable.mass, MassProperties::kImmovable);
    EXPECT_EQ(immovable.inverseMass, 0.0f);
    EXPECT_EQ(none.inertia(1, 1), 1e9f);
    EXPECT_EQ(immovable.inertia(1, 1), 1e9f);
    EXPECT_EQ(immovable.inertia(0, 1), 0.0f);
    // Only the inverse mass is forced to zero. The tensor, 0.4 * 1e10 * 0.25 = 1e9, is still
    // inverted in the ordinary way.
    EXPECT_FLOAT_EQ(immovable.inverseInertia(0, 0), 1e-9f);
    EXPECT_EQ(immovable.centre.x, 0.0f);
}

TEST(MassPropertiesTest, OffsetSymmetrisesAndMovesOnlyForANonZeroVector) {
    MassProperties record = Diagonal(2.0f, 1.0f, 1.0f, 1.0f);
    // Only elements above the diagonal are set, so the tensor starts out asymmetric and any
    // mirroring becomes visible.
    record.inertia(0, 1) = 0.25f;
    record.inertia(1, 2) = 0.5f;
    const MassProperties before = record;

    // A zero vector returns the record untouched: the lower half is not mirrored, and the inverse
    // mass stays at its stale zero.
    record.Offset(ZeroVector);
    EXPECT_EQ(record.inertia(1, 0), 0.0f);
    EXPECT_EQ(record.inverseMass, 0.0f);
    EXPECT_EQ(record.centre.x, 0.0f);

    record.Offset({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(record.inertia(1, 0), 0.25f);
    EXPECT_EQ(record.inertia(2, 1), 0.5f);
    EXPECT_EQ(record.inertia(0, 0), before.inertia(0, 0));
    EXPECT_FLOAT_EQ(record.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(record.inverseMass, 0.5f);
    // The symmetric inverse times the tensor is the identity.
    Matrix3 product;
    // The mirrored tensor has the determinant 0.75 - 0.0625 = 0.6875, so a true inverse exists and
    // the product can be checked within rounding.
    record.inertia.Multiply(record.inverseInertia, product);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
}

TEST(MassPropertiesTest, AddTakesTheWeightedCentreAndThePlainTensorSum) {
    MassProperties a = Diagonal(1.0f, 1.0f, 2.0f, 3.0f);
    MassProperties b = Diagonal(1.0f, 4.0f, 5.0f, 6.0f);
    b.centre = {2.0f, 0.0f, 0.0f};
    // The centre is (1 * 0 + 1 * 2) / 2 = 1. The tensors are added as they are, 2 + 5 = 7 about y,
    // with no term for the distance of each body from the common centre.
    a.Add(b);
    EXPECT_FLOAT_EQ(a.mass, 2.0f);
    EXPECT_FLOAT_EQ(a.inverseMass, 0.5f);
    EXPECT_FLOAT_EQ(a.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(a.inertia(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(a.inertia(1, 1), 7.0f);
    EXPECT_FLOAT_EQ(a.inertia(2, 2), 9.0f);
    EXPECT_FLOAT_EQ(a.inverseInertia(0, 0), 0.2f);

    MassProperties cleared;
    cleared.centre = {3.0f, 0.0f, 0.0f};
    // The total mass is zero, so a weighted centre would divide by zero. The old centre is kept
    // instead.
    cleared.Add(MassProperties());
    EXPECT_EQ(cleared.mass, 0.0f);
    EXPECT_EQ(cleared.centre.x, 3.0f);

    MassProperties immovable = MassProperties::Immovable();
    immovable.Add(MassProperties(1.0f));
    // Immovability survives the addition: the inverse is exactly zero, not the 1e-10 that the
    // summed mass would give.
    EXPECT_EQ(immovable.inverseMass, 0.0f);
}

TEST(MassPropertiesTest, RotateLeavesTheRecord) {
    MassProperties record = Diagonal(2.0f, 1.0f, 2.0f, 3.0f);
    record.inertia(0, 1) = 0.5f;
    record.centre = {1.0f, 2.0f, 3.0f};
    const MassProperties before = record;
    // A quarter turn about z. Applied to the tensor it would swap the first two moments, 1 and 2,
    // so the exact comparison below would notice any rotation.
    Matrix turn = {};
    turn(0, 1) = 1.0f;
    turn(1, 0) = -1.0f;
    turn(2, 2) = 1.0f;
    turn(3, 3) = 1.0f;
    record.Rotate(turn);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(record.inertia.m[i], before.inertia.m[i]);
    }
    EXPECT_EQ(record.centre.y, 2.0f);
}

}  // namespace
