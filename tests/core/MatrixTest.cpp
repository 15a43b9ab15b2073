/*
 * Tests matrix products, inverses, point transforms, rotation blending, scaling of a transform and
 * frustum planes against values worked out by hand. Points are row vectors: a matrix keeps its
 * translation in row 3, and in a product the left operand acts first. The small builders and the
 * constant matrices at the top supply inputs that most cases share. Many cases also pass the same
 * object as input and output, because callers may rely on that.
 */
#include "core/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Frustum.h"
#include "core/MathsTesting.h"
#include "core/Quaternion.h"

namespace {

// The move goes in row 3, where a row vector's implicit w of 1 picks it up.
Matrix Translation(float x, float y, float z) {
    Matrix m = IdentityMatrix;
    m.SetRow(3, {x, y, z});
    return m;
}

Matrix Scaling(float k) {
    Matrix m = IdentityMatrix;
    m(0, 0) = k;
    m(1, 1) = k;
    m(2, 2) = k;
    return m;
}

// Expects a unit axis. Dividing by 360 instead of 180 yields the half angle a quaternion needs: 90
// degrees gives h = 0.785.
Matrix RotationOf(const Vector& axis, float degrees) {
    const float h = degrees * 3.14159265f / 360.0f;
    const Quaternion q = {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
    Matrix m;
    q.ToMatrix(m);
    return m;
}

// A quarter turn about z that takes x to y.
const Matrix kQuarterZ = {{0, 1, 0, 0,   //
                           -1, 0, 0, 0,  //
                           0, 0, 1, 0,   //
                           0, 0, 0, 1}};

// The same turn, a stretch of 2 along z, then a move.
const Matrix kPlacement = {{0, 1, 0, 0,   //
                            -1, 0, 0, 0,  //
                            0, 0, 2, 0,   //
                            10, 20, 30, 1}};

// A perspective projection with w = -z.
const Matrix kProjection = {{1.5f, 0, 0, 0,      //
                             0, 2, 0, 0,         //
                             0, 0, -1.02f, -1,   //
                             0, 0, -2.02f, 0}};

// With x, y and z all zero, w has no influence on the result, so even the zero quaternion must
// give the identity and not a division by zero.
TEST(QuaternionToMatrixTest, IdentityForAnyScalarOnly) {
    for (const Quaternion& q : {Quaternion{0, 0, 0, 1}, Quaternion{0, 0, 0, 2}, Quaternion{0, 0, 0, 0}}) {
        Matrix m;
        q.ToMatrix(m);
        EXPECT_TRUE(Near(m, IdentityMatrix)) << q.w;
    }
}

// A positive angle about y takes x to +z here, the opposite sense to the usual right-hand rule.
// Changing that sign would turn every rotation built from a quaternion the other way.
TEST(QuaternionToMatrixTest, QuarterTurnAboutY) {
    Matrix m;
    (Quaternion{0, 0.70710677f, 0, 0.70710677f}).ToMatrix(m);
    EXPECT_TRUE(Near(m.Row(0), {0, 0, 1}));
    EXPECT_TRUE(Near(m.Row(2), {-1, 0, 0}));
    Vector v;
    m.Rotate({1, 0, 0}, v);
    EXPECT_TRUE(Near(v, {0, 0, 1}));
}

// Converting the product a b must equal multiplying the two matrices in the same order. The axes
// differ, so the rotations do not commute and a swapped order would fail.
TEST(QuaternionToMatrixTest, ProductOrderMatchesMatrixOrder) {
    const Quaternion a = {0.1f, 0.7f, -0.2f, 0.6782330f};
    const Quaternion b = {-0.5f, 0.1f, 0.3f, 0.8062258f};
    Matrix ma;
    Matrix mb;
    Matrix mab;
    a.ToMatrix(ma);
    b.ToMatrix(mb);
    Quaternion::Multiply(a, b).ToMatrix(mab);
    Matrix product;
    ma.Multiply(mb, product);
    EXPECT_TRUE(Near(product, mab));
}

TEST(QuaternionToMatrixTest, RotationScaleWritesOnlyTheNineElements) {
    const Quaternion q = {0.1f, 0.7f, -0.2f, 0.6782330f};
    Matrix plain;
    q.ToMatrix(plain);
    // The target starts as the projection because its row 3 and column 3 hold values such as -1
    // and -2.02, which would reveal a stray write outside the nine elements.
    Matrix m = kProjection;
    q.ToRotationScale(m, 2.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float expected = (r < 3 && c < 3) ? 2.0f * plain(r, c) : kProjection(r, c);
            EXPECT_NEAR(m(r, c), expected, 1e-5f) << r << ", " << c;
        }
    }
    Matrix3 m3;
    q.ToMatrix3(m3);
    Matrix3 expected3;
    // Multiplying by the 3x3 identity copies out the upper-left nine elements; later tests use the
    // same step to turn a Matrix into a Matrix3.
    plain.MultiplyMatrix3(IdentityMatrix3, expected3);
    EXPECT_TRUE(Near(m3, expected3));
}

// Moving by (1, 2, 3) and then doubling puts the origin at (2, 4, 6). Doubling first would leave
// it at (1, 2, 3), so row 3 tells the two orders apart.
TEST(MatrixTest, ProductsApplyTheLeftOperandFirst) {
    const Matrix move = Translation(1, 2, 3);
    const Matrix twice = Scaling(2);
    Matrix out;
    move.MultiplyAffine(twice, out);
    EXPECT_TRUE(Near(out.Row(3), {2, 4, 6}));
    move.Multiply(twice, out);
    EXPECT_TRUE(Near(out.Row(3), {2, 4, 6}));

    // The affine product ignores column 3 and writes it as (0, 0, 0, 1).
    Matrix skewed = move;
    skewed(0, 3) = 7.0f;
    skewed(3, 3) = 3.0f;
    skewed.MultiplyAffine(twice, out);
    EXPECT_TRUE(Near(out, {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}}));

