#include "ui/TargetBasedCamera.h"

#include <algorithm>
#include <cmath>

#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "ui/Mouse.h"

namespace {

constexpr float kZoomKeyRate = 0.85f;
constexpr float kYawKeyRate = 16384.0f;
// The keys never zoom in closer than this.
constexpr float kNearestKeyDistance = 1.0f;
// Angle units per screen width (or height) of pointer travel.
constexpr int64_t kPointerTurn = 100000;
// World units per screen width of a pan, and the zoom per screen width.
constexpr float kPointerPan = 20.0f;
constexpr float kPointerZoom = 2.5f;
// Closer to the vertical than this the pitch is held.
constexpr int32_t kPolePitch = 16;
// An eye this close to its look-at point has no direction to match.
constexpr float kNoDistance = 5e-8f;
// Table sines smaller than this are roundings of 0.
constexpr float kTableZero = 1e-6f;

// The keys of mouse buttons 0 to 2, which the director takes.
bool IsMouseButton(int32_t key) {
    return key >= KeyCode::kMouseButton && key < KeyCode::kMouseButton + 3;
}

}  // namespace

TargetBasedCamera::TargetBasedCamera(const TargetBasedCamera& other)
    : Cinematographer(other),
      InputHandler(),
      currentYaw(other.currentYaw),
      currentPitch(other.currentPitch),
      currentDistance(other.currentDistance),
      currentTarget(other.currentTarget),
      desiredYaw(other.desiredYaw),
      desiredPitch(other.desiredPitch),
      desiredDistance(other.desiredDistance),
      desiredTarget(other.desiredTarget),
      yawRate(other.yawRate),
      zoomRate(other.zoomRate),
      panVelocity(other.panVelocity),
      panDamping(other.panDamping) {
    room.Set(other.room.Get());
}

Class* TargetBasedCamera::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TargetBasedCamera", sizeof(TargetBasedCamera), Cinematographer::StaticClass(),
                        &TargetBasedCamera::Create, &TargetBasedCamera::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Distance", T::kReal, 0, MemberOffset(&TargetBasedCamera::desiredDistance), &record);
        new PropertyInfo("Yaw", T::kAngle, 0, MemberOffset(&TargetBasedCamera::desiredYaw), &record);
        new PropertyInfo("Pitch", T::kAngle, 0, MemberOffset(&TargetBasedCamera::desiredPitch), &record);
    }
    return &record;
}

Object* TargetBasedCamera::Create() {
    return new TargetBasedCamera();
}

Object* TargetBasedCamera::CreateCopy(const Object* source) {
    return new TargetBasedCamera(*static_cast<const TargetBasedCamera*>(source));
}

int32_t TargetBasedCamera::Units(float value) {
    return PixelOf(value);
}

float TargetBasedCamera::EaseStep() {
    return static_cast<float>(EngineClock()->TimeStep) * 0.00675f;
}

// The camera.

bool TargetBasedCamera::Attach(Compound* owner) {
    camera.Attach(this, owner);
    return true;
}

void TargetBasedCamera::Detach(Compound* owner) {
    camera.Detach(owner);
    Cinematographer::Detach(owner);
}

void TargetBasedCamera::DetachFromCamera() {
    camera.Leave(this);
}

int32_t TargetBasedCamera::Receive(Message* message) {
    if (message && message->id == MessageIds::kWorldGone) {
        room.Set(nullptr);
    }
    return 0;
}

bool TargetBasedCamera::HandleInput(int32_t mode) {
    AttachToAll(mode);
    return true;
}

bool TargetBasedCamera::Direct(Camera*, bool superseded) {
    if (superseded) {
        return false;
    }
    return Integrate();
}

