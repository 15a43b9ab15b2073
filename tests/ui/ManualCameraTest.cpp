/*
 * Checks a hand-steered camera director and some of its sibling directors by feeding in touches,
 * pointer positions and clock steps, then reading the director's fields back. Touches change
 * desired values at once, while Direct() runs one frame and eases the current values toward them.
 * The pointer, the screen view and the step length come from the base fixture, so a test changes
 * those shared objects and then calls the director. Distances on the ground follow the stub view,
 * where 100 pixels make one unit.
 */
#include <cmath>

#include "DirectorTesting.h"
#include "geometry/Curve.h"
#include "object/Class.h"
#include "physics/Joints.h"
#include "physics/RigidBody.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "ui/CurveCam.h"
#include "ui/ManualCamera.h"
#include "ui/OrbitCam.h"

namespace {

// A manual director on a camera of its own, and two touches on the pointer.
class ManualCameraTest : public DirectorTest {
protected:
    // The base has to run first, since the pointer and view used by the helpers belong to it. The
    // director is attached last, when the camera exists.
    void SetUp() override {
        DirectorTest::SetUp();
        camera = new Camera();
        director = new ManualCamera();
        camera->AddComponent(director, true);
    }

    // Puts a finger down at the pixel as touch index.
    void Down(int32_t index, int32_t x, int32_t y) {
        // The position is stored before the event, so the director finds the finger already in
        // place. The count becomes index + 1, so fingers must go down in index order, 0 before 1.
        pointer.touches[index].x = x;
        pointer.touches[index].y = y;
        pointer.touchCount = index + 1;
        director->TouchDown(&pointer.touches[index], index, &pointer);
    }
    // Moves touch index to the pixel, as the device does: the event first.
    void Move(int32_t index, int32_t x, int32_t y) {
        TouchPoint& touch = pointer.touches[index];
        // The touch still holds the old pixel during the call, and the drag is the difference
        // between it and x, y. Storing the new pixel first would make every drag zero.
        director->TouchMove(&touch, x, y, index, &pointer);
        touch.x = x;
        touch.y = y;
    }

    Ref<Camera> camera;
    Ref<ManualCamera> director;
};

}  // namespace

TEST_F(ManualCameraTest, RegistersUnderTargetBasedCameraWithItsProperties) {
    Class* record = Class::Find(String::Wrap("ManualCamera"), false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetParent(), TargetBasedCamera::StaticClass());
    // Equal counts mean the class lists no children beyond its parent's, so the three fields set
    // below are checked on a copy directly.
    EXPECT_EQ(record->ChildCount(), TargetBasedCamera::StaticClass()->ChildCount());
    director->momentum = 1;
    director->edgeScroll = 1;
    director->pinchDistance = 2.0f;
    Ref<ManualCamera> copy = static_cast<ManualCamera*>(record->GetCopy()(director.Get()));
    EXPECT_EQ(copy->momentum, 1);
    EXPECT_EQ(copy->edgeScroll, 1);
    EXPECT_FLOAT_EQ(copy->pinchDistance, 2.0f);
    // The settings are carried over but the attachment is not: the source sits on a camera, the
    // copy on none.
    EXPECT_EQ(copy->GetCamera(), nullptr);
    for (const char* name : {"CameraLock", "CameraShake", "ThirdPersonCamera", "OrbitCam", "CurveCam"}) {
        const Class* found = Class::Find(String::Wrap(name), false);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_TRUE(found->IsA(Cinematographer::StaticClass())) << name;
        EXPECT_NE(found->GetCopy(), nullptr) << name;
    }
    EXPECT_EQ(OrbitCam::StaticClass()->GetParent(), ThirdPersonCamera::StaticClass());
}

