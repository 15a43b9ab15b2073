#include "game/objects/Magnet.h"

#include <cmath>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "scene/Physics.h"

namespace {

// A body locked along all three axes cannot be moved by a pull.
constexpr uint32_t kLockedInPlace = PhysicsFlag::kLockX | PhysicsFlag::kLockY | PhysicsFlag::kLockZ;

}  // namespace

Magnet::Magnet(const Magnet& other) : Field(other), force(other.force), radius(other.radius) {}

Class* Magnet::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Magnet", sizeof(Magnet), Field::StaticClass(), &CreateInstanceOf<Magnet>,
                        &CopyInstanceOf<Magnet>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Force", T::kReal, 0, MemberOffset(&Magnet::force), &record);
        new PropertyInfo("Radius", T::kReal, 0, MemberOffset(&Magnet::radius), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Magnet::Setup(Object*) {
    force = 10.0f;
    radius = 15.0f;
}

void Magnet::Apply(const Array<Physics*>& bodies, float) {
    const Tumblequince* game = Tumblequince::Active();
    const WobbleTot* character = game ? game->Character() : nullptr;
    // Before the characters are made there is nothing to face or to follow.
    if (!character) {
        return;
    }
    const Vector at = WorldPosition();
    const Vector d = character->WorldPosition() - at;
    const float length = std::sqrt(d.LengthSquared());
    if (length > kLeastTurnDistance) {
        Face(d, length);
    }
    if (character->GetParent() != parent) {
        return;
    }
    const float reachSquared = radius * radius;
    for (Physics* body : bodies) {
        if (!body || !body->owner || (body->physicsFlags & kLockedInPlace) == kLockedInPlace) {
            continue;
        }
        const Vector r = at - body->owner->WorldPosition();
        const float distanceSquared = r.LengthSquared();
        // A body at the magnet's own position has no direction to be pulled in.
        if (!(reachSquared > distanceSquared) || !(distanceSquared > 0.0f)) {
            continue;
        }
        body->AddForce(r * (force / std::sqrt(distanceSquared)));
    }
}

void Magnet::Face(const Vector& d, float length) {
    const Matrix3 turn = {{d.y / length, -d.x / length, 0.0f, d.x / length, d.y / length, 0.0f, 0.0f, 0.0f, 1.0f}};
    Quaternion q = IdentityQuaternion;
    Quaternion::FromMatrix3(q, turn);
    // Turned as any node turns: its scale kept, and what hangs below it
    // (a model, a light) turning with it from where it sits now.
    RefreshLocalTransforms();
    SetWorldTransform(q, 1);
}
