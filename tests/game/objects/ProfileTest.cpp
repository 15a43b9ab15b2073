#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/Matrix.h"
#include "core/Ref.h"
#include "game/objects/Profile.h"
#include "geometry/Curve.h"

namespace {

// Top 10, bottom -10, left -20, right 30.
const FacadeBounds kBounds = {10.0f, -10.0f, -20.0f, 30.0f};

Ref<Curve> CurveThrough(const std::vector<Vector>& points) {
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition);
    curve->Resize(static_cast<int32_t>(points.size()), Curve::ValueSize(curve->Channels()));
    int32_t i = 0;
    for (const Vector& p : points) {
        curve->SetPoint(i++, p);
    }
    return curve;
}

// An open outline through the points, with its anchors.
void Outline(Profile& profile, std::initializer_list<Vector2> points, const Vector& start, const Vector& end) {
    profile.ClearOutline();
    for (const Vector2& p : points) {
        profile.AddPoint(p);
    }
    profile.StartAnchor = start;
    profile.EndAnchor = end;
}

std::vector<Vector2> PointsOf(const Profile& profile) {
    return std::vector<Vector2>(profile.Outline().begin(), profile.Outline().end());
}

void ExpectPoints(const Profile& profile, std::initializer_list<Vector2> expected) {
    const std::vector<Vector2> points = PointsOf(profile);
    ASSERT_EQ(points.size(), expected.size());
    size_t i = 0;
    for (const Vector2& e : expected) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(points[i].x, e.x, 1e-4f);
        EXPECT_NEAR(points[i].y, e.y, 1e-4f);
        ++i;
    }
}

void ExpectVector(const Vector& v, float x, float y) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_EQ(v.z, 0.0f);
}

// The area the triangles cover.
float TriangleArea(const Profile& profile) {
    const Array<uint16_t>& t = profile.Triangles();
    const Array<Vector2>& p = profile.Outline();
    float sum = 0.0f;
    for (int32_t i = 0; i + 2 < t.Count(); i += 3) {
        const Vector2& a = p[t[i]];
        const Vector2& b = p[t[i + 1]];
        const Vector2& c = p[t[i + 2]];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return sum;
}

TEST(RayExitTest, LeavesTheBoundsAlongTheRayOrStaysWhereItIs) {
    struct Case {
        Vector from;
        Vector along;
        float x;
        float y;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 30.0f, 0.0f},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, 10.0f, 10.0f},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        // Already beyond the right side: t would be negative.
        {{40.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 40.0f, 0.0f},
        {{0.0f, 0.0f, 5.0f}, {0.0f, -2.0f, 1.0f}, 0.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ExpectVector(RayExit(kBounds, c.from, c.along), c.x, c.y);
    }
}

TEST(ProfileTest, FromCurveKeepsTheInnerPointsAndAnchorsTheEndsOnTheBounds) {
    Profile profile;
    // The handles stand straight above the ends, which drop to the bottom.
    Ref<Curve> four = CurveThrough({{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, 3.0f, 0.0f}, {10.0f, 8.0f, 0.0f}});
    ASSERT_TRUE(profile.FromCurve(*four, IdentityMatrix, kBounds));
    ExpectPoints(profile, {{0.0f, 0.0f}, {10.0f, 3.0f}});
    ExpectVector(profile.StartAnchor, 0.0f, -10.0f);
    ExpectVector(profile.EndAnchor, 10.0f, -10.0f);

    // The first real point lies outside: the outline starts where the curve
    // enters, on the left side, and that is its anchor. The world matrix
    // places the points.
    Matrix moved = IdentityMatrix;
    moved.SetRow(3, {-10.0f, 0.0f, 0.0f});
    Ref<Curve> entering = CurveThrough({{-40.0f, 0.0f, 0.0f},
                                        {-30.0f, 0.0f, 0.0f},
                                        {10.0f, 2.0f, 0.0f},
                                        {20.0f, 2.0f, 0.0f},
                                        {30.0f, 22.0f, 0.0f}});
    ASSERT_TRUE(profile.FromCurve(*entering, moved, kBounds));
    ExpectPoints(profile, {{-20.0f, 1.0f}, {0.0f, 2.0f}, {10.0f, 2.0f}});
    ExpectVector(profile.StartAnchor, -20.0f, 1.0f);
    ExpectVector(profile.EndAnchor, 4.0f, -10.0f);

    // The last real point lies outside: the outline ends where it leaves.
    Ref<Curve> leaving = CurveThrough(
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}});
    ASSERT_TRUE(profile.FromCurve(*leaving, IdentityMatrix, kBounds));
    ExpectPoints(profile, {{0.0f, 0.0f}, {20.0f, 0.0f}, {30.0f, 0.0f}});
    ExpectVector(profile.EndAnchor, 30.0f, 0.0f);
}

