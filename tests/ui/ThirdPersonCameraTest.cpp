/*
 * Exercises ThirdPersonCamera, CameraLock and CameraShake as components that change a camera when
 * it is directed. The director works out a desired view from its target node, pan and flags, then
 * eases the current view toward it, so many tests set both values by hand, call Direct once and
 * measure that one step. The shake adds a decaying velocity to the look-at point and takes itself
 * off the camera when still. Targets and cameras are observed without being kept alive, and
 * several tests destroy them midway to prove it.
 */
#include <cmath>

#include "DirectorTesting.h"
#include "object/Property.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "ui/CameraLock.h"
#include "ui/CameraShake.h"
#include "ui/ThirdPersonCamera.h"

namespace {

// A director on a camera of its own.
class ThirdPersonCameraTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        camera = new Camera();
        director = new ThirdPersonCamera();
        // Direct is mostly called by hand in the tests, but adding the director lets it also run
        // from the camera's own Update and gives pointer moves a camera to work on.
        camera->AddComponent(director, true);
    }

    Ref<Camera> camera;
    Ref<ThirdPersonCamera> director;
};

// A node at the position, turned about y by the angle.
Ref<Node> NodeAt(const Vector& position, Angle turn = 0) {
    Ref<Node> node = new Node();
    EulerAngles angles = {0, turn, 0};
    angles.ToMatrix(node->world.matrix);
    // Row 3 holds the position, the rows above it the axes. The position is written after the
    // rotation so that filling in the matrix cannot overwrite it.
    node->world.matrix.SetRow(3, position);
    return node;
}

}  // namespace

TEST_F(ThirdPersonCameraTest, FollowsItsTargetAheadAndTakesItsRoom) {
    Ref<ListContainer> room = new ListContainer();
    Ref<Node> target = NodeAt({3.0f, 0.0f, 5.0f});
    target->MoveUnder(room);
    // Writes the position again after the move, so the expected numbers do not depend on what
    // changing parents does to the world matrix.
    target->world.matrix.SetRow(3, {3.0f, 0.0f, 5.0f});
    EXPECT_TRUE(director->SetTarget(target, false));
    EXPECT_EQ(director->GetTarget(), target.Get());
    EXPECT_GE(target->IndexOf(director), 0);

    director->Direct(camera, false);
    // The horizontal reach of the eye: distance times the sine of the pitch, which counts from the
    // vertical, times the letterbox squared. The point looked at lies 0.225 of this reach along
    // the node's z axis, which is the world's z for an unturned node.
    const float e = 6.75f * TableSin(0x1FFF) * camera->desired.letterbox * camera->desired.letterbox;
    ExpectNear(director->desiredTarget, {3.0f, 0.0f, 5.0f + e * 0.225f});
    EXPECT_EQ(camera->GetRoom(), room.Get());
    ExpectNear(camera->current.lookAt, director->currentTarget);
    ExpectNear(camera->desired.eye, camera->current.eye);

    // Keep leaves the Target; a new one takes the director over.
    Ref<Node> other = NodeAt({0.0f, 0.0f, 0.0f});
    // With true an existing target wins over the new one. With false the director also leaves the
    // old node's component list and joins the new node's.
    director->SetTarget(other, true);
    EXPECT_EQ(director->GetTarget(), target.Get());
    director->SetTarget(other, false);
    EXPECT_LT(target->IndexOf(director), 0);
    EXPECT_GE(other->IndexOf(director), 0);

    // A Target that dies is forgotten.
    director->SetTarget(nullptr, false);
    // Ref held is the sole owner, so clearing it destroys the node while the director still has it
    // as target. Direct must then run without a target.
    Node* gone = new Node();
    Ref<Node> held(gone);
    director->SetTarget(gone, false);
    held = nullptr;
    EXPECT_EQ(director->GetTarget(), nullptr);
    EXPECT_TRUE(director->Direct(camera, false));
}

