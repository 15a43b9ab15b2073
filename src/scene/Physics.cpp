#include "scene/Physics.h"

#include "object/ClassOrder.h"
#include "scene/Node.h"

Class* Physics::StaticClass() {
    return ClassRecordOf<Physics>("Physics", Compound::StaticClass(), nullptr, nullptr);
}

int32_t Physics::Bind(Node* node) {
    if (!node || node->physics) {
        return 0;
    }
    node->physics = this;
    return 1;
}

int32_t Physics::Unbind(Node* node) {
    if (!node || node->physics != this) {
        return 0;
    }
    node->physics = nullptr;
    return 1;
}

void Physics::Enable() {
    enabled = true;
}

void Physics::Disable() {
    enabled = false;
}

void Physics::UpdateMassProperties(Node*, Component*, int32_t) {}

void Physics::AddMotion(const float*) {}

void Physics::SetMode(int32_t mode, int32_t) {
    physicsFlags = (physicsFlags & ~kModeBits) | (static_cast<uint32_t>(mode) & kModeBits);
}

void Physics::SetOrientation(const Quaternion& rotation) {
    orientation = rotation;
    spin = ZeroVector;
}

bool Physics::AttachShape(Node*, Shape*) {
    return true;
}

bool Physics::DetachShape(Node*, Shape*) {
    return true;
}

void Physics::Adopt(Node* node) {
    if (node) {
        node->physics = this;
    }
}

void Physics::Disown(Node* node) {
    if (node) {
        node->physics = nullptr;
    }
}

namespace {

Physics* adoptingWorld = nullptr;

}  // namespace

Physics* AdoptingWorld() {
    return adoptingWorld;
}

void SetAdoptingWorld(Physics* world) {
    adoptingWorld = world;
}
