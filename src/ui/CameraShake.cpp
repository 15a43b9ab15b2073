/*
 * Swings the camera's look-at point like a weight on a damped spring. In uses the shake already on
 * the current camera, or puts this one there, and AddImpulse changes only the velocity. The view
 * moves when Direct next turns velocity into displacement, pulls it back towards zero and adds it
 * to the look-at point. Once the motion is small Direct leaves the camera, so a later In has to
 * join again.
 */
#include "ui/CameraShake.h"

#include <algorithm>
#include <cstring>

#include "object/Class.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace {

PropertyInfo* targetInfo = nullptr;

// Below both, the shake has died down.
constexpr float kRestingDisplacement = 0.0001f;
// Both limits are compared with squared lengths: 0.0001 stands for a displacement of 0.01, and
// 1e-7 for a speed of about 0.0003.
constexpr float kRestingVelocity = 1e-7f;

int32_t ShakeIn(const Property& handle, intptr_t) {
    static_cast<CameraShake*>(handle.object)->In();
    return 1;
}

}  // namespace

CameraShake::CameraShake() {
    directorFlags = kOverlay;
}

CameraShake::CameraShake(const CameraShake& other)
    : Cinematographer(other), Position(other.Position), Force(other.Force) {}

Class* CameraShake::StaticClass() {
    ClassOrder::Ensure();
    static Class record("CameraShake", sizeof(CameraShake), Cinematographer::StaticClass(), &CameraShake::Create,
                        &CameraShake::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        PropertyInfo::DeclareMethod("In", F::kMethod, &ShakeIn, &record);
        new PropertyInfo("Force", T::kReal, 0, MemberOffset(&CameraShake::Force), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&CameraShake::Position), &record);
        // Target has no member offset: it is reached through SetProperty and GetProperty, which
        // recognise it by this saved record.
        targetInfo = new PropertyInfo("Target", T::kObject,
                                      F::kBackReference | F::kElsewhere | F::kSetter | F::kGetter | F::kElementwise,
                                      0, &record, Object::StaticClass());
    }
    return &record;
}

Object* CameraShake::Create() {
    return new CameraShake();
}

Object* CameraShake::CreateCopy(const Object* source) {
    return new CameraShake(*static_cast<const CameraShake*>(source));
}

void CameraShake::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(targetInfo)) {
        Object* given = nullptr;
        std::memcpy(&given, value, sizeof(given));
        target.Set(ObjectCast<Node>(given));
        return;
    }
    Cinematographer::SetProperty(handle, value);
}

intptr_t CameraShake::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(targetInfo)) {
        // Cast to Object first, so the address handed out is that of the base SetProperty expects
        // to read back.
        return reinterpret_cast<intptr_t>(static_cast<Object*>(target.Get()));
    }
    return Cinematographer::GetProperty(handle, word);
}

bool CameraShake::Attach(Compound* owner) {
    camera.Attach(this, owner);
    return true;
}

void CameraShake::Detach(Compound* owner) {
    camera.Detach(owner);
    Cinematographer::Detach(owner);
}

bool CameraShake::Detach() {
    const bool was = camera.Get() != nullptr;
    camera.Leave(this);
    return was;
}

void CameraShake::In() {
    Camera* current = CurrentCamera().Get();
    if (!current) {
        return;
    }
    // Held: joining the camera is what keeps a shake made by data alive.
    const Ref<CameraShake> self(this);
    CameraShake* acting = static_cast<CameraShake*>(current->GetComponent(CameraShake::StaticClass()));
    if (!acting) {
        current->AddComponent(this, true);
        acting = this;
    }
    Vector source = Position;
    if (const Node* node = target.Get()) {
        node->WorldMatrix().TransformInPlace(source);
    }
    // Position, Target and Force come from this shake even when another one is acting, so several
    // shakes can feed one motion.
    acting->AddImpulse(source, Force);
}

void CameraShake::AddImpulse(const Vector& point, float force) {
    const Camera* on = camera.Get();
    if (!on) {
        return;
    }
    const Vector axis = on->current.eye - on->current.lookAt;
    Vector across = on->current.lookAt - point;
    const float axisLength = axis.Dot(axis);
    // An eye on its look-at point has no view axis: the whole offset is
    // across it.
    if (axisLength != 0.0f) {
        // Takes out the part along the view axis; axisLength is already squared, so no root is
        // needed. With the eye at (0,0,10), the look-at point at the origin and the source at
        // (3,0,4), across goes from (-3,0,-4) to (-3,0,0).
        across = across - axis * (across.Dot(axis) / axisLength);
    }
    // The 2 keeps the division finite for a source on the axis, which gives no push at all. In the
    // example above, a force of 22 gives m = 22 / (9 + 2) = 2 and adds (-6,0,0) to the velocity.
    const float m = force / (across.Dot(across) + 2.0f);
    velocity = velocity + across * m;
}

bool CameraShake::Direct(Camera* on, bool superseded) {
    if (superseded || !on) {
        return false;
    }
    const float dt = EngineClock()->stepSeconds;
    displacement = displacement + velocity * dt;
    // Uses the displacement just updated, which keeps the spring steadier than the old one would.
    // With dt 0.01, a velocity of 10 from rest moves 0.1 and becomes (10 - 0.1) * 0.985, about
    // 9.75. The max stops a step longer than 2/3 from turning the damping into a reversal.
    velocity = (velocity - displacement * (100.0f * dt)) * std::max(0.0f, 1.0f - 1.5f * dt);
    if (displacement.LengthSquared() < kRestingDisplacement && velocity.LengthSquared() < kRestingVelocity) {
        // Held: the camera may hold the last reference.
        const Ref<CameraShake> self(this);
        camera.Leave(this);
        return false;
    }
    const Vector lookAt = on->current.lookAt + displacement;
    on->current.lookAt = lookAt;
    on->desired.lookAt = lookAt;
    return true;
}
