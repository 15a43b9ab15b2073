#include "physics/PhysicsWorld.h"

#include "core/Clock.h"
#include "object/ClassOrder.h"
#include "scene/Node.h"

namespace {

PhysicsWorld* current = nullptr;

}  // namespace

PhysicsWorld::PhysicsWorld(bool makeCurrent) {
    if (makeCurrent) {
        MakeCurrent();
    }
}

PhysicsWorld::~PhysicsWorld() {
    if (current == this) {
        current = nullptr;
    }
}

Class* PhysicsWorld::StaticClass() {
    ClassOrder::Ensure();
    static Class record("PhysicsWorld", sizeof(PhysicsWorld), Physics::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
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

void PhysicsWorld::Adopt(Node* node) {
    if (node) {
        node->physics = this;
    }
}

void PhysicsWorld::Disown(Node* node) {
    if (node) {
        node->physics = nullptr;
    }
}

void PhysicsWorld::MakeCurrent() {
    current = this;
}

PhysicsWorld* CurrentPhysicsWorld() {
    return current;
}
