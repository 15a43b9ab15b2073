/*
 * Plays skeleton animations by keeping a linked list of records, each a block of memory that also
 * holds the samplers of its bone curves. Channel bits decide which records can run side by side,
 * and bits left free go to the default animations. Advance, driven by the engine clock, first ends
 * the records that finished on the previous pass, then moves the others on and runs the events
 * last. Ending a record can send a message whose handler may call back in, so the loops that end
 * records search again from the head each time.
 */
#include "skeleton/SkeletonAnimator.h"

#include <cmath>
#include <new>

#include "core/ByteBuffer.h"
#include "object/Class.h"
#include "object/Clock.h"
#include "scene/BoneNames.h"
#include "scene/Message.h"
#include "scene/Physics.h"
#include "scene/StateMessage.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"

namespace {

int32_t Now() {
    return EngineClock()->Time;
}

bool Shares(const Animation& a, const Animation& b) {
    return (a.channels & b.channels) != 0;
}

const Signal kDefault("Default");
const Signal kIdle("Idle");

}  // namespace

Object* SkeletonAnimator::Create() {
    return new SkeletonAnimator();
}

Object* SkeletonAnimator::CreateCopy(const Object* source) {
    return new SkeletonAnimator(*static_cast<const SkeletonAnimator*>(source));
}

SkeletonAnimator::SkeletonAnimator() {
    flags = ComponentFlag::kModifier;
    stamp = Now();
}

// The play state is not copied: modifierMask and defaultChannels begin at their initializers, 1
// and 0, whatever the source holds. The stamp is taken afresh so that the first Advance does not
// count time from before the copy was made.
SkeletonAnimator::SkeletonAnimator(const SkeletonAnimator& other)
    : Animator(other), animations(other.animations), skeleton(other.skeleton), targetTable(other.targetTable) {
    stamp = Now();
}

SkeletonAnimator::~SkeletonAnimator() {
    skeleton = nullptr;
    // Event channels are added by the address of an animation's events, and a record may be what
    // keeps that animation alive, so they go before the records.
    events.Clear();
    while (records) {
        SkeletonPlayRecord* record = records;
        records = record->next;
        FreeRecord(record);
    }
}

int32_t SkeletonAnimator::RecordCount() const {
    int32_t n = 0;
    for (const SkeletonPlayRecord* r = records; r; r = r->next) {
        ++n;
    }
    return n;
}

int32_t SkeletonAnimator::TargetSlot(int32_t boneId) {
    for (int32_t i = 0; i < targetTable.Count(); ++i) {
        if (targetTable[i] == boneId) {
            return i;
        }
    }
    // A table shared with a copy is not grown under it.
    const ByteBuffer* buffer = targetTable.GetBuffer();
    if (buffer && buffer->GetRefCount() > 1) {
        Array<int32_t> own;
        own.Reserve(targetTable.Length() + static_cast<int32_t>(sizeof(int32_t)));
        for (const int32_t id : targetTable) {
            own.Append(id);
        }
        targetTable = own;
    }
    return targetTable.Append(boneId);
}

SkeletonAnimation* SkeletonAnimator::AddAnimation() {
    MakeOwnList();
    Ref<SkeletonAnimation> animation = new SkeletonAnimation();
    animations.Append(animation);
    return animation.Get();
}

// Clones each animation rather than just the array, so that later edits reach neither the copies'
// list nor its animations. With no buffer or a single reference there is nothing to separate,
// which makes repeated calls cheap.
void SkeletonAnimator::MakeOwnList() {
    const ByteBuffer* buffer = animations.GetBuffer();
    if (!buffer || buffer->GetRefCount() == 1) {
        return;
    }
    Array<Ref<SkeletonAnimation>> own;
    own.Reserve(animations.Length());
    for (const Ref<SkeletonAnimation>& shared : animations) {
        Ref<SkeletonAnimation> copy = static_cast<SkeletonAnimation*>(SkeletonAnimation::Clone(shared.Get()));
        own.Append(copy);
        for (SkeletonPlayRecord* r = records; r; r = r->next) {
            // held and play.animation move together: leaving either on the shared original would
            // tie the play to an animation this list no longer has. The record's curves stay as
            // they are; FollowCurves moves those.
            if (r->held == shared) {
                r->held = copy;
                r->play.animation = copy.Get();
            }
        }
    }
    animations = own;
}