    // The full product multiplies column 3 out.
    kProjection.Multiply(move, out);
    // Row 2 shows column 3 at work: its w of -1 multiplies the move's row 3, giving -1, -2 and
    // -1.02 - 3 = -4.02.
    EXPECT_TRUE(Near(out, {{1.5f, 0, 0, 0, 0, 2, 0, 0, -1, -2, -4.02f, -1, 0, 0, -2.02f, 0}}));

    // Outputs may be inputs.
    Matrix m = move;
    // Here the output is the left operand, and in the full product below it is the right one.
    // Writing elements before all inputs were read would spoil both.
    m.MultiplyAffine(twice, m);
    EXPECT_TRUE(Near(m.Row(3), {2, 4, 6}));
    m = twice;
    move.Multiply(m, m);
    EXPECT_TRUE(Near(m.Row(3), {2, 4, 6}));
}

TEST(MatrixTest, MatrixThreeProducts) {
    const Matrix& turn = kQuarterZ;
    Matrix3 r;
    turn.MultiplyMatrix3(IdentityMatrix3, r);

    // MultiplyByMatrix3 turns the translation too; MultiplyAddTranslation does not.
    Matrix out;
    Translation(1, 0, 0).MultiplyByMatrix3(r, out);
    // The move (1, 0, 0) has been turned to (0, 1, 0), whereas the form below only adds the two
    // translations: (1, 0, 0) + (0, 0, 5).
    EXPECT_TRUE(Near(out.Row(3), {0, 1, 0}));
    EXPECT_TRUE(Near(out.Row(0), {0, 1, 0}));
    Translation(1, 0, 0).MultiplyAddTranslation(Translation(0, 0, 5), out);
    EXPECT_TRUE(Near(out.Row(3), {1, 0, 5}));
    kPlacement.MultiplyAddTranslation(turn, out);
    // The second quarter turn takes the placement's row 0 from (0, 1, 0) to (-1, 0, 0), while its
    // row 3 stays put because the turn has no translation.
    EXPECT_TRUE(Near(out.Row(0), {-1, 0, 0}));
    EXPECT_TRUE(Near(out.Row(3), {10, 20, 30}));
    EXPECT_FLOAT_EQ(out(3, 3), 1.0f);

    const Matrix a = RotationOf({0.48f, 0.6f, 0.64f}, 50);
    const Matrix b = RotationOf({1, 0, 0}, -35);
    Matrix3 a3;
    Matrix3 b3;
    a.MultiplyMatrix3(IdentityMatrix3, a3);
    b.MultiplyMatrix3(IdentityMatrix3, b3);
    Matrix ab;
    a.Multiply(b, ab);
    Matrix3 ab3;
    ab.MultiplyMatrix3(IdentityMatrix3, ab3);

    // Each mix of Matrix and Matrix3 operands must agree with the upper 3x3 of the full product a
    // b.
    Matrix3 p;
    a3.Multiply(b3, p);
    EXPECT_TRUE(Near(p, ab3));
    a3.MultiplyRotation(b, p);
    EXPECT_TRUE(Near(p, ab3));
    a.MultiplyRotation(b, p);
    EXPECT_TRUE(Near(p, ab3));
    a.MultiplyMatrix3(b3, p);
    EXPECT_TRUE(Near(p, ab3));

    // (a b) b^T = a for a rotation b.
    ab3.MultiplyTransposed(b3, p);
    EXPECT_TRUE(Near(p, a3));

    // The relative rotation R with R a = b.
    const Matrix3 relative = Matrix3::FromRelativeRotation(a, b);
    relative.MultiplyRotation(a, p);
    EXPECT_TRUE(Near(p, b3));
}

