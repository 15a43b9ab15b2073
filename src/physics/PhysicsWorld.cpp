#include "physics/PhysicsWorld.h"

#include "object/Clock.h"
#include "object/ClassOrder.h"
#include "scene/Node.h"

PhysicsWorld::PhysicsWorld(bool makeCurrent) {
    if (makeCurrent) {
        MakeCurrent();
    }
}

PhysicsWorld::~PhysicsWorld() {
    if (AdoptingWorld() == this) {
        SetAdoptingWorld(nullptr);
    }
}

Class* PhysicsWorld::StaticClass() {
    return ClassRecordOf<PhysicsWorld>("PhysicsWorld", Physics::StaticClass(), nullptr, nullptr);
}

int32_t PhysicsWorld::Bind(Node*) {
    return 0;
}

bool PhysicsWorld::Update() {
    ++steps;
    Step(EngineClock()->stepSeconds);
    return true;
}

void PhysicsWorld::Step(float) {}

void PhysicsWorld::MakeCurrent() {
    SetAdoptingWorld(this);
}

PhysicsWorld* CurrentPhysicsWorld() {
    // Only a world makes itself the adopting one.
    return static_cast<PhysicsWorld*>(AdoptingWorld());
}
