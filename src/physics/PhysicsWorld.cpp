/*
 * Keeps the state of one physics world: its place as the current world, gravity with the down
 * direction derived from it, and the list of fields. Update counts the step and hands the engine
 * clock's frame time to the virtual Step, which is empty here, so movement comes from a derived
 * class. BodyWorld holds the current world while the globals hold its name, and MakeCurrent and
 * ReleaseCurrent change the two together.
 */
#include "physics/PhysicsWorld.h"

#include <cmath>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "scene/Node.h"

namespace {

PropertyInfo* gravityInfo = nullptr;

const String& WorldName() {
    static const String name = String::Wrap("Physics");
    return name;
}

}  // namespace

PhysicsWorld::PhysicsWorld(bool makeCurrent) {
    if (makeCurrent) {
        MakeCurrent();
    }
}

PhysicsWorld::~PhysicsWorld() {
    UnregisterGlobal(this, String());
    fields.Clear();
}

Class* PhysicsWorld::StaticClass() {
    ClassOrder::Ensure();
    static Class record("PhysicsWorld", sizeof(PhysicsWorld), Physics::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        gravityInfo = new PropertyInfo("Gravity", PropertyType::kVector, PropertyFlag::kSetter,
                                       MemberOffset(&PhysicsWorld::gravity), &record);
        new PropertyInfo("TerminalVelocity", PropertyType::kReal, 0, MemberOffset(&PhysicsWorld::terminalVelocity),
                         &record);
    }
    return &record;
}

void PhysicsWorld::SetProperty(const Property& handle, const void* value) {
    // Gravity is written through SetGravity so that down follows it; storing the member alone
    // would leave the old direction.
    if (handle.Is(gravityInfo)) {
        SetGravity(*static_cast<const Vector*>(value));
    }
}

int32_t PhysicsWorld::Bind(Node* node) {
    if (node && node == owner && !node->physics) {
        node->physics = this;
    }
    return 0;
}

int32_t PhysicsWorld::Unbind(Node* node) {
    if (node && node->physics == this) {
        node->physics = nullptr;
    }
    return 0;
}

bool PhysicsWorld::Update() {
    ++steps;
    Step(EngineClock()->stepSeconds);
    return true;
}

void PhysicsWorld::SetGravity(const Vector& g) {
    gravity = g;
    const float s = g.x * g.x + g.y * g.y + g.z * g.z;
    // s is the squared length, so the limits are squares too: 0.99980001 is 0.9999 squared.
    // Gravity (0, -7.5, 0) gives s = 56.25 and k = 0.99995 / 7.5, about 0.13333, so down becomes
    // (0, -0.99995, 0).
    if (static_cast<double>(s) < 5e-8) {
        down = {0.0f, 1.0f, 0.0f};
    } else if (static_cast<double>(s) < 0.9998000100000001 || s > 1.0f) {
        const float k = static_cast<float>(0.99995 / std::sqrt(static_cast<double>(s)));
        down = g * k;
    } else {
        down = g;
    }
}

void PhysicsWorld::AddField(Field* field) {
    fields.Append(field);
}

void PhysicsWorld::RemoveField(Field* field) {
    const int32_t count = fields.Count();
    if (count == 0) {
        return;
    }
    int32_t place = fields[count - 1] == field ? count - 1 : fields.Find(field);
    if (place < 0) {
        return;
    }
    // Filling the gap from the end changes the order: removing A from A, B, C leaves C, B. One
    // call takes out one entry, so a field added twice stays listed once.
    fields[place] = fields[count - 1];
    if (count == 1) {
        fields.Clear();
    } else {
        fields.SetCount(count - 1);
    }
}

void PhysicsWorld::Reset() {}

void PhysicsWorld::Step(float) {}

void PhysicsWorld::MakeCurrent() {
    if (BodyWorld::Current()) {
        UnregisterGlobal(nullptr, WorldName());
    }
    BodyWorld::SetCurrent(this);
    RegisterGlobal(this, WorldName());
}

PhysicsWorld* PhysicsWorld::Current() {
    return ObjectCast<PhysicsWorld>(BodyWorld::Current());
}

void PhysicsWorld::ReleaseCurrent() {
    // The name goes first, since dropping the reference below can destroy the world.
    if (BodyWorld::Current()) {
        UnregisterGlobal(nullptr, WorldName());
    }
    BodyWorld::SetCurrent(nullptr);
}

PhysicsWorld* CurrentPhysicsWorld() {
    return PhysicsWorld::Current();
}