TEST(MatrixTest, Inverses) {
    Matrix out;
    IdentityMatrix.Inverse(out);
    EXPECT_TRUE(Near(out, IdentityMatrix));
    Translation(1, 2, 3).Inverse(out);
    EXPECT_TRUE(Near(out, Translation(-1, -2, -3)));

    // Placements and projections both come back to the identity.
    for (const Matrix& m : {kPlacement, kProjection, RotationOf({0.6f, 0.8f, 0}, 33)}) {
        Matrix inverse;
        m.Inverse(inverse);
        Matrix product;
        m.Multiply(inverse, product);
        EXPECT_TRUE(Near(product, IdentityMatrix, 1e-5f));
    }
    Matrix m = kPlacement;
    m.Inverse(m);
    kPlacement.Multiply(m, out);
    EXPECT_TRUE(Near(out, IdentityMatrix));

    // The determinant is 2 * 12 + 1 * 1 = 25, so an inverse exists, and the lack of symmetry
    // exposes a mix-up of rows and columns.
    const Matrix3 r = {{2, 0, 1, 1, 3, 0, 0, 1, 4}};
    Matrix3 r_inverse;
    r.Inverse(r_inverse);
    Matrix3 r_product;
    r.Multiply(r_inverse, r_product);
    EXPECT_TRUE(Near(r_product, IdentityMatrix3));

    // No singular check: a singular matrix gives non-finite elements.
    Matrix zero = {};
    zero.Inverse(out);
    EXPECT_FALSE(std::isfinite(out(0, 0)));
}