TEST_F(ThirdPersonCameraTest, ATargetOfScaleZeroIsFollowedWithNoLookAhead) {
    Ref<Node> target = NodeAt({3.0f, 0.0f, 5.0f});
    // With scale 0 the axis rows have no length, and normalising them would divide by zero. The
    // point then stays on the node itself, and the finite checks catch a bad number that slipped
    // through into the camera.
    target->world.scale = 0.0f;
    for (int32_t row = 0; row < 3; ++row) {
        target->world.matrix.SetRow(row, ZeroVector);
    }
    director->SetTarget(target, false);
    director->Direct(camera, false);
    ExpectNear(director->desiredTarget, {3.0f, 0.0f, 5.0f});
    EXPECT_TRUE(std::isfinite(camera->current.eye.x) && std::isfinite(camera->current.eye.z));
    EXPECT_TRUE(std::isfinite(camera->current.lookAt.x) && std::isfinite(camera->current.lookAt.z));
}

TEST_F(ThirdPersonCameraTest, TheTargetPropertyFollowsTheNode) {
    Ref<Node> target = NodeAt({1.0f, 0.0f, 0.0f});
    Property handle = Property::ForObject(director).Find(String::Wrap("Target"));
    handle.SetObject(target);
    EXPECT_EQ(director->GetTarget(), target.Get());
    EXPECT_EQ(handle.GetObject(), target.Get());
    // Writing the property must also join the node's component list, as SetTarget does; storing
    // the pointer alone would leave the director unaware of the node's end.
    EXPECT_GE(target->IndexOf(director), 0);
    Property chase = Property::ForObject(director).Find(String::Wrap("ChaseCam"));
    chase.SetInt(1);
    // Compares the whole flag word, so setting the property may not raise another bit along with
    // this one.
    EXPECT_EQ(director->followFlags, ThirdPersonCamera::kChaseCam);
}

TEST_F(ThirdPersonCameraTest, ChaseCamPutsTheEyeBehindTheTarget) {
    // Turned a quarter about y: the Target's z axis lies along x.
    Ref<Node> target = NodeAt(ZeroVector, 16384);
    director->SetTarget(target, false);
    director->followFlags |= ThirdPersonCamera::kChaseCam;
    director->Direct(camera, false);
    const Vector z = target->WorldMatrix().Row(2);
    EXPECT_EQ(director->desiredYaw, static_cast<Angle>(RadiansToAngle(std::atan2(-z.x, z.z)) + 0x7FFF));
    // A node looks along its -z axis: the eye stands on its +z side.
    director->Snap();
    director->Direct(camera, false);
    const Vector toEye = camera->current.eye - camera->current.lookAt;
    // The dot product shows that the eye is on the +z side. The cross product below shows that it
    // lies on the z line, which alone would hold for the opposite side too.
    EXPECT_GT(toEye.x * z.x + toEye.z * z.z, 0.0f);
    EXPECT_NEAR(toEye.x * z.z - toEye.z * z.x, 0.0f, 0.05f);
}

TEST_F(ThirdPersonCameraTest, PitchStopsShortOfTheVerticalOrFlipsAcrossIt) {
    struct Case {
        const char* what;
        int32_t step;
        Angle from;
        Angle to;
        Angle pitch;
        int32_t upsideDown;
    };
    // A short step is held at 16 units from the vertical on the side it came from. A step of 100
    // covers 0.675 of the gap: 20 - 0.675 * 120 = -61, clear of the far side, so it crosses. The
    // last case takes its gap of -60000 as it stands, 30000 - 40500 = -10500, although the way
    // round through the wrap would be shorter. A negative pitch means upside down.
    const Case cases[] = {
        {"stops at 16 from above", 16, 20, -100, 16, 0},
        {"stops at -16 from below", 16, -20, 100, -16, 1},
        {"crosses into upside down", 100, 20, -100, -61, 1},
        {"eases without wrapping", 100, 30000, -30000, static_cast<Angle>(30000 - 40500), 1},
    };
    for (const Case& c : cases) {
        SetStep(c.step);
        director->currentPitch = c.from;
        director->desiredPitch = c.to;
        // 7 is neither answer, so a Direct that left the field alone would fail in every case.
        camera->current.upsideDown = 7;
        director->Direct(camera, false);
        EXPECT_EQ(director->currentPitch, c.pitch) << c.what;
        EXPECT_EQ(camera->current.upsideDown, c.upsideDown) << c.what;
    }
}

