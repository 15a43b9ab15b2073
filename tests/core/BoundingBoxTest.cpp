#include "core/BoundingBox.h"

#include <gtest/gtest.h>

#include "core/RayQuery.h"
#include "core/ScreenSize.h"

namespace {

const BoundingBox kBox = {{-1, -1, -1}, {1, 1, 1}};

RayQuery Ray(const Vector& origin, const Vector& direction) {
    RayQuery q;
    q.origin = origin;
    q.direction = direction;
    return q;
}

TEST(BoundingBoxTest, RayTest) {
    struct Case {
        Vector origin;
        Vector direction;
        float limit;
        bool hit;
    } cases[] = {
        // Entry through the top face at t = 4.
        {{0, 5, 0}, {0, -1, 0}, 5, true},
        {{0, 5, 0}, {0, -1, 0}, 4, false},
        // d.y = 0 skips the y faces; the x face is entered at 4.
        {{-5, 0, 0}, {1, 0, 0}, 4.5f, true},
        {{-5, 0, 0}, {1, 0, 0}, 4, false},
        // The direction is not normalised: distances are in its units.
        {{0, 0, 9}, {0, 0, -4}, 2.01f, true},
        {{0, 0, 9}, {0, 0, -4}, 2, false},
        // A y face lies ahead but is missed; the x face then gives the entry.
        {{-3, 3, 0}, {1, -0.5f, 0}, 10, true},
        // On or inside the box: a hit whatever the limit.
        {{1, 0, 0}, {1, 0, 0}, 0, true},
        {{0, 0, 0}, {0, 0, 0}, -1, true},
        // Pointing away, passing beside, or a zero direction outside.
        {{0, 5, 0}, {0, 1, 0}, 100, false},
        {{-5, 0, 0}, {-1, 0, 0}, 100, false},
        {{-5, 3, 0}, {1, 0, 0}, 100, false},
        {{0, 5, 0}, {0, 0, 0}, 100, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kBox.RayTest(Ray(c.origin, c.direction), c.limit), c.hit)
            << c.origin.x << ", " << c.origin.y << ", " << c.origin.z << " limit " << c.limit;
    }
}

TEST(BoundingBoxTest, RayCastNarrowsTheQuery) {
    int marker = 0;
    Node* const someNode = reinterpret_cast<Node*>(&marker);

    RayQuery q = Ray({-5, 0, 0}, {1, 0, 0});
    q.hit = someNode;
    EXPECT_TRUE(kBox.RayCast(q, q));
    EXPECT_FLOAT_EQ(q.distance, 4.0f);
    EXPECT_EQ(q.hit, someNode);

    // A farther box does not replace a nearer hit.
    const BoundingBox farther = {{5, -1, -1}, {6, 1, 1}};
    EXPECT_FALSE(farther.RayCast(q, q));
    EXPECT_FLOAT_EQ(q.distance, 4.0f);
    // The same entry again is not nearer.
    EXPECT_FALSE(kBox.RayCast(q, q));

    // From inside: a hit at 0, unless option 0x1 says a box is not hit from within.
    RayQuery inside = Ray({0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(kBox.RayCast(inside, inside));
    EXPECT_FLOAT_EQ(inside.distance, 0.0f);
    inside.ResetHit();
    inside.options = RayQuery::kSkipInside;
    EXPECT_FALSE(kBox.RayCast(inside, inside));
    EXPECT_FLOAT_EQ(inside.distance, RayQuery::kNoHit);
}

TEST(RayQueryTest, ResetHitKeepsTheRay) {
    int marker = 0;
    RayQuery q = Ray({1, 2, 3}, {4, 5, 6});
    q.radius = 0.5f;
    q.options = RayQuery::kSweep;
    q.mask = 4;
    q.subject = reinterpret_cast<Node*>(&marker);
    q.distance = 1.0f;
    q.hit = reinterpret_cast<Node*>(&marker);
    q.hitShape = reinterpret_cast<Component*>(&marker);
    q.hitIndex[2] = 17;
    q.ResetHit();
    EXPECT_EQ(q.distance, RayQuery::kNoHit);
    EXPECT_EQ(q.hit, nullptr);
    EXPECT_EQ(q.hitShape, nullptr);
    for (int32_t i : q.hitIndex) {
        EXPECT_EQ(i, -1);
    }
    EXPECT_EQ(q.origin.z, 3.0f);
    EXPECT_EQ(q.direction.x, 4.0f);
    EXPECT_EQ(q.radius, 0.5f);
    EXPECT_EQ(q.options, RayQuery::kSweep);
    EXPECT_EQ(q.mask, 4u);
    EXPECT_NE(q.subject, nullptr);
}

TEST(ScreenSizeTest, FractionsToNearestPixels) {
    const ScreenDimensions saved = ScreenSize;
    ScreenSize = {1024, 600};
    struct Case {
        float fx, fy;
        int32_t x, y;
    } cases[] = {{0, 0, 0, 0}, {0.5f, 0.5f, 512, 300}, {1, 1, 1024, 600}, {0.1f, 0.0041f, 102, 2}, {0.0004f, 0.0009f, 0, 1}};
    for (const Case& c : cases) {
        int32_t x = -1;
        int32_t y = -1;
        ScreenFractionToPixels(x, y, c.fx, c.fy);
        EXPECT_EQ(x, c.x) << c.fx;
        EXPECT_EQ(y, c.y) << c.fy;
    }
    ScreenSize = saved;
}

}  // namespace
