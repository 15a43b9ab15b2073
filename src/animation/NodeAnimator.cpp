/*
 * Keeps a list of node animations and a record for each play in progress, and turns those records
 * into movement of a node or its body. Play adds records, Advance moves them on by the clock time
 * since stamp, and ModifyNode or ModifyBody then samples them into one motion and hands it over.
 * Ending a record can send a message whose handler calls back in here, so the loops that end
 * records run from the back and test the index again. The animation list may be shared between
 * animators, so code that changes it calls MakeOwnList first.
 */
#include "animation/NodeAnimator.h"

#include <cmath>

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "physics/RigidBody.h"
#include "scene/Message.h"
#include "scene/Motion.h"
#include "scene/Node.h"
#include "scene/Physics.h"
#include "scene/StateMessage.h"

namespace {

int32_t Now() {
    return EngineClock()->Time;
}

// Compares the channels field, not the key layout in KeyChannels: 0x3 and 0x2 share a bit and
// compete, while 0x1 and 0x2 can play side by side.
bool Shares(const NodeAnimation* a, const NodeAnimation* b) {
    return (a->channels & b->channels) != 0;
}

}  // namespace


Object* NodeAnimator::Create() {
    return new NodeAnimator();
}

Object* NodeAnimator::CreateCopy(const Object* source) {
    return new NodeAnimator(*static_cast<const NodeAnimator*>(source));
}

NodeAnimator::NodeAnimator() {
    flags = ComponentFlag::kModifier;
    radius = 0.0f;
    // Starting from the present time keeps the first Advance from counting time before the
    // animator existed.
    stamp = Now();
}

NodeAnimator::NodeAnimator(const NodeAnimator& other) : Animator(other), animations(other.animations) {
    stamp = Now();
}

NodeAnimator::~NodeAnimator() {
    node = nullptr;
    events.Clear();
    // The records go without passing through EndRecord, so destruction sends no end messages from
    // here.
    records.SetCount(0);
}

NodeAnimation* NodeAnimator::AddAnimation() {
    MakeOwnList();
    Ref<NodeAnimation> animation = new NodeAnimation();
    animations.Append(animation);
    return animation.Get();
}

// Copy on write for the list: a reference count of 1 means nobody else holds the buffer and
// nothing is done. Otherwise each animation is copied and the records move to the copies. Their
// samplers need no change, because a copied animation still shares its keys.
void NodeAnimator::MakeOwnList() {
    const ByteBuffer* buffer = animations.GetBuffer();
    if (!buffer || buffer->GetRefCount() == 1) {
        return;
    }
    Array<Ref<NodeAnimation>> own;
    for (int32_t i = 0; i < animations.Count(); ++i) {
        Ref<NodeAnimation> copy = static_cast<NodeAnimation*>(NodeAnimation::CreateCopy(animations[i].Get()));
        own.Append(copy);
        for (PlayRecord& record : records) {
            if (record.animation == animations[i].Get()) {
                record.animation = copy.Get();
            }
        }
    }
    animations = own;
}

void NodeAnimator::MakeOwnKeys(NodeAnimation* animation) {
    if (!animation->MakeOwnKeys()) {
        return;
    }
    // The samplers still read the shared keys after the copy, so each play of this animation is
    // pointed at the new ones.
    for (PlayRecord& record : records) {
        if (record.animation == animation) {
            record.sampler.Repoint(animation->keys);
        }
    }
}

// A finished play still counts until EndRecord removes it.
bool NodeAnimator::IsPlaying(Signal id) const {
    for (const PlayRecord& record : records) {
        if (record.animation->id == id) {
            return true;
        }
    }
    return false;
}

int32_t NodeAnimator::FindRecord(int32_t serial) const {
    for (int32_t i = 0; i < records.Count(); ++i) {
        if (records[i].serial == serial) {
            return i;
        }
    }
    return -1;
}