// Records.

SkeletonPlayRecord* SkeletonAnimator::BuildRecord(SkeletonAnimation* animation, float speed, Object* recipient) {
    const int32_t n = animation->CurveCount();
    const int32_t size = static_cast<int32_t>(sizeof(SkeletonPlayRecord) + static_cast<size_t>(n) * sizeof(BoneEntry));
    ByteBuffer* storage = ByteBuffer::Allocate(size, true);
    storage->AddRef();
    SkeletonPlayRecord* record = new (storage->Data()) SkeletonPlayRecord();
    record->storage = storage;
    record->held = animation;
    // Holding the list keeps the target arrays in place that the entries below point into, even if
    // the animation later gets other curves.
    record->curves = animation->SharedCurves();
    record->entryCount = n;
    BoneEntry* entries = record->Entries();
    for (int32_t i = 0; i < n; ++i) {
        const BoneCurve& curve = record->curves->items[static_cast<size_t>(i)];
        BoneEntry* entry = new (&entries[i]) BoneEntry();
        entry->sampler.Start(curve.curve, speed, animation->blendTime);
        entry->channels = curve.channels;
        entry->targetCount = curve.targets.Count();
        entry->targets = curve.targets.Data();
        for (int32_t t = 0; t < entry->targetCount; ++t) {
            Bone* bone = SlotBone(entry->targets[t]);
            if (bone && bone->drivenByBody) {
                // The animation takes the bone over from its body.
                bone->drivenByBody = 0;
                bone->drivesBody = 1;
            }
        }
    }
    // Only curve 0 is asked about node motion, as in HasNodeMotion, so a curve carrying it has to
    // stand first in the animation.
    const int32_t first = n > 0 ? entries[0].channels : 0;
    if (first & BoneCurve::kNodeMotion) {
        Node* moved = skeleton;
        if (skeleton && skeleton->physics && skeleton->physics->owner) {
            moved = skeleton->physics->owner;
        }
        record->play.Start(animation, speed, moved, recipient);
        record->play.channels = static_cast<uint32_t>(first);
        record->motion = first & (BoneCurve::kNodeMotion | BoneCurve::kBoneMotion);
    } else {
        record->play.animation = animation;
        record->play.recipient = recipient;
    }
    return record;
}

void SkeletonAnimator::FreeRecord(SkeletonPlayRecord* record) {
    // Read before the destructor runs, because the pointer lives in the record, and the record
    // lives in the storage being released.
    ByteBuffer* storage = record->storage;
    record->~SkeletonPlayRecord();
    storage->Release();
}

void SkeletonAnimator::LinkRecord(SkeletonPlayRecord* record,
                                  bool (*after)(const Animation& placed, const Animation& added)) {
    const Animation& added = *record->Animation();
    SkeletonPlayRecord** link = &records;
    // With priorities 0, 2, 2 in the list, a record of priority 1 lands after the 0. A record of
    // priority 2 also gets that far and moves past its equals only while the test holds, stopping
    // at the first one that fails it.
    while (*link && (*link)->Animation()->priority < added.priority) {
        link = &(*link)->next;
    }
    while (*link && (*link)->Animation()->priority == added.priority && after(*(*link)->Animation(), added)) {
        link = &(*link)->next;
    }
    record->next = *link;
    *link = record;
    channelsInUse |= static_cast<uint32_t>(added.channels);
}

SkeletonPlayRecord** SkeletonAnimator::FindLink(bool (*pick)(const SkeletonPlayRecord&, const void*),
                                                const void* context) {
    for (SkeletonPlayRecord** link = &records; *link; link = &(*link)->next) {
        if (pick(**link, context)) {
            return link;
        }
    }
    return nullptr;
}