TEST_F(ManualCameraTest, SetTargetOnlyMovesThePoint) {
    Ref<Node> node = new Node();
    // Row 3 of the world matrix is the node's position, which SetTarget reads as the point to look
    // at.
    node->world.matrix.SetRow(3, {4.0f, 0.0f, 2.0f});
    // With true as the second argument the call still succeeds but leaves the point where it was;
    // with false the point jumps to the node.
    EXPECT_TRUE(director->SetTarget(node, true));
    ExpectNear(director->desiredTarget, ZeroVector);
    EXPECT_TRUE(director->SetTarget(node, false));
    ExpectNear(director->desiredTarget, {4.0f, 0.0f, 2.0f});
    // The node is used for its position and then let go: it is not kept as a target, and the
    // director is not among the node's children.
    EXPECT_EQ(director->GetTarget(), nullptr);
    EXPECT_LT(node->IndexOf(director), 0);
}

TEST_F(ManualCameraTest, APinchToTwiceTheSeparationHalvesTheDistanceAndPullsTheTargetHalfway) {
    Down(0, 100, 100);
    Down(1, 200, 100);
    EXPECT_FLOAT_EQ(director->pinchSeparation, 100.0f);
    // The second finger's landing records both the separation and the distance at that moment, and
    // later moves are measured against this pair.
    EXPECT_FLOAT_EQ(director->pinchDistance, 6.75f);
    Move(1, 300, 100);
    // The distance scales by old over new separation: 6.75 * 100 / 200 = 3.375. The current
    // distance follows at once, without easing.
    EXPECT_FLOAT_EQ(director->desiredDistance, 3.375f);
    EXPECT_FLOAT_EQ(director->currentDistance, 3.375f);
    // Halfway to the ground under (200, 100), then the moving finger's drag
    // counts half: (2, 1, 0) / 2 + ((2, 1, 0) - (3, 1, 0)) / 2.
    ExpectNear(director->desiredTarget, {0.5f, 0.5f, 0.0f});
    ExpectNear(director->currentTarget, director->desiredTarget);
}

TEST_F(ManualCameraTest, DragsMoveTheTargetByTheGroundDistanceSharedAmongTheFingers) {
    Down(0, 100, 100);
    Move(0, 150, 120);
    // The ground is to stay under the finger, so the target moves against the drag: (1, 1, 0) -
    // (1.5, 1.2, 0) = (-0.5, -0.2, 0).
    ExpectNear(director->desiredTarget, {-0.5f, -0.2f, 0.0f});

    // Two fingers keeping their separation: no zoom, each move counts half.
    director->SetTargetPoint(ZeroVector, true);
    // The first finger is put back by writing its fields, not through Move(), which would drag the
    // target again.
    pointer.touches[0].x = 100;
    pointer.touches[0].y = 100;
    Down(1, 300, 100);
    // The fingers go from (100, 100) and (300, 100) to (300, 300) and (300, 100), 200 pixels apart
    // both times. The drag is (1, 1, 0) - (3, 3, 0), and half of it is (-1, -1, 0).
    Move(0, 300, 300);
    EXPECT_FLOAT_EQ(director->desiredDistance, 6.75f);
    ExpectNear(director->desiredTarget, {-1.0f, -1.0f, 0.0f}, 1e-4f);
}

TEST_F(ManualCameraTest, WithMomentumASwipeSetsAGlideAndASmallMoveBrakes) {
    director->momentum = 1;
    // A 20 millisecond step means 50 steps a second, the factor that turns a move's ground
    // distance into a velocity below.
    SetStep(20);
    EngineClock()->realTime += 100;
    Down(0, 100, 100);
    Move(0, 120, 100);
    // 20 pixels are 0.2 units, so the velocity is -0.2 * 50 = -10 units a second. The target
    // itself stays put, because with momentum on a drag feeds the velocity instead.
    ExpectNear(director->panVelocity, {-0.2f * 50.0f, 0.0f, 0.0f}, 1e-3f);
    EXPECT_FLOAT_EQ(director->panDamping, 1.25f);
    EXPECT_EQ(director->momentumStamp, EngineClock()->realTime);
    ExpectNear(director->desiredTarget, ZeroVector);

    // A second move in the same tick adds to it; a small one brakes.
    Move(0, 123, 100);
    // The clock has not moved since the first swipe, so the 3 pixels join the 20: -(0.2 + 0.03) *
    // 50 = -11.5.
    ExpectNear(director->panVelocity, {-0.23f * 50.0f, 0.0f, 0.0f}, 1e-3f);
    EXPECT_FLOAT_EQ(director->panDamping, 100.0f);

    // A braked glide stops within a frame of 10 milliseconds.
    SetStep(10);
    // Damping of 100 over 0.01 seconds makes 1, the whole of the velocity, so nothing is left
    // after this one frame.
    director->Direct(camera, false);
    ExpectNear(director->panVelocity, ZeroVector);
}

