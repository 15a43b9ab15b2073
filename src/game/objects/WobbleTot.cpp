/*
 * Builds the launched character and runs it through a shot, with the state of the tee as the main
 * switch. While it hangs on the tee's anchor, Update counts down to the next wave; once the tee is
 * empty, collisions are passed on and each successful Move sweeps the tokens over the path
 * covered. The constructor gathers the bodies that UpdateContacts later walks, so a body added
 * afterwards would not be seen there. A change of parent resets the forced spin and the contact
 * list for the next placement.
 */
#include "game/objects/WobbleTot.h"

#include <limits>

#include "core/Random.h"
#include "game/GameCategory.h"
#include "game/Hole.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "object/ClassOrder.h"
#include "physics/Contact.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "persist/ResourceManager.h"
#include "scene/Constraint.h"
#include "scene/Container.h"
#include "scene/Physics.h"
#include "scene/Visitor.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"

namespace {

// Stands for no forced spin: infinity fails the comparison with the largest float in Update, so
// the body keeps the spin it has.
constexpr float kNoSpin = std::numeric_limits<float>::infinity();

// The tee of the character's game; null without one.
Tee* TeeOf(const Tumblequince* game) {
    return game ? game->GetTee() : nullptr;
}

// Without a game or a tee the answer is kEmpty, so such a character collides as if it had already
// been launched.
int32_t TeeState(const Tumblequince* game) {
    const Tee* tee = TeeOf(game);
    return tee ? tee->State() : Tee::kEmpty;
}

// A node without an owner stands for itself, and null stays null, so the result can be compared
// with the character directly.
Node* OwnerOf(Node* node) {
    return node && node->owner ? node->owner : node;
}

// Throws every bone that carries a body of its own away from the middle.
class RagdollVisitor : public Visitor {
public:
    bool VisitNode(Node* node) override {
        Bone* bone = ObjectCast<Bone>(node);
        // A bone may refer to a body that belongs to another node; only a body owned by the bone
        // itself is thrown, so a shared one is not set again for every bone that refers to it.
        if (!bone || !bone->physics || bone->physics->owner != bone) {
            return true;
        }
        // Element 12 is the x translation of the bone's local matrix. A bone at x = 0.2 gets a
        // velocity of 10 to the right and 15 up; one at exactly 0 goes left, with -10.
        const float x = bone->LocalMatrix().m[12];
        const float motion[6] = {x > 0.0f ? 10.0f : -10.0f, 15.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        bone->physics->SetVelocity(motion, false);
        return true;
    }
};

}  // namespace

WobbleTot::WobbleTot(Tumblequince* owner_, Node* prototype)
    : game(owner_), spinOverride(kNoSpin), contactStamp(EngineClock()->Time) {
    // Its bones and shapes report the character as their owner.
    owner = this;
    if (!prototype || !Absorb(prototype)) {
        ResourceManager::AttachNode(String::Wrap(kDefaultContent), this);
    }
    Setup(nullptr);
    // The class is looked up by name at run time. If it is not registered, or makes something that
    // is no Physics, ownBody stays null and the later steps that need it are skipped.
    if (Class* record = Class::Find(String::Wrap("RigidBody"), false)) {
        const Ref<Object> made = record->CreateInstance();
        if (Physics* body = ObjectCast<Physics>(made.Get())) {
            body->Setup(nullptr);
            const Property inertia = Property::ForObject(body).Find(String::Wrap("Inertia"));
            if (inertia.info) {
                inertia.SetReal(kInertiaScale);
            }
            AddComponent(body, true);
            ownBody = body;
        }
    }
    // The search comes after the character's own body has been added, so that body is locked and
    // listed along with those of the content.
    Array<Component*> found;
    FindComponents(Physics::StaticClass(), found);
    for (Component* component : found) {
        Physics* body = static_cast<Physics*>(component);
        // The character moves in the x-y plane and turns about z only.
        body->physicsFlags |= PhysicsFlag::kLockZ | PhysicsFlag::kLockI | PhysicsFlag::kLockJ;
        bodies.Append(body);
    }
    TransformChanged(this, 1);
    if (ownBody && !bodies.IsEmpty()) {
        // The own body takes the mass of the last body listed. A mass at or above kImmovable is
        // handed to SetMass as 0 instead of as that large number.
        MassProperties properties = ownBody->mass;
        const float lastMass = bodies[bodies.Count() - 1]->mass.mass;
        properties.SetMass(lastMass >= MassProperties::kImmovable ? 0.0f : lastMass);
        ownBody->SetMassProperties(properties);
    }
    if (Skeleton* skeleton = ObjectCast<Skeleton>(FindComponent(Skeleton::StaticClass()))) {
        skeleton->GetPose(restPose);
    }
    // The blink's requester is the character, which nobody holds yet: an
    // animator that takes the requester for the call only would destroy it
    // on letting go. It holds itself meanwhile and lets go without that.
    AddRef();
    Blink(1);
    --count;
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

int32_t WobbleTot::Receive(Message* message) {
    return Node::Receive(message);
}

bool WobbleTot::Update() {
    const bool result = Node::Update();
    const Tee* tee = TeeOf(game);
    // Being loaded is not enough to end the idling: the stretch must also reach kIdleStretch, so a
    // stretch of 0.05 still waves and one of 0.08 does not.
    const bool idle = tee && parent == tee->Anchor() && !(tee->State() == Tee::kLoaded && tee->stretch >= kIdleStretch);
    if (!idle) {
        // The flag marks the change from idle to not idle, so Stop is sent once and not on every
        // frame of the flight. The wave timer is not reset here: a character that comes back to
        // the tee goes on with the time that was left.
        if (idleInTee == 1) {
            Stop(GameSignals::Wave());
        }
        idleInTee = 0;
    } else {
        waveTimer -= EngineClock()->TimeStep;
        if (waveTimer <= 0) {
            Play(GameSignals::Wave(), 1.0f, nullptr);
            // The remainder is at most 5000, so the next wave follows after 7000 to 12000 ms.
            waveTimer = kWaveDelay + static_cast<int32_t>(RandomNext() % kWaveSpread);
        }
        idleInTee = 1;
    }
    // NaN fails the test too: it forces nothing.
    if (spinOverride <= std::numeric_limits<float>::max() && physics) {
        physics->spin.z = spinOverride;
    }
    return result;
}

void WobbleTot::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    spinOverride = kNoSpin;
    Stop(GameSignals::Celebrate());
    SoundEffects::Get().UpdateSpin(0.0f);
    // Each shot begins with a load into the tee, so the contacts listed
    // belong to a placement that is over, perhaps to a world gone.
    contacts.Clear();
    Node::ParentChanged(node, newParent, oldParent, mode, transfer);
    FollowUpdateContainer(node, newParent, oldParent);
}

void WobbleTot::Collide(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                        int32_t count) {
    if (TeeState(game) == Tee::kEmpty) {
        Node::Collide(other, collider, from, otherParts, count);
    }
}

void WobbleTot::CollideShapes(Node* other, DiscreteCollider& collider, Node* from, const Ref<Component>* otherParts,
                              int32_t count) {
    if (TeeState(game) == Tee::kEmpty) {
        Node::CollideShapes(other, collider, from, otherParts, count);
    }
}

bool WobbleTot::Move(const float motion[6], float dt, Physics* mover) {
    // The position is taken before the base class moves the node, since the sweep needs both ends
    // of the path: testing the end point alone could miss a token passed within one step. A move
    // that is refused sweeps nothing.
    const Vector before = WorldPosition();
    if (!Node::Move(motion, dt, mover)) {
        return false;
    }
    SweepTokens(before, WorldPosition());
    return true;
}

void WobbleTot::SweepTokens(const Vector& from, const Vector& to) {
    const bool free = TeeState(game) == Tee::kEmpty;
    const float spinRate = free && physics ? physics->spin.z : 0.0f;
    // The spin voice is fed before the early return, so in the tee, or without a body, it is given
    // 0 rather than being left at its last rate.
    SoundEffects::Get().UpdateSpin(spinRate);
    const Hole* hole = game ? ObjectCast<Hole>(game->hole.Get()) : nullptr;
    if (!free || !hole) {
        return;
    }
    bool collected = false;
    const Array<Ref<Token>>& tokens = hole->Tokens();
    for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
        Token* token = tokens[i].Get();
        if (token->HasFlags(ComponentFlag::kVisible) && token->TryCollect(*this, from, to)) {
            collected = true;
        }
    }
    // Tested after the loop, so several tokens collected in one move still finish the hole once.
    if (collected) {
        game->FinishHole(false);
        game->Interface().SetMode(11);
    }
}