TEST_F(ThirdPersonCameraTest, YawEasesByAQuarterOfUTheShortWay) {
    director->currentYaw = 0x7000;
    director->desiredYaw = -0x7000;
    director->Direct(camera, false);
    // From 0x7000 up through the half turn to -0x7000 is 0x2000, or 8192 units, against 57344 the
    // other way. One step covers a quarter of that times U().
    EXPECT_EQ(director->currentYaw, static_cast<Angle>(0x7000 + static_cast<int32_t>(8192 * U() * 0.25f)));
}

TEST_F(ThirdPersonCameraTest, APanStopsTheFollowingForGood) {
    Ref<ListContainer> room = new ListContainer();
    Ref<Node> target = NodeAt({3.0f, 0.0f, 5.0f});
    target->MoveUnder(room);
    director->SetTarget(target, false);
    director->panVelocity = {1.0f, 0.0f, 0.0f};
    director->Direct(camera, false);
    EXPECT_EQ(director->followFlags & ThirdPersonCamera::kPointSet, ThirdPersonCamera::kPointSet);
    // Stops the pan so that it cannot move the point itself; what is left to test is whether the
    // node's move to 30, 50 still pulls on it.
    director->panVelocity = ZeroVector;
    const Vector held = director->desiredTarget;
    target->world.matrix.SetRow(3, {30.0f, 0.0f, 50.0f});
    director->Direct(camera, false);
    ExpectNear(director->desiredTarget, held);
    // The room is still taken from the target, even though the point no longer follows it.
    EXPECT_EQ(camera->GetRoom(), room.Get());
}

TEST_F(ThirdPersonCameraTest, APointerMoveJumpsToTheDesiredViewWithoutDirecting) {
    director->panVelocity = {1.0f, 0.0f, 0.0f};
    director->desiredYaw = 100;
    pointer.flags = 0x1;
    // No horizontal movement, so the yaw stays at the 100 set above and the jump of the current
    // yaw can be seen exactly.
    pointer.x = pointer.previousX;
    director->MouseMove(0, 0);
    EXPECT_EQ(director->currentYaw, 100);
    // Had the move run Direct, the pan velocity would have shifted this point and raised the point
    // flag.
    ExpectNear(director->desiredTarget, ZeroVector);
    EXPECT_EQ(director->followFlags, 0u);
}

TEST_F(ThirdPersonCameraTest, TheTargetPointEasesFasterWhenFarBehindAndAtTheCapWithoutReach) {
    director->desiredTarget = {100.0f, 0.0f, 0.0f};
    director->Direct(camera, false);
    // Far behind: the cap.
    EXPECT_NEAR(director->currentTarget.x, 45.0f, 1e-3f);

    director->currentTarget = ZeroVector;
    // A lag this small against the reach brings almost no speed-up, so the plain share of 0.275 *
    // U() applies.
    director->desiredTarget = {0.01f, 0.0f, 0.0f};
    director->Direct(camera, false);
    EXPECT_NEAR(director->currentTarget.x, 0.01f * 0.275f * U(), 1e-6f);

    // A distance of 0 leaves no reach to compare the lag with.
    director->SetDistance(0.0f, true);
    director->currentTarget = ZeroVector;
    director->desiredTarget = {2.0f, 0.0f, 0.0f};
    director->Direct(camera, false);
    EXPECT_NEAR(director->currentTarget.x, 0.9f, 1e-5f);
    EXPECT_TRUE(IsNumber(camera->current.eye));
}

