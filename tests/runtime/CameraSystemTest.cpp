/*
 * Runs a camera, a viewport and the headless system together, from the matrices to picking,
 * dragging, icon placement and key input. The fixture builds the scene and updates the camera
 * once, so a test can use the system's matrices at once. Screen positions go through the viewport
 * to the picker and come back as world positions, which are checked against the known place of the
 * ball.
 */
#include "RuntimeTesting.h"

#include <cstdlib>
#include <vector>

#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "render/NodeScreenTransform.h"
#include "render/ScreenCamera.h"
#include "scene/Cinematographer.h"
#include "scene/Picking.h"
#include "scene/ListContainer.h"
#include "scene/Shape.h"
#include "ui/InputHandler.h"

namespace {

// A unit sphere at its node's origin.
class Ball : public Shape {
public:
    Ball() : Shape(0) {}
    void Render(DrawRecord&) override {}
    // Matches the radius of the sphere that RayCast tests.
    void ComputeVolume() override { radius = 1.0f; }
    bool RayCast(const RayQuery& ray, RayQuery& query) override {
        float t = 0.0f;
        // The entry distance is reported only if the ray meets the sphere, since t is not
        // meaningful otherwise. A hit also needs the query to accept the report.
        return ray.SphereEntry(1.0f, t) && query.Report(t, this);
    }
};

// Keeps the modes in the order they arrive, so a test sees both how often it was asked and with
// what.
class KeyDirector : public Cinematographer {
public:
    bool HandleInput(int32_t mode) override {
        modes.push_back(mode);
        return true;
    }
    std::vector<int32_t> modes;
};

// The program's camera in a world holding a ball at the origin, looking at it
// from (0, 0, -10) on a 1024 x 600 screen.
class CameraSystemTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        InitCosineTable();
        Clock::WatchPausedFlag(nullptr);
        ball = MakeNode<Node>("Ball", room);
        ball->AddComponent(new Ball(), true);
        CurrentWorld() = room.Get();
        camera->desired.eye = {0.0f, 0.0f, -10.0f};
        camera->Snap();
        CurrentCamera() = camera;
        system->SetScreenSize(1024, 600, 0);
        EngineClock()->Tick(16);
        // Comes after the eye, the current camera and the screen size are set, because the tests
        // compare the resulting matrices without another update.
        camera->Update();
    }
    void TearDown() override {
        Context::ReleaseAll();
        RuntimeTest::TearDown();
    }

    Ref<ListContainer> room = new ListContainer();
    Node* ball = nullptr;
    Ref<Camera> camera = new ScreenCamera();
};

TEST_F(CameraSystemTest, TheCameraHandsItsMatricesAndViewportToTheSystem) {
    // The System keeps the projection and projects with the view times it.
    Matrix viewed;
    // The receiver is the left factor and the last argument takes the product.
    camera->view.Multiply(camera->projection, viewed);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(system->orientation.m[i], camera->projection.m[i]);
        EXPECT_EQ(system->projection.m[i], viewed.m[i]);
    }
    // On a device turned a quarter, the kept projection turns with it.
    system->SetScreenSize(600, 1024, 0x4000);
    // Called for its effect on the matrices; false is the expected result here, not a failure.
    EXPECT_FALSE(camera->Update());
    Matrix turned;
    camera->projection.Multiply(system->ScreenViewport().OrientationMatrix(), turned);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(system->orientation.m[i], turned.m[i]);
    }
    system->SetScreenSize(1024, 600, 0);
    const HeadlessSystem::DrawCall* call = system->LastCall("SetViewport");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->valueCount, 4);
    EXPECT_EQ(call->values[0], 0);
    EXPECT_EQ(call->values[1], 0);
    EXPECT_EQ(call->values[2], 1024);
    EXPECT_EQ(call->values[3], 600);
}

TEST_F(CameraSystemTest, ABallUnderTheScreenCentreIsPickedAndDraggedUnderTheFinger) {
    Viewport& view = system->ScreenViewport();
    // Picking is given only the viewport, so this camera must be the one attached to it.
    ASSERT_EQ(view.GetCamera(), camera.Get());
    Picker picker;
    EXPECT_EQ(picker.Pick(view, 512, 300, false, false), ball);
    const Vector hit = picker.query.origin + picker.query.direction * picker.query.distance;
    // The ball faces the eye at z = -1; a ray that reported its exit would give +1.
    EXPECT_NEAR(hit.z, -1.0f, 1e-3f);

    // No start point is passed: the drag goes on from what Pick left in the picker, so Pick has to
    // come first. The finger moves 100 pixels right and 50 up, as screen y grows downwards while
    // world y grows upwards. The plane's normal is z, so the move has no z part.
    const Vector move = picker.DragInPlane(view, 612, 250, {0.0f, 0.0f, 1.0f});
    EXPECT_GT(move.x, 0.0f);
    EXPECT_GT(move.y, 0.0f);
    EXPECT_EQ(move.z, 0.0f);
    int32_t pixel[2] = {0, 0};
    view.WorldToScreen(pixel, hit + move);
    // Pixels are whole numbers, so the way to the world and back may be off by one.
    EXPECT_LE(std::abs(pixel[0] - 612), 1);
    EXPECT_LE(std::abs(pixel[1] - 250), 1);

    // Off to the side nothing is hit.
    EXPECT_EQ(picker.Pick(view, 10, 10, false, false), nullptr);
}

TEST_F(CameraSystemTest, AnIconAtTheScreenCentreSitsStraightAheadOnTheNearPlane) {
    Matrix placed;
    // (512, 300) is half of 1024 x 600.
    NodeScreenTransform(IdentityMatrix, 512, 300, 1.0f, 0, 0, placed);
    EXPECT_NEAR(placed.m[12], 0.0f, 1e-5f);
    EXPECT_NEAR(placed.m[13], 0.0f, 1e-5f);
    // The position is relative to the camera: in world space the near plane would lie at -10 + 2.5
    // = -7.5.
    EXPECT_NEAR(placed.m[14], camera->NearPlane(), 1e-5f);
    EXPECT_FLOAT_EQ(camera->NearPlane(), 2.5f);
}

TEST_F(CameraSystemTest, TheCameraKeyReachesTheDirectors) {
    KeyDirector* director = new KeyDirector();
    camera->AddComponent(director, true);
    system->KeyDown(InputHandler::kCameraKey, 0);
    // A list with the single mode 0, so the director must have been asked exactly once.
    EXPECT_EQ(director->modes, std::vector<int32_t>{0});
}

}  // namespace