TEST(ProfileTest, FromCurveGivesNothingForTooFewPointsOutsidePointsOrPointsThatAreNoNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Vector> points;
    };
    const Case cases[] = {
        {"three points", {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}}},
        {"wholly outside",
         {{40.0f, 5.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f}, {70.0f, 0.0f, 0.0f}}},
        {"inside only at the last handle",
         {{40.0f, 0.0f, 0.0f}, {40.0f, 1.0f, 0.0f}, {50.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
        // A damaged file: the inner point would go into the outline, the
        // handle into the anchor, and from there into every sum.
        {"a point that is no number",
         {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {nan, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}}},
        {"a handle at infinity",
         {{-inf, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}}},
        {"an infinite depth",
         {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, inf}, {5.0f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}}},
    };
    // A turn about y brings depth into x.
    Matrix turned = IdentityMatrix;
    turned.m[8] = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Curve> curve = new Curve();
        curve->SetChannels(Curve::kPosition);
        curve->Resize(static_cast<int32_t>(c.points.size()), 12);
        for (size_t i = 0; i < c.points.size(); ++i) {
            curve->SetPoint(static_cast<int32_t>(i), c.points[i]);
        }
        Profile profile;
        EXPECT_FALSE(profile.FromCurve(*curve, turned, kBounds));
        EXPECT_EQ(profile.PointCount(), 0);
    }
}

