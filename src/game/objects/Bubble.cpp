#include "game/objects/Bubble.h"

#include <algorithm>

#include "game/GameCategory.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/objects/Barrel.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "particles/Emitter.h"
#include "persist/ResourceManager.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// The game clears the hole.
constexpr int32_t kHoleCleared = 2;
// Where a burst bubble waits, out of sight, until the hole is put back.
constexpr Vector kParked = {0.0f, -1000.0f, 0.0f};
// The pitches of the catch and of the burst: the lowest and the span.
constexpr float kCatchPitch = 0.75f;
constexpr float kCatchPitchSpan = 0.25f;
constexpr float kPopPitch = 1.1f;
constexpr float kPopPitchSpan = 0.2f;
// The spray of a burst: all at once.
constexpr Vector2 kBurstVelocity = {4.5f, 7.0f};
constexpr Vector2 kBurstEnergy = {0.5f, 1.0f};
constexpr float kBurstCount = 20.0f;
// How much of the excess drift a second takes away.
constexpr float kDriftDamping = 0.95f;

// The play controls of the current game; null without one.
StuntControls* Controls() {
    Tumblequince* game = Tumblequince::Active();
    return game ? &game->Controls() : nullptr;
}

// The body the node is the root of; null when it has none, or when it only
// moves with a body above it (which is not its to give away).
Physics* OwnBody(const Node* node) {
    return node && node->IsBodyRoot() ? node->physics : nullptr;
}

// The body the node would bring into a bubble: its own, or the one a
// bubble carrying it holds for it (which that bubble gives back when the
// node leaves it).
Physics* BodyOf(const Node* node) {
    if (Physics* own = OwnBody(node)) {
        return own;
    }
    const Bubble* holder = node ? ObjectCast<Bubble>(node->GetParent()) : nullptr;
    return holder && holder->Captive() == node ? OwnBody(holder) : nullptr;
}

// True when the node is the other or sits below it.
bool IsAtOrBelow(const Node* node, const Node* other) {
    for (const Node* n = node; n; n = n->GetParent()) {
        if (n == other) {
            return true;
        }
    }
    return false;
}

bool IsCharacterOrPart(const Node* node) {
    for (const Node* n = node; n; n = n->GetParent()) {
        if (n->IsA(WobbleTot::StaticClass())) {
            return true;
        }
    }
    return false;
}

float Clamp(float value, float lowest, float highest) {
    return std::min(std::max(value, lowest), highest);
}

}  // namespace

Bubble::Bubble() {
    // A member: this reference keeps every release from deleting it.
    ownSphere.AddRef();
}

Bubble::Bubble(const Bubble& other)
    : Node(other),
      maxDrift(other.maxDrift),
      riseSpeed(other.riseSpeed),
      riseAccel(other.riseAccel),
      collisionRadius(other.collisionRadius),
      ownSphere(other.ownSphere) {
    ownSphere.AddRef();
}

Bubble::~Bubble() {
    // The captive outlives the bubble: it takes its own body back rather
    // than lose it with the bubble's parts.
    LetGo();
    StopWaiting();
    if (IndexOf(&ownSphere) >= 0) {
        RemoveComponent(&ownSphere);
    }
}

Class* Bubble::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bubble", sizeof(Bubble), Node::StaticClass(), &CreateInstanceOf<Bubble>,
                        &CopyInstanceOf<Bubble>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

// Parts and kids.

bool Bubble::AddComponent(Component* component, bool put) {
    Sphere* given = ObjectCast<Sphere>(component);
    if (!given || !given->name.EqualsText(kCollisionName)) {
        return Node::AddComponent(component, put);
    }
    // Never added: a sphere nobody holds yet (a copy's, made for this call)
    // goes when this reference does.
    const Ref<Sphere> held(given);
    if (given != &ownSphere) {
        ownSphere.SetName(given->name);
        ownSphere.flags = given->flags;
        ownSphere.centre = given->centre;
        ownSphere.sphereRadius = given->sphereRadius;
        ownSphere.subdivisions = given->subdivisions;
        // The look data gives the sphere is the bubble's look: without it
        // the scene pass has nothing to draw the bubble with.
        ownSphere.SetMaterial(given->GetMaterial(0), 0);
        ownSphere.Invalidate(false);
    }
    if (collisionRadius == 0.0f) {
        collisionRadius = ownSphere.sphereRadius;
    }
    // Already among the parts when data names the sphere twice.
    Node::AddComponent(&ownSphere, true);
    return true;
}