TEST(MatrixTest, PointAndDirectionTransforms) {
    const Matrix& m = kPlacement;
    const Vector p = {1, 2, 3};
    Vector out;
    struct Case {
        const char* form;
        Vector result;
        Vector expected;
    } cases[] = {
        {"Transform", (m.Transform(p, out), out), {8, 21, 36}},
        {"TransformScaled", (m.TransformScaled(p, out, 0.5f), out), {4, 10.5f, 18}},
        {"Rotate", (m.Rotate(p, out), out), {-2, 1, 6}},
        {"RotateScaled", (m.RotateScaled(p, out, -1.0f), out), {2, -1, -6}},
        {"RotateTransposed", (m.RotateTransposed(p, out), out), {2, -1, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.result, c.expected)) << c.form;
    }

    Vector v = p;
    m.TransformInPlace(v);
    EXPECT_TRUE(Near(v, {8, 21, 36}));
    v = p;
    m.RotateInPlace(v);
    EXPECT_TRUE(Near(v, {-2, 1, 6}));

    // Accumulating forms add to what is there: two half weights make the whole.
    Vector acc = {1, 1, 1};
    m.TransformAccumulate(p, acc, 0.5f);
    m.TransformAccumulate(p, acc, 0.5f);
    EXPECT_TRUE(Near(acc, {9, 22, 37}));
    acc = {1, 1, 1};
    m.RotateAccumulate(p, acc);
    EXPECT_TRUE(Near(acc, {-1, 2, 7}));
    acc = {1, 1, 1};
    m.RotateAccumulateWeighted(p, acc, 2.0f);
    EXPECT_TRUE(Near(acc, {-3, 3, 13}));

    Vector2 p2;
    m.Transform2d({1, 2}, p2);
    EXPECT_TRUE(Near(p2, {8, 21}));
    Vector2 v2 = {1, 2};
    // (1, 2) goes to (-2, 1). Storing the new x before computing y would give y = -2, so the old
    // values must be kept until both are done.
    m.Rotate2dInPlace(v2);
    EXPECT_TRUE(Near(v2, {-2, 1}));
}

TEST(MatrixTest, ProjectInPlace) {
    // An affine matrix: element (3, 3) is not used.
    Matrix affine = Translation(1, 1, 1);
    affine(3, 3) = 5.0f;
    Vector p = {1, 2, 3};
    affine.ProjectInPlace(p);
    EXPECT_TRUE(Near(p, {2, 3, 4}));

    // A perspective matrix divides by w = -z.
    p = {2, 4, -2};
    // Before the divide the point is (3, 8, 0.02) with w = 2: z is -1.02 * -2 - 2.02 = 0.02.
    kProjection.ProjectInPlace(p);
    EXPECT_TRUE(Near(p, {1.5f, 4, 0.01f}));
}

// Rows are blended one by one and brought back to unit length: halfway between (1, 0, 0) and (0,
// 1, 0) lies (0.5, 0.5, 0), which becomes 0.7071 in both places.
TEST(MatrixTest, BlendRotation) {
    const Matrix& from = IdentityMatrix;
    Matrix3 target;
    kQuarterZ.MultiplyMatrix3(IdentityMatrix3, target);

    struct Case {
        float t;
        Vector row0;
        Vector row1;
    } cases[] = {
        {0.0f, {1, 0, 0}, {0, 1, 0}},
        {1.0f, {0, 1, 0}, {-1, 0, 0}},
        {0.5f, {0.7071068f, 0.7071068f, 0}, {-0.7071068f, 0.7071068f, 0}},
    };
    for (const Case& c : cases) {
        // Starting from the placement shows that the blend leaves the output's translation alone.
        Matrix out = kPlacement;
        from.BlendRotation(target, c.t, out);
        // Within the normalisation band, not exactly unit.
        EXPECT_TRUE(Near(out.Row(0), c.row0, 2e-4f)) << c.t;
        EXPECT_TRUE(Near(out.Row(1), c.row1, 2e-4f)) << c.t;
        EXPECT_TRUE(Near(out.Row(2), {0, 0, 1}, 2e-4f)) << c.t;
        EXPECT_TRUE(Near(out.Row(3), {10, 20, 30})) << c.t;
        EXPECT_FLOAT_EQ(out(3, 3), 1.0f);
    }

    // Opposite rows cancel at one half and become up.
    const Matrix3 flipped = {{-1, 0, 0, 0, 1, 0, 0, 0, -1}};
    Matrix out = IdentityMatrix;
    // Rows 0 and 2 sum to zero here and each gets the same up vector, so the result is no longer a
    // rotation. The source is also the output.
    out.BlendRotation(flipped, 0.5f, out);
    EXPECT_TRUE(Near(out.Row(0), {0, 1, 0}));
    EXPECT_TRUE(Near(out.Row(2), {0, 1, 0}));
}

