/*
 * Checks how TargetBasedCamera turns keys and pointer moves into a yaw, pitch, distance and target
 * point, and how it reads those back from a camera placed by another director. Input changes the
 * desired values: key rates act over time through Integrate, while a pointer move sets the current
 * values to match at once. The remaining tests cover the links to camera, room and input devices,
 * which must clear when the other side goes away, and access through the class and property
 * tables.
 */
#include <cmath>

#include "DirectorTesting.h"
#include "InputTesting.h"
#include "object/Class.h"
#include "object/Property.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "ui/TargetBasedCamera.h"
#include "ui/ThirdPersonCamera.h"

namespace {

using TargetBasedCameraTest = DirectorTest;

// One key event with the answer expected from the handler and the two rates expected afterwards.
// Each case starts from a zoom rate of 1 and a yaw rate of 5, so a rate the key must not touch
// shows up unchanged.
struct KeyCase {
    int32_t key;
    bool down;
    bool taken;
    float zoomRate;
    float yawRate;
};

}  // namespace

TEST_F(TargetBasedCameraTest, KeysSetTheRatesAndTakeOnlyTheirOwnCodes) {
    // Taken and effective are separate: 233 and 235 down and 234 up are taken yet change neither
    // rate. Key 231 sets the yaw rate to 16384 outright, whereas 232 subtracts from it, 5 - 16384
    // = -16379. Releasing a zoom or turn key zeroes its own rate and leaves the other.
    const KeyCase cases[] = {
        {229, true, true, -0.85f, 5.0f},   {230, true, true, 0.85f, 5.0f},   {231, true, true, 1.0f, 16384.0f},
        {232, true, true, 1.0f, -16379.0f}, {233, true, true, 1.0f, 5.0f},   {235, true, true, 1.0f, 5.0f},
        {236, true, false, 1.0f, 5.0f},    {97, true, false, 1.0f, 5.0f},    {229, false, true, 0.0f, 5.0f},
        {230, false, true, 0.0f, 5.0f},    {231, false, true, 1.0f, 0.0f},   {232, false, true, 1.0f, 0.0f},
        {228, false, false, 1.0f, 5.0f},   {234, false, true, 1.0f, 5.0f},   {97, false, false, 1.0f, 5.0f},
    };
    for (const KeyCase& c : cases) {
        Ref<TargetBasedCamera> director = new TargetBasedCamera();
        director->zoomRate = 1.0f;
        director->yawRate = 5.0f;
        InputHandler* handler = director.Get();
        const int32_t taken = c.down ? handler->KeyDown(c.key, 0) : handler->KeyUp(c.key, 0);
        EXPECT_EQ(taken != 0, c.taken) << c.key << (c.down ? " down" : " up");
        EXPECT_FLOAT_EQ(director->zoomRate, c.zoomRate) << c.key;
        EXPECT_FLOAT_EQ(director->yawRate, c.yawRate) << c.key;
    }

    // The two turning keys against each other.
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    // The order decides the result, because 231 assigns and 232 subtracts: 16384 - 16384 is 0, but
    // in the other order the assignment wipes out the subtraction and 16384 remains.
    director->KeyDown(231);
    director->KeyDown(232);
    EXPECT_FLOAT_EQ(director->yawRate, 0.0f);
    director->KeyDown(232);
    director->KeyDown(231);
    EXPECT_FLOAT_EQ(director->yawRate, 16384.0f);
}

TEST_F(TargetBasedCameraTest, HandleInputJoinsEveryDeviceAndTheCameraKeyLetsThemGo) {
    TestInputServices services;
    InputDevice first;
    InputDevice second;
    services.AddDevice(&first);
    services.AddDevice(&second);
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    EXPECT_TRUE(director->HandleInput(0));
    EXPECT_TRUE(director->IsAttachedTo(&first));
    EXPECT_TRUE(director->IsAttachedTo(&second));
    EXPECT_TRUE(first.OfferKeyDown(229, 0));
    EXPECT_FLOAT_EQ(director->zoomRate, -0.85f);

    // The release is offered to the second device alone, yet the director must leave both.
    EXPECT_TRUE(second.OfferKeyUp(227, 0));
    EXPECT_FALSE(director->IsAttachedTo(&first));
    EXPECT_FALSE(director->IsAttachedTo(&second));
}

