/*
 * Checks flat outlines that are cut into triangles by clipping ears. Triangulate appends indices
 * into the outline, and OutlineChanged clears them, so a changed outline needs both calls in that
 * order. Further tests cover outlines that cannot be cut fully, the limit set by 16-bit indices,
 * transforms into another array, and the simple answers a polygon gives to rays and drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../LogCapture.h"
#include "ShapeTesting.h"
#include "core/RayQuery.h"
#include "geometry/Polygon.h"

namespace {

// The engine's polygon is made from code only; the game derives its own.
class Profile : public Polygon {
public:
    Profile(std::initializer_list<Vector2> points) {
        for (const Vector2& p : points) {
            AddPoint(p);
        }
    }
};

std::vector<int> TrianglesOf(const Polygon& polygon) {
    std::vector<int> list;
    for (uint16_t i : polygon.Triangles()) {
        list.push_back(i);
    }
    return list;
}

}  // namespace

TEST(Polygons, EarClippingKeepsTheOrderOfEitherWinding) {
    Ref<Profile> ccw = new Profile({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    ccw->Triangulate();
    // The first ear is the corner at 0, between 3 and 1; cutting it leaves 1, 2, 3.
    EXPECT_EQ(TrianglesOf(*ccw), (std::vector<int>{3, 0, 1, 1, 2, 3}));
    EXPECT_FLOAT_EQ(ccw->Area(), 1.0f);

    Ref<Profile> cw = new Profile({{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}});
    cw->Triangulate();
    // A clockwise outline is walked backwards, so its triangles still come out counterclockwise,
    // while Area keeps the sign of the winding.
    EXPECT_EQ(TrianglesOf(*cw), (std::vector<int>{0, 3, 2, 2, 1, 0}));
    EXPECT_FLOAT_EQ(cw->Area(), -1.0f);

    // Triangulating again appends a second set.
    ccw->Triangulate();
    EXPECT_EQ(ccw->Triangles().Count(), 12);
    ccw->OutlineChanged(false);
    EXPECT_EQ(ccw->Triangles().Count(), 0);
}

TEST(Polygons, DegenerateAndReflexOutlines) {
    Ref<Profile> triangle = new Profile({{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}});
    triangle->Triangulate();
    EXPECT_EQ(triangle->Triangles().Count(), 3);

    // Corners without a turn enclose no area and are not ears, so nothing is cut.
    Ref<Profile> collinear = new Profile({{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}});
    collinear->Triangulate();
    EXPECT_EQ(collinear->Triangles().Count(), 0);

    // An L: the notch at (1, 1) is never covered.
    Ref<Profile> ell =
        new Profile({{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 2.0f}});
    ell->Triangulate();
    // Six points make 6 - 2 = 4 triangles, or 12 indices.
    ASSERT_EQ(ell->Triangles().Count(), 12);
    float covered = 0.0f;
    const Array<Vector2>& p = ell->Outline();
    for (int32_t t = 0; t < 4; ++t) {
        const Vector2& a = p[ell->Triangles()[3 * t]];
        const Vector2& b = p[ell->Triangles()[3 * t + 1]];
        const Vector2& c = p[ell->Triangles()[3 * t + 2]];
        // Twice the signed area. With each triangle positive and the sum equal to the L's area, 2
        // * 2 - 1 * 1 = 3, a triangle turned over cannot hide behind a correct total.
        const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(twice, 0.0f);
        covered += twice * 0.5f;
        EXPECT_FALSE(Polygon::PointInTriangle(a, b, c, {1.5f, 1.5f}));
    }
    EXPECT_FLOAT_EQ(covered, 3.0f);

    // A bow tie: stops after its fruitless tries, keeping what it found.
    Ref<Profile> crossing = new Profile({{0.0f, 0.0f}, {2.0f, 2.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}});
    crossing->Triangulate();
    // A full cut of four points would give 6 indices.
    EXPECT_LT(crossing->Triangles().Count(), 6);
}

TEST(Polygons, APointOnAnEdgeBlocksTheEar) {
    EXPECT_TRUE(Polygon::PointInTriangle({0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {1.0f, 0.0f}));
    EXPECT_TRUE(Polygon::PointInTriangle({0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {1.0f, 1.0f}));
    EXPECT_FALSE(Polygon::PointInTriangle({0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {1.5f, 1.5f}));
    // Point 3 lies on the chord from 2 to 0: the corner at 1 is no ear.
    Ref<Profile> outline = new Profile({{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, 1.0f}});
    const int32_t order[] = {0, 1, 2, 3};
    // The fourth argument says how many entries of the order are examined. With 4 the point (0, 1)
    // is tested and lies on the edge x = 0; with 3 only the corners themselves are left, and they
    // do not block their own ear.
    EXPECT_FALSE(outline->IsEar(0, 1, 2, 4, order));
    EXPECT_TRUE(outline->IsEar(0, 1, 2, 3, order));
}

TEST(Polygons, TooManyPointsForSixteenBitIndicesAppendNothing) {
    Ref<Profile> big = new Profile({});
    // One point more than the limit. The refusal has to be complete, with no partial set of
    // triangles, and is logged once.
    for (int32_t i = 0; i < Polygon::kMaxPoints + 1; ++i) {
        const float a = static_cast<float>(i) * (6.2831853f / static_cast<float>(Polygon::kMaxPoints + 1));
        big->AddPoint({std::cos(a), std::sin(a)});
    }
    LogCapture log;
    big->Triangulate();
    EXPECT_EQ(big->Triangles().Count(), 0);
    EXPECT_EQ(log.Count("**ERR** Polygon::Triangulate"), 1);
}

TEST(Polygons, TransformsGrowTheirDestination) {
    Ref<Profile> outline = new Profile({{1.0f, 0.0f}, {0.0f, 1.0f}, {2.0f, 2.0f}});
    Array<Vector2> into;
    into.Append({9.0f, 9.0f});
    // The array's old point is overwritten, not kept in front. Scaling comes first, then the turn,
    // then the shift: (1, 0) becomes (2, 0), (0, 2) and at last (10, 2). Turning before scaling
    // would give (10, 1).
    outline->TransformInto({10.0f, 0.0f}, 1.5707963f, {2.0f, 1.0f}, into);
    ASSERT_EQ(into.Count(), 3);
    EXPECT_NEAR(into[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR(into[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(into[1].x, 9.0f, 1e-5f);
    EXPECT_NEAR(into[1].y, 0.0f, 1e-5f);
    const Array<Vector2> made = outline->Transformed({0.0f, 0.0f}, 0.0f, {1.0f, 1.0f});
    ASSERT_EQ(made.Count(), 3);
    EXPECT_EQ(made[2].x, 2.0f);

    // Passing true also centres the outline: its middle is (1, 1), so the first point becomes (0,
    // -1) and the third (1, 1).
    outline->OutlineChanged(true);
    EXPECT_FLOAT_EQ(outline->Outline()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(outline->Outline()[2].y, 1.0f);
}

TEST(Polygons, RaysVolumeAndDrawing) {
    Ref<Profile> outline = new Profile({{3.0f, 4.0f}, {1.0f, 0.0f}, {1e10f, 0.0f}});
    RayQuery query;
    EXPECT_TRUE(outline->RayCast(query, query));
    EXPECT_EQ(query.distance, 0.0f);
    EXPECT_EQ(query.hitShape, outline.Get());
    // The first cast left a distance of 0 in the query, and a second hit at 0 is no nearer.
    EXPECT_FALSE(outline->RayCast(query, query));

    outline->ComputeVolume();
    // The radius is the length of (3, 4); the point at 1e10 is left out of it.
    EXPECT_FLOAT_EQ(outline->radius, 5.0f);

    SubmitList renderer;
    outline->Draw(renderer, IdentityMatrix);
    EXPECT_TRUE(renderer.items.empty());
    Ref<Object> material = new Object();
    outline->SetMaterial(material, 1);
    // An index other than 0 is ignored when setting, yet any index reads back the one material, as
    // the 3 below shows.
    EXPECT_EQ(outline->GetMaterial(0), nullptr);
    outline->SetMaterial(material, 0);
    EXPECT_EQ(outline->GetMaterial(3), material.Get());
    outline->Draw(renderer, IdentityMatrix);
    ASSERT_EQ(renderer.items.size(), 1u);
    EXPECT_EQ(renderer.items[0].shader, material.Get());
    EXPECT_EQ(renderer.items[0].part, -1);
}
