/*
 * Fires a captured node out of a barrel through a chain of animation steps, and in a second class
 * fires cloned cannonballs on a timer. Fire is the one place that moves the sequence on: Enter
 * starts it, and the end of each step's animation comes back through Receive as a message that
 * calls Fire again. A tap, armed as a pending action in the play controls, or a delayed message
 * for automatic cannons leads to Launch, which throws the held node and starts the way back to
 * idle. ProjectileCannon calls Capture and Launch from its own Update, so it skips the loading
 * steps but shares the way back.
 */
#include "game/objects/Cannon.h"

#include "animation/Animator.h"
#include "core/Random.h"
#include "game/Tumblequince.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Projectile.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"
#include "particles/Emitter.h"
#include "persist/ResourceManager.h"
#include "physics/RigidBody.h"
#include "scene/DelayedMessage.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// Speed of the quick "Loaded" a manual cannon without "Aim" plays.
constexpr float kLoadedSpeed = 10.0f;
// The end of kind 15, "Action": an animation the receiver asked for ended.
constexpr int32_t kAnimationEnded = ~MessageIds::kAction;
// The game clears a hole it unloads with kind 2.
constexpr int32_t kHoleCleared = 2;

// Null while no game is active, so callers test it before touching the pending action.
StuntControls* PlayControls() {
    Tumblequince* game = Tumblequince::Active();
    return game ? &game->Controls() : nullptr;
}

// A tumble of kLeastSpin up to kLeastSpin + kSpinSpread, either way: two
// draws, always, so that the sequence of numbers does not depend on the node.
float DrawSpin() {
    // The size and the sign are drawn in separate statements, which fixes their order. A
    // RandomReal of 0.5 gives kLeastSpin plus half of kSpinSpread, negated when the next number is
    // odd.
    const float size = Cannon::kLeastSpin + Cannon::kSpinSpread * RandomReal();
    return (RandomNext() & 1u) ? -size : size;
}

}  // namespace

Cannon::Cannon(const Cannon& other) : Barrel(other), power(other.power), cannonFlags(other.cannonFlags) {}

Class* Cannon::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Cannon", sizeof(Cannon), Barrel::StaticClass(), &CreateInstanceOf<Cannon>,
                        &CopyInstanceOf<Cannon>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Power", T::kReal, 0, MemberOffset(&Cannon::power), &record);
        new PropertyInfo("AutoFire", T::kBit + 0, 0, MemberOffset(&Cannon::cannonFlags), &record);
        // The registry's records do not take their parent's category.
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}

int32_t Cannon::Receive(Message* message) {
    // With kAction at 15 the id is ~15 = -16. The delayed message of an automatic cannon uses the
    // same id, so both arrive here and are not passed on to Barrel.
    if (message && message->id == kAnimationEnded) {
        Fire();
        return 1;
    }
    // Retiring comes before Barrel's own handling: should that take out the held node, RemoveKid
    // finds kRetired and starts no step.
    if (message && message->id == kHoleCleared) {
        Retire();
    }
    // Looked up once at the start and kept. A null aimAnimation makes Fire and Launch use "Loaded"
    // and the recorded load position instead.
    if (message && message->id == MessageIds::kStart) {
        animator = static_cast<Animator*>(FindComponent(Animator::StaticClass()));
        aimAnimation = animator ? animator->FindAnimation(GameSignals::Aim(), 0, 0) : nullptr;
    }
    return Barrel::Receive(message);
}

void Cannon::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                     int32_t count) {
    // Between the shot and the end of the "Fire" animation the cannon collides with nothing, so
    // the node just launched is not stopped by the barrel it leaves.
    if (fireState != kFired) {
        Node::Collide(other, collider, from, otherParts, count);
    }
}

void Cannon::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                           int32_t count) {
    if (fireState != kFired) {
        Node::CollideShapes(other, collider, from, otherParts, count);
    }
}

void Cannon::RemoveKid(Node* kid) {
    // The part list may hold the last reference.
    const Ref<Node> leaving(kid);
    // The held node can be taken away in mid-sequence. While readying there is nothing to un-aim,
    // so the state jumps to kAimGoingBack and Fire plays "Ready" backwards at once; when loaded,
    // Fire launches empty, and the normal way back follows.
    if (kid && kid == held.Get()) {
        held.Set(nullptr);
        fireRequested = 0;
        LetGoOfTap();
        if (fireState == kReadying) {
            fireState = kAimGoingBack;
            Fire();
        } else if (fireState == kLoaded) {
            Fire();
        }
    }
    Node::RemoveKid(kid);
}

