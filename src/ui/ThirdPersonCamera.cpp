/*
 * Steers a camera so that it follows a node. Direct lets the base class apply the key rates and
 * the pan, then Follow eases pitch, distance, yaw and target point and places the eye from the
 * results. SetTarget also makes the director a component of the node, and ParentChanged carries
 * its points and yaw over when a transfer matrix is given. A pan goes through SetTargetPoint too
 * and so sets kPointSet; from then on the node still decides the room, but not the point or the
 * chase yaw.
 */
#include "ui/ThirdPersonCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace {

PropertyInfo* targetInfo = nullptr;

// The easing of the target point, and the cap it speeds up to when the
// point lags far behind.
constexpr float kPointEasing = 0.275f;
constexpr float kPointCap = 0.45f;
constexpr float kLagBeforeSpeedUp = 0.25f;
// Behind the Target: half a turn as the angles count it.
constexpr int32_t kHalfTurn = 0x7FFF;

}  // namespace

ThirdPersonCamera::ThirdPersonCamera(const ThirdPersonCamera& other)
    : TargetBasedCamera(other), LookAhead(other.LookAhead), followFlags(other.followFlags) {
    target.Set(other.target.Get());
}

Class* ThirdPersonCamera::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ThirdPersonCamera", sizeof(ThirdPersonCamera), TargetBasedCamera::StaticClass(),
                        &ThirdPersonCamera::Create, &ThirdPersonCamera::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("LookAhead", T::kVector, 0, MemberOffset(&ThirdPersonCamera::LookAhead), &record);
        targetInfo = new PropertyInfo("Target", T::kObject,
                                      F::kBackReference | F::kElsewhere | F::kSetter | F::kGetter | F::kElementwise,
                                      0, &record, Node::StaticClass());
        // The 1 is a bit index: bit 1 of followFlags is the mask 0x2, kChaseCam.
        new PropertyInfo("ChaseCam", T::kBit + 1, 0, MemberOffset(&ThirdPersonCamera::followFlags), &record);
    }
    return &record;
}

Object* ThirdPersonCamera::Create() {
    return new ThirdPersonCamera();
}

Object* ThirdPersonCamera::CreateCopy(const Object* source) {
    return new ThirdPersonCamera(*static_cast<const ThirdPersonCamera*>(source));
}

void ThirdPersonCamera::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(targetInfo)) {
        Object* given = nullptr;
        std::memcpy(&given, value, sizeof(given));
        SetTarget(ObjectCast<Node>(given), false);
        return;
    }
    TargetBasedCamera::SetProperty(handle, value);
}

intptr_t ThirdPersonCamera::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(targetInfo)) {
        // Cast to Object* first, because SetProperty reads the pointer back as an Object*.
        return reinterpret_cast<intptr_t>(static_cast<Object*>(target.Get()));
    }
    return TargetBasedCamera::GetProperty(handle, word);
}

Node* ThirdPersonCamera::GetTarget() {
    return target.Get();
}

// With keep set an existing Target stays, and the answer is still true.
bool ThirdPersonCamera::SetTarget(Node* node, bool keep) {
    Node* old = target.Get();
    if ((old && keep) || node == old) {
        return true;
    }
    // Held: the old Target may hold the last reference.
    const Ref<ThirdPersonCamera> self(this);
    if (old) {
        old->RemoveComponent(this);
    }
    target.Set(node);
    if (node) {
        node->AddComponent(this, true);
    }
    return true;
}

void ThirdPersonCamera::SetTargetPoint(const Vector& point, bool immediate) {
    TargetBasedCamera::SetTargetPoint(point, immediate);
    followFlags |= kPointSet;
}

void ThirdPersonCamera::Snap() {
    // Directing first refreshes the desired point and chase yaw from the node; the base would
    // otherwise copy those of the last step.
    if (Camera* on = GetCamera()) {
        Direct(on, false);
    }
    TargetBasedCamera::Snap();
}

void ThirdPersonCamera::ParentChanged(Node*, Node*, Node*, int32_t, const Matrix* transfer) {
    if (!transfer) {
        return;
    }
    transfer->TransformInPlace(currentTarget);
    transfer->TransformInPlace(desiredTarget);
    EulerAngles turn = {0, 0, 0};
    turn.FromMatrix(*transfer);
    // Both yaws lose the same amount, so the turn still to be eased is unchanged.
    currentYaw = static_cast<Angle>(currentYaw - turn.y);
    desiredYaw = static_cast<Angle>(desiredYaw - turn.y);
}

bool ThirdPersonCamera::Direct(Camera* on, bool superseded) {
    if (superseded || !on) {
        return false;
    }
    const float u = EaseStep();
    Integrate();
    return Follow(on, u);
}

bool ThirdPersonCamera::Follow(Camera* on, float u) {
    EasePitch(on, u);
    currentDistance += (desiredDistance - currentDistance) * u * 0.5f;
    const float f = on->current.fieldOfView;
    if (Node* followed = target.Get()) {
        if (!(followFlags & kPointSet)) {
            desiredTarget = followed->WorldPosition();
            const Matrix& world = followed->WorldMatrix();
            const float letterbox = on->desired.letterbox;
            // A target shrunk to nothing looks nowhere ahead.
            const float scale = followed->world.scale;
            const float e =
                scale != 0.0f ? currentDistance * TableSin(currentPitch) * letterbox * letterbox / scale : 0.0f;
            desiredTarget.x += e * world(2, 0) * LookAhead.z;
            desiredTarget.z += e * world(0, 0) * LookAhead.x;
            if (followFlags & kChaseCam) {
                const Vector z = world.Row(2);
                // Overwrites the desired yaw at each step, so a turn by the arrow keys does not
                // last. A row of (0, 0, 1) gives angle 0 and yaw 0x7FFF, whose cosine is about -1;
                // with a positive pitch PlaceEye then puts the eye on the +z side.
                desiredYaw = static_cast<Angle>(RadiansToAngle(std::atan2(-z.x, z.z)) + kHalfTurn);
            }
        }
        // The search starts at the parent, so a Target that is itself a container is not its own
        // room.
        on->SetRoom(NearestContainer(followed->GetParent()));
    }
    // Turn goes the short way across the wrap. Units truncates, so small gaps stay: a 16 ms step
    // has u = 0.108, a factor of 0.027, and a gap of 30 units moves by 0.
    currentYaw = static_cast<Angle>(currentYaw + Units(static_cast<float>(Turn(currentYaw, desiredYaw)) * u * 0.25f));
    const Vector d = desiredTarget - currentTarget;
    const float reach = (1.0f - f) * currentDistance;
    float k = kPointCap;
    // A view with no reach at the point eases at the cap.
    if (reach != 0.0f) {
        const float r = std::sqrt(d.LengthSquared()) / reach;
        // With u = 0.108 k starts at 0.0297. A lag r of 0.75 raises it by half the way to the cap,
        // to about 0.24; from r = 1.25 on it is 0.45.
        k = kPointEasing * u;
        if (r > kLagBeforeSpeedUp) {
            k += (kPointCap - k) * (r - kLagBeforeSpeedUp);
        }
        k = std::min(k, kPointCap);
    }
    currentTarget = currentTarget + d * k;
    PlaceEye(on);
    return true;
}