TEST_F(ThirdPersonCameraTest, APortalTurnsThePointsAndTheYaw) {
    director->currentTarget = {1.0f, 0.0f, 0.0f};
    director->desiredTarget = {2.0f, 0.0f, 0.0f};
    director->currentYaw = director->desiredYaw = 1000;
    Matrix link = IdentityMatrix;
    EulerAngles turn = {0, 16384, 0};
    turn.ToMatrix(link);
    link.SetRow(3, {0.0f, 0.0f, 10.0f});
    // The angles are read back from the finished matrix because the director has just the matrix
    // to go by; the turn it finds need not equal the 16384 put in.
    EulerAngles read = {0, 0, 0};
    read.FromMatrix(link);
    Vector current = {1.0f, 0.0f, 0.0f};
    Vector desired = {2.0f, 0.0f, 0.0f};
    // The expected points come from the same link matrix, which turns them and then shifts them by
    // 10 in z.
    link.TransformInPlace(current);
    link.TransformInPlace(desired);

    director->ParentChanged(nullptr, nullptr, nullptr, 0, &link);
    ExpectNear(director->currentTarget, current);
    ExpectNear(director->desiredTarget, desired);
    EXPECT_EQ(director->currentYaw, static_cast<Angle>(1000 - read.y));
    EXPECT_EQ(director->desiredYaw, static_cast<Angle>(1000 - read.y));
    // Guards the two checks above: with a turn of 0 they would pass even if the yaw were ignored.
    EXPECT_NE(read.y, 0);

    // A parent change without a link leaves them.
    director->ParentChanged(nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(director->currentYaw, static_cast<Angle>(1000 - read.y));
}

TEST_F(ThirdPersonCameraTest, ALockAddedLastFreezesTheCamera) {
    Ref<Node> target = NodeAt({3.0f, 0.0f, 5.0f});
    director->SetTarget(target, false);
    camera->AddComponent(CameraLock::Shared(), true);
    EXPECT_EQ(CameraLock::Shared(), CameraLock::Shared());
    const Vector eye = camera->current.eye;
    const Vector lookAt = camera->current.lookAt;
    // A second passes on the clock, enough for the director to ease visibly toward its target if
    // the lock did not hold the camera.
    EngineClock()->realTime += 1000;
    camera->Update();
    ExpectNear(camera->current.eye, eye);
    ExpectNear(camera->current.lookAt, lookAt);
    // The same second without the lock moves the look-at point, so the stillness above came from
    // the lock and not from an idle director.
    camera->RemoveComponent(CameraLock::Shared());
    EngineClock()->realTime += 1000;
    camera->Update();
    EXPECT_GT(std::fabs(camera->current.lookAt.x - lookAt.x), 0.1f);
}

// The shake.

namespace {

// A camera looking along z from 10 units back, made current; the current
// camera put back afterwards.
class CameraShakeTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // Keeps a reference to the previous current camera, so it stays alive while the test's
        // camera takes its place.
        saved = CurrentCamera();
        camera = new Camera();
        camera->current.eye = camera->desired.eye = {0.0f, 0.0f, -10.0f};
        camera->current.lookAt = camera->desired.lookAt = ZeroVector;
        CurrentCamera() = camera;
    }
    void TearDown() override {
        // Puts the old camera back before the base class cleans up, so that nothing outside this
        // test meets its camera as the current one.
        CurrentCamera() = saved;
        DirectorTest::TearDown();
    }

    Ref<Camera> saved;
    Ref<Camera> camera;
};

}  // namespace