void WobbleTot::UpdateContacts() {
    // Rebuilt every frame: the storage stays.
    contacts.Resize(0);
    for (int32_t i = bodies.Count() - 1; i >= 0; --i) {
        const Array<Constraint*>& list = bodies[i]->constraints;
        for (int32_t k = list.Count() - 1; k >= 0; --k) {
            Constraint* constraint = list[k];
            if (constraint->type != ConstraintType::kContact) {
                continue;
            }
            // A contact between two parts of the character has it as the owner at both ends and is
            // left out; one with the ground has it at one end and is kept. The type test above is
            // what makes the cast to Contact below valid.
            if (OwnerOf(constraint->a) == this && OwnerOf(constraint->b) == this) {
                continue;
            }
            contacts.Append(static_cast<Contact*>(constraint));
        }
    }
    contactStamp = EngineClock()->Time;
}

void WobbleTot::Jolt() {
    RagdollVisitor visitor;
    Accept(visitor);
}

void WobbleTot::Blink(int32_t on) {
    if (on) {
        Play(GameSignals::Blink(), 1.0f, this);
    } else {
        Stop(GameSignals::Blink());
    }
}

void WobbleTot::Retire() {
    Stop(GameSignals::Blink());
    Stop(GameSignals::HelmetOff());
}

void WobbleTot::SetHelmet(bool on, bool immediate) {
    // An immediate call skips this test, so the pose is forced even when helmetOn already agrees,
    // as when a new character has to be brought into a known state.
    if (!immediate && (helmetOn != 0) == on) {
        return;
    }
    // A speed of 10000 reaches the end of the behaviour at once.
    const float speed = immediate ? 10000.0f : 1.0f;
    // The behaviour shows the helmet coming off, so a negative speed puts it on: SetHelmet(true,
    // true) plays at -10000, SetHelmet(false, false) at 1.
    Play(GameSignals::HelmetOff(), on ? -speed : speed, this);
    helmetOn = on ? 1 : 0;
}

void WobbleTot::ShotEnded() {}
