/*
 * Checks how locators, nodes that stand as markers in a scene, are drawn, picked, measured and
 * visited. An icon loader installed for each test of the fixture hands one shared icon node to two
 * of the class names, and the icon's sketch counts how often it is drawn. Tests place a marker,
 * run a render pass or a ray against it, and read the result from that sketch or from the query.
 * The icon and its count live on between tests, so draw checks compare with a count taken just
 * before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "SceneTesting.h"
#include "object/Property.h"
#include "scene/Renderer.h"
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

// The loader set in SetUp does not know this class name, so a PlainMarker stays without an icon.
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
        // The shape's radius of 1 is what the tests later expect as the radius of a marker that
        // shows this icon.
        node->AddComponent(new TestShape(0, 1.0f), true);
    }
    Ref<Node> node;
    Ref<Sketch> sketch;
};

IconNode& TheIcon() {
    // Built on first use and never deleted, so the node outlasts the tests and any class that
    // keeps a reference to it.
    static IconNode* icon = new IconNode();
    return *icon;
}

class Locators : public ::testing::Test {
protected:
    void SetUp() override {
        // The result tells whether an icon was supplied. For other class names the reference is
        // left as it came in, so a null icon gives false.
        Class::SetIconLoader([](Class* record, Ref<Object>& icon) {
            if (record->name.EqualsText("IconMarker") || record->name.EqualsText("Region")) {
                icon = TheIcon().node.Get();
            }
            return icon.Get() != nullptr;
        });
    }
    // Takes the loader away again, so that later suites do not get this icon for their own
    // classes.
    void TearDown() override { Class::SetIconLoader(nullptr); }
};

// The ray runs straight down, so x and y of the start decide whether it hits. From z = 10 above a
// unit sphere's centre it meets the surface at z = 1, a distance of 9.
RayQuery DownTheZ(const Vector& from) {
    RayQuery query;
    query.origin = from;
    query.direction = {0.0f, 0.0f, -1.0f};
    return query;
}

}  // namespace

TEST_F(Locators, ANewLocatorIsAnInvisibleMarker) {
    Ref<Locator> locator = new Locator();
    // Clearing 0x2 from 0x48202 gives 0x48200, and adding 0x20000 gives 0x68200.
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
    // The same object serves as question and answer, so hit and distance are written into the
    // query that was passed.
    EXPECT_TRUE(marker->RayCast(query, query));
    EXPECT_EQ(query.hit, marker.Get());
    EXPECT_FLOAT_EQ(query.distance, 9.0f);
    // Two units to the side of the centre is outside the radius of 1, and the hit must stay null.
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
    // With no icon to measure, the volume is expected to be tiny but not zero.
    EXPECT_FLOAT_EQ(marker->radius, 5e-8f);
}

TEST_F(Locators, ARegionIsNeverDrawnNorHit) {
    Ref<Region> region = new Region();
    Ref<Object> shape(new TestShape(0, 3.0f));
    // Writing element 0 of an empty list through the property makes the list grow to one.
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
    // The radius is the icon's 1, not the 3 of the region's own shape. The ray above passes
    // through the centre of both and still hits neither.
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
    // A real shape is attached, so a count of zero shows that the visit stops at the locator and
    // not that there was nothing to find.
    locator->AddComponent(new TestShape(), true);
    locator->Accept(seen);
    EXPECT_EQ(seen.locators, 1);
    EXPECT_EQ(seen.shapes, 0);
}

// The path moves to the centre of its points' box and the points move back,
// so that every point keeps its place in the scene.