TEST_F(ManualCameraTest, RaysAlongTheGroundAndFingersOnOneSpotAreSkipped) {
    Down(0, 100, 100);
    Down(1, 100, 100);
    EXPECT_FLOAT_EQ(director->pinchSeparation, 0.0f);
    // The recorded separation is 0, which gives no usable ratio for a zoom, so the distance stays
    // at 6.75. The drag still counts half: ((1, 1, 0) - (2, 1, 0)) / 2.
    Move(1, 200, 100);
    EXPECT_FLOAT_EQ(director->desiredDistance, 6.75f);
    ExpectNear(director->desiredTarget, {-0.5f, 0.0f, 0.0f});

    director->SetTargetPoint(ZeroVector, true);
    // In a flat view the rays miss the ground, so there is no point to drag from or to zoom
    // toward, although the separation does change in these moves.
    view.flat = true;
    Move(1, 300, 100);
    Move(1, 300, 300);
    ExpectNear(director->desiredTarget, ZeroVector);
    EXPECT_FLOAT_EQ(director->desiredDistance, 6.75f);

    // Without a screen view nothing moves either.
    view.flat = false;
    ScreenView() = nullptr;
    Move(0, 500, 100);
    ExpectNear(director->desiredTarget, ZeroVector);
}

TEST_F(ManualCameraTest, ThePointerNearAnEdgeScrollsAlongTheViewsRight) {
    director->edgeScroll = 1;
    // At yaw 0 the view's right lies along x, which is why a scroll to the side shows up in x and
    // leaves z alone.
    director->currentYaw = director->desiredYaw = 0;
    director->SetTargetPoint(ZeroVector, true);
    pointer.x = 10;
    pointer.y = 300;
    director->Direct(camera, false);
    // About -0.116, negative because the pointer is near the left edge.
    const float expected = -(77.04f * 77.04f) * 0.02f / 1024.0f;
    EXPECT_NEAR(director->desiredTarget.x, expected, 1e-4f);
    EXPECT_NEAR(director->desiredTarget.z, 0.0f, 1e-6f);
    // The pointer is also pushed one pixel back from the edge, 10 to 11, and the axis that did not
    // scroll keeps its value.
    EXPECT_EQ(pointer.pointerX, 11);
    EXPECT_EQ(pointer.pointerY, 300);

    // The bottom right corner scrolls on both axes and steps back on both.
    director->SetTargetPoint(ZeroVector, true);
    pointer.x = 1020;
    pointer.y = 595;
    director->Direct(camera, false);
    EXPECT_GT(director->desiredTarget.x, 0.0f);
    EXPECT_LT(director->desiredTarget.z, 0.0f);
    EXPECT_EQ(pointer.pointerX, 1019);
    EXPECT_EQ(pointer.pointerY, 594);

    // Away from the edges, or on a screen of no size, nothing scrolls.
    director->SetTargetPoint(ZeroVector, true);
    pointer.x = 500;
    pointer.y = 300;
    director->Direct(camera, false);
    ScreenSize = {0, 0};
    // Pixel 0 would count as the left edge on a real screen, so here it is the zero size alone
    // that stops the scroll.
    pointer.x = 0;
    director->Direct(camera, false);
    ExpectNear(director->desiredTarget, ZeroVector);
}