bool TargetBasedCamera::Integrate() {
    const float dt = EngineClock()->stepSeconds;
    bool moved = false;
    if (yawRate != 0.0f || zoomRate != 0.0f) {
        desiredDistance = std::max(kNearestKeyDistance, (1.0f + zoomRate * dt) * desiredDistance);
        desiredYaw = static_cast<Angle>(desiredYaw + Units(yawRate * dt));
        moved = true;
    }
    if (panVelocity.x != 0.0f || panVelocity.y != 0.0f || panVelocity.z != 0.0f) {
        SetTargetPoint(currentTarget + panVelocity * dt, true);
        panVelocity = panVelocity * std::max(0.0f, 1.0f - dt * panDamping);
        moved = true;
    }
    return moved;
}

void TargetBasedCamera::SetTargetPoint(const Vector& point, bool immediate) {
    desiredTarget = point;
    if (immediate) {
        currentTarget = point;
    }
}

float TargetBasedCamera::SetDistance(float distance, bool immediate) {
    desiredDistance = distance;
    if (immediate) {
        currentDistance = distance;
    }
    return distance;
}

void TargetBasedCamera::Snap() {
    currentYaw = desiredYaw;
    currentPitch = desiredPitch;
    currentDistance = desiredDistance;
    currentTarget = desiredTarget;
}

void TargetBasedCamera::MatchCamera(Camera* from) {
    if (!from) {
        return;
    }
    const CameraState& state = from->current;
    const float f = state.fieldOfView;
    const float spread = 1.0f + f * state.dolly;
    desiredTarget = currentTarget = state.lookAt;
    const float a = (state.eye.x - state.lookAt.x) * f / spread;
    const float b = (state.eye.y - state.lookAt.y) * f;
    const float c = -(state.eye.z - state.lookAt.z) * f / spread;
    const float distance = std::sqrt(a * a + b * b + c * c);
    // An eye on its look-at point (or a view that is not a number) has no
    // direction: the yaw and pitch stay and the distance is the default.
    if (!(distance >= kNoDistance)) {
        desiredDistance = currentDistance = kDefaultDistance;
    } else {
        desiredDistance = currentDistance = distance;
        // Rounding may carry the ratio a hair past 1.
        const float cosine = std::min(1.0f, std::max(-1.0f, b / distance));
        const Angle pitch = RadiansToAngle(std::acos(cosine));
        desiredPitch = currentPitch = pitch;
        const float sine = TableSin(pitch);
        // Straight above or below the point every yaw looks the same. The
        // table's sine there is not quite 0 (a rounding of it, of either
        // sign), and dividing by it would turn the yaw half round.
        if (std::fabs(sine) > kTableZero) {
            const Angle yaw = RadiansToAngle(std::atan2((a / distance) / sine, (c / distance) / sine));
            desiredYaw = currentYaw = yaw;
        }
    }
    if (!room.Get()) {
        room.Set(from->GetRoom());
    }
}

// Input.

int32_t TargetBasedCamera::KeyDown(int32_t key, int32_t) {
    return KeyDown(key) ? 1 : 0;
}

int32_t TargetBasedCamera::KeyUp(int32_t key, int32_t) {
    return KeyUp(key) ? 1 : 0;
}

int32_t TargetBasedCamera::MouseMove(int32_t, int32_t) {
    return MouseMove() ? 1 : 0;
}

void TargetBasedCamera::CancelHeld(InputDevice*) {
    yawRate = 0.0f;
    zoomRate = 0.0f;
    panVelocity = ZeroVector;
}

bool TargetBasedCamera::KeyDown(int32_t key) {
    if (IsMouseButton(key)) {
        return true;
    }
    // Codes 231 and 232 are the arrows that turn the view one way and the
    // other; 232 pressed while 231 is held cancels it out.
    switch (key) {
        case KeyCode::kUp:
            zoomRate = -kZoomKeyRate;
            return true;
        case KeyCode::kDown:
            zoomRate = kZoomKeyRate;
            return true;
        case 231:
            yawRate = kYawKeyRate;
            return true;
        case 232:
            yawRate -= kYawKeyRate;
            return true;
        default:
            return false;
    }
}

