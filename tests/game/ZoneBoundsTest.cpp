#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameTesting.h"
#include "HoleTesting.h"
#include "core/ScreenSize.h"
#include "game/ZoneBounds.h"
#include "geometry/Sphere.h"
#include "runtime/HeadlessSystem.h"
#include "scene/Camera.h"
#include "scene/Container.h"

namespace {

// A 1024 x 600 screen whose viewport's camera shows world x = 512 - column
// and y = 300 - row (the larger x at the left, as the play camera looks),
// with the field of view 0.25.
class ZoneScreen : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        saved = ScreenSize;
        ScreenSize = {1024, 600};
        platform = new HeadlessSystem(String(), String::Wrap("logs/"), files);
        camera = new Camera();
        camera->view = IdentityMatrix;
        camera->projection = IdentityMatrix;
        camera->projection.m[0] = -1.0f / 512.0f;
        camera->projection.m[5] = 1.0f / 300.0f;
        camera->current.fieldOfView = 0.25f;
        Viewport& viewport = platform->ScreenViewport();
        viewport.width = 1024;
        viewport.height = 600;
        viewport.SetCamera(camera);
        platform->ClearDrawCalls();
    }

    void TearDown() override {
        platform->ScreenViewport().SetCamera(nullptr);
        platform = nullptr;
        CurrentSystem() = nullptr;
        CurrentWorld() = nullptr;
        ResourceServices::SetCurrent(files);
        camera = nullptr;
        ScreenSize = saved;
        GameTest::TearDown();
    }

    // Each fill as x, y, width, height.
    std::vector<std::vector<int32_t>> Fills() const {
        std::vector<std::vector<int32_t>> fills;
        for (const HeadlessSystem::DrawCall& call : platform->DrawCalls()) {
            if (std::string(call.operation) == "FillGradientRect") {
                fills.push_back({call.values[0], call.values[1], call.values[2], call.values[3]});
            }
        }
        return fills;
    }

    static ZoneBounds BoundsOf(const Vector& centre, float width, float height) {
        const Ref<Node> node = BoxNode("Volume", centre, width, height);
        ZoneBounds bounds;
        bounds.Set(static_cast<Shape*>(node->FindShape()));
        return bounds;
    }

    Ref<HeadlessSystem> platform;
    Ref<Camera> camera;
    ScreenDimensions saved = {};
};

using Fill = std::vector<int32_t>;

}  // namespace

TEST_F(ZoneScreen, ABoxGivesItsOwnEdgesWhateverItsNode) {
    const Ref<Node> node = BoxNode("Volume", {2.0f, 3.0f, 0.0f}, 10.0f, 4.0f);
    node->PlaceLocal(nullptr, {100.0f, 100.0f, 0.0f});
    ZoneBounds bounds;
    bounds.Set(static_cast<Shape*>(node->FindShape()));
    EXPECT_EQ(bounds.valid, 1);
    EXPECT_EQ(bounds.top, 5.0f);
    EXPECT_EQ(bounds.bottom, 1.0f);
    EXPECT_EQ(bounds.left, -3.0f);
    EXPECT_EQ(bounds.right, 7.0f);
}