// Setting 2 multiplies the three rotation rows by 2, so element (2, 2) goes from 2 to 4, but
// leaves the translation at 10. It also sets element (3, 3) of the inverse to 0.
TEST(ScaledTransformTest, SetScale) {
    ScaledTransform s = IdentityWorldTransform;
    s.matrix = kPlacement;
    s.SetScale(2.0f);
    EXPECT_FLOAT_EQ(s.scale, 2.0f);
    EXPECT_FLOAT_EQ(s.matrix(0, 1), 2.0f);
    EXPECT_FLOAT_EQ(s.matrix(2, 2), 4.0f);
    EXPECT_FLOAT_EQ(s.matrix(3, 0), 10.0f);
    EXPECT_FLOAT_EQ(s.inverse(3, 3), 0.0f);

    // A 1 is planted to detect a second write: setting the scale it already has must change
    // nothing, so (2, 2) stays 4 instead of growing and the 1 survives.
    s.inverse(3, 3) = 1.0f;
    s.SetScale(2.0f);
    EXPECT_FLOAT_EQ(s.matrix(2, 2), 4.0f);
    EXPECT_FLOAT_EQ(s.inverse(3, 3), 1.0f);
}

// A box-shaped view volume looking along +z: near face at z = 1, far face at z = 3.
Frustum BoxFrustum() {
    Frustum f = {};
    for (int i = 0; i < 8; ++i) {
        // Same corner numbering as BuildPlanes expects: bit 0 selects the far face, bit 1 the +x
        // side and bit 2 the -y side.
        f.corner[i] = {(i & 2) ? 1.0f : -1.0f, (i & 4) ? -1.0f : 1.0f, (i & 1) ? 3.0f : 1.0f};
    }
    return f;
}

// Normals point inward, so a point is out as soon as its dot product falls below one plane's
// distance. A point exactly on a plane counts as inside.
bool Inside(const Frustum& f, const Vector& p) {
    for (int i = 0; i < 6; ++i) {
        if (f.normal[i].Dot(p) < f.distance[i]) {
            return false;
        }
    }
    return true;
}

TEST(FrustumTest, TransformRebuildsInwardPlanes) {
    Frustum f;
    f.Transform(BoxFrustum(), IdentityMatrix);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(f.corner[i], BoxFrustum().corner[i]));
    }
    EXPECT_TRUE(Near(f.normal[0], {0, -1, 0}));
    EXPECT_TRUE(Near(f.normal[4], {0, 0, -1}));
    EXPECT_FLOAT_EQ(f.distance[4], -3.0f);
    EXPECT_TRUE(Inside(f, {0, 0, 2}));
    // Each point breaks a different plane: near, far, +x and -y.
    for (const Vector& outside : {Vector{0, 0, 0}, Vector{0, 0, 4}, Vector{2, 0, 2}, Vector{0, -2, 2}}) {
        EXPECT_FALSE(Inside(f, outside)) << outside.x << ", " << outside.y << ", " << outside.z;
    }

    // Carried by a placement, the volume goes with it; in place works too.
    f.Transform(f, kPlacement);
    Vector centre;
    // The centre (0, 0, 2) lands on (10, 20, 34), well away from the old volume, so the old centre
    // must now be outside.
    kPlacement.Transform({0, 0, 2}, centre);
    EXPECT_TRUE(Inside(f, centre));
    EXPECT_FALSE(Inside(f, {0, 0, 2}));
    for (int i = 0; i < 6; ++i) {
        // The placement stretches z by 2, so normals merely carried along by it could lose their
        // unit length.
        EXPECT_NEAR(f.normal[i].LengthSquared(), 1.0f, 1e-5f);
    }
}

TEST(FrustumTest, CollinearCornersGiveAPlaneThatExcludesNothing) {
    Frustum f = BoxFrustum();
    // Corners 0 to 3 span the y = 1 face. With three of them equal it has no area, and the zero
    // normal with distance 0 makes Inside compare 0 < 0, which rejects no point.
    f.corner[1] = f.corner[2] = f.corner[3] = {0, 0, 0};
    f.BuildPlanes();
    EXPECT_TRUE(Near(f.normal[0], ZeroVector));
    EXPECT_EQ(f.distance[0], 0.0f);
}

}  // namespace