void SkeletonAnimator::RemovePlayRecord(SkeletonPlayRecord** link) {
    SkeletonPlayRecord* record = *link;
    SkeletonAnimation* animation = record->Animation();
    if (animation->Events().HasKeys()) {
        events.RemoveChannel(&animation->Events());
    }
    const BoneEntry* entries = record->Entries();
    for (int32_t e = record->entryCount - 1; e >= 0; --e) {
        for (int32_t t = 0; t < entries[e].targetCount; ++t) {
            Bone* bone = SlotBone(entries[e].targets[t]);
            if (bone && bone->drivesBody && bone->physics &&
                bone->physics->mass.mass != MassProperties::kImmovable) {
                // Taken over from a body of finite mass: handed back.
                bone->drivenByBody = 1;
                bone->drivesBody = 0;
            }
        }
    }
    *link = record->next;
    // Play ends the records that share a channel before it links a new one, and StartDefaults
    // takes only free channels, so these bits are held by no other record.
    channelsInUse &= ~static_cast<uint32_t>(animation->channels);
    // The record is gone before anyone hears of its end, so a handler that
    // plays or stops meets a list without it.
    const Ref<Object> recipient = record->play.recipient;
    // The id is copied out, since FreeRecord drops the record's reference to the animation, which
    // may be the last.
    const int32_t id = animation->id.index;
    FreeRecord(record);
    if (recipient) {
        // The handler may drop the last outside reference to this animator; self holds it until
        // Send has returned.
        const Ref<SkeletonAnimator> self(this);
        StateMessage message(kEndedMessage, this, recipient.Get(), id, 0);
        message.Send();
    }
}

// Playing.

bool SkeletonAnimator::Play(Signal id, float speed, Object* recipient) {
    const Ref<SkeletonAnimator> self(this);
    bool matched = false;
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        // A finished record waiting for removal does not count as playing, so a request for its Id
        // goes on to the start below.
        if (r->Animation()->id != id || r->play.finished) {
            continue;
        }
        matched = true;
        BoneEntry* entries = r->Entries();
        if (r->entryCount > 0 && entries[0].sampler.speed != speed) {
            for (int32_t e = 0; e < r->entryCount; ++e) {
                entries[e].sampler.speed = speed;
            }
        }
    }
    if (matched) {
        events.SetSpeed(speed);
        return true;
    }
    bool started = false;
    Ref<Object> notify = recipient;
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        // Ending records sends messages, and a handler may shorten the list between two rounds, so
        // the index is checked again. The Ref below keeps the chosen animation alive in the same
        // case.
        if (i >= animations.Count()) {
            continue;
        }
        const Ref<SkeletonAnimation> a = animations[i];
        if (a->id != id || !Allows(a.Get())) {
            continue;
        }
        bool outranked = false;
        for (const SkeletonPlayRecord* r = records; r && !outranked; r = r->next) {
            // Only a strictly higher priority blocks. Against a playing record of priority 2 on
            // channels 0x6, a request of priority 1 on 0x2 is skipped, while one of priority 2
            // goes on and ends that record.
            outranked = r->Animation()->priority > a->priority && Shares(*r->Animation(), *a);
        }
        if (outranked) {
            continue;
        }
        while (SkeletonPlayRecord** link = FindLink(
                   [](const SkeletonPlayRecord& r, const void* c) {
                       return Shares(*r.Animation(), *static_cast<const Animation*>(c));
                   },
                   a.Get())) {
            RemovePlayRecord(link);
        }
        if (a->CurveCount() > 0) {
            LinkRecord(BuildRecord(a.Get(), speed, notify.Get()),
                       [](const Animation& placed, const Animation& added) { return placed.channels == added.channels; });
        }
        if (a->Events().HasKeys()) {
            events.AddChannel(&a->Events(), speed, a->blendTime);
        }
        started = true;
        // The recipient goes to the first animation started, so a request with several matching
        // animations brings it at most one end message.
        notify = nullptr;
    }
    if (defaultChannels & ~channelsInUse) {
        StartDefaults();
    }
    return started;
}

bool SkeletonAnimator::StartDefaults() {
    // Tracked apart from channelsInUse because an animation with events but no curves gets no
    // record and so does not set its bits there.
    uint32_t free = defaultChannels & ~channelsInUse;
    bool started = false;
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        SkeletonAnimation* a = animations[i].Get();
        const uint32_t wanted = static_cast<uint32_t>(a->channels);
        // All wanted channels must be free: with free at 0x6, a default on 0x2 fits and leaves
        // 0x4, but one on 0x3 is passed over. The walk runs backwards, so of two that compete the
        // later in the list wins.
        if (a->id != kDefault || !Allows(a) || (wanted & ~free) != 0) {
            continue;
        }
        if (a->CurveCount() > 0) {
            LinkRecord(BuildRecord(a, 1.0f, nullptr),
                       [](const Animation& placed, const Animation& added) { return placed.channels < added.channels; });
        }
        if (a->Events().HasKeys()) {
            events.AddChannel(&a->Events(), 1.0f, a->blendTime);
        }
        free &= ~wanted;
        started = true;
    }
    return started;
}

