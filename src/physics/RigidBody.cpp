/*
 * Keeps a body's mass record, its centre offset flag and its world centre in step with its owner's
 * shapes. RebuildMassProperties derives all three, and attaching to an owner, a change of solid
 * parts, a new inertia scale or a switch of centre mode leads to it. The mass itself is carried
 * over from the old record. Writing "Mass" skips the rebuild and sets the number on a copy of the
 * existing record instead.
 */
#include "physics/RigidBody.h"

#include <cstring>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Node.h"

namespace {

PropertyInfo* massInfo = nullptr;
PropertyInfo* inertiaInfo = nullptr;
PropertyInfo* centreModeInfo = nullptr;

// The change reasons that add, remove or move solid parts of the body.
constexpr int32_t kMassReasons = 0x1 | 0x2 | 0x10;

}  // namespace

Class* RigidBody::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RigidBody", sizeof(RigidBody), Physics::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        massInfo = new PropertyInfo("Mass", T::kReal, accessor | F::kWriteZero, 0, &record);
        inertiaInfo = new PropertyInfo("Inertia", T::kReal, F::kNotify, MemberOffset(&RigidBody::inertia), &record);
        centreModeInfo = new PropertyInfo("CoG", T::kEnum, accessor, 0, &record);
        centreModeInfo->AddEnumerator("Automatic", kAutomatic);
        centreModeInfo->AddEnumerator("Pivot", kPivot);
        centreModeInfo->AddEnumerator("Manual", kManual);
        new PropertyInfo("Block", T::kBit + 5, 0, MemberOffset(&RigidBody::physicsFlags), &record);
        PlaceComponentsLast(record);
    }
    return &record;
}

void RigidBody::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(massInfo)) {
        float m = 0.0f;
        std::memcpy(&m, value, sizeof(m));
        MassProperties record = mass;
        record.SetMass(m);
        SetMassProperties(record);
    } else if (handle.Is(centreModeInfo)) {
        int32_t mode = 0;
        std::memcpy(&mode, value, sizeof(mode));
        SetCentreMode(mode);
    } else if (handle.Is(inertiaInfo)) {
        // The value is not read here, because the rebuild takes the scale from the inertia member.
        // A body without an owner waits for Attach to rebuild it.
        if (owner) {
            RebuildMassProperties();
        }
    } else {
        Physics::SetProperty(handle, value);
    }
}

intptr_t RigidBody::GetProperty(const Property& handle, intptr_t* word) {
    if (handle.Is(massInfo)) {
        const float m = GetMass();
        // Zeroed first because the float fills just four bytes of a word that may have eight.
        intptr_t bits = 0;
        std::memcpy(&bits, &m, sizeof(m));
        return bits;
    }
    if (handle.Is(centreModeInfo)) {
        return HasPhysicsFlags(PhysicsFlag::kAutoCoG) ? kAutomatic : kPivot;
    }
    return Physics::GetProperty(handle, word);
}

float RigidBody::GetMass() const {
    return mass.mass >= MassProperties::kImmovable ? 0.0f : mass.mass;
}

void RigidBody::SetCentreMode(int32_t mode) {
    const int32_t current = HasPhysicsFlags(PhysicsFlag::kAutoCoG) ? kAutomatic : kPivot;
    // What counts is automatic or not: from Pivot (1) to Manual (2) both sides are true, so
    // nothing changes and no rebuild runs.
    if ((mode != kAutomatic) == (current != kAutomatic)) {
        return;
    }
    if (mode != kAutomatic) {
        physicsFlags &= ~PhysicsFlag::kAutoCoG;
        mass.centre = ZeroVector;
    } else {
        physicsFlags |= PhysicsFlag::kAutoCoG;
    }
    if (owner) {
        RebuildMassProperties();
    }
}

bool RigidBody::Attach(Compound* compound) {
    Physics::Attach(compound);
    if (!owner) {
        return false;
    }
    RebuildMassProperties();
    return true;
}

bool RigidBody::UpdateMassProperties(Node*, Component*, int32_t kind) {
    // A kind of 0x4 shares no bit with the mask 0x13 and is turned down, while 0x6 passes through
    // its 0x2 bit.
    if (!(kind & kMassReasons) || !owner) {
        return false;
    }
    RebuildMassProperties();
    return true;
}

void RigidBody::RebuildMassProperties() {
    // Read before the record is cleared, since both branches below put it back.
    const float m = GetMass();
    mass.Clear();
    // With kAutoCoG off the shapes are not asked, so the body gets the sphere even when its owner
    // has solid parts.
    const bool fromShapes = HasPhysicsFlags(PhysicsFlag::kAutoCoG) && owner && owner->ComputeMassProperties(mass, owner);
    if (fromShapes) {
        mass.SetMass(m);
    } else {
        mass.SetSphereMass(0.5f, m);
    }
    // The tensor has just been computed anew, so a scale of 2 stays 2 however many rebuilds run.
    if (inertia != 0.0f && inertia != 1.0f) {
        mass.ScaleInertia(inertia);
    }
    const Vector& c = mass.centre;
    if (c.x != 0.0f || c.y != 0.0f || c.z != 0.0f) {
        physicsFlags |= PhysicsFlag::kCoGOffset;
    } else {
        physicsFlags &= ~PhysicsFlag::kCoGOffset;
    }
    centre = WorldCentreOfMass();
}
