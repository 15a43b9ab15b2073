#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "../../LogCapture.h"
#include "../../NodeTesting.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "game/objects/Facade.h"
#include "geometry/Box.h"
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "geometry/Sphere.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "physics/PhysicsWorld.h"
#include "physics/RigidBody.h"
#include "render/Materials.h"
#include "scene/ListContainer.h"
#include "scene/Renderer.h"

namespace {

// A hole as the facade sees it: a container with a "Volume" box.
class VolumeHole : public ListContainer {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    Ref<Object> volume;
};

Class* VolumeHole::StaticClass() {
    ClassOrder::Ensure();
    static Class record("FacadeTestHole", sizeof(VolumeHole), ListContainer::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        new PropertyInfo("Volume", PropertyType::kObject, 0, MemberOffset(&VolumeHole::volume), &record,
                         Box::StaticClass());
    }
    return &record;
}

const ClassGetter kClasses[] = {
    &VolumeHole::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

// A pass that lists what is submitted to it.
class SubmitList : public Renderer {
public:
    struct Item {
        Shape* shape;
        Object* shader;
        int32_t part;
    };
    void Submit(Shape* shape, Object* shader, const Matrix&, int32_t part) override {
        items.push_back({shape, shader, part});
    }
    std::vector<Item> items;
};

// A curve of positions through the points, named.
Ref<Curve> CurveThrough(const char* name, const std::vector<Vector>& points) {
    Ref<Curve> curve = new Curve();
    curve->SetName(String::Wrap(name));
    curve->SetChannels(Curve::kPosition);
    curve->Resize(static_cast<int32_t>(points.size()), Curve::ValueSize(curve->Channels()));
    for (size_t i = 0; i < points.size(); ++i) {
        curve->SetPoint(static_cast<int32_t>(i), points[i]);
    }
    return curve;
}

// From (-10, 0) to (10, 0), the handles above the ends: closed down to the
// bottom of the bounds and round all four corners, 8 vertices.
const std::vector<Vector> kBridge = {{-10.0f, 5.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.0f}};

class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        PhysicsWorld::ReleaseCurrent();
        Facade::ReleaseMaterial();
        world = new PhysicsWorld();
        hole = new VolumeHole();
    }
    void TearDown() override {
        hole = nullptr;
        Facade::ReleaseMaterial();
        PhysicsWorld::ReleaseCurrent();
    }

    // A node of static scenery in the hole carrying the shape.
    Node* Scenery(Shape* shape, Container* in = nullptr) {
        Node* node = MakeNode("scenery", in ? in : hole.Get());
        node->AddComponent(shape, true);
        return node;
    }

    static void Render(Facade& facade) {
        DrawRecord record = {&IdentityMatrix, nullptr, 0, Format::kPosition, &facade};
        facade.Render(record);
    }

    static int32_t VertexCount(const Facade& facade) {
        return facade.OutlineMesh ? facade.OutlineMesh->VertexCount(Format::kPositionElement) : 0;
    }

    static std::vector<Vector> Vertices(const Facade& facade) {
        std::vector<Vector> out;
        int32_t stride = 0;
        const uint8_t* at = facade.OutlineMesh->GetElement(Format::kPositionElement, stride);
        for (int32_t i = 0; i < VertexCount(facade); ++i) {
            out.push_back(*reinterpret_cast<const Vector*>(at + static_cast<size_t>(i) * static_cast<size_t>(stride)));
        }
        return out;
    }

    static std::vector<uint16_t> Indices(const Facade& facade) {
        const Mesh& mesh = *facade.OutlineMesh;
        const uint16_t* data = mesh.GetIndexData(Format::kIndex16);
        return std::vector<uint16_t>(data, data + mesh.IndexDataCount(Format::kIndex16));
    }

    Ref<PhysicsWorld> world;
    Ref<VolumeHole> hole;
};