bool NodeAnimator::Play(Signal id, float speed, Object* recipient) {
    bool playing = false;
    for (PlayRecord& record : records) {
        if (record.animation->id != id) {
            continue;
        }
        playing = true;
        // This is how an end message's handler can repeat a play: the record is rewound and
        // unmarked here, and EndRecord then sees finished at 0 and keeps it.
        if (record.finished) {
            record.finished = 0;
            record.sampler.Restart(record.sampler.speed);
        }
        record.recipient = recipient;
        record.sampler.speed = speed;
    }
    if (playing) {
        events.SetSpeed(speed);
        return true;
    }
    bool started = false;
    // End messages may change the list: it is read afresh at each step.
    for (int32_t i = 0; i < animations.Count(); ++i) {
        NodeAnimation* a = animations[i].Get();
        // Every bit of modifierMask must be among the animation's modifiers: mask 0x3 with
        // modifiers 0x1 leaves 0x2, so that animation is skipped.
        if (a->id != id || (modifierMask & ~static_cast<uint32_t>(a->modifiers)) != 0) {
            continue;
        }
        // Only a strictly higher priority on a shared channel blocks the start; plays of equal or
        // lower priority are asked to end below.
        bool outranked = false;
        for (const PlayRecord& record : records) {
            if (record.animation->priority > a->priority && Shares(record.animation, a)) {
                outranked = true;
                break;
            }
        }
        if (outranked) {
            continue;
        }
        // The end messages sent below may remove this animation from the list, so a reference
        // keeps it alive until its record is added.
        const Ref<NodeAnimation> hold(a);
        for (int32_t r = records.Count() - 1; r >= 0; --r) {
            if (r < records.Count() && Shares(records[r].animation, a)) {
                EndRecord(r, false);
            }
        }
        // When one call starts several animations, only the first carries the recipient.
        AddRecord(a, speed, started ? nullptr : recipient);
        started = true;
    }
    return started;
}

void NodeAnimator::AddRecord(NodeAnimation* animation, float speed, Object* recipient) {
    PlayRecord record;
    record.serial = nextSerial++;
    records.Append(record);
    records.Last().Start(animation, speed, node, recipient);
    if (animation->Events().HasKeys()) {
        events.AddChannel(&animation->Events(), speed, animation->blendTime);
    }
}

void NodeAnimator::EndRecord(int32_t i, bool force) {
    // The handler may add or remove records and so shift the index; the serial finds this record
    // again, or shows that it is gone.
    const int32_t serial = records[i].serial;
    if (records[i].recipient) {
        // The recipient is held while it hears of the end; a handler that
        // plays the Id again gives the record its recipient anew.
        const Ref<Object> recipient = records[i].recipient;
        records[i].recipient = nullptr;
        const Ref<NodeAnimator> self(this);
        StateMessage message(kEndedMessage, this, recipient.Get(), records[i].animation->id.index, 0);
        message.args[1] = 0;
        message.Send();
        i = FindRecord(serial);
        if (i < 0) {
            return;
        }
        // An unfinished play stays, now without a recipient, so the next EndRecord on it removes
        // it with no further message.
        if (records[i].finished == 0 && !force) {
            return;
        }
    }
    NodeAnimation* animation = records[i].animation;
    if (animation->Events().HasKeys()) {
        events.RemoveChannel(&animation->Events());
    }
    records.RemoveAt(i);
}

void NodeAnimator::Pause(Signal id) {
    for (PlayRecord& record : records) {
        if (record.animation->id == id) {
            record.sampler.speed = 0.0f;
        }
    }
}

void NodeAnimator::Stop(Signal id) {
    for (int32_t i = records.Count() - 1; i >= 0; --i) {
        if (i < records.Count() && records[i].animation->id == id) {
            EndRecord(i, false);
        }
    }
}

void NodeAnimator::StopAll() {
    for (int32_t i = records.Count() - 1; i >= 0; --i) {
        if (i < records.Count()) {
            EndRecord(i, true);
        }
    }
}

void NodeAnimator::RemoveAnimation(Signal id) {
    // Stop may leave unfinished plays that had a recipient, so the forced pass follows. Both come
    // before the list is changed, because records point at its animations.
    Stop(id);
    for (int32_t i = records.Count() - 1; i >= 0; --i) {
        if (i < records.Count() && records[i].animation->id == id) {
            EndRecord(i, true);
        }
    }
    MakeOwnList();
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        if (animations[i]->id == id) {
            animations.RemoveAt(i);
        }
    }
}

// Reads the first record of the Id; 0 can mean either its start or that nothing plays.
int32_t NodeAnimator::GetTime(Signal id) {
    for (const PlayRecord& record : records) {
        if (record.animation->id == id) {
            return record.sampler.GetTime();
        }
    }
    return 0;
}