void SkeletonAnimator::Pause(Signal id) {
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        if (r->Animation()->id == id) {
            r->play.sampler.speed = 0.0f;
        }
    }
}

void SkeletonAnimator::Stop(Signal id) {
    const Ref<SkeletonAnimator> self(this);
    while (SkeletonPlayRecord** link = FindLink(
               [](const SkeletonPlayRecord& r, const void* c) {
                   return r.Animation()->id == *static_cast<const Signal*>(c);
               },
               &id)) {
        RemovePlayRecord(link);
    }
}

void SkeletonAnimator::StopAll() {
    const Ref<SkeletonAnimator> self(this);
    while (records) {
        RemovePlayRecord(&records);
    }
}

void SkeletonAnimator::SetModifiers(uint32_t mask) {
    const Ref<SkeletonAnimator> self(this);
    // Set before the loop, since Allows reads it. An animation has to carry every bit of the mask:
    // with mask 0x3, modifiers 0x7 pass and 0x1 do not.
    modifierMask = mask;
    defaultChannels = 0;
    for (int32_t i = animations.Count() - 1; i >= 0; --i) {
        const SkeletonAnimation* a = animations[i].Get();
        if (a->id == kDefault && Allows(a)) {
            defaultChannels |= static_cast<uint32_t>(a->channels);
        }
    }
    // The test mirrors Allows. It reads the member through a pointer, so a mask set by an
    // end-message handler applies from the next search on.
    while (SkeletonPlayRecord** link = FindLink(
               [](const SkeletonPlayRecord& r, const void* c) {
                   const uint32_t m = *static_cast<const uint32_t*>(c);
                   return (m & ~static_cast<uint32_t>(r.Animation()->modifiers)) != 0;
               },
               &modifierMask)) {
        RemovePlayRecord(link);
    }
    if (defaultChannels & ~channelsInUse) {
        StartDefaults();
    }
}

bool SkeletonAnimator::Advance() {
    const Ref<SkeletonAnimator> self(this);
    const int32_t now = Now();
    const int32_t elapsed = now - stamp;
    stamp = now;
    bool removed = false;
    // Records flagged at the last advance go first, each with its message.
    while (SkeletonPlayRecord** link =
               FindLink([](const SkeletonPlayRecord& r, const void*) { return r.play.finished != 0; }, nullptr)) {
        RemovePlayRecord(link);
        removed = true;
    }
    bool advanced = false;
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        bool running = false;
        BoneEntry* entries = r->Entries();
        for (int32_t e = r->entryCount - 1; e >= 0; --e) {
            // No early exit: each sampler has to receive the elapsed time, even once one is known
            // to be running.
            if (entries[e].sampler.Advance(elapsed) != 0) {
                running = true;
            }
        }
        if (!running) {
            // Only flagged here: the record stays in the list until the next Advance, so its last
            // sample can still be used.
            r->play.finished = 1;
        }
        advanced = true;
    }
    // Placed after the loop so that the samplers of a default started now are not moved on by time
    // that passed before it began.
    if (removed && (defaultChannels & ~channelsInUse) && StartDefaults()) {
        advanced = true;
    }
    events.Advance(elapsed, skeleton);
    return advanced;
}

// Attachment.

void SkeletonAnimator::ResolveBones() {
    boneTable.SetCount(targetTable.Count());
    for (int32_t slot = 0; slot < targetTable.Count(); ++slot) {
        const int32_t id = targetTable[slot];
        Bone* found = nullptr;
        // A non-negative id is used directly as the bone's index. A negative one is compared with
        // the bones' own ids from the last bone down, so the highest index wins among duplicates.
        if (id >= 0) {
            found = skeleton->GetBone(id);
        } else {
            for (int32_t b = skeleton->BoneCount() - 1; b >= 0 && !found; --b) {
                if (skeleton->GetBone(b)->id == id) {
                    found = skeleton->GetBone(b);
                }
            }
        }
        boneTable[slot] = found;
    }
}