TEST_F(ZoneScreen, TheFitDistanceCoversTheWholeZoneWhicheverWayItIsWider) {
    // With f = 0.25 a view at distance d is 1.25 d wide on each side and
    // 1.25 d x H / W high: at the fit it spans the zone both ways, and
    // exactly one way (no nearer distance covers it).
    struct Case {
        int32_t screenWidth;
        int32_t screenHeight;
        float width;
        float height;
    };
    const Case cases[] = {
        {1024, 768, 50.0f, 14.0f},  // wide
        {1024, 768, 10.0f, 40.0f},  // tall
        {1024, 768, 20.0f, 20.0f},  // square
        {1024, 600, 50.0f, 14.0f},
        {1024, 600, 10.0f, 40.0f},
        {1024, 600, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        ScreenSize = {c.screenWidth, c.screenHeight};
        const ZoneBounds bounds = BoundsOf({2.0f, 3.0f, 0.0f}, c.width, c.height);
        const float d = bounds.FitDistance(*camera);
        const float across = 2.0f * 1.25f * d;
        const float down = across * static_cast<float>(c.screenHeight) / static_cast<float>(c.screenWidth);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on " +
                     std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
        EXPECT_GE(across, c.width * 0.9999f);
        EXPECT_GE(down, c.height * 0.9999f);
        EXPECT_TRUE(std::fabs(across - c.width) < 1e-3f || std::fabs(down - c.height) < 1e-3f)
            << across << " x " << down;
    }
}

TEST_F(ZoneScreen, ASphereOrNoZoneGivesUnboundedBounds) {
    const Ref<Sphere> sphere = new Sphere();
    for (const Shape* zone : {static_cast<const Shape*>(sphere.Get()), static_cast<const Shape*>(nullptr)}) {
        ZoneBounds bounds = BoundsOf({0.0f, 0.0f, 0.0f}, 2.0f, 2.0f);
        bounds.Set(zone);
        EXPECT_EQ(bounds.valid, 0);
        EXPECT_TRUE(std::isinf(bounds.top) && bounds.top > 0.0f);
        EXPECT_TRUE(std::isinf(bounds.left) && bounds.left < 0.0f);
        EXPECT_TRUE(std::isinf(bounds.FitDistance(*camera)));
        Vector centre = {3.0f, -4.0f, 1.0f};
        bounds.ClampView(*camera, 10.0f, centre);
        EXPECT_EQ(Xyz(centre), Xyz({3.0f, -4.0f, 1.0f}));
        bounds.DrawOutside(0xFF000000u, 20);
        EXPECT_TRUE(Fills().empty());
    }
}

TEST_F(ZoneScreen, AWideViewIsCentredAndANarrowOnePushedInFromTheNearerEdge) {
    // x from -50 to 50, y from -20 to 20; at distance 4 the view is 5 wide
    // on each side and 5 x 600 / 1024 high.
    const ZoneBounds bounds = BoundsOf({0.0f, 0.0f, 0.0f}, 100.0f, 40.0f);
    const float halfHeight = 5.0f * 600.0f / 1024.0f;
    struct Case {
        float distance;
        Vector in;
        Vector out;
    };
    const Case cases[] = {
        {4.0f, {-49.0f, 19.0f, 7.0f}, {-45.0f, 20.0f - halfHeight, 7.0f}},
        {4.0f, {48.0f, -19.5f, 0.0f}, {45.0f, -20.0f + halfHeight, 0.0f}},
        {4.0f, {10.0f, 2.0f, 0.0f}, {10.0f, 2.0f, 0.0f}},
        // Wider than the zone: centred.
        {50.0f, {30.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Vector centre = c.in;
        bounds.ClampView(*camera, c.distance, centre);
        EXPECT_EQ(Xyz(centre), Xyz(c.out)) << c.distance << " " << c.in.x;
    }
}

TEST_F(ZoneScreen, TheScreenOutsideTheZoneIsFilledWithBarsOfAtLeastTheMinimum) {
    // The top edge 5 pixels down: the top bar is 20 high, not 5. Columns:
    // right edge x = 412 at column 100, left edge x = -388 at column 900.
    const ZoneBounds inside = BoundsOf({12.0f, 0.0f, 0.0f}, 800.0f, 590.0f);
    inside.DrawOutside(0xFF000000u, 20);
    EXPECT_EQ(Fills(), (std::vector<Fill>{{100, 0, 800, 20}, {100, 580, 800, 20}, {0, 0, 100, 600},
                                          {900, 0, 124, 600}}));
    ASSERT_FALSE(platform->DrawCalls().IsEmpty());
    EXPECT_EQ(platform->DrawCalls()[0].words[0], 0x000000FFu);

    // Filling the screen: only the bars of the minimum height.
    platform->ClearDrawCalls();
    const ZoneBounds screen = BoundsOf({0.0f, 0.0f, 0.0f}, 1024.0f, 600.0f);
    screen.DrawOutside(0x44FF0066u, 20);
    EXPECT_EQ(Fills(), (std::vector<Fill>{{0, 0, 1024, 20}, {0, 580, 1024, 20}}));
    EXPECT_EQ(platform->DrawCalls()[0].words[0], 0xFF006644u);
    platform->ClearDrawCalls();
    screen.DrawOutside(0xFF000000u, 0);
    EXPECT_TRUE(Fills().empty());
}