// Refused until the whole way back has ended in kIdle. A request left from an earlier load is
// cleared first, or the new node would be shot as soon as "Ready" ends.
void Cannon::Enter(Node* node) {
    if (fireState != kIdle) {
        return;
    }
    fireRequested = 0;
    Capture(node);
    Fire();
}

void Cannon::Leave(Node*) {}

// A tap during "Ready" is remembered and honoured when that animation ends; later taps launch at
// once.
void Cannon::Trigger(intptr_t) {
    if (fireState == kReadying) {
        fireRequested = 1;
    } else {
        Launch();
    }
}

// A step that cannot be played moves on immediately, so missing animations do not stall the
// cannon. This makes Fire re-entrant: callers must set fireState before calling here.
void Cannon::PlayStep(Signal signal, float speed) {
    if (!Play(signal, speed, this)) {
        Fire();
    }
}

Node* Cannon::ShotEmitter() {
    return static_cast<Node*>(FindComponent(Emitter::StaticClass()));
}

void Cannon::LetGoOfTap() {
    StuntControls* controls = PlayControls();
    if (controls) {
        controls->pending.Withdraw(this);
    }
}

// Fire has no case for kRetired and Enter demands kIdle, so a delayed auto-fire message still
// under way does nothing when it arrives.
void Cannon::Retire() {
    // Out of the sequence first: the end each stop tells moves nothing on.
    fireState = kRetired;
    fireRequested = 0;
    LetGoOfTap();
    for (const Signal step : {GameSignals::Ready(), GameSignals::Aim(), GameSignals::Fire()}) {
        Stop(step);
    }
}

// Each case handles the end of the state it names. A manual shot runs kIdle, kReadying, kLoaded,
// kFired, kAimGoingBack, kReadyGoingBack and back to kIdle; if no step can be played, Launch runs
// through the last three within its own call.
void Cannon::Fire() {
    switch (fireState) {
        case kIdle: {
            if (aimAnimation) {
                Stop(GameSignals::Idle());
            } else {
                Pause(GameSignals::Idle());
            }
            fireState = kReadying;
            PlayStep(GameSignals::Ready(), 1.0f);
            // Armed from the start of "Ready", so that an early tap is not lost.
            if (!(cannonFlags & kAutoFire)) {
                if (StuntControls* controls = PlayControls()) {
                    controls->pending.Arm(this, static_cast<PendingAction::Operation>(&Cannon::Trigger));
                }
            }
            break;
        }
        case kReadying:
            // Taken once "Ready" has ended; Launch puts a cannon without "Aim" back here.
            loadPosition = WorldPosition();
            loadPositionSet = 1;
            if (cannonFlags & kAutoFire) {
                fireState = kLoaded;
                PostMessage(kAutoFireDelay, UberMessage(kAnimationEnded, nullptr, this));
            } else if (fireRequested) {
                fireRequested = 0;
                Launch();
            } else {
                fireState = kLoaded;
                // Played with no receiver, unlike the steps: an end reported from here would reach
                // Fire in kLoaded and launch without a tap.
                if (aimAnimation) {
                    Play(GameSignals::Aim(), 1.0f, nullptr);
                } else {
                    Play(GameSignals::Loaded(), kLoadedSpeed, nullptr);
                }
            }
            break;
        case kLoaded:
            Launch();
            break;
        case kFired: {
            // The spray lasts as long as the "Fire" animation. The flag is tested so that the
            // emitter leaves the update container once.
            Node* emitter = ShotEmitter();
            if (emitter && emitter->HasFlags(Emitter::kEnable)) {
                if (emitter->HasFlags(Emitter::kRegistered)) {
                    ChangeUpdateContainer(emitter, nullptr, emitter->GetParent());
                    emitter->flags &= ~Emitter::kRegistered;
                }
                emitter->flags &= ~Emitter::kEnable;
            }
            fireState = kAimGoingBack;
            PlayStep(GameSignals::Aim(), -1.0f);
            break;
        }
        case kAimGoingBack:
            fireState = kReadyGoingBack;
            PlayStep(GameSignals::Ready(), -1.0f);
            break;
        case kReadyGoingBack:
            fireState = kIdle;
            Play(GameSignals::Idle(), 1.0f, nullptr);
            break;
        default:
            break;
    }
}

