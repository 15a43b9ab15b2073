/*
 * Steers a camera's target point and distance from touches, and optionally from a pointer near the
 * screen edges. Touch handlers project pixels onto the ground plane z = 0 and change the desired
 * distance and target, or set a pan velocity when momentum is on. Direct then eases the current
 * values toward the desired ones and places the eye. A pinch relies on TouchDown having recorded
 * the starting distance and separation.
 */
#include "ui/ManualCamera.h"

#include <cmath>
#include <cstdlib>

#include "core/CosineTable.h"
#include "core/RayQuery.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Picking.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

// Per frame and unit of u.
constexpr float kPointEasing = 0.275f;
// Scroll speed at the edges, per screen width of depth into the margin.
constexpr float kEdgeScroll = 0.02f;
// A finger that moves less than this many pixels brakes the glide hard.
constexpr int32_t kBrakeTravel = 4;
constexpr float kBrakeDamping = 100.0f;
constexpr float kGlideDamping = 1.25f;

// The distance between two touches, from the integer square.
float Separation(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    // Widened before subtracting, so the difference of two 32-bit coordinates cannot overflow.
    const int64_t dx = static_cast<int64_t>(ax) - bx;
    const int64_t dy = static_cast<int64_t>(ay) - by;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// How far into the margin at either end of a screen side the pointer is,
// scaled into a scroll: negative toward the start.
float EdgeScroll(int32_t at, int32_t size) {
    // The scroll grows with the square of the depth into the margin. On a side of 1000 the margin
    // is 85 pixels: the pointer at 45 is 40 deep and gives -0.032, at 0 it gives about -0.145, and
    // from 85 to 915 nothing.
    const float s = static_cast<float>(size);
    const float p = static_cast<float>(at);
    const float low = ManualCamera::kEdgeMargin * s;
    const float high = (1.0f - ManualCamera::kEdgeMargin) * s;
    if (p < low) {
        return -(low - p) * (low - p) * kEdgeScroll / s;
    }
    if (p > high) {
        return (p - high) * (p - high) * kEdgeScroll / s;
    }
    return 0.0f;
}

}  // namespace

ManualCamera::ManualCamera() : momentumStamp(EngineClock()->realTime) {}

Class* ManualCamera::StaticClass() {
    // Its class record shows only what a plain target-based director has.
    return ClassRecordOf<ManualCamera>("ManualCamera", TargetBasedCamera::StaticClass(), &ManualCamera::Create,
                                       &ManualCamera::CreateCopy);
}

Object* ManualCamera::Create() {
    return new ManualCamera();
}

Object* ManualCamera::CreateCopy(const Object* source) {
    return new ManualCamera(*static_cast<const ManualCamera*>(source));
}

bool ManualCamera::SetTarget(Node* node, bool keep) {
    if (node && !keep) {
        // Only the desired point jumps; Direct eases the current one toward it over the following
        // frames.
        desiredTarget = node->WorldPosition();
    }
    return true;
}

bool ManualCamera::GroundPoint(int32_t x, int32_t y, Vector& point) {
    PickView* view = ScreenView();
    if (!view) {
        return false;
    }
    RayQuery ray;
    view->ScreenToRay(x, y, ray);
    // A level ray never meets the ground, and a nearly level one can overflow the quotient, which
    // the finite check catches.
    if (ray.direction.z == 0.0f || !std::isfinite(ray.origin.z / ray.direction.z)) {
        return false;
    }
    // With origin z 10 and direction z -0.5 the quotient is -20, so the point lies 20 directions
    // along the ray, at z = 0.
    point = ray.origin - ray.direction * (ray.origin.z / ray.direction.z);
    return true;
}

// Touches.

int32_t ManualCamera::TouchDown(TouchPoint*, int32_t index, InputDevice* device) {
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    if (index != 1 || !screen) {
        return 1;
    }
    const TouchPoint* first = screen->Touch(0);
    const TouchPoint* second = screen->Touch(1);
    if (first && second) {
        // Both values stay fixed during the pinch, so each move computes the distance from the
        // start and rounding does not build up.
        pinchDistance = desiredDistance;
        pinchSeparation = Separation(first->x, first->y, second->x, second->y);
    }
    return 1;
}

int32_t ManualCamera::TouchMove(TouchPoint* touch, int32_t x, int32_t y, int32_t index, InputDevice* device) {
    if (!touch) {
        return 1;
    }
    TouchScreen* screen = ObjectCast<TouchScreen>(device);
    const int32_t touches = screen ? screen->TouchCount() : 1;
    if (screen && touches == 2 && (index == 0 || index == 1)) {
        if (const TouchPoint* other = screen->Touch(1 - index)) {
            Pinch(x, y, index, *other);
        }
    }
    // Runs after a pinch as well, so two fingers can zoom and pan in one gesture.
    Drag(*touch, x, y, touches);
    return 1;
}

