#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "SceneTesting.h"
#include "geometry/Curve.h"
#include "object/Property.h"
#include "render/Renderer.h"
#include "scene/ListContainer.h"
#include "scene/Locator.h"
#include "scene/Visitor.h"

namespace {

// A part that counts its drawings and keeps the matrix it was drawn at.
class Sketch : public Component {
public:
    Sketch() { flags |= ComponentFlag::kVisible; }
    void DrawTransformed(Renderer&, const Matrix& matrix, int32_t, intptr_t) override {
        ++drawn;
        at = matrix.Row(3);
    }
    int drawn = 0;
    Vector at = ZeroVector;
};

// Locator classes of the tests' own, so that each loads its icon once here.
class IconMarker : public Locator {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("IconMarker", sizeof(IconMarker), Locator::StaticClass(), &CreateInstanceOf<IconMarker>,
                            nullptr);
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
};

class PlainMarker : public Locator {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("PlainMarker", sizeof(PlainMarker), Locator::StaticClass(),
                            &CreateInstanceOf<PlainMarker>, nullptr);
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }
};

// The icon of IconMarker and of Region: a unit sphere with a sketch.
struct IconNode {
    IconNode() {
        node = new Node();
        sketch = new Sketch();
        node->AddComponent(sketch, true);
        node->AddComponent(new TestShape(0, 1.0f), true);
    }
    Ref<Node> node;
    Ref<Sketch> sketch;
};

IconNode& TheIcon() {
    static IconNode* icon = new IconNode();
    return *icon;
}

class Locators : public ::testing::Test {
protected:
    void SetUp() override {
        Class::SetIconLoader([](Class* record, Ref<Object>& icon) {
            if (record->name.EqualsText("IconMarker") || record->name.EqualsText("Region")) {
                icon = TheIcon().node.Get();
            }
            return icon.Get() != nullptr;
        });
    }
    void TearDown() override { Class::SetIconLoader(nullptr); }
};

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
        seen = ray;
        return query.Report(2.0f, this);
    }
    RayQuery seen;
};

// A path that lists the changes it is told of.
class WatchedPath : public Path {
public:
    bool ComponentChanged(Component* component, int32_t reason) override {
        told.emplace_back(component, reason);
        return Path::ComponentChanged(component, reason);
    }
    std::vector<std::pair<Component*, int32_t>> told;
};

}  // namespace

TEST_F(Locators, ANewLocatorIsAnInvisibleMarker) {
    Ref<Locator> locator = new Locator();
    EXPECT_EQ(locator->flags, (0x48202u & ~0x2u) | 0x20000u);
    EXPECT_EQ(Handle(locator, "Invisible").GetInt(), 1);
    Ref<Object> made(Class::CreateByName(String::Wrap("Locator")));
    EXPECT_TRUE(made && made->IsA(Locator::StaticClass()));
}

TEST_F(Locators, DrawnAndPickedThroughTheClassIcon) {
    Ref<ListContainer> scene = new ListContainer();
    Ref<IconMarker> marker = new IconMarker();
    PlaceAt(marker, {5.0f, 0.0f, 0.0f});
    scene->AddKid(marker, ParentMode::kKeepWorld, nullptr, true);
    Sketch& sketch = *TheIcon().sketch;
    const int before = sketch.drawn;

    // The ordinary pass does not admit a marker.
    Renderer renderer;
    scene->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(sketch.drawn, before);
    // A pass that admits nodes draws its icon where it stands.
    renderer.anyOfMask = ComponentFlag::kNode | ComponentFlag::kVisible;
    scene->Draw(renderer, IdentityMatrix);
    EXPECT_EQ(sketch.drawn, before + 1);
    EXPECT_EQ(sketch.at.x, 5.0f);
    EXPECT_FLOAT_EQ(marker->radius, 1.0f);

    RayQuery query = DownTheZ({5.0f, 0.0f, 10.0f});
    EXPECT_TRUE(marker->RayCast(query, query));
    EXPECT_EQ(query.hit, marker.Get());
    EXPECT_FLOAT_EQ(query.distance, 9.0f);
    RayQuery miss = DownTheZ({7.0f, 0.0f, 10.0f});
    EXPECT_FALSE(marker->RayCast(miss, miss));
    EXPECT_EQ(miss.hit, nullptr);
}