void Cannon::Launch() {
    if (aimAnimation) {
        Stop(GameSignals::Aim());
    } else {
        Stop(GameSignals::Loaded());
        // Never recorded before the first load: the cannon stays put.
        if (loadPositionSet) {
            // Writing the world matrix directly leaves the local and inverse matrices out of date,
            // so both are marked before the change is announced.
            world.matrix.SetRow(3, loadPosition);
            MarkLocalStale();
            MarkInverseStale();
            Node::TransformChanged(this, 0);
        }
    }
    if (Node* emitter = ShotEmitter()) {
        if (!emitter->HasFlags(Emitter::kRegistered)) {
            ChangeUpdateContainer(emitter, emitter->GetParent(), nullptr);
            emitter->flags |= Emitter::kRegistered;
        }
        emitter->flags |= Emitter::kEnable;
    }
    if (Node* node = held.Get()) {
        Release(true);
        // The barrel points along the second row of its world matrix. The row is not normalised:
        // power 10 with row (0, 1, 0) gives speed 10, and a row of length 2 gives 20.
        const Vector direction = world.matrix.Row(1);
        const float motion[6] = {power * direction.x, power * direction.y, power * direction.z, 0.0f, 0.0f, 0.0f};
        // All rigid bodies found on the node get the same velocity and no spin, so its parts leave
        // together; the tumble is added afterwards, to the node's own body.
        Array<Component*> bodies;
        node->FindComponents(RigidBody::StaticClass(), bodies);
        for (Component* body : bodies) {
            static_cast<Physics*>(body)->SetVelocity(motion, false);
        }
        const float spin = DrawSpin();
        if (node->physics) {
            node->physics->spin.z = spin;
        }
    }
    // Set before PlayStep, which may call Fire straight away and must find kFired there.
    fireState = kFired;
    PlayStep(GameSignals::Fire(), 1.0f);
}

// While the base classes are being constructed, a virtual call cannot reach this class's
// BuildSensor, so it is called here.
ProjectileCannon::ProjectileCannon() {
    BuildSensor(false);
}

// With nextShot at the current time, the copy may shoot on its first Update. A prototype taken
// over from the other cannon spares BuildSensor the loading.
ProjectileCannon::ProjectileCannon(const ProjectileCannon& other)
    : Cannon(other), prototype(other.prototype), firePattern(other.firePattern), nextShot(EngineClock()->Time) {
    BuildSensor(false);
}

Class* ProjectileCannon::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ProjectileCannon", sizeof(ProjectileCannon), Cannon::StaticClass(),
                        &CreateInstanceOf<ProjectileCannon>, &CopyInstanceOf<ProjectileCannon>);
    if (record.BeginRegistration()) {
        new PropertyInfo("FirePattern", PropertyType::kArray + PropertyType::kInteger, 0,
                         MemberOffset(&ProjectileCannon::firePattern), &record);
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}

bool ProjectileCannon::Update() {
    Component::Update();
    const int32_t now = EngineClock()->Time;
    if (now < nextShot) {
        return false;
    }
    // Counted from this update, not from the time the shot was due: due at 1000 but updated at
    // 1010, the next comes at 1010 plus the interval, so delays cause no burst of catch-up shots.
    nextShot = now + kShotInterval;
    // Without a cannonball there is nothing to fire.
    if (!prototype) {
        return false;
    }
    // A fresh clone is captured for each shot, leaving the prototype for the next.
    Capture(static_cast<Node*>(prototype->Clone(0)));
    Launch();
    return true;
}

void ProjectileCannon::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode,
                                     const Matrix* transfer) {
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    // Registration follows the cannon's own change of parent; a call about another node leaves it
    // alone.
    if (node == this) {
        ChangeUpdateContainer(this, newParent, oldParent);
    }
}

// Goes past Cannon's test for kFired, so this cannon stays solid during its shots.
void ProjectileCannon::Collide(Node* other, DiscreteCollider& collider, Node* from,
                               const Ref<Component>* otherParts, int32_t count) {
    Node::Collide(other, collider, from, otherParts, count);
}

void ProjectileCannon::CollideShapes(Node* other, DiscreteCollider& collider, Node* from,
                                     const Ref<Component>* otherParts, int32_t count) {
    Node::CollideShapes(other, collider, from, otherParts, count);
}

void ProjectileCannon::BuildSensor(bool) {
    if (!prototype) {
        const Ref<Object> made = ResourceManager::CreateNode(String::Wrap(kCannonball), 0, true, false);
        prototype = ObjectCast<Projectile>(made.Get());
    }
    // The barrel's capture sensor is its one transient sensor part: a
    // projectile cannon never captures through it.
    const Array<Ref<Component>>& parts = Components();
    // Runs backwards because removal shortens the live list: taking out index 2 shifts only later
    // parts, which have been checked already.
    for (int32_t i = parts.Count() - 1; i >= 0; --i) {
        Component* part = parts[i].Get();
        if (!part->HasFlags(ComponentFlag::kNode) && part->HasFlags(ComponentFlag::kTransient) &&
            part->HasFlags(ComponentFlag::kSensor)) {
            RemoveComponent(part);
        }
    }
}