TEST_F(CameraShakeTest, AnImpulseActsAcrossTheViewAxisAndWeakensWithDistance) {
    Ref<CameraShake> shake = new CameraShake();
    EXPECT_TRUE(shake->IsOverlay());
    shake->Force = 6.0f;
    // This source lies on the view axis, so nothing is left of the push once its part along that
    // axis is removed.
    shake->Position = {0.0f, 0.0f, 5.0f};
    shake->In();
    EXPECT_EQ(shake->GetCamera(), camera.Get());
    EXPECT_GE(camera->IndexOf(shake), 0);
    ExpectNear(shake->velocity, ZeroVector);

    shake->Position = {2.0f, 0.0f, 3.0f};
    shake->In();
    // The offset from source to look-at is -2, 0, -3 and loses its z part. The results here fit
    // the remaining offset times Force / (2 + its squared length): 6 / (2 + 4) = 1, leaving -2 in
    // x.
    ExpectNear(shake->velocity, {-2.0f, 0.0f, 0.0f});

    // A second shake adds to the running one.
    Ref<CameraShake> second = new CameraShake();
    second->Force = 6.0f;
    second->Position = {0.0f, 2.0f, 0.0f};
    // The camera already has a shake running, so In hands its impulse to that one. The second
    // shake neither joins the camera nor keeps a velocity.
    second->In();
    EXPECT_LT(camera->IndexOf(second), 0);
    EXPECT_EQ(camera->ComponentCount(), 1);
    ExpectNear(shake->velocity, {-2.0f, -2.0f, 0.0f});
    ExpectNear(second->velocity, ZeroVector);
}

TEST_F(CameraShakeTest, PositionIsReadInTheTargetsFrameWhileTheTargetLives) {
    Ref<CameraShake> shake = new CameraShake();
    shake->Force = 6.0f;
    Property target = Property::ForObject(shake).Find(String::Wrap("Target"));
    {
        Ref<Node> node = new Node();
        // The shake's Position is left at its default, so the node's place becomes the source: 2
        // in x gives a push of -2.
        node->world.matrix.SetRow(3, {2.0f, 0.0f, 0.0f});
        target.SetObject(node);
        EXPECT_EQ(target.GetObject(), node.Get());
        shake->In();
        ExpectNear(shake->velocity, {-2.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(shake->GetShakeTarget(), nullptr);
    EXPECT_EQ(target.GetObject(), nullptr);
    // With the node gone, Position is read in the world and falls on the look-at point. The offset
    // is zero, so this second impulse adds nothing and the velocity stays.
    shake->In();
    ExpectNear(shake->velocity, {-2.0f, 0.0f, 0.0f});
}

TEST_F(CameraShakeTest, AnEyeOnItsLookAtTakesTheWholeOffset) {
    // With the eye on the look-at there is no view axis to remove, so z stays in the offset. The
    // squared length is 4 + 9 = 13, and 15 / (2 + 13) = 1 leaves the offset unscaled.
    camera->current.eye = camera->current.lookAt;
    Ref<CameraShake> shake = new CameraShake();
    shake->Force = 15.0f;
    shake->Position = {2.0f, 0.0f, 3.0f};
    shake->In();
    ExpectNear(shake->velocity, {-2.0f, 0.0f, -3.0f});
}

TEST_F(CameraShakeTest, TheShakeMovesTheLookAtAndLeavesWhenStill) {
    Ref<CameraShake> shake = new CameraShake();
    shake->Force = 6.0f;
    shake->Position = {2.0f, 0.0f, 0.0f};
    shake->In();
    EXPECT_TRUE(shake->Direct(camera, false));
    // One step of 16 ms at the starting velocity: -2 * 0.016 = -0.032.
    ExpectNear(shake->Displacement(), {-2.0f * 0.016f, 0.0f, 0.0f});
    ExpectNear(camera->current.lookAt, shake->Displacement());
    // Current and desired look-at move together. If only the current one moved, a director easing
    // toward the desired one would work against the shake.
    ExpectNear(camera->desired.lookAt, shake->Displacement());
    EXPECT_FALSE(shake->Direct(camera, true));

    int frames = 0;
    // The shake leaves the camera by itself, which ends the loop; the count of 2000 stops a shake
    // that never settles from hanging the test.
    while (shake->GetCamera() && frames < 2000) {
        shake->Direct(camera, false);
        ++frames;
    }
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(camera->ComponentCount(), 0);

    // A still shake leaves at once.
    Ref<CameraShake> still = new CameraShake();
    camera->AddComponent(still, true);
    EXPECT_FALSE(still->Direct(camera, false));
    EXPECT_EQ(still->GetCamera(), nullptr);
    EXPECT_EQ(camera->ComponentCount(), 0);
}
