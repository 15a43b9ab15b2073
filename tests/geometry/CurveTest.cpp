/*
 * Checks the geometry of curves: how channels size the keys, evaluation, length, smoothing, the
 * closest point, copies, drawing and picking. Most tests build a curve with CurveThrough, whose
 * handles start at zero, and compare with values worked out by hand. The drawing and picking tests
 * share one waypoint icon among all curves, so their fixture forgets it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../LogCapture.h"
#include "ShapeTesting.h"
#include "core/RayQuery.h"
#include "geometry/Curve.h"
#include "object/Property.h"
#include "scene/Node.h"

namespace {

// Goes through the property by name, so setting the text runs the same parsing and key resizing
// that a reader of properties would get.
Property ChannelsOf(Curve* curve) {
    return Property::ForObject(curve).Resolve(String::Wrap("Channels"));
}

void ExpectNear(const Vector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// False for infinities as well as for values that are not numbers.
bool IsNumber(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A curve of position and tangents through the points.
Ref<Curve> CurveThrough(std::initializer_list<Vector> points) {
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition | Curve::kTangents);
    // The size has to come from the channels set just before, or the handles would have no room in
    // the keys.
    curve->Resize(static_cast<int32_t>(points.size()), Curve::ValueSize(curve->Channels()));
    int32_t i = 0;
    for (const Vector& p : points) {
        curve->SetPoint(i++, p);
    }
    return curve;
}

// A round icon of radius 0.5 about its node's origin.
class Ball : public Component {
public:
    // Visible from the start, as an icon is meant to be drawn.
    Ball() { flags = ComponentFlag::kVisible; }
    bool RayCast(const RayQuery& ray, RayQuery& query) override {
        // Counted before the test for a hit, so misses count too. The picking test uses this to
        // see where the curve stopped asking.
        ++asked;
        float t = 0.0f;
        // Report is asked only after the ray has met the sphere, and it can still refuse when a
        // nearer hit is already known.
        return ray.SphereEntry(0.5f, t) && query.Report(t, this);
    }
    int asked = 0;
};

// Installs a waypoint icon (or none) for one test; the next looks it up
// afresh.
class WaypointFixture : public ::testing::Test {
protected:
    void TearDown() override { Curve::ForgetWaypoint(); }

    // Returns the ball so that a test can read its count. It belongs to the icon's node, so the
    // pointer is not to be used once the icon has been forgotten.
    Ball* InstallBallIcon() {
        Ref<Node> icon = new Node();
        Ball* ball = new Ball();
        icon->AddComponent(ball, true);
        Curve::InstallWaypoint(icon);
        return ball;
    }
};

}  // namespace

TEST(Curves, ChannelsAreNamedAndSizeTheKeys) {
    Ref<Curve> curve = new Curve();
    ChannelsOf(curve).SetText(String::Wrap("Position,Tangents"));
    EXPECT_EQ(curve->Channels(), 3);
    // Position and two handles at 12 bytes each make 36. The stride adds 4 bytes per key.
    EXPECT_EQ(curve->Keys().ValueBytes(), 36);
    EXPECT_EQ(curve->Keys().Stride(), 40);
    EXPECT_EQ(Text(ChannelsOf(curve).GetText()), "Position,Tangents");

    ChannelsOf(curve).SetText(String::Wrap("Tangents Position Camera"));
    // The three from before plus 8 for the camera, which takes no room in the value. Names may be
    // split by spaces and come in any order.
    EXPECT_EQ(curve->Channels(), 11);
    EXPECT_EQ(curve->Keys().ValueBytes(), 36);
    ChannelsOf(curve).SetText(String::Wrap("Position,Wings"));
    // The unknown name is left out and the known one still counts.
    EXPECT_EQ(curve->Channels(), 1);

    // The points stay; their bytes are not laid out again.
    curve->Resize(2, 12);
    curve->SetPoint(1, {1.0f, 2.0f, 3.0f});
    ChannelsOf(curve).SetText(String::Wrap("Position,Orientation"));
    EXPECT_EQ(curve->PointCount(), 2);
    // Position takes 12 bytes, orientation 16, and the key's own 4 make 32.
    EXPECT_EQ(curve->Keys().Stride(), 32);
    ExpectNear(curve->Point(0), 0.0f, 0.0f, 0.0f);
    // Only the camera: no values, no points.
    ChannelsOf(curve).SetText(String::Wrap("Camera"));
    EXPECT_EQ(curve->PointCount(), 0);
}

TEST(Curves, EvaluateFindsTheSegmentAndTheEndTangent) {
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition | Curve::kTangents);
    // Eleven points make ten segments, so t times 10 gives the segment and the place within it.
    curve->Resize(11, 36);
    for (int32_t i = 0; i < 11; ++i) {
        const float k = static_cast<float>(i + 1);
        curve->SetPoint(i, {static_cast<float>(i), static_cast<float>(i * i), 0.0f});
        curve->SetHandles(i, {0.0f, k, 0.0f}, {0.0f, 0.0f, k});
    }
    Vector point;
    Vector tangent;
    // 0.5 * 10 is 5.0: the start of segment 5, which is point 5 itself.
    curve->Evaluate(0.5f, point, &tangent);
    ExpectNear(point, 5.0f, 25.0f, 0.0f);
    // 3 (P2 - P3): three times the next point's in-handle.
    ExpectNear(tangent, 0.0f, 21.0f, 0.0f);

    // There is no segment 10, so t = 1 is taken as the far end of segment 9.
    curve->Evaluate(1.0f, point, &tangent);
    ExpectNear(point, 10.0f, 100.0f, 0.0f);
    // 3 (P0 - P1): minus three times point 9's out-handle.
    ExpectNear(tangent, 0.0f, 0.0f, -30.0f);

    // Segment 0 extended backwards to f = -0.5.
    curve->Evaluate(-0.05f, point, nullptr);
    // Point 0, point 0 plus its out-handle, point 1 plus its in-handle, and point 1. Handles are
    // offsets: (1, 1, 0) plus (0, 2, 0) gives the third entry.
    const Vector c[4] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 3.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    const float f = -0.5f;
    const float g = 1.0f - f;
    // The cubic Bezier weights, which still hold for f outside 0 to 1. With f = -0.5 and g = 1.5
    // they are 3.375, -3.375, 1.125 and -0.125, adding up to 1.
    const Vector expected =
        c[0] * (g * g * g) + c[1] * (3.0f * g * g * f) + c[2] * (3.0f * g * f * f) + c[3] * (f * f * f);
    ExpectNear(point, expected.x, expected.y, expected.z);
}

TEST(Curves, FewerThanTwoPointsGiveTheOriginOrThePoint) {
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition | Curve::kTangents);
    // Filled with nines so that an output the call leaves unwritten would be noticed.
    Vector point = {9.0f, 9.0f, 9.0f};
    Vector tangent = {9.0f, 9.0f, 9.0f};
    float t = 9.0f;
    curve->Evaluate(0.5f, point, &tangent);
    ExpectNear(point, 0.0f, 0.0f, 0.0f);
    ExpectNear(tangent, 0.0f, 0.0f, 0.0f);
    curve->ClosestPoint({1.0f, 1.0f, 1.0f}, point, tangent, t);
    ExpectNear(point, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(t, 0.0f);
    // Neither may touch a key here, as there are none.
    curve->SmoothTangents();
    curve->RescaleHandles();
    EXPECT_EQ(curve->Length(), 0.0f);

    curve = CurveThrough({{2.0f, 3.0f, 4.0f}});
    curve->SmoothTangents();
    curve->Evaluate(0.7f, point, &tangent);
    ExpectNear(point, 2.0f, 3.0f, 4.0f);
    ExpectNear(tangent, 0.0f, 0.0f, 0.0f);
    curve->ClosestPoint({0.0f, 0.0f, 0.0f}, point, tangent, t);
    ExpectNear(point, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(t, 0.0f);
    // A single point has no neighbour to take a direction from, and its handles must still come
    // out finite.
    EXPECT_TRUE(IsNumber(curve->InHandle(0)) && IsNumber(curve->OutHandle(0)));
}

TEST(Curves, LengthAndSmoothingOfTwoPoints) {
    Ref<Curve> curve = CurveThrough({{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}});
    // With zero handles the segment is the straight chord, 3-4-5.
    EXPECT_FLOAT_EQ(curve->Length(), 5.0f);

    // Zero handles stay zero: no values that are not numbers.
    curve->RescaleHandles();
    ExpectNear(curve->OutHandle(0), 0.0f, 0.0f, 0.0f);
    ExpectNear(curve->InHandle(1), 0.0f, 0.0f, 0.0f);

    curve->SmoothTangents();
    // A smoothed handle is 0.33 of the chord and not an exact third: 0.33 * 3 = 0.99 and 0.33 * 4
    // = 1.32.
    ExpectNear(curve->OutHandle(0), 0.99f, 1.32f, 0.0f);
    ExpectNear(curve->InHandle(1), -0.99f, -1.32f, 0.0f);
    // The outer handles lie along the chord, pointing away from the segment.
    const Vector in = curve->InHandle(0);
    const Vector out = curve->OutHandle(1);
    EXPECT_LT(in.x, 0.0f);
    // The chord runs along (3, 4), so x * 4 equals y * 3 for anything parallel to it.
    EXPECT_NEAR(in.x * 4.0f, in.y * 3.0f, 1e-5f);
    EXPECT_GT(out.x, 0.0f);
    EXPECT_NEAR(out.x * 4.0f, out.y * 3.0f, 1e-5f);
}

TEST(Curves, CoincidentPointsSmoothToNumbers) {
    Ref<Curve> curve = CurveThrough({{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {4.0f, 5.0f, 0.0f}});
    // The first two points give a chord of length zero, so dividing by that length would spoil the
    // handles on both sides of it.
    curve->SmoothTangents();
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsNumber(curve->InHandle(i))) << i;
        EXPECT_TRUE(IsNumber(curve->OutHandle(i))) << i;
    }
    Vector point;
    Vector tangent;
    // With two segments, t = 0.25 is the middle of the first, the one between the coincident
    // points.
    curve->Evaluate(0.25f, point, &tangent);
    EXPECT_TRUE(IsNumber(point) && IsNumber(tangent));
}

TEST(Curves, ClosestPointNeverSamplesTheEnd) {
    Ref<Curve> curve = CurveThrough({{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}});
    Vector point;
    Vector tangent;
    float t = 0.0f;
    curve->ClosestPoint({20.0f, 0.0f, 0.0f}, point, tangent, t);
    // The nearest place is the end itself, yet the search stops just short of it, so callers get a
    // t strictly below 1.
    EXPECT_LT(t, 1.0f);
    EXPECT_GT(t, 0.999f);
    EXPECT_LT(point.x, 10.0f);

    curve->ClosestPoint({-5.0f, 1.0f, 0.0f}, point, tangent, t);
    // The start, unlike the end, is sampled, so here the result is exact.
    EXPECT_EQ(t, 0.0f);
}

TEST(Curves, ACopySharesTheKeysButNeverMovesItsSource) {
    Ref<Curve> source = CurveThrough({{0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 0.0f}});
    Ref<Curve> copy = static_cast<Curve*>(Curve::CreateCopy(source));
    EXPECT_EQ(copy->Channels(), 3);
    // The same buffer, not just equal contents: copying alone duplicates no keys.
    EXPECT_EQ(copy->Keys().keys.GetBuffer(), source->Keys().keys.GetBuffer());

    // The first write must give the copy keys of its own, or the source's point would move too.
    copy->SetPoint(1, {6.0f, 8.0f, 0.0f});
    copy->SmoothTangents();
    ExpectNear(source->Point(1), 3.0f, 4.0f, 0.0f);
    ExpectNear(source->OutHandle(0), 0.0f, 0.0f, 0.0f);
    ExpectNear(copy->Point(1), 6.0f, 8.0f, 0.0f);

    Ref<Curve> second = static_cast<Curve*>(Curve::CreateCopy(source));
    // Changing channels resizes the keys, which counts as a write and must also leave the source's
    // stride and points alone.
    ChannelsOf(second).SetText(String::Wrap("Position"));
    EXPECT_EQ(source->Keys().Stride(), 40);
    EXPECT_EQ(source->PointCount(), 2);
}

TEST(Curves, SetupMakesAnInvisibleMarkerOfSevenSmoothedPoints) {
    Ref<Node> owner = new Node();
    Ref<Curve> curve = new Curve();
    curve->Setup(owner);
    EXPECT_EQ(owner->GetComponent(Curve::StaticClass()), curve.Get());
    EXPECT_EQ(curve->Channels(), 3);
    EXPECT_EQ(curve->PointCount(), 7);
    EXPECT_FALSE(curve->HasFlags(ComponentFlag::kVisible));
    EXPECT_TRUE(curve->HasFlags(ComponentFlag::kLocator));
    for (int32_t i = 0; i < 7; ++i) {
        const Vector p = curve->Point(i);
        // The exact points aren't pinned, just the box they must lie in.
        EXPECT_TRUE(p.x >= -5.0f && p.x <= 0.0f && p.y >= 2.0f && p.y <= 3.0f && p.z >= 0.0f && p.z <= 5.0f);
    }
    // A handle of some length shows that the points were smoothed, since new handles are zero.
    EXPECT_GT(curve->OutHandle(0).LengthSquared(), 0.0f);
    curve->ComputeVolume();
    EXPECT_GT(curve->radius, 2.0f);
}

TEST_F(WaypointFixture, WithoutTheIconOnlyTheLinesAreDrawnAndNothingIsHit) {
    // Installs the absence of an icon, so the curve doesn't depend on whether one could be looked
    // up.
    Curve::InstallWaypoint(nullptr);
    Ref<Curve> curve = CurveThrough({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}});
    SubmitList renderer;
    curve->Draw(renderer, IdentityMatrix);
    // Without an icon the curve's own entry for its lines is all that is submitted.
    ASSERT_EQ(renderer.items.size(), 1u);
    EXPECT_EQ(renderer.items[0].shape, curve.Get());
    EXPECT_EQ(renderer.items[0].shader, nullptr);
    EXPECT_EQ(renderer.items[0].part, -1);

    // Never handed to Render, so it has to exist before that call to receive the arrows.
    ArrowList painter;
    // The curve reads nothing of the record.
    alignas(16) unsigned char record[64] = {};
    curve->Render(*reinterpret_cast<DrawRecord*>(record));
    // One arrow per segment: three points give two.
    ASSERT_EQ(painter.arrows.size(), 2u);
    for (const ArrowList::Arrow& arrow : painter.arrows) {
        EXPECT_EQ(arrow.colour, 0x880000FFu);
        EXPECT_EQ(arrow.second, 0x880000FFu);
        EXPECT_EQ(arrow.space, 1);
        EXPECT_EQ(arrow.width, 2.0f);
        EXPECT_EQ(arrow.options, 0);
    }
    ExpectNear(painter.arrows[1].from, 1.0f, 0.0f, 0.0f);
    ExpectNear(painter.arrows[1].to, 1.0f, 2.0f, 0.0f);

    RayQuery query;
    query.origin = {0.0f, 0.0f, 10.0f};
    query.direction = {0.0f, 0.0f, -1.0f};
    // The ray runs straight through point 0, where an icon would have been hit; the lines
    // themselves can't be picked.
    EXPECT_FALSE(curve->RayCast(query, query));
}

TEST_F(WaypointFixture, ARayPicksTheFirstIconInPointOrder) {
    Ball* ball = InstallBallIcon();
    // Points 1 and 2 both lie on the ray; point 2 is the nearer.
    Ref<Curve> curve = CurveThrough({{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}});
    RayQuery query;
    query.origin = {0.0f, 0.0f, 10.0f};
    query.direction = {0.0f, 0.0f, -1.0f};
    ASSERT_TRUE(curve->RayCast(query, query));
    // The curve puts itself in place of the ball that reported the hit.
    EXPECT_EQ(query.hitShape, curve.Get());
    EXPECT_EQ(query.hit, nullptr);
    // From z = 10 to the ball around point 1 is 10 - 0.5 = 9.5. Point 2 would have given 4.5, so
    // point order beats distance.
    EXPECT_FLOAT_EQ(query.distance, 9.5f);
    // Point 0 is asked and missed, point 1 is hit, and point 2 is never asked.
    EXPECT_EQ(ball->asked, 2);

    // With a nearer hit already known, no icon beats it.
    query.distance = 1.0f;
    // Even the nearest icon is 4.5 away, beyond the known 1.0, so every report is refused.
    EXPECT_FALSE(curve->RayCast(query, query));

    // Each point's icon is drawn at the point, then the curve's lines.
    SubmitList renderer;
    curve->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(renderer.items.back().shape, curve.Get());
    EXPECT_EQ(renderer.items.back().part, -1);
}