TEST_F(TargetBasedCameraTest, PointerMovesTurnPanAndZoomByButton) {
    Ref<Camera> camera = new Camera();
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    camera->AddComponent(director, true);
    ASSERT_EQ(director->GetCamera(), camera.Get());
    // The pointer has moved by 10 to the right and -6 in y since its last place; the three button
    // cases below reuse this one move.
    pointer.previousX = 500;
    pointer.previousY = 300;
    pointer.x = 510;
    pointer.y = 294;

    // Button 0 turns: 10 pixels of 1024 and -6 of 600.
    pointer.flags = 0x1;
    director->MouseMove(0, 0);
    // Both amounts fit 100000 units for a whole screen: 10 / 1024 gives 976.56, cut to 976, and 6
    // / 600 gives 1000. The cast wraps to a signed 16-bit angle, in which 0xE0C0 reads as -8000.
    EXPECT_EQ(director->desiredYaw, static_cast<Angle>(0xE0C0 - 976));
    EXPECT_EQ(director->desiredPitch, static_cast<Angle>(0x1FFF + 1000));
    EXPECT_EQ(director->currentYaw, director->desiredYaw);
    EXPECT_EQ(director->currentPitch, director->desiredPitch);

    // Button 2 pans across the view (an identity view here).
    camera->inverseView = IdentityMatrix;
    pointer.flags = 0x4;
    director->MouseMove(0, 0);
    // The target goes against the pointer in x and with it in y, by about -0.195 and -0.2. The
    // identity view lets these screen amounts appear directly as world x and y.
    ExpectNear(director->desiredTarget, {-10.0f * 20.0f / 1024.0f, -6.0f * 20.0f / 600.0f, 0.0f});
    ExpectNear(director->currentTarget, director->desiredTarget);

    // Button 1 zooms; any distance is taken.
    pointer.flags = 0x2;
    director->SetDistance(0.5f, true);
    director->MouseMove(0, 0);
    // The zoom follows the horizontal move alone and scales the distance: 0.5 times about 0.976
    // gives roughly 0.488. It stays below 1, a limit that holds for the keys but not here.
    EXPECT_FLOAT_EQ(director->desiredDistance, 0.5f * (1.0f - 2.5f * 10.0f / 1024.0f));
    EXPECT_FLOAT_EQ(director->currentDistance, director->desiredDistance);

    // A screen of no size moves nothing.
    ScreenSize = {0, 0};
    pointer.flags = 0x1;
    const Angle yaw = director->desiredYaw;
    director->MouseMove(0, 0);
    EXPECT_EQ(director->desiredYaw, yaw);
}

TEST_F(TargetBasedCameraTest, APanWithoutACameraIsSkipped) {
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    // A pan needs the camera's inverse view to know which way across the screen points in the
    // world. This director was never added to a camera, so the move has to be dropped and not read
    // through a null camera.
    pointer.x = pointer.previousX + 30;
    pointer.flags = 0x4;
    director->MouseMove(0, 0);
    ExpectNear(director->desiredTarget, ZeroVector);
}

TEST_F(TargetBasedCameraTest, TheKeysNeverZoomCloserThanOne) {
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    director->SetDistance(1.01f, false);
    director->zoomRate = -0.85f;
    // The step is in milliseconds. A tenth of a second at -0.85 would bring 1.01 below 1, so the
    // distance stops at 1.
    SetStep(100);
    EXPECT_TRUE(director->Integrate());
    EXPECT_FLOAT_EQ(director->desiredDistance, 1.0f);
    director->zoomRate = 0.0f;
    director->yawRate = 16384.0f;
    director->Integrate();
    // The yaw rate is in angle units per second: 16384 over 0.1 s is 1638.4, cut to 1638.
    EXPECT_EQ(director->desiredYaw, static_cast<Angle>(0xE0C0 + 1638));
    director->yawRate = 0.0f;
    // With both rates at zero there is nothing to integrate, and the false result tells the caller
    // so.
    EXPECT_FALSE(director->Integrate());
}

TEST_F(TargetBasedCameraTest, MatchCameraInvertsTheEyePlacement) {
    struct Case {
        Angle yaw;
        Angle pitch;
        float distance;
        float dolly;
    };
    // The table's sines and cosines step every 16 units: angles on its steps
    // come back within a unit, or two for large yaws (radians convert at
    // 32767 units to the half turn, the table at 32768).
    const Case cases[] = {
        {0, 0x1FF0, 6.75f, 0.0f},
        {12000, 9008, 3.0f, 0.0f},
        {-20000, 0x3000, 20.0f, 0.5f},
        {0x7000, 608, 1.5f, 0.0f},
    };
    for (const Case& c : cases) {
        Ref<Camera> camera = new Camera();
        // The case with a dolly of 0.5 must give back its distance of 20 as well, so matching has
        // to allow for the dolly when it measures the eye.
        camera->current.dolly = c.dolly;
        Ref<ThirdPersonCamera> placer = new ThirdPersonCamera();
        camera->AddComponent(placer, true);
        // Current and desired are set equal so that Direct has nothing to ease and puts the eye
        // exactly where the case says.
        placer->desiredYaw = placer->currentYaw = c.yaw;
        placer->desiredPitch = placer->currentPitch = c.pitch;
        placer->desiredDistance = placer->currentDistance = c.distance;
        placer->desiredTarget = placer->currentTarget = {1.0f, 2.0f, 3.0f};
        placer->Direct(camera, false);

        Ref<TargetBasedCamera> matcher = new TargetBasedCamera();
        matcher->MatchCamera(camera);
        // The difference is cast back to Angle so that it wraps; two yaws on either side of the
        // half turn then differ by a unit or so and not by nearly 65536.
        EXPECT_NEAR(static_cast<Angle>(matcher->currentYaw - c.yaw), 0, std::abs(c.yaw) > 16384 ? 2 : 1) << c.yaw;
        EXPECT_NEAR(matcher->currentPitch, c.pitch, 1) << c.pitch;
        EXPECT_NEAR(matcher->currentDistance, c.distance, 1e-3f * c.distance);
        EXPECT_EQ(matcher->desiredYaw, matcher->currentYaw);
        ExpectNear(matcher->desiredTarget, {1.0f, 2.0f, 3.0f});
    }
}

