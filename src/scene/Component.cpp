/*
 * Gives scene parts their neutral behaviour: most operations do nothing or answer false, so a
 * holder can send any call to any part without asking what it supports. The searches answer for
 * the part alone, and holders extend them to what they hold. The bounding radius is worked out on
 * demand: GrowRadius calls ComputeVolume while the radius is zero, and a class that brings no
 * volume of its own ends in a log line. The list of classes already reported is shared by all
 * components.
 */
#include "scene/Component.h"

#include "object/Clock.h"
#include "core/Console.h"
#include "object/ClassOrder.h"
#include "scene/Compound.h"

// Starting at the present time means that a holder made during a tick runs no modifier pass until
// the clock has moved on.
Component::Component() : stamp(EngineClock()->Time) {}

Component::Component(const Component& other)
    : Object(other), flags(other.flags), stamp(EngineClock()->Time), radius(other.radius) {}

Class* Component::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Component", sizeof(Component), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetPluralName("Components");
    }
    return &record;
}

void Component::Setup(Object* owner) {
    if (owner && owner->IsA(Compound::StaticClass())) {
        // With true the part goes into the owner's list, where it can still be refused as a
        // duplicate or by Attach.
        static_cast<Compound*>(owner)->AddComponent(this, true);
    }
}

bool Component::Attach(Compound*) {
    return true;
}

void Component::Detach(Compound*) {}

bool Component::Update() {
    return false;
}

bool Component::ModifyPolygon(Polygon*) {
    return false;
}

bool Component::ModifyNode(Node*) {
    return false;
}

bool Component::ModifyMesh(Mesh*) {
    return false;
}

bool Component::ModifySkeleton(Node* skeleton) {
    return ModifyNode(skeleton);
}

bool Component::ModifyBody(Physics*) {
    return false;
}

bool Component::Direct(Camera*, bool) {
    return false;
}

int32_t Component::ModifyParticles(ParticleSystem*, int32_t, int32_t) {
    return 0;
}

void Component::TransformChanged(Component*, int32_t) {}

bool Component::Play(Signal, float, Object*) {
    return false;
}

void Component::Pause(Signal) {}

void Component::Stop(Signal) {}

void Component::HandleEvent(Object*) {}

bool Component::GetMotion(Signal, MotionDelta&) {
    return false;
}

void Component::ParentChanged(Node*, Node*, Node*, int32_t, const Matrix*) {}

Component* Component::FindComponent(const Class* base) {
    return base && IsA(base) ? this : nullptr;
}

Component* Component::FindComponentByName(const String& name) {
    return GetName().Equals(name) ? this : nullptr;
}

void Component::FindComponents(const Class* base, Array<Component*>& list) {
    if (base && IsA(base)) {
        list.Append(this);
    }
}

void Component::SetPhysics(Physics*, Physics*, Node*) {}

void Component::Draw(Renderer&, const Matrix&) {}

void Component::DrawTransformed(Renderer&, const Matrix&, int32_t, intptr_t) {}

void Component::Collide(Node*, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) {}

void Component::CollideShapes(Node*, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) {}

bool Component::RayCast(const RayQuery&, RayQuery&) {
    return false;
}

bool Component::GrowRadius(float& r) {
    // If ComputeVolume leaves the radius at zero, it is asked again on the next call. With a
    // radius of 3, an r of 2 becomes 3 and the answer is true; an r of 3 stays and the answer is
    // false.
    if (radius == 0.0f && HasFlags(ComponentFlag::kHasVolume)) {
        ComputeVolume();
    }
    if (r < radius) {
        r = radius;
        return true;
    }
    return false;
}

namespace {

// Holders ask again on every change; one line per class says it all.
Array<const Class*>& ReportedVolumes() {
    static Array<const Class*> reported;
    return reported;
}

}  // namespace

void Component::ForgetReportedVolumes() {
    ReportedVolumes().Clear();
}

void Component::ComputeVolume() {
    Array<const Class*>& reported = ReportedVolumes();
    // The exact class counts, so a derived class is reported apart from its base. The radius stays
    // zero.
    const Class* mine = GetClass();
    if (reported.Find(mine) >= 0) {
        return;
    }
    reported.Append(mine);
    Log() << "**ERR** " << "ComputeVolume not implemented on Solid/Visible Component " << GetName() << EndLine;
}

bool Component::ComputeMassProperties(MassProperties&, Node*) {
    return false;
}

void Component::Accept(Visitor&) {}

void Component::VisitGeometry(GeometryVisitor&, const Matrix&) {}