TEST_F(ManualCameraTest, DirectingEasesAndHandsTheRoomToTheCamera) {
    Ref<ListContainer> room = new ListContainer();
    Ref<Node> inside = new Node();
    inside->MoveUnder(room);
    // The director is given a node inside the room, and the camera ends up with the container that
    // holds that node, not with the node.
    director->SetRoom(inside);
    director->desiredYaw = 1000;
    director->currentYaw = 0;
    director->desiredTarget = {1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(director->Direct(camera, false));
    EXPECT_EQ(camera->GetRoom(), room.Get());
    // One frame covers a share of the remaining gap: 1000 * U() of the yaw, truncated to an Angle,
    // and 0.275 * U() of the one-unit gap in the target.
    EXPECT_EQ(director->currentYaw, static_cast<Angle>(1000.0f * U()));
    EXPECT_NEAR(director->currentTarget.x, 0.275f * U(), 1e-6f);
    // A superseded director reports false, so the caller can tell that it did not steer the
    // camera.
    EXPECT_FALSE(director->Direct(camera, true));
}

TEST_F(ManualCameraTest, AnOrbitTurns160OnASixteenMillisecondTickEvenWhenSuperseded) {
    Ref<OrbitCam> orbit = new OrbitCam();
    camera->AddComponent(orbit, true);
    const Angle yaw = orbit->desiredYaw;
    orbit->Direct(camera, true);
    // The sum is narrowed to Angle like the field itself, so the comparison also holds where the
    // angle wraps round.
    EXPECT_EQ(orbit->desiredYaw, static_cast<Angle>(yaw + 160));
    orbit->Direct(camera, false);
    EXPECT_EQ(orbit->desiredYaw, static_cast<Angle>(yaw + 320));
}

TEST_F(ManualCameraTest, ACurveCamTurnsTowardTheCurvesSideByAtMost2000UAFrame) {
    Ref<Node> frame = new Node();
    Ref<Node> target = new Node();
    // The target stands half a unit beside a straight curve along z, nearest to its first point.
    target->world.matrix.SetRow(3, {0.5f, 0.0f, 0.0f});
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition | Curve::kTangents);
    curve->Resize(2, Curve::ValueSize(curve->Channels()));
    curve->SetPoint(0, {0.0f, 0.0f, 0.0f});
    curve->SetPoint(1, {0.0f, 0.0f, 10.0f});
    curve->SmoothTangents();
    Ref<CurveConstraint> held = new CurveConstraint();
    held->SetCurve(target, frame, curve);
    Ref<RigidBody> body = new RigidBody();
    // The curve is found by way of the target: its physics body, then that body's constraints,
    // then the constraint's curve.
    target->physics = body.Get();
    body->constraints.Append(held.Get());

    Ref<CurveCam> cam = new CurveCam();
    camera->AddComponent(cam, true);
    cam->SetTarget(target, false);
    Vector point = ZeroVector;
    Vector tangent = ZeroVector;
    float t = 0.0f;
    // The expected yaw is worked out here independently: the tangent nearest to the target is
    // crossed with the up vector, and the resulting side direction becomes a heading.
    curve->ClosestPoint({0.5f, 0.0f, 0.0f}, point, tangent, t);
    Vector side = ZeroVector;
    UpVector.Cross(tangent, side);
    side.Normalise();
    const Angle aim = static_cast<Angle>(-RadiansToAngle(std::atan2(side.x, side.z)));

    const int32_t start = std::abs(static_cast<Angle>(aim - cam->currentYaw));
    for (int frames = 0; frames < 200; ++frames) {
        const Angle before = cam->currentYaw;
        cam->Direct(camera, false);
        // Casting the difference to Angle gives the shorter way round, with its sign, so a heading
        // across the wrap is not taken for nearly a full turn.
        const int32_t wanted = static_cast<Angle>(aim - before);
        const int32_t limit = static_cast<int32_t>(2000 * U());
        const int32_t turned = static_cast<Angle>(cam->desiredYaw - before);
        EXPECT_LE(std::abs(turned), limit);
        // A turn must go the same way as the remaining difference; standing still is allowed too.
        EXPECT_TRUE((turned >= 0) == (wanted >= 0) || turned == 0);
    }
    // Arrival is not required, just more than 500 units of progress over the 200 frames.
    EXPECT_LT(std::abs(static_cast<Angle>(aim - cam->currentYaw)), start - 500);

    // Target, body and constraint refer to one another, so the links are undone by hand before the
    // locals are destroyed in reverse order.
    target->physics = nullptr;
    body->constraints.Clear();
    cam->SetTarget(nullptr, false);
}