TEST_F(Locators, WithoutAnIconNothingIsDrawnOrHit) {
    Ref<PlainMarker> marker = new PlainMarker();
    Renderer renderer;
    renderer.anyOfMask = 0xFFFF;
    const int before = TheIcon().sketch->drawn;
    marker->Draw(renderer, marker->WorldMatrix());
    EXPECT_EQ(TheIcon().sketch->drawn, before);
    RayQuery query = DownTheZ({0.0f, 0.0f, 10.0f});
    EXPECT_FALSE(marker->RayCast(query, query));
    marker->ComputeVolume();
    EXPECT_FLOAT_EQ(marker->radius, 5e-8f);
}

TEST_F(Locators, ARegionIsNeverDrawnNorHit) {
    Ref<Region> region = new Region();
    Ref<Object> shape(new TestShape(0, 3.0f));
    Handle(region, "Shape[0]").SetObject(shape);
    ASSERT_EQ(region->shapes.Count(), 1);
    Renderer renderer;
    renderer.anyOfMask = 0xFFFF;
    const int before = TheIcon().sketch->drawn;
    region->Draw(renderer, region->WorldMatrix());
    EXPECT_EQ(TheIcon().sketch->drawn, before);
    RayQuery query = DownTheZ({0.0f, 0.0f, 10.0f});
    EXPECT_FALSE(region->RayCast(query, query));
    region->ComputeVolume();
    EXPECT_FLOAT_EQ(region->radius, 1.0f);
}

TEST_F(Locators, VisitorsSeeTheLocatorButNotItsParts) {
    struct Seen : Visitor {
        bool VisitLocator(Locator*) override {
            ++locators;
            return true;
        }
        void VisitShape(Shape*, Node*) override { ++shapes; }
        int locators = 0;
        int shapes = 0;
    } seen;
    Ref<Locator> locator = new Locator();
    locator->AddComponent(new TestShape(), true);
    locator->Accept(seen);
    EXPECT_EQ(seen.locators, 1);
    EXPECT_EQ(seen.shapes, 0);
}

// The path moves to the centre of its points' box and the points move back,
// so that every point keeps its place in the scene.
TEST_F(Locators, APathCentresItselfOnItsCurve) {
    Ref<Path> path = new Path();
    path->Setup(nullptr);
    ASSERT_TRUE(path->curve);
    EXPECT_EQ(path->GetComponent(Curve::StaticClass()), path->curve.Get());
    EXPECT_EQ(path->radius, 0.0f);

    PlaceAt(path, {10.0f, 0.0f, 0.0f});
    Curve& curve = *path->curve;
    const Vector points[] = {{1.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 0.0f}, {2.0f, 1.0f, 4.0f}};
    curve.Resize(3, 12);
    for (int i = 0; i < 3; ++i) {
        curve.SetPoint(i, points[i]);
    }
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
    EXPECT_FLOAT_EQ(path->radius, std::sqrt(6.0f));
    EXPECT_FLOAT_EQ(path->LocalMatrix().Row(3).x, 12.0f);

    // Centred already: nothing moves.
    path->ComputeVolume();
    EXPECT_FLOAT_EQ(path->WorldPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(curve.Point(0).x, -1.0f);
}

TEST_F(Locators, APathWithoutPointsKeepsItsPlace) {
    Ref<Path> path = new Path();
    PlaceAt(path, {4.0f, 5.0f, 6.0f});
    path->ComputeVolume();
    EXPECT_EQ(path->radius, 0.0f);
    EXPECT_EQ(path->WorldPosition().x, 4.0f);
    path->curve = new Curve();
    path->ComputeVolume();
    EXPECT_EQ(path->WorldPosition().z, 6.0f);
}

TEST_F(Locators, APathIsPickedThroughItsCurveWhenTheMaskMeetsIt) {
    Ref<Path> path = new Path();
    PlaceAt(path, {0.0f, 3.0f, 0.0f});
    Ref<HitCurve> curve = new HitCurve();
    path->curve = curve.Get();

    RayQuery query = DownTheZ({1.0f, 3.0f, 10.0f});
    query.mask = ComponentFlag::kSolid;
    EXPECT_FALSE(path->RayCast(query, query));
    query.mask = ComponentFlag::kVisible;
    EXPECT_TRUE(path->RayCast(query, query));
    EXPECT_EQ(query.hit, path.Get());
    EXPECT_EQ(query.distance, 2.0f);
    // The curve was given the ray in the path's space.
    EXPECT_FLOAT_EQ(curve->seen.origin.y, 0.0f);
    EXPECT_FLOAT_EQ(curve->seen.origin.x, 1.0f);
}

TEST_F(Locators, ACurveChangeIsABoundsChangeOfThePathFirst) {
    Ref<WatchedPath> path = new WatchedPath();
    Ref<Curve> curve = new Curve();
    path->curve = curve;
    path->AddComponent(curve, true);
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