TEST_F(FacadeTest, TheBoundsAreTheVolumeBoxWidenedByATenthOrAThousandEveryWay) {
    struct Case {
        const char* what;
        Object* volume;
        FacadeBounds bounds;
    };
    Ref<Box> box = new Box(20.0f, 10.0f, 1.0f, true);
    // The box's own numbers count, not where its node stands.
    Ref<Box> placed = new Box(20.0f, 10.0f, 1.0f, true);
    Scenery(placed)->PlaceLocal(nullptr, {100.0f, 100.0f, 0.0f});
    Ref<Sphere> ball = new Sphere();
    // A damaged file's box: infinitely wide, and a height of no number.
    Ref<Box> damaged = new Box(20.0f, 10.0f, 1.0f, true);
    damaged->half.x = INFINITY;
    damaged->half.y = NAN;
    const Case cases[] = {
        {"a box at (0, 5), 20 by 10", box, {10.1f, -0.1f, -10.1f, 10.1f}},
        {"a placed box", placed, {10.1f, -0.1f, -10.1f, 10.1f}},
        {"no box", nullptr, {1000.0f, -1000.0f, -1000.0f, 1000.0f}},
        {"a sphere", ball, {1000.0f, -1000.0f, -1000.0f, 1000.0f}},
        {"a box of no finite size", damaged, {1000.0f, -1000.0f, -1000.0f, 1000.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hole->volume = c.volume;
        Facade facade(hole, nullptr);
        const FacadeBounds b = facade.Bounds();
        EXPECT_FLOAT_EQ(b.top, c.bounds.top);
        EXPECT_FLOAT_EQ(b.bottom, c.bounds.bottom);
        EXPECT_FLOAT_EQ(b.left, c.bounds.left);
        EXPECT_FLOAT_EQ(b.right, c.bounds.right);
    }
}

TEST_F(FacadeTest, AGivenSceneHoldsTheOutlinesAndTheHoleGivesTheBounds) {
    hole->volume = new Box(20.0f, 10.0f, 1.0f, true);
    Ref<ListContainer> scene = new ListContainer();
    Scenery(CurveThrough("Facade", kBridge), scene);
    Facade facade(hole, scene);
    Render(facade);
    // Dropped to the bottom of the box's bounds and round their corners.
    const std::vector<Vector> vertices = Vertices(facade);
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_FLOAT_EQ(vertices[2].x, 10.0f);
    EXPECT_FLOAT_EQ(vertices[2].y, -0.1f);
    EXPECT_FLOAT_EQ(vertices[4].x, 10.1f);
    EXPECT_FLOAT_EQ(vertices[4].y, 10.1f);
}

TEST_F(FacadeTest, OnlyCurvesNamedFacadeOutsideMovingBodiesInAShownHoleCount) {
    enum Kind { kCurve, kLowerCase, kSphere, kOwnBody, kHiddenNode, kHiddenHole };
    struct Case {
        const char* what;
        Kind kind;
        bool counts;
    };
    const Case cases[] = {
        {"a curve on static scenery", kCurve, true},
        {"\"facade\"", kLowerCase, false},
        {"a sphere named Facade", kSphere, false},
        {"a curve on a body of its own", kOwnBody, false},
        // Scenery has no body: shown or not, it is walked.
        {"a curve on hidden scenery", kHiddenNode, true},
        // The hole is the body the world adopted: walked only while shown.
        {"a hidden hole", kHiddenHole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hole = new VolumeHole();
        ASSERT_EQ(hole->physics, world.Get());
        Ref<Shape> shape;
        if (c.kind == kSphere) {
            shape = new Sphere();
            shape->SetName(String::Wrap("Facade"));
        } else {
            shape = CurveThrough(c.kind == kLowerCase ? "facade" : "Facade", kBridge).Get();
        }
        Node* node = Scenery(shape);
        if (c.kind == kOwnBody) {
            Ref<RigidBody> body = new RigidBody();
            node->AddComponent(body, true);
            ASSERT_EQ(node->physics, body.Get());
        }
        if (c.kind == kHiddenNode) {
            node->flags &= ~ComponentFlag::kVisible;
        }
        if (c.kind == kHiddenHole) {
            hole->flags &= ~ComponentFlag::kVisible;
        }
        Facade facade(hole, nullptr);
        Render(facade);
        EXPECT_TRUE(facade.OutlineBuilt);
        EXPECT_EQ(VertexCount(facade), c.counts ? 8 : 0);
    }
}

TEST_F(FacadeTest, OutlinesThatComeNearJoinAndOthersShareOneMeshAtTheFacadesDepth) {
    struct Case {
        float gap;
        int32_t vertices;
    };
    // A runs along y = 0 to the origin and drops its ends to the bottom; B
    // starts the gap to its right and climbs to the top.
    for (const Case& c : {Case{0.49f, 12}, Case{0.5f, 18}}) {
        SCOPED_TRACE(c.gap);
        hole = new VolumeHole();
        Ref<Curve> a = CurveThrough("Facade", {{-10.0f, 5.0f, 0.0f},
                                               {-10.0f, 0.0f, 0.0f},
                                               {-6.0f, 0.0f, 0.0f},
                                               {-3.0f, 0.0f, 0.0f},
                                               {0.0f, 0.0f, 0.0f},
                                               {0.0f, 5.0f, 0.0f}});
        Ref<Curve> b = CurveThrough("Facade", {{c.gap, 5.0f, 0.0f},
                                               {c.gap, 0.0f, 0.0f},
                                               {3.0f, 3.0f, 0.0f},
                                               {6.0f, 6.0f, 0.0f},
                                               {9.0f, 9.0f, 0.0f},
                                               {9.0f, 4.0f, 0.0f}});
        Scenery(a);
        Scenery(b);
        Facade facade(hole, nullptr);
        Render(facade);
        ASSERT_TRUE(facade.OutlineMesh);
        const Mesh& mesh = *facade.OutlineMesh;
        ASSERT_EQ(mesh.SectionCount(), 1);
        EXPECT_EQ(mesh.GetSection(0).type, PrimitiveType::kTriIndex16);
        const std::vector<Vector> vertices = Vertices(facade);
        ASSERT_EQ(static_cast<int32_t>(vertices.size()), c.vertices);
        for (const Vector& v : vertices) {
            EXPECT_EQ(v.z, Facade::kDepth);
        }
        const std::vector<uint16_t> indices = Indices(facade);
        ASSERT_FALSE(indices.empty());
        EXPECT_EQ(mesh.GetSection(0).count * 3, static_cast<int32_t>(indices.size()));
        // Apart, each profile's triangles use its own vertices: the first
        // written (B, 8, or A, 10) and the rest after it.
        const int32_t first = vertices[0].x == c.gap ? 8 : 10;
        bool below = false;
        bool above = false;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const int32_t low = std::min({indices[i], indices[i + 1], indices[i + 2]});
            const int32_t high = std::max({indices[i], indices[i + 1], indices[i + 2]});
            EXPECT_LT(high, c.vertices);
            if (c.vertices == 18) {
                EXPECT_TRUE(high < first || low >= first) << i;
                below = below || high < first;
                above = above || low >= first;
            }
        }
        if (c.vertices == 18) {
            EXPECT_TRUE(below);
            EXPECT_TRUE(above);
        }
    }
}

TEST_F(FacadeTest, TwoOutlinesInLineJoinAcrossTheirGap) {
    // Each alone would close into 8 vertices; joined they make one outline
    // of four points, two anchors and the four corners.
    Scenery(CurveThrough("Facade", kBridge));
    Scenery(CurveThrough("Facade",
                         {{10.42f, 5.0f, 0.0f}, {10.42f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {20.0f, 5.0f, 0.0f}}));
    Facade facade(hole, nullptr);
    Render(facade);
    ASSERT_TRUE(facade.OutlineMesh);
    EXPECT_EQ(VertexCount(facade), 10);
}

TEST_F(FacadeTest, AnOutlineThatBridgesTwoOthersJoinsThemAll) {
    // A and C lie a unit apart; B, found last (the hole is walked from its
    // last kid), comes near C's start and A's end. Joined to C first, the
    // two reach A.
    Scenery(CurveThrough("Facade", {{0.2f, 5.0f, 0.0f}, {0.2f, 0.3f, 0.0f}, {0.8f, 0.35f, 0.0f}, {0.8f, 5.0f, 0.0f}}));
    Scenery(CurveThrough("Facade", {{1.0f, 5.0f, 0.0f},
                                    {1.0f, 0.0f, 0.0f},
                                    {5.0f, 0.0f, 0.0f},
                                    {10.0f, 0.0f, 0.0f},
                                    {10.0f, 5.0f, 0.0f}}));
    Scenery(CurveThrough("Facade", {{-10.0f, 5.0f, 0.0f},
                                    {-10.0f, 0.0f, 0.0f},
                                    {-5.0f, 0.0f, 0.0f},
                                    {0.0f, 0.0f, 0.0f},
                                    {0.0f, 5.0f, 0.0f}}));
    Facade facade(hole, nullptr);
    Render(facade);
    // One outline of at most 12 points (8 and the closest points of two
    // joins) with its anchors and four corners; apart, A alone would take 9.
    EXPECT_GT(VertexCount(facade), 0);
    EXPECT_LE(VertexCount(facade), 18);
    const std::vector<Vector> vertices = Vertices(facade);
    const bool reachesA = std::any_of(vertices.begin(), vertices.end(), [](const Vector& v) { return v.x == -10.0f; });
    const bool reachesC = std::any_of(vertices.begin(), vertices.end(), [](const Vector& v) { return v.x == 10.0f; });
    EXPECT_TRUE(reachesA && reachesC);
}

TEST_F(FacadeTest, TheMeshIsRebuiltOnlyAfterOutlineBuiltIsCleared) {
    Scenery(CurveThrough("Facade", kBridge));
    Facade facade(hole, nullptr);
    Render(facade);
    const Mesh* built = facade.OutlineMesh.Get();
    ASSERT_EQ(VertexCount(facade), 8);

    // The facade watches nothing: a new outline waits for the next build.
    Ref<Curve> later = CurveThrough("Facade", {{20.0f, 5.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f},
                                               {40.0f, 5.0f, 0.0f}});
    Scenery(later);
    Render(facade);
    EXPECT_EQ(facade.OutlineMesh.Get(), built);
    EXPECT_EQ(VertexCount(facade), 8);

    facade.OutlineBuilt = false;
    Render(facade);
    EXPECT_TRUE(facade.OutlineBuilt);
    EXPECT_NE(facade.OutlineMesh.Get(), built);
    EXPECT_EQ(VertexCount(facade), 16);

    // With no usable outline left, the mesh goes and nothing is drawn.
    hole->RemoveAllKids();
    Scenery(CurveThrough("Facade", {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}}));
    facade.OutlineBuilt = false;
    Render(facade);
    EXPECT_TRUE(facade.OutlineBuilt);
    EXPECT_FALSE(facade.OutlineMesh);
}

TEST_F(FacadeTest, DrawSubmitsOnceWithTheUnlitFacadeMaterial) {
    // Headless, "UberShader" makes nothing: the facade is submitted without
    // a material, which a scene pass does not queue.
    Facade first(hole, nullptr);
    EXPECT_EQ(Facade::FacadeMaterial(), nullptr);
    SubmitList plain;
    first.Draw(plain, IdentityMatrix);
    ASSERT_EQ(plain.items.size(), 1u);
    EXPECT_EQ(plain.items[0].shader, nullptr);

    // A stand-in for the back end's material class: the next facade makes
    // the one material every facade draws with.
    Class standIn("UberShader", sizeof(UberShader), UberShader::StaticClass(), &CreateInstanceOf<UberShader>, nullptr);
    Facade second(hole, nullptr);
    Object* material = Facade::FacadeMaterial();
    const UberShader* shader = ObjectCast<UberShader>(material);
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->IsLit());
    // In the earth's colour, opaque: never the default black.
    EXPECT_EQ(shader->colour.r, Facade::kEarthColour.r);
    EXPECT_EQ(shader->colour.g, Facade::kEarthColour.g);
    EXPECT_EQ(shader->colour.b, Facade::kEarthColour.b);
    EXPECT_EQ(shader->colour.a, 1.0f);
    EXPECT_GT(shader->colour.r + shader->colour.g + shader->colour.b, 0.5f);
    Facade third(hole, nullptr);
    EXPECT_EQ(Facade::FacadeMaterial(), material);

    SubmitList list;
    second.Draw(list, IdentityMatrix);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].shape, &second);
    EXPECT_EQ(list.items[0].shader, material);
    EXPECT_EQ(list.items[0].part, 0);

    // Drawn with a given shader, or the facade material without one.
    Ref<UberShader> other = new UberShader();
    list.items.clear();
    second.DrawTransformed(list, IdentityMatrix, 0, reinterpret_cast<intptr_t>(static_cast<Object*>(other.Get())));
    second.DrawTransformed(list, IdentityMatrix, 0, 0);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].shader, other.Get());
    EXPECT_EQ(list.items[1].shader, material);

    // The run's shut-down drops it.
    Facade::ReleaseMaterial();
    EXPECT_EQ(Facade::FacadeMaterial(), nullptr);
}