TEST_F(TargetBasedCameraTest, MatchingAnEyeOnItsLookAtKeepsTheAnglesAndTakesTheDefaultDistance) {
    Ref<Camera> camera = new Camera();
    // Eye and look-at coincide, so there is no direction to take angles from and no length to take
    // a distance from. The angles set below must survive, while the distance of 2 gives way to
    // 6.75.
    camera->current.eye = camera->current.lookAt = {4.0f, 0.0f, 0.0f};
    Ref<ListContainer> room = new ListContainer();
    camera->SetRoom(room);
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    director->desiredYaw = director->currentYaw = 1234;
    director->desiredPitch = director->currentPitch = 2345;
    director->SetDistance(2.0f, true);
    director->MatchCamera(camera);
    EXPECT_FLOAT_EQ(director->currentDistance, 6.75f);
    EXPECT_FLOAT_EQ(director->desiredDistance, 6.75f);
    EXPECT_EQ(director->currentYaw, 1234);
    EXPECT_EQ(director->currentPitch, 2345);
    EXPECT_EQ(director->GetRoom(), room.Get());

    // Straight above the point: the pitch is 0 and the yaw stays.
    camera->current.eye = {4.0f, 3.0f, 0.0f};
    director->MatchCamera(camera);
    // Pitch is measured from the vertical, so straight up is 0. With no horizontal part the yaw is
    // undefined, hence the old 1234 is kept.
    EXPECT_EQ(director->currentPitch, 0);
    EXPECT_EQ(director->currentYaw, 1234);
    // The stored distance is the eye's separation, 3 here, multiplied by the field of view.
    EXPECT_NEAR(director->currentDistance, 3.0f * camera->current.fieldOfView, 1e-5f);
}

TEST_F(TargetBasedCameraTest, ADirectorForgetsItsCameraWhenLetGoAndItsRoomWhenTheWorldGoes) {
    Ref<TargetBasedCamera> director = new TargetBasedCamera();
    {
        Ref<Camera> camera = new Camera();
        camera->AddComponent(director, true);
        Ref<Camera> other = new Camera();
        // Adding the director to a second camera takes it off the first; it belongs to one camera
        // at a time.
        other->AddComponent(director, true);
        EXPECT_EQ(director->GetCamera(), other.Get());
        EXPECT_LT(camera->IndexOf(director), 0);
        // Drops the last reference to the first camera. The second dies at the end of the block,
        // and the director, which outlives both, must then report no camera.
        camera = other;
    }
    EXPECT_EQ(director->GetCamera(), nullptr);

    Ref<Camera> camera = new Camera();
    camera->AddComponent(director, true);
    // Detaching from the director's side has to clear both ends: its own camera and its entry in
    // the camera's component list.
    director->DetachFromCamera();
    EXPECT_EQ(director->GetCamera(), nullptr);
    EXPECT_LT(camera->IndexOf(director), 0);

    {
        Ref<ListContainer> room = new ListContainer();
        director->SetRoom(room);
        Message gone(MessageIds::kWorldGone, nullptr, nullptr);
        director->Receive(&gone);
        EXPECT_EQ(director->GetRoom(), nullptr);
        // Sets the room again after the message cleared it, to test the second way of losing it:
        // the room is destroyed at the end of the block, since the director does not keep it
        // alive.
        director->SetRoom(room);
    }
    EXPECT_EQ(director->GetRoom(), nullptr);
}

TEST_F(TargetBasedCameraTest, ClassesRegisterWithTheirPropertiesAndCopy) {
    Class* tbc = Class::Find(String::Wrap("TargetBasedCamera"), false);
    ASSERT_NE(tbc, nullptr);
    Ref<Object> made = tbc->CreateInstance();
    // This checked cast proves the created type, which the unchecked static_casts below rely on.
    ASSERT_NE(ObjectCast<TargetBasedCamera>(made.Get()), nullptr);
    Property distance = Property::ForObject(made).Find(String::Wrap("Distance"));
    // The Distance property writes the desired distance; the current one is not looked at here.
    distance.SetReal(3.5f);
    EXPECT_FLOAT_EQ(static_cast<TargetBasedCamera*>(made.Get())->desiredDistance, 3.5f);
    Property yaw = Property::ForObject(made).Find(String::Wrap("Yaw"));
    EXPECT_EQ(yaw.GetAngle(), static_cast<Angle>(0xE0C0));

    // GetCopy returns a function, which is then called with the instance. The copy must carry the
    // changed 3.5, so it is made from the instance and not from class defaults.
    Ref<TargetBasedCamera> copy = static_cast<TargetBasedCamera*>(tbc->GetCopy()(made.Get()));
    EXPECT_FLOAT_EQ(copy->desiredDistance, 3.5f);
}
