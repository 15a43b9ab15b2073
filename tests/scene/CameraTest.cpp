/*
 * Checks cameras and viewports against worked numbers: planes, focal length, matrices, pixels and
 * rays. Many camera tests pose a camera with Looking, which writes the desired state and snaps to
 * it, then call FullUpdate, which ticks the engine clock first because a repeated Update within
 * one tick does no full work unless something such as a new target asks for it. Directors added as
 * components write to a shared journal, so the order in which the camera asks them can be compared
 * as text. The fixture sets the screen size and cosine table the numbers rest on, and clears the
 * global contexts and world afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SceneTesting.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "scene/Camera.h"
#include "scene/Cinematographer.h"
#include "scene/Context.h"
#include "scene/Message.h"
#include "scene/Room.h"
#include "scene/Viewport.h"

namespace {

// A director that notes what the camera asks of it.
class TestDirector : public Cinematographer {
public:
    // Both pointers are borrowed. Without a journal the director still answers the camera but
    // records nothing.
    explicit TestDirector(std::vector<std::string>* journal_ = nullptr, const char* name_ = "")
        : journal(journal_), name(name_) {}

    // The flag is true for a director that comes before the controlling one. An overlay after the
    // controlling director gets false as well, so "in control" in the journal does not mean there
    // is a single such director.
    bool Direct(Camera*, bool superseded) override {
        Note(std::string("Direct ") + (superseded ? "superseded" : "in control"));
        return false;
    }
    // Returning false passes the input on to the director added before this one; takesInput lets a
    // test choose where the offer ends.
    bool HandleInput(int32_t mode) override {
        Note("HandleInput " + std::to_string(mode));
        return takesInput;
    }
    // The answer matters when keep is false: a true then ends the round of offers. With keep set,
    // the remaining directors are asked too.
    bool SetTarget(Node* node, bool keep) override {
        Note(std::string("SetTarget ") + (node ? "node" : "none") + (keep ? " keep" : ""));
        return takesTarget;
    }
    void Snap() override { Note("Snap"); }

    void Note(const std::string& what) {
        if (journal) {
            journal->push_back(std::string(name) + ": " + what);
        }
    }

    std::vector<std::string>* journal;
    const char* name;
    bool takesInput = false;
    bool takesTarget = false;
};

// Every test starts on a 1024 x 600 screen with no contexts, and leaves the
// screen, the contexts and the world as they were.
class CameraTest : public ::testing::Test {
protected:
    // The expected projections depend on the 1024 x 600 shape, and the focal length is derived
    // through the cosine table, so both must be in place before a camera updates.
    void SetUp() override {
        saved = ScreenSize;
        ScreenSize = {1024, 600};
        Clock::WatchPausedFlag(nullptr);
        InitCosineTable();
    }
    // The current world is a global that some tests point at a room held by a local reference, so
    // it must not carry over into the next test.
    void TearDown() override {
        Context::ReleaseAll();
        CurrentWorld() = nullptr;
        ScreenSize = saved;
    }

    // A camera looking from the eye at the look-at point, snapped there.
    static Ref<Camera> Looking(const Vector& eye, const Vector& lookAt) {
        // Writing desired alone would leave current where it was; Snap brings current to the same
        // place, so the first update already works from the given eye.
        Ref<Camera> camera = new Camera();
        camera->desired.eye = eye;
        camera->desired.lookAt = lookAt;
        camera->Snap();
        return camera;
    }

    // The next tick of the engine's clock.
    static void Tick() { EngineClock()->Tick(16); }

    // A full update in a tick of its own.
    static void FullUpdate(Camera* camera) {
        // Without the tick, a second call in a test would find the tick already served and Update
        // would return false. A failed assertion here leaves this helper only, and the calling
        // test goes on.
        Tick();
        ASSERT_TRUE(camera->Update());
    }

    ScreenDimensions saved = {0, 0};
};

// A single NaN or infinity among the sixteen elements is enough to fail. Comparing with expected
// values would not suit the degenerate poses, where it matters first that no division by zero gets
// through.
bool IsFinite(const Matrix& m) {
    for (float e : m.m) {
        if (!std::isfinite(e)) {
            return false;
        }
    }
    return true;
}

// Two updates are needed because the far plane is bound by 50 times the near plane of the update
// before, which is 0 on a new camera. On the second, 50 x 25 = 1250 exceeds 100 + 500 = 600, so
// 600 stands.
TEST_F(CameraTest, TwoTicksProjectTheViewAndTheViewportConvertsBothWays) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -100.0f}, ZeroVector);
    std::vector<std::string> journal;
    camera->AddComponent(new TestDirector(&journal, "D"), true);
    FullUpdate(camera);
    FullUpdate(camera);

    EXPECT_FLOAT_EQ(camera->NearPlane(), 25.0f);
    EXPECT_FLOAT_EQ(camera->FarPlane(), 600.0f);
    const Matrix& p = camera->projection;
    // The focal length 4 scales x, and 4 x 1024 / 600 = 6.8267 scales y. With near 25 and far 600,
    // element 10 is 600 / 575 = 1.04348 and element 14 is -25 x 1.04348 = -26.087. Element 11 at 1
    // and element 15 at 0 make w the view depth.
    EXPECT_NEAR(p.m[0], 4.0f, 1e-4f);
    EXPECT_NEAR(p.m[5], 6.8267f, 1e-3f);
    EXPECT_NEAR(p.m[10], 1.04348f, 1e-5f);
    EXPECT_EQ(p.m[11], 1.0f);
    EXPECT_NEAR(p.m[14], -26.087f, 1e-3f);
    EXPECT_EQ(p.m[15], 0.0f);
    EXPECT_NEAR(camera->FocusDistance(), 185.175f, 1e-3f);

    Viewport viewport;
    viewport.width = 1024;
    viewport.height = 600;
    viewport.SetCamera(camera);
    int32_t pixel[2] = {-1, -1};
    // The look-at point lies on the view axis, so it lands in the middle of the screen: 1024 / 2 =
    // 512 and 600 / 2 = 300. The pixel starts at -1 to show that the call wrote it.
    viewport.WorldToScreen(pixel, ZeroVector);
    EXPECT_EQ(pixel[0], 512);
    EXPECT_EQ(pixel[1], 300);
    RayQuery ray;
    viewport.ScreenToRay(512, 300, ray);
    EXPECT_NEAR(ray.origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ray.origin.y, 0.0f, 1e-3f);
    // The ray starts on the near plane, at -100 + 25 = -75. Its direction is not of unit length:
    // it reaches from the near plane to the far one, 600 - 25 = 575.
    EXPECT_NEAR(ray.origin.z, -75.0f, 1e-2f);
    EXPECT_NEAR(ray.direction.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ray.direction.y, 0.0f, 1e-3f);
    EXPECT_NEAR(ray.direction.z, 575.0f, 0.1f);

    // Within the tick the matrices only go out again.
    journal.clear();
    // The director's silence shows that a repeated update skips the directors as well as the
    // projection.
    EXPECT_FALSE(camera->Update());
    EXPECT_TRUE(journal.empty());
}

// UpdateProjection works out the far plane from the near plane left by the previous call. After
// the jump to a distance of 2000 the old near plane of 25 still limits it, so for one call the far
// plane lies nearer than the new near plane of 1500. The second call has 50 x 1500 = 75000 as its
// limit, and 2000 + 500 = 2500 wins.
TEST_F(CameraTest, TheFarPlaneIsBoundByTheNearPlaneBefore) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -100.0f}, ZeroVector);
    FullUpdate(camera);
    camera->current.eye = {0.0f, 0.0f, -2000.0f};
    camera->UpdateProjection();
    EXPECT_FLOAT_EQ(camera->NearPlane(), 1500.0f);
    EXPECT_FLOAT_EQ(camera->FarPlane(), 1250.0f);  // 50 x 25
    camera->UpdateProjection();
    EXPECT_FLOAT_EQ(camera->FarPlane(), 2500.0f);  // d + 500 is now the lesser
}

TEST_F(CameraTest, FieldOfViewAndFocalLengthProperties) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -10.0f}, ZeroVector);
    // Zero and negative fields of view are raised to the minimum on writing, which keeps the
    // cotangent of half the angle finite.
    for (float written : {0.0f, -3.0f}) {
        Handle(camera, "FOV").SetReal(written);
        EXPECT_FLOAT_EQ(camera->desired.fieldOfView, Camera::kMinFieldOfView);
    }
    Handle(camera, "FOV").SetReal(0.25f);
    FullUpdate(camera);
    // cot(0.125) from the table.
    EXPECT_NEAR(camera->FocalLength(), 7.96f, 0.05f);
    // Writing the field of view leaves the focal length derived; the flag is for a focal length
    // written from outside.
    EXPECT_FALSE(camera->cameraFlags & Camera::kFocalLengthWritten);

    // A written focal length takes precedence: the later field of view of 0.5 would give
    // cot(0.25), about 3.9, yet 3 must survive both updates.
    Handle(camera, "FocalLength").SetReal(3.0f);
    Handle(camera, "FOV").SetReal(0.5f);
    FullUpdate(camera);
    FullUpdate(camera);
    EXPECT_EQ(camera->FocalLength(), 3.0f);
}

TEST_F(CameraTest, OutputsFireTheirConnectionsOnlyWhenTheyChange) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -100.0f}, ZeroVector);
    Ref<Camera> listener = new Camera();
    // The listener's fStop and Squash serve as plain receivers here, since any change in them
    // shows that a connection fired.
    ASSERT_NE(Connect(Handle(camera, "FocusDistance"), Handle(listener, "fStop")), nullptr);
    ASSERT_NE(Connect(Handle(camera, "NearPlane"), Handle(listener, "Squash")), nullptr);
    FullUpdate(camera);
    EXPECT_NEAR(listener->fStop, 185.175f, 1e-3f);
    EXPECT_EQ(listener->desired.squash, 25.0f);

    // Overwriting the received value makes a needless firing visible: had the unchanged focus
    // distance been sent again, fStop would be back at 185.175.
    listener->fStop = 1.0f;
    FullUpdate(camera);
    EXPECT_EQ(listener->fStop, 1.0f);
    // Doubling the distance from 100 to 200 doubles both outputs, the focus distance from 185.175
    // to 370.35 and the near plane from 25 to 50.
    camera->current.eye = {0.0f, 0.0f, -200.0f};
    FullUpdate(camera);
    EXPECT_NEAR(listener->fStop, 370.35f, 1e-2f);
    EXPECT_EQ(listener->desired.squash, 50.0f);
    // Its own writes of the focal length leave it derived.
    EXPECT_FALSE(camera->cameraFlags & Camera::kFocalLengthWritten);
}

TEST_F(CameraTest, AntiAliasJitterAlternatesAlongTheRightVector) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -100.0f}, ZeroVector);
    FullUpdate(camera);
    // With the eye on the z axis the view has no sideways shift, so whatever appears in element 12
    // later comes from the jitter.
    EXPECT_EQ(camera->view.m[12], 0.0f);
    Handle(camera, "AntiAlias").SetVector2({1.0f, 0.0f});
    FullUpdate(camera);
    // The sign flips at each full update: the written 1 becomes -1 at the first and 1 again at the
    // second, with view offsets of equal size on opposite sides.
    EXPECT_EQ(camera->AntiAlias().x, -1.0f);
    EXPECT_EQ(camera->AntiAlias().y, 0.0f);
    // The eye moved right: the world moves left in the view.
    const float first = camera->view.m[12];
    EXPECT_LT(first, 0.0f);
    FullUpdate(camera);
    EXPECT_EQ(camera->AntiAlias().x, 1.0f);
    EXPECT_GT(camera->view.m[12], 0.0f);
    EXPECT_NEAR(camera->view.m[12], -first, 1e-6f);
}

TEST_F(CameraTest, DegenerateViewsAndProjectionsStayFinite) {
    // A camera that has not been updated must report zeros, not uninitialised values.
    Ref<Camera> fresh = new Camera();
    EXPECT_EQ(fresh->NearPlane(), 0.0f);
    EXPECT_EQ(fresh->FarPlane(), 0.0f);
    EXPECT_EQ(fresh->FocalLength(), 0.0f);
    EXPECT_EQ(fresh->FocusDistance(), 0.0f);
    EXPECT_EQ(fresh->CircleOfConfusion().x, 0.0f);
    EXPECT_EQ(fresh->CircleOfConfusion().y, 0.0f);

    // An eye on the look-at point gives a view direction of zero length, and looking straight down
    // gives one parallel to the vertical, so neither yields a right vector by itself. The expected
    // values pin the substitute to the x axis, negated when upside down.
    struct Case {
        const char* what;
        Vector eye;
        int32_t upsideDown;
        float right;  // the view's element 0: the right vector's x
    } cases[] = {
        {"eye on the look-at point", ZeroVector, 0, 1.0f},
        {"looking straight down", {0.0f, 10.0f, 0.0f}, 0, 1.0f},
        {"looking straight down, upside down", {0.0f, 10.0f, 0.0f}, 1, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Camera> camera = Looking(c.eye, ZeroVector);
        // Looking has already snapped, so the flag is written to both states by hand.
        camera->desired.upsideDown = c.upsideDown;
        camera->current.upsideDown = c.upsideDown;
        FullUpdate(camera);
        // The second update starts from the planes the first one left, so a bad value carried from
        // one to the next would show up too.
        FullUpdate(camera);
        EXPECT_TRUE(IsFinite(camera->projection));
        EXPECT_TRUE(IsFinite(camera->view));
        EXPECT_TRUE(IsFinite(camera->InverseView()));
        EXPECT_TRUE(IsFinite(camera->InverseProjection()));
        EXPECT_NEAR(camera->view.m[0], c.right, 1e-4f);
        EXPECT_TRUE(std::isfinite(camera->CircleOfConfusion().x));
        EXPECT_TRUE(std::isfinite(camera->CircleOfConfusion().y));
    }

    // No aperture: no circle of confusion.
    Ref<Camera> camera = Looking({0.0f, 0.0f, -10.0f}, ZeroVector);
    Handle(camera, "fStop").SetReal(0.0f);
    FullUpdate(camera);
    EXPECT_EQ(camera->CircleOfConfusion().x, 0.0f);
    EXPECT_EQ(camera->CircleOfConfusion().y, 0.0f);
}

TEST_F(CameraTest, TheLastDirectorThatIsNoOverlayControls) {
    std::vector<std::string> journal;
    Ref<Camera> camera = new Camera();
    // A camera without directors reports -2, which is distinct from the -1 seen after a removal
    // below.
    EXPECT_EQ(camera->ControllingIndex(), -2);

    camera->AddComponent(new TestDirector(&journal, "A"), true);
    camera->AddComponent(new TestPart(), true);
    camera->AddComponent(new TestDirector(&journal, "C"), true);
    // The index counts directors, not components: C is component 2, but the plain part between A
    // and C is skipped, so C is director 1.
    EXPECT_EQ(camera->ControllingIndex(), 1);
    FullUpdate(camera);
    EXPECT_EQ(journal, (std::vector<std::string>{"A: Direct superseded", "C: Direct in control"}));

    // An overlay added last adds to the view and takes nothing over.
    TestDirector* shake = new TestDirector(&journal, "S");
    // The flag is set before the director is added, so the camera already sees an overlay when it
    // takes it in.
    shake->directorFlags = Cinematographer::kOverlay;
    camera->AddComponent(shake, true);
    EXPECT_EQ(camera->ControllingIndex(), 1);
    journal.clear();
    FullUpdate(camera);
    EXPECT_EQ(journal, (std::vector<std::string>{"A: Direct superseded", "C: Direct in control",
                                                 "S: Direct in control"}));

    // Component 2 is C, the controlling director. Taking it out leaves -1, although A and the
    // overlay are still attached.
    camera->RemoveComponent(camera->GetComponentAt(2));
    EXPECT_EQ(camera->ControllingIndex(), -1);

    // Input goes last first until a director takes it.
    static_cast<TestDirector*>(camera->GetComponentAt(0))->takesInput = true;
    journal.clear();
    // S is asked first and declines, so the input goes on to A, which takes it.
    EXPECT_TRUE(camera->HandleInput(2));
    EXPECT_EQ(journal, (std::vector<std::string>{"S: HandleInput 2", "A: HandleInput 2"}));
}

TEST_F(CameraTest, TargetsAreOfferedLastFirstAndGiveTheCameraARoom) {
    std::vector<std::string> journal;
    Ref<Camera> camera = new Camera();
    camera->AddComponent(new TestDirector(&journal, "A"), true);
    TestDirector* taker = new TestDirector(&journal, "B");
    taker->takesTarget = true;
    camera->AddComponent(taker, true);
    Ref<Room> room = new Room();
    // The ball is two levels below the room, so the camera has to climb through its parents to
    // find the room it gets.
    Node* ball = MakeNode<Node>("Ball", MakeNode<Node>("Holder", room));

    camera->SetTarget(ball, false);
    EXPECT_EQ(journal, std::vector<std::string>{"B: SetTarget node"});
    EXPECT_EQ(camera->GetRoom(), room.Get());
    journal.clear();
    // With keep set, B's acceptance does not end the round, and A is told of the target as well.
    camera->SetTarget(ball, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"B: SetTarget node keep", "A: SetTarget node keep"}));

    // The target makes the next update a full one, within the same tick.
    FullUpdate(camera);
    // There is no tick before this update, so a result of true can only come from the change of
    // target, even though the target is none.
    camera->SetTarget(nullptr, false);
    EXPECT_TRUE(camera->Update());
}

TEST_F(CameraTest, TheWorldGoingClearsTheRoomAndTheTargets) {
    std::vector<std::string> journal;
    Ref<Camera> camera = new Camera();
    camera->AddComponent(new TestDirector(&journal, "A"), true);
    TestPart* part = new TestPart();
    camera->AddComponent(part, true);
    Ref<Room> room = new Room();
    Ref<Room> start = new Room();
    // The world's start stands ready as the fallback, separate from the camera's own room, so the
    // last check can tell the two apart.
    CurrentWorld() = start.Get();
    camera->SetRoom(room);
    FullUpdate(camera);

    Message gone(MessageIds::kWorldGone, nullptr, camera);
    // One message clears the room, takes the target from the directors and goes on to the other
    // components, so nothing keeps pointing into the world that went.
    EXPECT_EQ(camera->Receive(&gone), 0);
    EXPECT_EQ(camera->GetRoom(), nullptr);
    EXPECT_EQ(journal.back(), "A: SetTarget none");
    EXPECT_EQ(part->received, std::vector<int32_t>{MessageIds::kWorldGone});
    // Other messages are neither handled nor passed on.
    Message other(MessageIds::kUpdate, nullptr, camera);
    camera->Receive(&other);
    EXPECT_EQ(part->received.size(), 1u);

    // The same tick: the next update is a full one, from the world's start.
    EXPECT_TRUE(camera->Update());
    ASSERT_EQ(camera->views.Count(), 1);
    EXPECT_EQ(camera->views[0].room, start.Get());
}

TEST_F(CameraTest, ARoomFreedWithoutWordIsNeitherDrawnNorCastInto) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -10.0f}, ZeroVector);
    Ref<Room> room = new Room();
    camera->SetRoom(room);
    FullUpdate(camera);
    ASSERT_EQ(camera->views.Count(), 1);
    // This drops the last reference. The camera does not keep its room alive, and here no message
    // tells it that the room went.
    room = nullptr;
    EXPECT_EQ(camera->GetRoom(), nullptr);
    RayQuery query;
    query.direction = {0.0f, 0.0f, 1.0f};
    // The view built before still stands for the freed room, so the cast must notice the loss,
    // report no hit and leave no views behind.
    EXPECT_FALSE(camera->RayCast(query));
    EXPECT_EQ(camera->views.Count(), 0);

    Ref<Room> start = new Room();
    CurrentWorld() = start.Get();
    // Prepare rebuilds the views without a tick, now from the world's start because the camera's
    // own room is gone.
    camera->Prepare();
    ASSERT_EQ(camera->views.Count(), 1);
    EXPECT_EQ(camera->views[0].room, start.Get());
}

TEST_F(CameraTest, ActivatingListsTheCameraOnceUntilItGoes) {
    const int32_t before = Clients().Count();
    Camera* listed = nullptr;
    {
        Ref<Camera> camera = new Camera();
        camera->Activate();
        camera->Activate();
        listed = camera.Get();
        EXPECT_EQ(Clients().Count(), before + 1);
        // The camera is appended, so its index equals the earlier count. The cast compares the
        // Client part of the object, whose address may differ from the camera's own.
        EXPECT_EQ(Clients().Find(static_cast<Client*>(listed)), before);
    }
    EXPECT_EQ(Clients().Count(), before);
}

TEST_F(CameraTest, TheScreenTransformPlacesOnTheNearPlane) {
    Ref<Camera> camera = Looking({0.0f, 0.0f, -100.0f}, ZeroVector);
    // Before any projection there is no plane to place on.
    EXPECT_TRUE(IsFinite(camera->ScreenTransform(0.5f, 0.5f, 1.0f, 0, 0)));
    FullUpdate(camera);
    // The fractions 0.5, 0.5 mean the middle of the screen, hence no sideways offset and a depth
    // equal to the near plane, 25. The half-width there is the near plane over the focal length,
    // 25 / 4 = 6.25.
    const Matrix m = camera->ScreenTransform(0.5f, 0.5f, 1.0f, 0, 0);
    EXPECT_NEAR(m.m[12], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[14], 25.0f, 1e-4f);
    // Scaled by the near half-width, unturned.
    EXPECT_NEAR(m.m[0], 6.25f, 1e-3f);
    EXPECT_NEAR(m.m[2], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[10], 6.25f, 1e-3f);
}

// Viewports.

TEST(Viewport, ConstructionAndOrientationLogTheirAngle) {
    LogCapture log;
    Viewport viewport;
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match at the start only, which makes this a test for
    // the prefix.
    EXPECT_EQ(lines[0].rfind("--DBG-- ", 0), 0u);
    EXPECT_NE(lines[0].find("Setting viewport orientation to "), std::string::npos);
    EXPECT_EQ(lines[0].back(), '0');

    // The lower bound is exclusive, so a quarter turn must read slightly above 90. That fits a
    // scale on which 0x7fff is the half turn: 16384 / 32767 x 180 = 90.0027.
    struct Case {
        Angle angle;
        float low;
        float high;
    } cases[] = {{0x4000, 90.0f, 90.01f}, {0x7fff, 179.99f, 180.0f}};
    // The log shows reals to three places in single precision: the half
    // turn's 179.9999998 reads as 180.
    for (const Case& c : cases) {
        // A capture for each case holds that case's line alone, which is why a count of one is
        // expected again.
        LogCapture turned;
        viewport.SetOrientation(c.angle);
        lines = turned.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string prefix = "Setting viewport orientation to ";
        const float degrees = std::stof(lines[0].substr(lines[0].find(prefix) + prefix.size()));
        EXPECT_GT(degrees, c.low);
        EXPECT_LE(degrees, c.high);
    }
}

TEST(Viewport, PixelMatricesByOrientation) {
    Viewport viewport;
    viewport.width = 200;
    viewport.height = 100;
    // Device y points up while pixel y points down, so unturned the corner (0, 0) maps to (-1, 1)
    // and (200, 100) to (1, -1). The half turn 0x7fff exchanges these two corners, and 0x8000
    // gives the same result as 0.
    struct Case {
        Angle angle;
        Vector topLeft;      // device point of pixel (0, 0)
        Vector bottomRight;  // of pixel (W, H)
    } cases[] = {
        {0, {-1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}},
        {static_cast<Angle>(0x8000), {-1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}},
        {0x4000, {1.0f, 1.0f, 0.0f}, {-1.0f, -1.0f, 0.0f}},
        {0x7fff, {1.0f, -1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}},
        {static_cast<Angle>(0xc000), {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        viewport.SetOrientation(c.angle);
        Vector p;
        viewport.PixelMatrix().Transform({0.0f, 0.0f, 0.0f}, p);
        EXPECT_NEAR(p.x, c.topLeft.x, 1e-6f);
        EXPECT_NEAR(p.y, c.topLeft.y, 1e-6f);
        viewport.PixelMatrix().Transform({200.0f, 100.0f, 0.0f}, p);
        EXPECT_NEAR(p.x, c.bottomRight.x, 1e-6f);
        EXPECT_NEAR(p.y, c.bottomRight.y, 1e-6f);
    }

    // 0x8000 is no half turn: the orientation matrix stays the identity, and
    // applying it leaves a matrix as it was.
    viewport.SetOrientation(static_cast<Angle>(0x8000));
    // The values at 3 and 12 lie in the last column and the last row, so a transposed or partly
    // copied result would differ from the input.
    Matrix m = IdentityMatrix;
    m.m[3] = 2.0f;
    m.m[12] = 5.0f;
    Matrix out;
    viewport.ApplyOrientation(m, out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.m[i], m.m[i]);
    }
    // A quarter turn turns x into y.
    viewport.SetOrientation(0x4000);
    viewport.ApplyOrientation(IdentityMatrix, out);
    // The signs fix the direction of the turn; the opposite quarter turn would exchange them.
    EXPECT_EQ(out.m[1], -1.0f);
    EXPECT_EQ(out.m[4], 1.0f);
}

TEST(Viewport, WithoutSizeOrCameraConversionsGiveNothing) {
    Viewport viewport;
    // Width and height are not set yet, so scaling by their inverses must not let infinities into
    // the matrix.
    for (float e : viewport.PixelMatrix().m) {
        EXPECT_TRUE(std::isfinite(e));
    }
    // The ray and the pixel start with non-zero values, so the zeros below prove that the failing
    // conversions clear their output instead of leaving it as it was.
    RayQuery ray;
    ray.origin = {1.0f, 2.0f, 3.0f};
    ray.direction = {1.0f, 1.0f, 1.0f};
    int32_t pixel[2] = {7, 7};
    // No camera.
    viewport.width = 100;
    viewport.height = 100;
    viewport.ScreenToRay(50, 50, ray);
    EXPECT_EQ(ray.direction.LengthSquared(), 0.0f);
    viewport.WorldToScreen(pixel, ZeroVector);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_FALSE(viewport.RayCast(ray));
    // A camera, but no area.
    Ref<Camera> camera = new Camera();
    viewport.SetCamera(camera);
    // A height of zero with a width of 100 is enough to leave no area, and a camera does not
    // change that.
    viewport.height = 0;
    ray.direction = {1.0f, 1.0f, 1.0f};
    viewport.ScreenToRay(50, 50, ray);
    EXPECT_EQ(ray.direction.LengthSquared(), 0.0f);
    pixel[0] = 7;
    viewport.WorldToScreen(pixel, ZeroVector);
    EXPECT_EQ(pixel[0], 0);
}

}  // namespace

namespace {

TEST(CameraClass, PropertiesInOrderAndSync) {
    const Class* record = Camera::StaticClass();
    // Inherited properties come first in the class record, so the camera's own begin at the count
    // of its base, Compound.
    const int32_t first = Compound::StaticClass()->ChildCount();
    std::vector<std::string> names;
    for (int32_t i = first; i < record->ChildCount(); ++i) {
        const String& name = record->GetChild(i)->name;
        names.emplace_back(name.Text(), static_cast<size_t>(name.Length()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"LookAt", "FOV", "FocusDistance", "FocalLength", "fStop", "NearPlane",
                                               "FarPlane", "AntiAlias", "CoC", "Offset", "Squash", "Portals",
                                               "Sync"}));

    Ref<Camera> camera = new Camera();
    EXPECT_EQ(camera->desired.offset.y, 0.5f);
    Handle(camera, "Portals").SetText(String::Wrap("MultiRoom"));
    EXPECT_EQ(camera->Portals(), Camera::PortalMode::kMultiRoom);
    // The property writes the desired state alone; current follows when Sync is invoked, as the
    // two checks around it show.
    Handle(camera, "LookAt").SetVector({1.0f, 2.0f, 3.0f});
    EXPECT_NE(camera->current.lookAt.x, 1.0f);
    Handle(camera, "Sync").Invoke(0);
    EXPECT_EQ(camera->current.lookAt.z, 3.0f);
    // A hair below the desired field of view, so the next update projects.
    EXPECT_LT(camera->current.fieldOfView, camera->desired.fieldOfView);

    // A copy keeps the state and the room; its viewports are its own.
    Ref<Room> room = new Room();
    camera->SetRoom(room);
    Ref<Object> copy = Camera::CreateCopy(camera);
    // The copy shares the room by pointer but must not share the viewport, or changing one
    // camera's viewport would change the other's.
    Camera* twin = static_cast<Camera*>(copy.Get());
    EXPECT_EQ(twin->desired.lookAt.y, 2.0f);
    EXPECT_EQ(twin->Portals(), Camera::PortalMode::kMultiRoom);
    EXPECT_EQ(twin->GetRoom(), room.Get());
    EXPECT_NE(twin->GetViewport(), camera->GetViewport());
}

}  // namespace