int32_t ManualCamera::TouchUp(TouchPoint*, int32_t, InputDevice*) {
    return 1;
}

void ManualCamera::Pinch(int32_t x, int32_t y, int32_t, const TouchPoint& other) {
    const float separation = Separation(other.x, other.y, x, y);
    // Fingers on one spot (now or when the pinch began) give no ratio.
    if (separation == 0.0f || pinchSeparation == 0.0f) {
        return;
    }
    Vector ground = ZeroVector;
    if (!GroundPoint((other.x + x) >> 1, (other.y + y) >> 1, ground)) {
        return;
    }
    const float before = desiredDistance;
    // Spreading the fingers from 100 to 200 pixels halves a starting distance of 10 to 5.
    const float after = SetDistance(pinchDistance * pinchSeparation / separation, true);
    if (before == 0.0f) {
        return;
    }
    // The target moves toward the point between the fingers by the share of distance lost since
    // the previous move: from 8 to 6 it covers a quarter of the way. If SetDistance returns the
    // old distance, the factor is 0 and the target is not shifted.
    SetTargetPoint(desiredTarget + (ground - desiredTarget) * (1.0f - after / before), true);
}

void ManualCamera::Drag(const TouchPoint& from, int32_t x, int32_t y, int32_t touches) {
    Vector q0 = ZeroVector;
    Vector q1 = ZeroVector;
    if (!GroundPoint(from.x, from.y, q0) || !GroundPoint(x, y, q1)) {
        return;
    }
    // Each finger sends its own moves, so each contributes a share: two fingers dragging 10 units
    // together add 5 apiece.
    const float n = static_cast<float>(touches > 0 ? touches : 1);
    if (!momentum) {
        SetTargetPoint(desiredTarget + (q0 - q1) * (1.0f / n), true);
        return;
    }
    const Clock* clock = EngineClock();
    const Vector v = (q0 - q1) * (clock->stepsPerSecond / n);
    // Moves arriving at the same clock time add up, as two fingers do; the first move at a new
    // time replaces the old velocity.
    if (clock->realTime == momentumStamp) {
        panVelocity = panVelocity + v;
    } else {
        panVelocity = v;
        momentumStamp = clock->realTime;
    }
    // Sum of both axes in pixels: a move of 2 and 1 brakes, a move of 3 and 1 glides.
    const int32_t travel = std::abs(from.x - x) + std::abs(from.y - y);
    panDamping = travel < kBrakeTravel ? kBrakeDamping : kGlideDamping;
}

// Directing.

bool ManualCamera::Direct(Camera* on, bool superseded) {
    if (superseded || !on) {
        return false;
    }
    const float u = EaseStep();
    HandRoomTo(on);
    if (momentum) {
        Integrate();
    }
    EasePitch(on, u);
    // Distance closes half as much of its gap as u alone would: with u at 1, going from 10 to 20
    // reaches 15.
    currentDistance += (desiredDistance - currentDistance) * u * 0.5f;
    currentYaw = static_cast<Angle>(currentYaw + Units(static_cast<float>(Turn(currentYaw, desiredYaw)) * u));
    if (edgeScroll) {
        // Comes before the target is eased, so a scroll already takes effect in this frame.
        ScrollAtEdges();
    }
    currentTarget = currentTarget + (desiredTarget - currentTarget) * (kPointEasing * u);
    PlaceEye(on);
    return true;
}

void ManualCamera::ScrollAtEdges() {
    Mouse* pointer = CurrentPointerDevice();
    const int32_t w = ScreenSize.width;
    const int32_t h = ScreenSize.height;
    // Zero sizes are turned away here because EdgeScroll divides by the size.
    if (!pointer || w <= 0 || h <= 0) {
        return;
    }
    const float sx = EdgeScroll(pointer->x, w);
    const float sy = EdgeScroll(pointer->y, h);
    if (sx == 0.0f && sy == 0.0f) {
        return;
    }
    // One pixel back inward on each axis that scrolled.
    const int32_t x = pointer->x + (sx < 0.0f ? 1 : sx > 0.0f ? -1 : 0);
    const int32_t y = pointer->y + (sy < 0.0f ? 1 : sy > 0.0f ? -1 : 0);
    // The nudge takes the pointer out of the margin step by step, so scrolling fades unless the
    // user keeps pushing outward.
    pointer->SetPointerPosition(x, y);
    const float sinYaw = TableSin(currentYaw);
    const float cosYaw = TableCos(currentYaw);
    desiredTarget.x += sy * sinYaw + sx * cosYaw;
    desiredTarget.z += sx * sinYaw - sy * cosYaw;
}
