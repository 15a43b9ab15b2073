#include "core/Vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MathsTesting.h"

namespace {

TEST(VectorTest, AngleBetween) {
    struct Case {
        Vector a;
        Vector b;
        float angle;
    } cases[] = {
        {{1, 0, 0}, {2, 0, 0}, 0.0f},
        {{1, 0, 0}, {-1, 0, 0}, 3.1415927f},
        {{1, 0, 0}, {0, 3, 0}, 1.5707964f},
        {{1, 1, 0}, {0, 1, 0}, 0.7853982f},
        // Degenerate: the product of the squared lengths comes back, not an angle.
        {{1, 0, 0}, {0, 0, 0}, 0.0f},
        {{1e-4f, 0, 0}, {0, 1, 0}, 1e-8f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.a.AngleBetween(c.b), c.angle, 1e-6f) << c.a.x << " " << c.b.x;
    }
    // Rounding past +-1 must not reach acos.
    const Vector v = {0.3f, 0.7f, 0.1f};
    EXPECT_NEAR(v.AngleBetween(v * 3.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(v.AngleBetween(v * -3.0f), 3.1415927f, 1e-3f);
}

TEST(VectorTest, NormaliseKeepsTheBandAndScalesTheRest) {
    struct Case {
        Vector in;
        Vector out;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}},
        {{1e-4f, 0, 1e-4f}, {0, 1, 0}},            // squared length 2e-8, below 5e-8
        {{0, 0.99995f, 0}, {0, 0.99995f, 0}},      // inside the band: untouched
        {{0, 1, 0}, {0, 1, 0}},                    // the band includes 1
        {{0, 2, 0}, {0, 0.99995f, 0}},             // scaled to 0.99995, not 1
        {{3, 4, 0}, {0.59997f, 0.79996f, 0}},
        {{0, 0, -0.5f}, {0, 0, -0.99995f}},
        {{0, 1.0001f, 0}, {0, 0.99995f, 0}},       // just above 1 is scaled down
    };
    for (const Case& c : cases) {
        Vector v = c.in;
        v.Normalise();
        EXPECT_TRUE(Near(v, c.out, 1e-6f)) << c.in.x << ", " << c.in.y << ", " << c.in.z;
    }
    // Whatever comes in, the length lands in [0.9999, 1].
    for (float s : {1e-3f, 0.5f, 0.9998f, 1.5f, 1e6f}) {
        Vector v = Vector{0.48f, 0.6f, 0.64f} * s;
        v.Normalise();
        const float length = std::sqrt(v.LengthSquared());
        EXPECT_GE(length, 0.9999f) << s;
        EXPECT_LE(length, 1.0f) << s;
    }
}

TEST(VectorTest, PerpendicularBasis) {
    Vector p;
    Vector q;
    (Vector{0, 0, 1}).PerpendicularBasis(p, q);
    EXPECT_TRUE(Near(p, {0, -1, 0}));
    EXPECT_TRUE(Near(q, {1, 0, 0}));
    (Vector{1, 0, 0}).PerpendicularBasis(p, q);
    EXPECT_TRUE(Near(p, {0, 1, 0}));
    EXPECT_TRUE(Near(q, {0, 0, 1}));

    // Both branches: mostly z, and not.
    for (const Vector& n : {Vector{0.6f, 0.0f, -0.8f}, Vector{0.48f, 0.6f, 0.64f}, Vector{0.0f, -1.0f, 0.0f}}) {
        n.PerpendicularBasis(p, q);
        EXPECT_NEAR(p.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(q.Dot(n), 0.0f, 1e-6f);
        EXPECT_NEAR(p.Dot(q), 0.0f, 1e-6f);
        EXPECT_NEAR(p.LengthSquared(), 1.0f, 1e-6f);
        EXPECT_NEAR(q.LengthSquared(), 1.0f, 2e-4f);
        Vector cross;
        n.Cross(p, cross);
        EXPECT_TRUE(Near(cross, q, 1e-4f));
    }
}

TEST(VectorTest, CrossMayWriteIntoEitherOperand) {
    Vector a = {1, 2, 3};
    const Vector b = {4, 5, 6};
    a.Cross(b, a);
    EXPECT_TRUE(Near(a, {-3, 6, -3}));
    Vector c = {4, 5, 6};
    (Vector{1, 2, 3}).Cross(c, c);
    EXPECT_TRUE(Near(c, {-3, 6, -3}));
}

TEST(VectorTest, IntersectSegments) {
    struct Case {
        Vector2 a0, a1, b0, b1;
        bool hit;
        Vector2 point;
        float t;
        float u;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}, 0.5f, 0.5f},
        // Touching at end points counts.
        {{0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}, 1.0f, 0.0f},
        {{0, 0}, {2, 0}, {1, 0}, {1, 3}, true, {1, 0}, 0.5f, 0.0f},
        // The lines cross beyond a's end: parameters are kept, the point is not.
        {{0, 0}, {1, 1}, {3, 0}, {0, 3}, false, {0, 0}, 1.5f, 0.5f},
        // Parallel and collinear segments never intersect.
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {0, 0}, 0.0f, 0.0f},
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {0, 0}, 0.0f, 0.0f},
        // A degenerate segment.
        {{1, 1}, {1, 1}, {0, 0}, {2, 2}, false, {0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Vector2 point = {9, 9};
        float t = 9.0f;
        float u = 9.0f;
        EXPECT_EQ(Vector2::IntersectSegments(c.a0, c.a1, c.b0, c.b1, point, t, u), c.hit) << c.b0.x << ", " << c.b0.y;
        EXPECT_TRUE(Near(point, c.point));
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(u, c.u);
    }
}

}  // namespace