Physics* NodeAnimator::BodyOfNode() const {
    return node && node->IsBodyRoot() ? node->physics : nullptr;
}

void NodeAnimator::SetTime(Signal id, int32_t milliseconds, bool wrapFreely) {
    for (PlayRecord& record : records) {
        if (record.animation->id == id) {
            record.sampler.SetTime(milliseconds, wrapFreely);
        }
    }
    if (!node) {
        return;
    }
    Physics* body = BodyOfNode();
    // AllAbsolute also holds with no records, but PlaceAtSample then finds an empty pose and
    // leaves the node alone.
    if (!body && AllAbsolute()) {
        PlaceAtSample();
        return;
    }
    MotionDelta delta;
    SampleAll(delta, node, body);
    float words[6];
    delta.ToWords(words);
    if (ObjectCast<RigidBody>(body)) {
        body->Integrate(words, 1.0f);
    } else {
        node->Move(words, 1.0f, body);
    }
}

bool NodeAnimator::GetMotion(Signal id, MotionDelta& motion) {
    // The search runs from the back, so the last animation added wins. If it has no position keys
    // the answer is false, without trying earlier ones.
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        const NodeAnimation* a = animations[i].Get();
        if (a->id != id || (modifierMask & ~static_cast<uint32_t>(a->modifiers)) != 0) {
            continue;
        }
        if (!(a->KeyChannels() & NodeAnimation::kPosition)) {
            return false;
        }
        motion.translation = a->translation;
        const Quaternion& q = a->rotation;
        // A turn that is not finite has no angle on the grid: no turn.
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
            motion.rotation = ZeroVector;
            return true;
        }
        // Rounding can push w just past 1, where acos has no value.
        const float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
        const float pi = 3.14159265358979f;
        // The half angle on the engine's 16-bit angle grid.
        const int16_t step = static_cast<int16_t>(std::lround(std::acos(w) * 32767.0f / pi));
        const float angle = static_cast<float>(step) * pi / 32767.0f;
        // The vector part is the axis times sin(half angle), so dividing by sin(angle) / angle and
        // doubling gives the axis times the full turn. A quarter turn about z has z = 0.707 and
        // half angle 0.785, so k is about 0.900 and the result about 1.571. The series replaces
        // the quotient near zero, where it would be 0 / 0.
        const float k = angle < 1e-4f ? 1.0f - angle * angle / 6.0f : std::sin(angle) / angle;
        motion.rotation = Vector{q.x, q.y, q.z} * (2.0f / k);
        return true;
    }
    return false;
}

bool NodeAnimator::Advance() {
    const int32_t now = Now();
    const int32_t elapsed = now - stamp;
    // Set before any end message goes out, so a handler that calls Advance does not count the same
    // time twice.
    stamp = now;
    bool advanced = false;
    for (int32_t i = records.Count() - 1; i >= 0; --i) {
        if (i >= records.Count()) {
            continue;
        }
        if (records[i].finished) {
            EndRecord(i, false);
            continue;
        }
        if (records[i].sampler.Advance(elapsed) == 0) {
            // The record is only marked here and ends on the next advance, so its last pose is
            // still sampled once.
            records[i].finished = 1;
        }
        advanced = true;
    }
    events.Advance(elapsed, node);
    return advanced;
}

void NodeAnimator::SampleAll(MotionDelta& delta, Node* at, Physics* body) {
    for (int32_t i = 0; i < records.Count(); ++i) {
        records[i].Sample(delta, at, body);
    }
}

bool NodeAnimator::ModifyNode(Node* target) {
    if (records.IsEmpty()) {
        // Idle time is dropped, so a play started later does not jump ahead by it.
        stamp = Now();
        return false;
    }
    if (!node || target != node || node->IsBodyRoot()) {
        return false;
    }
    // At an unchanged clock time the plays are sampled again without being advanced.
    if (stamp != Now() && !Advance()) {
        return false;
    }
    if (AllAbsolute()) {
        PlaceAtSample();
        return true;
    }
    MotionDelta delta;
    SampleAll(delta, node, nullptr);
    float words[6];
    delta.ToWords(words);
    node->Move(words, 1.0f, nullptr);
    return true;
}

