/*
 * A node that swallows the character: sensor messages arrive in Receive, which turns a character's
 * entry into Enter, its exit into Leave, and bursts bubbles. Enter may hand the node to Capture,
 * which hangs it below the barrel and freezes its body; Release undoes that, called either by a
 * further Capture or by RemoveKid when the node is moved elsewhere. The held watch ties these
 * steps together, so it changes before any reparenting. The derived goal only alters what an exit
 * does.
 */
#include "game/objects/Barrel.h"

#include "game/GameCategory.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/objects/Bubble.h"
#include "game/objects/GameSignals.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "scene/MassProperties.h"
#include "scene/Message.h"
#include "scene/Physics.h"

namespace {

// The body's mode bits.
constexpr int32_t kNormalMode = 0;
constexpr int32_t kNoGravity = 0x40;
// Playing "Activate" this fast jumps to its end at once.
constexpr float kSnap = 1000.0f;

void SetBodyMass(Physics* body, float mass) {
    // The change is made on a copy and handed back whole, so the body takes it through its own
    // setter.
    MassProperties properties = body->mass;
    properties.SetMass(mass);
    body->SetMassProperties(properties);
}

}  // namespace

Barrel::Barrel() : sensorSphere(0.5f, false) {
    // A member: the barrel's own reference keeps the part list's releases
    // from freeing it.
    sensorSphere.AddRef();
    SetUpSensor();
    AddComponent(&sensorSphere, true);
}

Barrel::Barrel(const Barrel& other) : Node(other), canCapture(other.canCapture), sensorSphere(0.5f, false) {
    sensorSphere.AddRef();
    SetUpSensor();
    AddComponent(&sensorSphere, true);
}

Barrel::~Barrel() {
    // Members are destroyed before the Node base, so the part list must drop its pointer to the
    // sensor here.
    RemoveComponent(&sensorSphere);
}

Class* Barrel::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Barrel", sizeof(Barrel), Node::StaticClass(), &CreateInstanceOf<Barrel>,
                        &CopyInstanceOf<Barrel>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Barrel::SetUpSensor() {
    sensorSphere.sphereRadius = kSensorRadius;
    sensorSphere.Invalidate(false);
    // With radius 0.25 about -0.3 the sensor spans y from -0.55 to -0.05, wholly below the
    // barrel's origin.
    sensorSphere.centre = {0.0f, kSensorHeight, 0.0f};
    sensorSphere.Invalidate(false);
    sensorSphere.flags |= ComponentFlag::kTransient | ComponentFlag::kSensor;
    sensorSphere.flags &= ~ComponentFlag::kVisible;
}

void Barrel::BuildSensor(bool reset) {
    if (reset) {
        sensorSphere.AddRef();
        SetUpSensor();
    }
    AddComponent(&sensorSphere, true);
}

Object* Barrel::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Object* made = Node::Copy(map, copyFlags, copy);
    if (made != this) {
        if (Barrel* barrel = ObjectCast<Barrel>(made)) {
            barrel->BuildSensor(false);
        }
    }
    return made;
}

int32_t Barrel::Receive(Message* message) {
    Node* subject = ObjectCast<Node>(message->subject);
    if (!subject) {
        return 0;
    }
    if (message->id == MessageIds::kSensorEnter) {
        if (subject->IsA(WobbleTot::StaticClass())) {
            Enter(subject);
        } else if (subject->IsA(Bubble::StaticClass())) {
            // Bursting also sets down a character the bubble carries, with its body, so the
            // character can then meet the sensor itself.
            static_cast<Bubble*>(subject)->Pop(0);
        }
    } else if (message->id == ~MessageIds::kSensorEnter) {
        // An exit carries the bitwise complement of the entry's id.
        if (subject->IsA(WobbleTot::StaticClass())) {
            Leave(subject);
        }
    }
    return 0;
}

void Barrel::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    // Out of the part list while the stream runs, the sensor is neither written as a part nor
    // touched as one by reading.
    RemoveComponent(&sensorSphere);
    Node::Serialise(stream, prototype, description);
    BuildSensor(false);
}

void Barrel::RemoveKid(Node* kid) {
    // The part list may hold the last reference.
    const Ref<Node> leaving(kid);
    Node::RemoveKid(kid);
    if (kid && kid == held.Get()) {
        Leave(kid);
        Release(false);
    }
}

void Barrel::Enter(Node* node) {
    if (canCapture) {
        Capture(node);
    }
    Play(GameSignals::Activate(), 1.0f, nullptr);
    entered = 1;
}

void Barrel::Leave(Node*) {
    Play(GameSignals::Activate(), -1.0f, nullptr);
    entered = 0;
}

void Barrel::Rewind() {
    Message start(MessageIds::kStart, this, this);
    Receive(&start);
    Play(GameSignals::Activate(), -kSnap, nullptr);
    const int32_t now = EngineClock()->Time;
    if (HasFlags(ComponentFlag::kModifier) && stamp != now) {
        // A modifier may take parts out while it runs, hence the backward walk and the second
        // bound check. With three parts, if the one at 2 removes two, index 1 is no longer below
        // the count of 1 and is skipped.
        for (int32_t i = components.Count() - 1; i >= 0; --i) {
            if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kModifier)) {
                components[i]->ModifyNode(this);
            }
        }
        stamp = now;
    }
    entered = 0;
}

void Barrel::Capture(Node* node) {
    if (!node || node == held.Get()) {
        return;
    }
    if (held.Get()) {
        Release(true);
    }
    // Set before the move, so the watch already names the node when it becomes a kid.
    held.Set(node);
    node->SetParent(this, ParentMode::kAtOrigin, nullptr);
    if (Physics* body = node->physics) {
        body->velocity = ZeroVector;
        body->spin = ZeroVector;
        body->SetMode(kNoGravity);
        SetBodyMass(body, 0.0f);
    }
    SoundEffects::PlayPitchedAtVolume(SoundEffects::Get().Splat(), 1.0f, 0.3f, 0.2f);
}

void Barrel::Release(bool reparent) {
    Node* node = held.Get();
    if (!node) {
        return;
    }
    // Cleared before the move: a RemoveKid that SetParent brings about then finds nothing held,
    // and neither closes the barrel nor releases twice.
    held.Set(nullptr);
    if (reparent) {
        node->SetParent(parent, ParentMode::kKeepWorld, nullptr);
        // Element 14 is the position's z, so this puts the node on the play plane. The local and
        // inverse matrices no longer match, and the zeros in their element 15 mark them as out of
        // date.
        node->world.matrix.m[14] = 0.0f;
        node->local.m[15] = 0.0f;
        node->world.inverse.m[15] = 0.0f;
        node->TransformChanged(node, 0);
    }
    if (Physics* body = node->physics) {
        SetBodyMass(body, 1.0f);
        body->SetMode(kNormalMode);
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

void Goal::Leave(Node* node) {
    // A finished hole keeps its goal reached and open.
    const Tumblequince* game = Tumblequince::Active();
    // Only the closing and the clearing of the entered flag are skipped. RemoveKid still calls
    // Release afterwards, so a node taken away gets its mass and mode back, and Rewind still
    // clears the flag.
    if (game && game->shotState == Tumblequince::kHoleFinished) {
        return;
    }
    Barrel::Leave(node);
}
