/*
 * Tests quaternion products, conversion to and from matrices, and interpolation. Product cases use
 * small whole numbers checked by hand, while conversion cases go out to a matrix and back. The
 * interpolation cases share a fixture that fills the cosine table first, since Slerp reads its
 * divisor from it. Comparisons allow for sign only where either sign is acceptable; elsewhere the
 * sign of the result is part of what is tested.
 */
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

#include "core/CosineTable.h"
#include "core/MathsTesting.h"
#include "core/Matrix.h"

namespace {

// Needs a unit axis; the result is then a unit quaternion, with w = cos of half the angle. Angles
// above 180 degrees give a negative w.
Quaternion AboutAxis(const Vector& axis, float degrees) {
    const float h = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quaternion Negated(const Quaternion& q) { return {-q.x, -q.y, -q.z, -q.w}; }

// Either sign stands for the same rotation.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f) {
    // Tries b first and then -b, so a failure message shows the negated values of b.
    return Near(a, b, tolerance) ? ::testing::AssertionSuccess() : Near(a, Negated(b), tolerance);
}

TEST(QuaternionTest, EveryProductForm) {
    const Quaternion a = {1, 2, 3, 4};
    const Quaternion b = {5, 6, 7, 8};
    Quaternion out;
    // The inputs are not unit length, which keeps the expected values whole. The w parts tell the
    // forms apart: 4 * 8 - (5 + 12 + 21) = -6 when neither or both sides are conjugated, and 32 +
    // 38 = 70 when one is.
    struct Case {
        const char* form;
        Quaternion result;
        Quaternion expected;
    } cases[] = {
        {"Multiply", Quaternion::Multiply(a, b), {24, 48, 48, -6}},
        {"MultiplyConjugate", Quaternion::MultiplyConjugate(a, b), {-8, -16, 0, 70}},
        {"MultiplyInto", (a.MultiplyInto(b, out), out), {24, 48, 48, -6}},
        {"ConjugateMultiply", (a.ConjugateMultiply(b, out), out), {16, 0, 8, 70}},
        {"MultiplyConjugateInto", (a.MultiplyConjugateInto(b, out), out), {-8, -16, 0, 70}},
        {"ConjugateMultiplyConjugate", (a.ConjugateMultiplyConjugate(b, out), out), {-32, -32, -56, -6}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.result, c.expected)) << c.form;
    }

    Quaternion p = a;
    p.MultiplyInPlace(b);
    EXPECT_TRUE(Near(p, {24, 48, 48, -6}));
    // The in-place conjugate form negates all four components.
    p = a;
    // The result is the negative of MultiplyConjugate's (-8, -16, 0, 70). It is the same rotation,
    // but code that compares or blends components will see the difference.
    p.MultiplyConjugateInPlace(b);
    EXPECT_TRUE(Near(p, {8, 16, 0, -70}));
    // Giving the same quaternion twice squares it.
    p = a;
    p.MultiplyInPlace(p);
    EXPECT_TRUE(Near(p, Quaternion::Multiply(a, a)));
}

TEST(QuaternionTest, IdentityAndConjugate) {
    const Quaternion q = AboutAxis({0.6f, 0.0f, 0.8f}, 70.0f);
    EXPECT_TRUE(Near(Quaternion::Multiply(IdentityQuaternion, q), q));
    EXPECT_TRUE(Near(Quaternion::Multiply(q, IdentityQuaternion), q));
    // Holds only because q has unit length; otherwise w would be the squared length.
    EXPECT_TRUE(Near(Quaternion::MultiplyConjugate(q, q), IdentityQuaternion));
    // i j = k, j i = -k.
    EXPECT_TRUE(Near(Quaternion::Multiply({1, 0, 0, 0}, {0, 1, 0, 0}), {0, 0, 1, 0}));
    EXPECT_TRUE(Near(Quaternion::Multiply({0, 1, 0, 0}, {1, 0, 0, 0}), {0, 0, -1, 0}));
}