bool TargetBasedCamera::KeyUp(int32_t key) {
    if (IsMouseButton(key)) {
        return true;
    }
    switch (key) {
        case KeyCode::kCamera:
            DetachFromAll(kRequest);
            return true;
        case KeyCode::kUp:
        case KeyCode::kDown:
            zoomRate = 0.0f;
            return true;
        case 231:
        case 232:
            yawRate = 0.0f;
            return true;
        default:
            return false;
    }
}

bool TargetBasedCamera::MouseMove() {
    const Mouse* pointer = CurrentPointerDevice();
    const int32_t w = ScreenSize.width;
    const int32_t h = ScreenSize.height;
    // A screen of no size gives the pointer nothing to measure by.
    if (!pointer || w <= 0 || h <= 0) {
        return true;
    }
    const int32_t dx = pointer->x - pointer->previousX;
    const int32_t dy = pointer->y - pointer->previousY;
    if (pointer->IsHeld(0)) {
        desiredYaw = static_cast<Angle>(desiredYaw - static_cast<int32_t>(dx * kPointerTurn / w));
        desiredPitch = static_cast<Angle>(desiredPitch - static_cast<int32_t>(dy * kPointerTurn / h));
    } else if (pointer->IsHeld(2)) {
        // Without a camera there is no view to pan across.
        if (Camera* on = camera.Get()) {
            const Vector offset = {-static_cast<float>(dx) * kPointerPan / static_cast<float>(w),
                                   static_cast<float>(dy) * kPointerPan / static_cast<float>(h), 0.0f};
            Vector across = ZeroVector;
            on->InverseView().Rotate(offset, across);
            SetTargetPoint(desiredTarget + across, false);
        }
    } else if (pointer->IsHeld(1)) {
        desiredDistance *= 1.0f - kPointerZoom * static_cast<float>(dx) / static_cast<float>(w);
    }
    // Only the jump to the desired view: a descendant's Snap would direct a
    // frame as well.
    TargetBasedCamera::Snap();
    return true;
}

// The eye, shared by the descendants.

void TargetBasedCamera::EasePitch(Camera* on, float u) {
    const Angle previous = currentPitch;
    const Angle p = static_cast<Angle>(currentPitch + Units(static_cast<float>(desiredPitch - currentPitch) * u));
    bool upsideDown = false;
    if (std::abs(static_cast<int32_t>(p)) > kPolePitch) {
        currentPitch = p;
        upsideDown = p < 0;
    } else if (previous > 0) {
        currentPitch = kPolePitch;
    } else {
        currentPitch = -kPolePitch;
        upsideDown = true;
    }
    if (on) {
        on->current.upsideDown = upsideDown ? 1 : 0;
    }
}

void TargetBasedCamera::PlaceEye(Camera* on) const {
    if (!on) {
        return;
    }
    const float f = on->current.fieldOfView;
    const float spread = 1.0f + f * on->current.dolly;
    const float sinPitch = TableSin(currentPitch);
    const float cosPitch = TableCos(currentPitch);
    const float sinYaw = TableSin(currentYaw);
    const float cosYaw = TableCos(currentYaw);
    const float reach = currentDistance / f;
    const Vector offset = {spread * sinPitch * sinYaw, cosPitch, -spread * sinPitch * cosYaw};
    const Vector eye = currentTarget + offset * reach;
    on->desired.lookAt = on->current.lookAt = currentTarget;
    on->desired.eye = on->current.eye = eye;
}

Container* TargetBasedCamera::NearestContainer(Node* from) {
    while (from && !from->IsA(Container::StaticClass())) {
        from = from->GetParent();
    }
    return static_cast<Container*>(from);
}

void TargetBasedCamera::HandRoomTo(Camera* on) const {
    if (on && room.Get()) {
        on->SetRoom(NearestContainer(room.Get()));
    }
}