TEST(ProfileTest, OutlinesJoinBelowHalfAUnitApartAndNotAtHalfAUnit) {
    struct Case {
        float gap;
        bool joins;
    };
    for (const Case& c : {Case{0.49f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.gap);
        Profile a;
        Profile b;
        Outline(a, {{0.0f, 0.0f}, {10.0f, 0.0f}}, {0.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f});
        Outline(b, {{5.0f, c.gap}, {5.0f, 3.0f}}, {5.0f, -10.0f, 0.0f}, {5.0f, 10.0f, 0.0f});
        EXPECT_EQ(a.Join(b), c.joins);
        if (c.joins) {
            ExpectPoints(a, {{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, c.gap}, {5.0f, 3.0f}});
            ExpectVector(a.StartAnchor, 0.0f, -10.0f);
            ExpectVector(a.EndAnchor, 5.0f, 10.0f);
        } else {
            ExpectPoints(a, {{0.0f, 0.0f}, {10.0f, 0.0f}});
            ExpectPoints(b, {{5.0f, c.gap}, {5.0f, 3.0f}});
            ExpectVector(a.EndAnchor, 10.0f, -10.0f);
        }
    }
}

TEST(ProfileTest, ParallelEdgesJoinWhereTheirEndsComeNearest) {
    const FacadeBounds wide = {100.0f, -100.0f, -100.0f, 100.0f};
    struct Case {
        const char* what;
        std::vector<Vector> a;
        std::vector<Vector> b;
        std::vector<Vector2> joined;
    };
    const Case cases[] = {
        {"in line, 0.3 apart end to end",
         {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}},
         {{10.3f, 5.0f, 0.0f}, {10.3f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {20.0f, 5.0f, 0.0f}},
         {{0.0f, 0.0f}, {10.0f, 0.0f}, {10.3f, 0.0f}, {20.0f, 0.0f}}},
        {"overlapping a unit, 0.3 above",
         {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}},
         {{9.0f, 5.0f, 0.0f}, {9.0f, 0.3f, 0.0f}, {20.0f, 0.3f, 0.0f}, {20.0f, 5.0f, 0.0f}},
         {{0.0f, 0.0f}, {9.0f, 0.0f}, {9.0f, 0.3f}, {20.0f, 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile a;
        Profile b;
        ASSERT_TRUE(a.FromCurve(*CurveThrough(c.a), IdentityMatrix, wide));
        ASSERT_TRUE(b.FromCurve(*CurveThrough(c.b), IdentityMatrix, wide));
        ASSERT_TRUE(a.Join(b));
        const std::vector<Vector2> points = PointsOf(a);
        ASSERT_EQ(points.size(), c.joined.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.joined[i].x, 1e-4f) << i;
            EXPECT_NEAR(points[i].y, c.joined[i].y, 1e-4f) << i;
        }
        ExpectVector(a.EndAnchor, 20.0f, -100.0f);
    }
}

TEST(ProfileTest, AJoinKeepsTheLongerRouteWithoutRepeatingPoints) {
    // A is 10 long, B 2 long, and B starts on A's middle: 5 + 2 > 0 + 5, so
    // A keeps its first half and goes on along B. The closest points
    // coincide and are written once.
    Profile a;
    Profile b;
    Outline(a, {{0.0f, 0.0f}, {10.0f, 0.0f}}, {0.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f});
    Outline(b, {{5.0f, 0.0f}, {5.0f, 2.0f}}, {5.0f, -10.0f, 0.0f}, {5.0f, 10.0f, 0.0f});
    ASSERT_TRUE(a.Join(b));
    ExpectPoints(a, {{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 2.0f}});
    ExpectVector(a.StartAnchor, 0.0f, -10.0f);
    ExpectVector(a.EndAnchor, 5.0f, 10.0f);

    // The other way about, A takes B's head and keeps its own tail.
    Outline(a, {{5.0f, 0.0f}, {5.0f, 2.0f}}, {5.0f, -10.0f, 0.0f}, {5.0f, 10.0f, 0.0f});
    Outline(b, {{0.0f, 0.0f}, {10.0f, 0.0f}}, {0.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f});
    ASSERT_TRUE(a.Join(b));
    ExpectPoints(a, {{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 2.0f}});
    ExpectVector(a.StartAnchor, 0.0f, -10.0f);
    ExpectVector(a.EndAnchor, 5.0f, 10.0f);

    // Two segments of B come equally near A: the earlier pair decides, and
    // B's route from its start is taken (the later pair would join from
    // B's other end).
    Outline(a, {{0.0f, 0.0f}, {10.0f, 0.0f}}, {0.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f});
    Outline(b, {{2.0f, 0.25f}, {2.0f, 3.0f}, {8.0f, 3.0f}, {8.0f, 0.25f}}, {2.0f, -10.0f, 0.0f},
            {8.0f, -10.0f, 0.0f});
    ASSERT_TRUE(a.Join(b));
    ExpectPoints(a, {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.25f}, {2.0f, 3.0f}, {8.0f, 3.0f}, {8.0f, 0.25f}});
}

TEST(ProfileTest, AnOpenOutlineClosesCounterclockwiseAlongTheBounds) {
    struct Case {
        const char* what;
        std::vector<Vector2> points;
        Vector start;
        Vector end;
        std::vector<Vector2> closed;
    };
    const Case cases[] = {
        {"left to right",
         {{-20.0f, 0.0f}, {30.0f, 0.0f}},
         {-20.0f, 0.0f, 0.0f},
         {30.0f, 0.0f, 0.0f},
         {{-20.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 10.0f}, {-20.0f, 10.0f}}},
        {"right to left",
         {{30.0f, 0.0f}, {-20.0f, 0.0f}},
         {30.0f, 0.0f, 0.0f},
         {-20.0f, 0.0f, 0.0f},
         {{30.0f, 0.0f}, {-20.0f, 0.0f}, {-20.0f, -10.0f}, {30.0f, -10.0f}}},
        // Anchors against the outline's direction are swapped first.
        {"anchors swapped",
         {{-20.0f, 0.0f}, {30.0f, 0.0f}},
         {30.0f, 0.0f, 0.0f},
         {-20.0f, 0.0f, 0.0f},
         {{-20.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 10.0f}, {-20.0f, 10.0f}}},
        // Both on the bottom, the end past the start: round all four corners.
        {"one side, end after start",
         {{-10.0f, -5.0f}, {-10.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, -5.0f}},
         {-10.0f, -10.0f, 0.0f},
         {10.0f, -10.0f, 0.0f},
         {{-10.0f, -5.0f},
          {-10.0f, 0.0f},
          {10.0f, 0.0f},
          {10.0f, -5.0f},
          {10.0f, -10.0f},
          {30.0f, -10.0f},
          {30.0f, 10.0f},
          {-20.0f, 10.0f},
          {-20.0f, -10.0f},
          {-10.0f, -10.0f}}},
        {"one side, end before start",
         {{10.0f, -5.0f}, {10.0f, 0.0f}, {-10.0f, 0.0f}, {-10.0f, -5.0f}},
         {10.0f, -10.0f, 0.0f},
         {-10.0f, -10.0f, 0.0f},
         {{10.0f, -5.0f}, {10.0f, 0.0f}, {-10.0f, 0.0f}, {-10.0f, -5.0f}, {-10.0f, -10.0f}, {10.0f, -10.0f}}},
        {"an anchor on no side",
         {{0.0f, 0.0f}, {10.0f, 5.0f}},
         {0.0f, 0.0f, 0.0f},
         {30.0f, 5.0f, 0.0f},
         {{0.0f, 0.0f}, {10.0f, 5.0f}, {30.0f, 5.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile profile;
        for (const Vector2& p : c.points) {
            profile.AddPoint(p);
        }
        profile.StartAnchor = c.start;
        profile.EndAnchor = c.end;
        profile.Close(kBounds);
        const std::vector<Vector2> closed = PointsOf(profile);
        ASSERT_EQ(closed.size(), c.closed.size());
        for (size_t i = 0; i < closed.size(); ++i) {
            EXPECT_EQ(closed[i].x, c.closed[i].x) << i;
            EXPECT_EQ(closed[i].y, c.closed[i].y) << i;
        }
        // An open outline is left to the caller to triangulate.
        EXPECT_TRUE(profile.Triangles().IsEmpty());
    }
}

// Twelve points: up from below, then clockwise round the box from -5 to 10
// by -5 to 5, coming back along its bottom towards the second point. The
// last two points are given.
Profile Loop(const Vector2& beforeLast, const Vector2& last) {
    Profile profile;
    for (const Vector2& p : {Vector2{0.0f, -8.0f}, Vector2{0.0f, -5.0f}, Vector2{-5.0f, -5.0f}, Vector2{-5.0f, 0.0f},
                             Vector2{-5.0f, 5.0f}, Vector2{0.0f, 5.0f}, Vector2{5.0f, 5.0f}, Vector2{10.0f, 5.0f},
                             Vector2{10.0f, 0.0f}, Vector2{10.0f, -5.0f}, beforeLast, last}) {
        profile.AddPoint(p);
    }
    profile.StartAnchor = {0.0f, -10.0f, 0.0f};
    profile.EndAnchor = {0.0f, -10.0f, 0.0f};
    return profile;
}

TEST(ProfileTest, AnOutlineThatReturnsToItsStartIsALoopCutOutOfTheBounds) {
    struct Case {
        const char* what;
        Vector2 beforeLast;
        Vector2 last;
        // The loop's last point before the junction.
        Vector2 kept;
    };
    const Case cases[] = {
        // The last point comes back within 0.3 of the second.
        {"back to the second point", {5.0f, -5.0f}, {0.25f, -5.0f}, {5.0f, -5.0f}},
        // The closest approach lies on the last segment at its inner point,
        // which would stretch the kept range one point past the last: it
        // ends at the last point instead, which becomes the junction.
        {"the last segment's inner point", {0.25f, -5.0f}, {5.0f, -5.0f}, {0.25f, -5.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile profile = Loop(c.beforeLast, c.last);
        profile.Close(kBounds);
        // The loop from the second point on, its ends made the junction,
        // then the slit to the anchor, the whole bounds and the slit back.
        const Vector2 junction = {0.125f, -5.0f};
        ExpectPoints(profile, {junction,
                               {-5.0f, -5.0f},
                               {-5.0f, 0.0f},
                               {-5.0f, 5.0f},
                               {0.0f, 5.0f},
                               {5.0f, 5.0f},
                               {10.0f, 5.0f},
                               {10.0f, 0.0f},
                               {10.0f, -5.0f},
                               c.kept,
                               junction,
                               {0.0f, -10.0f},
                               {30.0f, -10.0f},
                               {30.0f, 10.0f},
                               {-20.0f, 10.0f},
                               {-20.0f, -10.0f},
                               {0.0f, -10.0f}});
        // Triangulated on return, with the slit's points back where they
        // were after the nudge.
        EXPECT_FALSE(profile.Triangles().IsEmpty());
        EXPECT_EQ(profile.Outline()[10].x, junction.x);
        EXPECT_EQ(profile.Outline()[11].x, 0.0f);
    }
    // Whole: the bounds less the box.
    Profile profile = Loop({5.0f, -5.0f}, {0.25f, -5.0f});
    profile.Close(kBounds);
    EXPECT_EQ(profile.Triangles().Count(), 3 * 15);
    EXPECT_NEAR(TriangleArea(profile), 50.0f * 20.0f - 15.0f * 10.0f, 0.5f);
}

TEST(ProfileTest, OnlyAnOutlineThatTurnsBackAlongsideItsStartIsALoop) {
    struct Case {
        const char* what;
        std::vector<Vector2> points;
        bool loop;
    };
    const Case cases[] = {
        // The last edge runs back over the first, 0.3 above it: they come
        // nearest at the first point, not at either edge's start.
        {"back over its first edge", {{0.0f, -5.0f}, {10.0f, -5.0f}, {10.0f, 5.0f}, {-5.0f, -4.7f}, {5.0f, -4.7f}},
         true},
        // Two outlines in line, joined across 0.42: first and last edges are
        // as near, but only through the bridge between them.
        {"joined in line", {{-10.0f, 0.0f}, {10.0f, 0.0f}, {10.42f, 0.0f}, {20.0f, 0.0f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile profile;
        for (const Vector2& p : c.points) {
            profile.AddPoint(p);
        }
        profile.StartAnchor = {c.points.front().x, -10.0f, 0.0f};
        profile.EndAnchor = {c.points.back().x, -10.0f, 0.0f};
        profile.Close(kBounds);
        // A loop is triangulated on return, from its junction; an open
        // outline keeps its points and runs back round the bounds.
        EXPECT_EQ(!profile.Triangles().IsEmpty(), c.loop);
        if (c.loop) {
            EXPECT_NEAR(profile.Outline()[0].x, 0.0f, 1e-4f);
            EXPECT_NEAR(profile.Outline()[0].y, -4.85f, 1e-4f);
        } else {
            EXPECT_EQ(profile.PointCount(), static_cast<int32_t>(c.points.size()) + 6);
            EXPECT_EQ(profile.Outline()[0].x, c.points.front().x);
        }
    }
}

TEST(ProfileTest, AGrowingListCopiesPointsAndAnchorsAndRemovalMovesTheRestDown) {
    ProfileList list;
    for (int32_t i = 0; i < 20; ++i) {
        Profile& made = list.Append();
        made.AddPoint({static_cast<float>(i), 0.0f});
        made.AddPoint({static_cast<float>(i), 1.0f});
        made.AddPoint({static_cast<float>(i) + 1.0f, 1.0f});
        made.StartAnchor = {static_cast<float>(i), -10.0f, 0.0f};
        if (i == 0) {
            made.Triangulate();
            ASSERT_EQ(made.Triangles().Count(), 3);
        }
    }
    ASSERT_EQ(list.Count(), 20);
    EXPECT_TRUE(list[0].Triangles().IsEmpty());
    list.RemoveAt(3);
    ASSERT_EQ(list.Count(), 19);
    for (int32_t i = 0; i < list.Count(); ++i) {
        const float x = static_cast<float>(i < 3 ? i : i + 1);
        EXPECT_EQ(list[i].PointCount(), 3);
        EXPECT_EQ(list[i].Outline()[0].x, x);
        EXPECT_EQ(list[i].StartAnchor.x, x);
    }
    // A copy is a polygon of its own.
    Profile copy(list[0]);
    copy.AddPoint({5.0f, 5.0f});
    EXPECT_EQ(list[0].PointCount(), 3);
    EXPECT_EQ(copy.GetClass(), Polygon::StaticClass());
}

}  // namespace
