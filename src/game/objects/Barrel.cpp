#include "game/objects/Barrel.h"

#include "core/Random.h"
#include "game/GameCategory.h"
#include "game/SoundEffects.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

void SetBodyMass(Physics* body, float mass) {
    MassProperties properties = body->mass;
    properties.SetMass(mass);
    body->SetMassProperties(properties);
}

}  // namespace

Barrel::Barrel(const Barrel& other) : Node(other) {}

Class* Barrel::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Barrel", sizeof(Barrel), Node::StaticClass(), &CreateInstanceOf<Barrel>,
                        &CopyInstanceOf<Barrel>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

int32_t Barrel::Receive(Message* message) {
    Object* subject = message ? message->subject : nullptr;
    if (!subject || !subject->IsA(WobbleTot::StaticClass())) {
        return 0;
    }
    if (message->id == MessageIds::kSensorEnter) {
        Enter(static_cast<Node*>(subject));
    } else if (message->id == ~MessageIds::kSensorEnter) {
        Leave(static_cast<Node*>(subject));
    }
    return 0;
}

void Barrel::RemoveKid(Node* kid) {
    Node::RemoveKid(kid);
    if (kid && kid == captured.Get()) {
        Leave(kid);
        Release(false);
    }
}

void Barrel::Enter(Node* node) {
    Capture(node);
}

void Barrel::Leave(Node*) {}

void Barrel::Rewind() {
    captured = nullptr;
}

void Barrel::BuildSensor(bool) {}

void Barrel::Capture(Node* node) {
    if (!node || node == captured.Get()) {
        return;
    }
    if (captured.Get()) {
        Release(true);
    }
    captured = node;
    node->SetParent(this, ParentMode::kAtOrigin, nullptr);
    if (Physics* body = node->physics) {
        body->Stop();
        body->SetMode(PhysicsFlag::kHeld);
        SetBodyMass(body, 0.0f);
    }
    SoundEffects::PlayPitched(SoundEffects::Get().Splat(), 0.3f, 0.2f);
}

void Barrel::Release(bool reparent) {
    Node* node = captured.Get();
    if (!node) {
        return;
    }
    captured = nullptr;
    if (reparent) {
        node->SetParent(parent, ParentMode::kKeepWorld, nullptr);
        Vector at = node->WorldPosition();
        at.z = 0.0f;
        node->world.matrix.SetRow(3, at);
        // Both computed on demand from the new world placement.
        node->local.m[15] = 0.0f;
        node->world.inverse.m[15] = 0.0f;
        node->TransformChanged(node, 0);
    }
    if (Physics* body = node->physics) {
        SetBodyMass(body, 1.0f);
        body->SetMode(0);
    }
}

Class* Goal::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Goal", sizeof(Goal), Barrel::StaticClass(), &CreateInstanceOf<Goal>, &CopyInstanceOf<Goal>);
    if (record.BeginRegistration()) {
        // The registry's records do not take their parent's category.
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}
