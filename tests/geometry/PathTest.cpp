/*
 * Checks a path, the scene component that places a curve in the world. Computing its volume moves
 * the path to the middle of its points and shifts the points back by as much, so the curve stays
 * where it was. Ray casts and change messages pass between the two, and small derived classes
 * record what arrives on either side.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../scene/SceneTesting.h"
#include "core/RayQuery.h"
#include "geometry/Curve.h"
#include "geometry/Path.h"
#include "object/Property.h"
#include "scene/Message.h"

namespace {

RayQuery DownTheZ(const Vector& from) {
    RayQuery query;
    query.origin = from;
    query.direction = {0.0f, 0.0f, -1.0f};
    return query;
}

// A curve whose ray test always hits at distance 2.
class HitCurve : public Curve {
public:
    bool RayCast(const RayQuery& ray, RayQuery& query) override {
        // The ray is copied before Report writes to the query, since a caller may pass one object
        // as both.
        seen = ray;
        return query.Report(2.0f, this);
    }
    RayQuery seen;
};

// A path that lists the changes it is told of.
class WatchedPath : public Path {
public:
    bool ComponentChanged(Component* component, int32_t reason) override {
        // Noted before the base class acts, so that a change it reports in turn is listed after
        // the one that caused it.
        told.emplace_back(component, reason);
        return Path::ComponentChanged(component, reason);
    }
    std::vector<std::pair<Component*, int32_t>> told;
};

}  // namespace

TEST(Paths, APathCentresItselfOnItsCurve) {
    Ref<Path> path = new Path();
    path->Setup(nullptr);
    ASSERT_TRUE(path->curve);
    EXPECT_EQ(path->GetComponent(Curve::StaticClass()), path->curve.Get());
    // A new curve is seven random points around which the path is centred.
    EXPECT_EQ(path->curve->PointCount(), 7);
    EXPECT_GT(path->radius, 0.0f);

    PlaceAt(path, {10.0f, 0.0f, 0.0f});
    Curve& curve = *path->curve;
    const Vector points[] = {{1.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 4.0f}};
    curve.Resize(3, 12);
    for (int i = 0; i < 3; ++i) {
        curve.SetPoint(i, points[i]);
    }
    // The points span (1, 0, 0) to (3, 2, 4), whose middle is (2, 1, 2). The path moves there from
    // x 10, to (12, 1, 2), and the points lose the same amount. The middle is that of the bounds,
    // not the mean, whose z would be 4 / 3.
    path->ComputeVolume();
    const Vector t = path->WorldPosition();
    EXPECT_FLOAT_EQ(t.x, 12.0f);
    EXPECT_FLOAT_EQ(t.y, 1.0f);
    EXPECT_FLOAT_EQ(t.z, 2.0f);
    for (int i = 0; i < 3; ++i) {
        Vector placed = ZeroVector;
        path->WorldMatrix().Transform(curve.Point(i), placed);
        EXPECT_FLOAT_EQ(placed.x, 10.0f + points[i].x);
        EXPECT_FLOAT_EQ(placed.y, points[i].y);
        EXPECT_FLOAT_EQ(placed.z, points[i].z);
    }
    // Measured from the new middle: the first point is at (-1, -1, -2), whose length is the root
    // of 6.
    EXPECT_FLOAT_EQ(path->radius, std::sqrt(6.0f));
    EXPECT_FLOAT_EQ(path->LocalMatrix().Row(3).x, 12.0f);

    // Centred already: nothing moves.
    path->ComputeVolume();
    EXPECT_FLOAT_EQ(path->WorldPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(curve.Point(0).x, -1.0f);
}

TEST(Paths, APathWithoutPointsKeepsItsPlace) {
    Ref<Path> path = new Path();
    PlaceAt(path, {4.0f, 5.0f, 6.0f});
    // Without a curve, and below with an empty one, there is no middle to move to, so the position
    // must stay.
    path->ComputeVolume();
    EXPECT_EQ(path->radius, 0.0f);
    EXPECT_EQ(path->WorldPosition().x, 4.0f);
    path->curve = new Curve();
    path->ComputeVolume();
    EXPECT_EQ(path->WorldPosition().z, 6.0f);
}

TEST(Paths, APathIsPickedThroughItsCurveWhenTheMaskMeetsIt) {
    Ref<Path> path = new Path();
    PlaceAt(path, {0.0f, 3.0f, 0.0f});
    Ref<HitCurve> curve = new HitCurve();
    path->curve = curve.Get();

    RayQuery query = DownTheZ({1.0f, 3.0f, 10.0f});
    // The path's own flags decide first: a mask of solid things does not reach the curve, although
    // that curve would report a hit.
    query.mask = ComponentFlag::kSolid;
    EXPECT_FALSE(path->RayCast(query, query));
    query.mask = ComponentFlag::kVisible;
    EXPECT_TRUE(path->RayCast(query, query));
    // The curve reports itself, but the pick must end up naming the path, the component that a
    // caller can act on.
    EXPECT_EQ(query.hit, path.Get());
    EXPECT_EQ(query.distance, 2.0f);
    // The curve was given the ray in the path's space.
    EXPECT_FLOAT_EQ(curve->seen.origin.y, 0.0f);
    EXPECT_FLOAT_EQ(curve->seen.origin.x, 1.0f);
}

TEST(Paths, ACurveChangeIsABoundsChangeOfThePathFirst) {
    Ref<WatchedPath> path = new WatchedPath();
    Ref<Curve> curve = new Curve();
    path->curve = curve;
    path->AddComponent(curve, true);
    // Clears whatever was noted while the curve was being added, so index 0 is the first result of
    // the message.
    path->told.clear();
    UberMessage shift(MessageIds::kShapeShift, curve.Get(), nullptr);
    shift.SetInt(0, ChangeReason::kChanged);
    path->Receive(&shift);
    ASSERT_GE(path->told.size(), 2u);
    EXPECT_EQ(path->told[0].first, path.Get());
    EXPECT_EQ(path->told[0].second, ChangeReason::kBodyMoved);
    EXPECT_EQ(path->told[1].first, curve.Get());
    EXPECT_EQ(path->told[1].second, ChangeReason::kChanged);
}