bool Bubble::AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) {
    Physics* body = BodyOf(kid);
    // A kid already here, or one the bubble hangs below (which the node
    // refuses), is no catch.
    if (!body || kid->GetParent() == this || IsAtOrBelow(this, kid)) {
        return Node::AddKid(kid, mode, transfer, put);
    }
    if (captive) {
        return false;
    }
    captive = kid;
    if (Physics* own = OwnBody(this)) {
        savedBody = own;
        RemoveComponent(own);
    }
    PlaceAt(kid->WorldPosition() + Vector{0.0f, 0.0f, kCaptiveDepth});
    const Vector velocity = body->velocity;
    const Vector spin = body->spin;
    const bool added = Node::AddKid(kid, mode, transfer, put);
    // Where the kid sits in the bubble is fixed now: with its local left
    // stale, the bubble's moves would leave it behind.
    kid->LocalMatrix();
    // A bubble that carried the kid has given it its body back by now.
    if (Physics* taken = OwnBody(kid)) {
        TakeCaptive(taken, velocity, spin);
    }
    return added;
}

void Bubble::TakeCaptive(Physics* body, const Vector& velocity, const Vector& spin) {
    {
        // The kid's part list lets go of the body on the way.
        KeepAlive held(body);
        Node::AddComponent(body, true);
    }
    body->velocity = velocity;
    body->spin = spin;
    body->physicsFlags |= PhysicsFlag::kHeld;
    ChangeUpdateContainer(this, parent, nullptr);
    if (StuntControls* controls = Controls()) {
        controls->pending.Arm(this, static_cast<PendingAction::Operation>(&Bubble::Pop));
    }
}

void Bubble::RemoveKid(Node* kid) {
    if (!kid || kid != captive) {
        Node::RemoveKid(kid);
        return;
    }
    // Alive until it has its place again: the part list may hold the last
    // reference.
    const Ref<Node> held(kid);
    const bool stillHere = kid->GetParent() == this;
    ReleaseCaptive();
    Node::RemoveKid(kid);
    captive = nullptr;
    // However the captive left, the bubble is empty again: a tap must not
    // burst it, and its next captive rises at the plain speed.
    riseFactor = 1.0f;
    StopWaiting();
    if (savedBody) {
        const Ref<Physics> own = savedBody;
        savedBody = nullptr;
        Node::AddComponent(own.Get(), true);
    }
    // The bubble's own release steps come here through the captive's new
    // parent; a captive taken out of the list by other means still needs
    // one (or, without a parent to give it, to be detached).
    if (stillHere) {
        kid->SetParent(parent, ParentMode::kKeepWorld, nullptr);
    }
}

void Bubble::ReleaseCaptive() {
    ChangeUpdateContainer(this, nullptr, parent);
    Physics* body = OwnBody(this);
    if (!body) {
        return;
    }
    body->physicsFlags &= ~PhysicsFlag::kHeld;
    KeepAlive held(body);
    captive->AddComponent(body, true);
}

void Bubble::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    // Taken out of the scene (a script or a hole removing it), the bubble
    // sets its captive down first, with its own body, where it floats now.
    if (node == this && !newParent && captive) {
        LetGo();
    }
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    if (captive) {
        FollowUpdateContainer(node, newParent, oldParent);
    }
}

// Catching and letting go.

void Bubble::Capture(Node* character) {
    if (captive) {
        LetGo();
    }
    character->SetParent(this, ParentMode::kKeepWorld, nullptr);
    SoundEffects::PlayPitched(SoundEffects::Get().Bubble(), kCatchPitch, kCatchPitchSpan);
}

void Bubble::LetGo() {
    if (captive) {
        captive->SetParent(parent, ParentMode::kKeepWorld, nullptr);
    }
    riseFactor = 1.0f;
    StopWaiting();
}

void Bubble::StopWaiting() {
    if (Tumblequince* game = Tumblequince::Active()) {
        game->Controls().pending.Withdraw(this);
    }
}

void Bubble::Pop(intptr_t) {
    SoundEffects::PlayPitched(SoundEffects::Get().Pop(), kPopPitch, kPopPitchSpan);
    LetGo();
    Burst();
    PlaceAt(kParked);
}