TEST(QuaternionTest, FromMatrix3) {
    struct Case {
        Matrix3 m;
        Quaternion q;
    } cases[] = {
        {IdentityMatrix3, {0, 0, 0, 1}},
        // Half turns: the trace is negative and the largest diagonal element picks the axis.
        {{{-1, 0, 0, 0, 1, 0, 0, 0, -1}}, {0, 1, 0, 0}},
        {{{1, 0, 0, 0, -1, 0, 0, 0, -1}}, {1, 0, 0, 0}},
        {{{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        Quaternion::FromMatrix3(q, c.m);
        EXPECT_TRUE(Near(q, c.q));
    }
}

// The trace is 1 + 2 cos(angle): about 2.73 at 30 degrees but close to -1 at 179 and 181, so both
// the trace branch and the diagonal branches are used. The sign may come back flipped, as at 250
// degrees, where w starts out negative.
TEST(QuaternionTest, MatrixRoundTrips) {
    const Quaternion rotations[] = {
        AboutAxis({0, 1, 0}, 30), AboutAxis({1, 0, 0}, -120), AboutAxis({0.48f, 0.6f, 0.64f}, 179),
        AboutAxis({0, 0, 1}, 181), AboutAxis({0.6f, -0.8f, 0}, 250),
    };
    for (const Quaternion& q : rotations) {
        Matrix3 m3;
        q.ToMatrix3(m3);
        Quaternion back;
        Quaternion::FromMatrix3(back, m3);
        EXPECT_TRUE(SameRotation(back, q));

        Matrix m;
        q.ToMatrix(m);
        Quaternion::FromMatrix(back, m);
        EXPECT_TRUE(SameRotation(back, q));
    }
}

TEST(QuaternionTest, FromMatrixUsesElement33InTheTraceBranch) {
    Matrix m = IdentityMatrix;
    // The trace sum drops from 4 to 3, and the result is no longer unit length. A matrix passed to
    // FromMatrix therefore needs 1 in this element.
    m(3, 3) = 0.0f;
    Quaternion q;
    Quaternion::FromMatrix(q, m);
    // s = 2 sqrt(3): w = sqrt(3) / 2 where a Matrix3 gives 1.
    EXPECT_TRUE(Near(q, {0, 0, 0, 0.8660254f}));
}

class SlerpTest : public ::testing::Test {
protected:
    // The table must be filled before any Slerp call.
    void SetUp() override { InitCosineTable(); }
};

TEST_F(SlerpTest, CloseQuaternionsBlendLinearly) {
    const Quaternion q = AboutAxis({0.48f, 0.6f, 0.64f}, 40);
    // t is not clamped: at 1.5 the weights are -0.5 and 1.5, which still sum to 1 and give q back.
    for (float t : {0.0f, 0.3f, 1.0f, 1.5f}) {
        Quaternion out;
        q.Slerp(q, t, out);
        EXPECT_TRUE(Near(out, q)) << t;
        // The start's weight is negated, so the blend stays on -q's side.
        q.Slerp(Negated(q), t, out);
        EXPECT_TRUE(Near(out, Negated(q))) << t;
    }
    // A dot product rounded past 1 behaves as 1.
    const Quaternion r = {0.5f, 0.5f, 0.5f, 0.50000006f};
    Quaternion out;
    r.Slerp(r, 0.5f, out);
    EXPECT_TRUE(Near(out, r));
}

TEST_F(SlerpTest, FarQuaternionsFollowTheShorterArc) {
    const Quaternion quarter = AboutAxis({0, 1, 0}, 90);
    struct Case {
        Quaternion from;
        Quaternion to;
        float t;
        Quaternion expected;
    } cases[] = {
        {IdentityQuaternion, quarter, 0.5f, AboutAxis({0, 1, 0}, 45)},
        {IdentityQuaternion, quarter, 0.25f, AboutAxis({0, 1, 0}, 22.5f)},
        {IdentityQuaternion, quarter, 0.0f, IdentityQuaternion},
        {IdentityQuaternion, quarter, 1.0f, quarter},
        // The target on the far side: the start's sign flips, so the result is
        // the short way round, on the target's side.
        {IdentityQuaternion, Negated(quarter), 0.5f, Negated(AboutAxis({0, 1, 0}, 45))},
        {quarter, IdentityQuaternion, 0.5f, AboutAxis({0, 1, 0}, 45)},
    };
    for (const Case& c : cases) {
        Quaternion out;
        c.from.Slerp(c.to, c.t, out);
        // The divisor comes from the table: 16 units of angle per entry.
        EXPECT_TRUE(Near(out, c.expected, 2e-3f)) << c.t;
    }
    // The result may be written over the start.
    Quaternion q = IdentityQuaternion;
    // All components of the start must be read before the first one is written.
    q.Slerp(quarter, 0.5f, q);
    EXPECT_TRUE(Near(q, AboutAxis({0, 1, 0}, 45), 2e-3f));
}

// SlerpArcTo does the work that does not depend on t, so one arc serves many calls to SlerpAlong.
// The same pair of quaternions must be passed to both steps.
TEST_F(SlerpTest, TheArcThenThePointGiveSlerpsBits) {
    const Quaternion quarter = AboutAxis({0, 1, 0}, 90);
    const Quaternion tilted = AboutAxis({0.48f, 0.6f, 0.64f}, 40);
    // The pairs cover a wide arc, one whose negative dot product flips the start's sign, two equal
    // quaternions and two only a degree apart.
    const struct {
        Quaternion from;
        Quaternion to;
    } pairs[] = {
        {IdentityQuaternion, quarter},
        {quarter, Negated(tilted)},
        {tilted, tilted},
        {tilted, AboutAxis({0.48f, 0.6f, 0.64f}, 41)},
    };
    for (const auto& pair : pairs) {
        SlerpArc arc;
        pair.from.SlerpArcTo(pair.to, arc);
        for (float t : {0.0f, 0.37f, 1.0f, 1.5f}) {
            Quaternion whole;
            pair.from.Slerp(pair.to, t, whole);
            Quaternion split;
            pair.from.SlerpAlong(pair.to, arc, t, split);
            // Comparing bytes is stricter than comparing floats: even 0 and -0 would differ, so
            // both routes must do the same arithmetic.
            EXPECT_EQ(std::memcmp(&whole, &split, sizeof(whole)), 0) << t;
        }
    }
}

}  // namespace