bool SkeletonAnimator::HasNodeMotion() const {
    for (const Ref<SkeletonAnimation>& a : animations) {
        const BoneCurve* first = a->GetBoneCurve(0);
        if (first && (first->channels & BoneCurve::kNodeMotion)) {
            return true;
        }
    }
    return false;
}

bool SkeletonAnimator::Attach(Compound* owner) {
    if (Skeleton* attached = ObjectCast<Skeleton>(owner)) {
        skeleton = attached;
        // Must come before Play: BuildRecord looks bones up through the table to take them over
        // from their bodies.
        ResolveBones();
        SetPhysics(skeleton->physics, nullptr, skeleton);
        Play(kIdle, 1.0f, nullptr);
        Advance();
        return true;
    }
    return ObjectCast<Physics>(owner) != nullptr;
}

void SkeletonAnimator::Detach(Compound* owner) {
    if (!skeleton || owner != skeleton) {
        return;
    }
    Physics* body = skeleton->physics;
    // Cleared before RemoveComponent, so that a Detach arriving through it returns at the test
    // above.
    skeleton = nullptr;
    // The bones go with the skeleton; the table is rebuilt at the next attach.
    boneTable.Clear();
    if (body) {
        const Ref<SkeletonAnimator> self(this);
        body->RemoveComponent(this);
    }
}

void SkeletonAnimator::SetPhysics(Physics* newPhysics, Physics* former, Node*) {
    const Ref<SkeletonAnimator> self(this);
    if (former) {
        former->RemoveComponent(this);
    }
    if (newPhysics && HasNodeMotion()) {
        newPhysics->AddComponent(this, true);
    }
}

void SkeletonAnimator::TransformChanged(Component* source, int32_t kind) {
    if (kind != 0 || !skeleton || source != skeleton) {
        return;
    }
    for (SkeletonPlayRecord* r = records; r; r = r->next) {
        if (r->motion & BoneCurve::kNodeMotion) {
            r->play.CapturePose(skeleton);
        }
    }
}

void SkeletonAnimator::ParentChanged(Node*, Node*, Node*, int32_t mode, const Matrix* transfer) {
    if (mode != 0 && transfer) {
        TransformChanged(skeleton, 0);
    }
}

int32_t SkeletonAnimator::Receive(Message* message) {
    if (message->id == MessageIds::kStart) {
        stamp = Now();
    } else if (message->id == MessageIds::kResize && dynamic_cast<UberMessage*>(message)) {
        const float given = static_cast<UberMessage*>(message)->GetReal(0);
        // Only the whole part scales: 2.7 doubles, 0.5 gives zero.
        const float factor = std::isfinite(given) ? std::trunc(given) : 0.0f;
        MakeOwnList();
        for (const Ref<SkeletonAnimation>& a : animations) {
            a->translation = a->translation * factor;
            if (a->CurveCount() == 0) {
                continue;
            }
            for (BoneCurve& curve : a->OwnCurves()) {
                if (!(curve.channels & NodeAnimation::kPosition)) {
                    continue;
                }
                const int32_t n = curve.targets.Count();
                // Bytes one target takes in a key: 56 value bytes over two targets give 28. Below
                // 12 there is no room for the three position floats.
                const int32_t size = n > 0 ? curve.curve.ValueBytes() / n : 0;
                if (size < 12) {
                    continue;
                }
                curve.curve.MakeOwn();
                for (int32_t k = 0; k < curve.curve.KeyCount(); ++k) {
                    // The values start 4 bytes into a key, and target t's position lies t * size
                    // further on.
                    uint8_t* value = curve.curve.Key(k) + 4;
                    for (int32_t t = 0; t < curve.targets.Count(); ++t) {
                        float* p = reinterpret_cast<float*>(value + t * size);
                        p[0] *= factor;
                        p[1] *= factor;
                        p[2] *= factor;
                    }
                }
            }
            // A record playing it goes on from the scaled keys.
            FollowCurves(a.Get());
        }
    }
    return 0;
}
