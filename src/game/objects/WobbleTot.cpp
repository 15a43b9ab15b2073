#include "game/objects/WobbleTot.h"

#include <limits>

#include "game/GameCategory.h"
#include "game/objects/GameSignals.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "scene/Physics.h"

WobbleTot::WobbleTot(Tumblequince* owner_, Node* prototype)
    : game(owner_), spinOverride(std::numeric_limits<float>::infinity()), contactStamp(EngineClock()->Time) {
    // Its bones and shapes report the character as their owner.
    owner = this;
    if (prototype) {
        Absorb(prototype);
    }
    Setup(nullptr);
    if (Class* record = Class::Find(String::Wrap("RigidBody"), false)) {
        const Ref<Object> made = record->CreateInstance();
        if (Physics* body = ObjectCast<Physics>(made.Get())) {
            body->Setup(nullptr);
            AddComponent(body, true);
            ownBody = body;
        }
    }
    Array<Component*> found;
    FindComponents(Physics::StaticClass(), found);
    for (Component* component : found) {
        Physics* body = static_cast<Physics*>(component);
        // The character moves in the x-y plane and turns about z only.
        body->physicsFlags |= PhysicsFlag::kLockZ | PhysicsFlag::kLockI | PhysicsFlag::kLockJ;
        bodies.Append(body);
    }
    TransformChanged(this, 1);
    Blink(1);
}

WobbleTot::~WobbleTot() = default;

Class* WobbleTot::StaticClass() {
    ClassOrder::Ensure();
    static Class record("WobbleTot", sizeof(WobbleTot), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void WobbleTot::Blink(int32_t on) {
    if (on) {
        Play(GameSignals::Blink(), 1.0f, this);
    } else {
        Stop(GameSignals::Blink());
    }
}

void WobbleTot::ShotEnded() {}