void Bubble::Burst() {
    if (!parent) {
        return;
    }
    const Ref<PointEmitter> spray = new PointEmitter();
    spray->Setup(nullptr);
    spray->SetParticle(
        ResourceManager::CreateNode(String::Wrap(kBurstEffect), ResourceManager::kShared, true, false).Get());
    spray->velocity = kBurstVelocity;
    spray->energy = kBurstEnergy;
    spray->rate.y = kBurstCount;
    spray->duration = 0.0f;
    spray->SetParent(parent, ParentMode::kKeepLocal, nullptr);
    spray->world.matrix.SetRow(3, WorldPosition());
    spray->world.inverse.m[15] = 0.0f;
    spray->UpdateLocalFromWorld();
    spray->TransformChanged(spray.Get(), 1);
    // Enabled only once placed, so it never joins the per-frame updates:
    // the one update here emits everything. The particles stay in the
    // system they went to when the emitter goes.
    spray->flags |= Emitter::kEnable;
    spray->Update();
    spray->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
}

void Bubble::PlaceAt(const Vector& position) {
    world.matrix.SetRow(3, position);
    MarkLocalStale();
    MarkInverseStale();
    TransformChanged(this, 1);
}

// Messages and frames.

int32_t Bubble::Receive(Message* message) {
    if (!message) {
        return 0;
    }
    Node* subject = ObjectCast<Node>(message->subject);
    switch (message->id) {
        case MessageIds::kSensorEnter: {
            const Tumblequince* game = Tumblequince::Active();
            if (subject && BodyOf(subject) && !captive && game && subject == game->Character()) {
                Capture(subject);
            }
            return 1;
        }
        case MessageIds::kTouching: {
            Bubble* other = ObjectCast<Bubble>(subject);
            if (!captive && other && other->captive) {
                other->riseFactor += kMergeBoost;
                Pop(0);
            }
            break;
        }
        case kHoleCleared:
            LetGo();
            break;
        default:
            break;
    }
    return Node::Receive(message);
}

void Bubble::CopyProperties(Object* source, const MemberSet& kept) {
    LetGo();
    Node::CopyProperties(source, kept);
}

bool Bubble::Update() {
    const Tumblequince* game = Tumblequince::Active();
    // Above the play zone it bursts. A hole without one is bounded by its
    // Volume, whose top the shot flow does not watch (a free flight may pass
    // it): the bubble bursts once it has wholly left it, or the carried
    // character would rise for ever and its shot never end.
    const float y = WorldPosition().y;
    const bool out = game && (game->playZone.valid ? collisionRadius + y > game->playZone.top
                                                   : y - collisionRadius > game->volumeZone.top);
    if (out) {
        Pop(0);
        return true;
    }
    Physics* body = physics;
    if (!body) {
        return true;
    }
    const float dt = EngineClock()->stepSeconds;
    const float reach = riseAccel * dt;
    body->velocity.y += Clamp(riseSpeed * riseFactor - body->velocity.y, -reach, reach);
    const float drift = Clamp(body->velocity.x, -maxDrift, maxDrift);
    body->velocity.x += std::min(kDriftDamping * dt, 1.0f) * (drift - body->velocity.x);
    return true;
}

bool Bubble::Move(const float motion[6], float dt, Physics* mover) {
    const Vector before = WorldPosition();
    if (!Node::Move(motion, dt, mover)) {
        return false;
    }
    const Tumblequince* game = Tumblequince::Active();
    if (captive && game && captive == game->Character()) {
        game->Character()->SweepTokens(before, WorldPosition());
    }
    return true;
}

// Collisions.

void Bubble::SetSphereRadius(float radius) {
    ownSphere.sphereRadius = radius;
    ownSphere.Invalidate(false);
}

void Bubble::CollideByRules(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                            int32_t count, bool shapes) {
    if (captive && other && other->physics && (other->physics == physics || IsAtOrBelow(other, captive))) {
        return;
    }
    const bool barrel = other && (other->IsA(Barrel::StaticClass()) || other->GetComponent(Barrel::StaticClass()));
    const bool character = other && !barrel && IsCharacterOrPart(other);
    const uint32_t solid = ownSphere.flags & ComponentFlag::kSolid;
    if (barrel) {
        SetSphereRadius(kBarrelReach);
    } else if (character) {
        // The character meets the bubble through its sensor alone.
        ownSphere.flags &= ~ComponentFlag::kSolid;
    }
    if (shapes) {
        Node::CollideShapes(other, collider, from, otherParts, count);
    } else {
        Node::Collide(other, collider, from, otherParts, count);
    }
    if (barrel) {
        SetSphereRadius(collisionRadius);
    } else if (character) {
        ownSphere.flags |= solid;
    }
}

void Bubble::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                     int32_t count) {
    CollideByRules(other, collider, from, otherParts, count, false);
}

void Bubble::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                           int32_t count) {
    CollideByRules(other, collider, from, otherParts, count, true);
}