bool NodeAnimator::AllAbsolute() const {
    for (const PlayRecord& record : records) {
        if (record.animation->type != AnimationType::kAbsolute) {
            return false;
        }
    }
    return true;
}

void NodeAnimator::PlaceAtSample() {
    SampledPose pose;
    for (PlayRecord& record : records) {
        record.SampleAbsolute(pose);
    }
    if (pose.positionCount == 0 && !pose.turned) {
        return;
    }
    // Each position moves the node by its offset from where the node
    // stands, so the offsets add; one position alone is where it goes.
    Vector translation = node->LocalMatrix().Row(3);
    if (pose.positionCount > 0) {
        // With the node at x = 2 and positions 5 and 4, the sum 9 less one times 2 gives 7, which
        // is 2 plus the offsets 3 and 2.
        translation = pose.positions - translation * static_cast<float>(pose.positionCount - 1);
    }
    node->PlaceLocal(pose.turned ? &pose.rotation : nullptr, translation);
}

bool NodeAnimator::ModifyBody(Physics* body) {
    // This comes before the empty check, so the flag is cleared even when nothing plays.
    body->physicsFlags &= ~PhysicsFlag::kWeightless;
    if (records.IsEmpty()) {
        return false;
    }
    if (stamp != Now() && !Advance()) {
        return false;
    }
    MotionDelta delta;
    SampleAll(delta, body->owner, body);
    float words[6];
    delta.ToWords(words);
    body->AddMotion(words);
    return true;
}

void NodeAnimator::TransformChanged(Component* source, int32_t kind) {
    // Only a change of kind 0 on the node itself gives Relative plays a new base; other kinds
    // leave it as it was.
    if (kind != 0 || !node || source != node) {
        return;
    }
    for (PlayRecord& record : records) {
        if (record.animation->type == AnimationType::kRelative) {
            record.CapturePose(node);
        }
    }
}

void NodeAnimator::ParentChanged(Node* changed, Node*, Node*, int32_t, const Matrix*) {
    TransformChanged(changed, 0);
}

void NodeAnimator::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    // Leaving the former body could release the last reference, so the animator holds itself until
    // it has joined the new one.
    const Ref<NodeAnimator> self(this);
    if (former) {
        former->RemoveComponent(this);
    }
    if (newPhysics) {
        newPhysics->AddComponent(this, true);
    }
}

bool NodeAnimator::Attach(Compound* owner) {
    if (Node* attached = ObjectCast<Node>(owner)) {
        node = attached;
        if (node->physics) {
            SetPhysics(node->physics, nullptr, node);
        }
        Play(Signal("Idle"), 1.0f, nullptr);
        Advance();
        return true;
    }
    // A body is accepted as an owner too, but does not become the node.
    return ObjectCast<Physics>(owner) != nullptr;
}

void NodeAnimator::Detach(Compound* owner) {
    if (!node || owner != node) {
        return;
    }
    Physics* body = node->physics;
    // Cleared first, so a Detach reached through the removal below returns at once.
    node = nullptr;
    if (body) {
        const Ref<NodeAnimator> self(this);
        body->RemoveComponent(this);
    }
}

int32_t NodeAnimator::Receive(Message* message) {
    if (message->id == MessageIds::kStart) {
        stamp = Now();
        if (records.IsEmpty()) {
            Play(Signal("Idle"), 1.0f, nullptr);
        }
    } else if (message->id == MessageIds::kResize && dynamic_cast<UberMessage*>(message)) {
        const float given = static_cast<UberMessage*>(message)->GetReal(0);
        // Only the whole part scales: 2.7 doubles, 0.5 gives zero.
        const float factor = std::isfinite(given) ? std::trunc(given) : 0.0f;
        MakeOwnList();
        for (const Ref<NodeAnimation>& a : animations) {
            a->translation = a->translation * factor;
            if (!(a->KeyChannels() & NodeAnimation::kPosition)) {
                continue;
            }
            // Done after the channel test, so animations without position keys go on sharing
            // theirs.
            MakeOwnKeys(a.Get());
            for (int32_t k = 0; k < a->keys.KeyCount(); ++k) {
                a->SetPosition(k, a->PositionAt(k) * factor);
            }
        }
    }
    return 0;
}