TEST_F(FacadeTest, AFacadePastSixteenBitIndicesDrawsTheProfilesThatFitAndSaysSoOncePerBuild) {
    // 1172 arcs of 50 points in two rows, far apart: 56 vertices each once
    // closed, so 1170 fit in 65536 and two do not.
    constexpr int32_t kArcs = 1172;
    constexpr int32_t kArcPoints = 50;
    constexpr int32_t kFitting = 1170 * 56;
    Node* node = MakeNode("scenery", hole.Get());
    for (int32_t q = 0; q < kArcs; ++q) {
        const float x = -880.0f + 3.0f * static_cast<float>(q / 2);
        const float y = q % 2 == 0 ? 0.0f : 20.0f;
        std::vector<Vector> points;
        points.push_back({x - 1.0f, y + 5.0f, 0.0f});
        for (int32_t i = 0; i < kArcPoints; ++i) {
            const float angle = 3.14159265f * (1.0f - static_cast<float>(i) / (kArcPoints - 1));
            points.push_back({x + std::cos(angle), y + std::sin(angle), 0.0f});
        }
        points.push_back({x + 1.0f, y + 5.0f, 0.0f});
        node->AddComponent(CurveThrough("Facade", points), true);
    }
    Facade facade(hole, nullptr);
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        LogCapture log;
        facade.OutlineBuilt = false;
        Render(facade);
        EXPECT_EQ(log.Count("**ERR** Facade::Build outline clipped at 65536 vertices"), 1);
        ASSERT_EQ(VertexCount(facade), kFitting);
        const std::vector<uint16_t> indices = Indices(facade);
        ASSERT_FALSE(indices.empty());
        EXPECT_LT(*std::max_element(indices.begin(), indices.end()), kFitting);
    }
}

}  // namespace

TEST_F(FacadeTest, ACurveOfMorePointsThanAnOutlineTakesIsLeftOutAndTheOthersStillBuild) {
    hole->volume = new Box(20.0f, 10.0f, 1.0f, true);
    Node* node = MakeNode("scenery", hole.Get());
    // A damaged file's curve: its points all on one spot past the limit.
    std::vector<Vector> damaged(Facade::kMaxCurvePoints + 1, Vector{0.0f, 2.0f, 0.0f});
    node->AddComponent(CurveThrough("Facade", damaged), true);
    node->AddComponent(CurveThrough("Facade", kBridge), true);
    Facade facade(hole, nullptr);
    LogCapture log;
    Render(facade);
    EXPECT_EQ(log.Count("**ERR** Facade::Build leaving out a Facade curve of 8193 points"), 1);
    // The bridge alone, as when it is the only curve.
    EXPECT_EQ(VertexCount(facade), 8);
}
