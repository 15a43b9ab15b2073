#pragma once

#include <cstdint>

#include "animation/Animator.h"
#include "animation/EventPlayer.h"
#include "animation/PlayRecord.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "skeleton/SkeletonAnimation.h"

class Bone;
class ByteBuffer;
class Skeleton;

// One bone curve being played: its sampler, and the curve's channel word and
// target slots (read from the curve the record holds).
struct BoneEntry {
    AnimationSampler sampler;
    int32_t channels = 0;
    int32_t targetCount = 0;
    const int32_t* targets = nullptr;
};

// One playing skeleton animation, built in a pooled byte buffer with its bone
// entries after it. The node-motion part is the PlayRecord; the record keeps
// its animation and the curve list its entries read from alive.
struct SkeletonPlayRecord {
    BoneEntry* Entries() { return reinterpret_cast<BoneEntry*>(this + 1); }
    const BoneEntry* Entries() const { return reinterpret_cast<const BoneEntry*>(this + 1); }
    SkeletonAnimation* Animation() const { return held.Get(); }

    PlayRecord play;
    Ref<SkeletonAnimation> held;
    Ref<BoneCurveList> curves;
    SkeletonPlayRecord* next = nullptr;
    ByteBuffer* storage = nullptr;
    int32_t entryCount = 0;
    // Flags of the node-motion part: NodeMotion and BoneMotion bits.
    int32_t motion = 0;
} __attribute__((aligned(8)));

// Plays skeleton animations on the skeleton it is attached to. Requests name
// an animation by Id; channels decide which can play together and priorities
// which may interrupt which. Each playing animation has a record in a list
// ordered by priority (lowest first, so later records win on shared bones);
// default animations (Id "Default") restart on channels that fall free.
// The animations and the target table are shared with copies until one side
// changes them.
class SkeletonAnimator : public Animator {
public:
    // The end message: the complement of "Action".
    static constexpr int32_t kEndedMessage = ~15;

    SkeletonAnimator();
    // Shares the animations and the target table; no plays, no bone table.
    SkeletonAnimator(const SkeletonAnimator& other);
    SkeletonAnimator& operator=(const SkeletonAnimator&) = delete;
    // Frees every record without end messages.
    ~SkeletonAnimator() override;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // "Speed" is left out while the first record plays at 1.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // The animations with their curves (not against a prototype), then the
    // properties.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;
    // "Start" stamps the time; "Resize" scales translations and key
    // positions by the whole part of its factor. Always 0.
    int32_t Receive(Message* message) override;
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    bool ModifySkeleton(Node* skeleton) override;
    bool ModifyBody(Physics* body) override;
    void TransformChanged(Component* source, int32_t kind) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* node) override;
    bool Play(Signal id, float speed, Object* recipient) override;
    // Stops the node motion of the Id's records; their bones move on.
    void Pause(Signal id) override;
    void Stop(Signal id) override;
    bool GetMotion(Signal id, MotionDelta& motion) override;
    int32_t AnimationCount() const override { return animations.Count(); }
    Animation* GetAnimation(int32_t i) override {
        return i >= 0 && i < animations.Count() ? animations[i].Get() : nullptr;
    }
    // Ends every record, head first.
    virtual void StopAll();

    // Advances every record by the game time since the last advance; true
    // when a running record advanced or a default started.
    bool Advance();
    // Starts the default animations that fit in the free channels.
    bool StartDefaults();
    // Ends the records whose animations do not allow the mask and starts
    // defaults on the channels that frees.
    void SetModifiers(uint32_t mask);
    uint32_t Modifiers() const { return modifierMask; }
    // Adds the node motion of every node-motion record.
    bool ComputeMotion(MotionDelta& motion, Node* node, Physics* body);

    // Appends a new, default animation (the list made its own first).
    SkeletonAnimation* AddAnimation();
    // The animation of exactly that Id, channels and modifiers (grown by
    // count curves when grow is set), else one made or reset with count
    // curves and the identity transform.
    SkeletonAnimation* FindOrAddAnimation(Signal id, int32_t count, int32_t channels, int32_t modifiers, bool grow);
    // Joins curves that play in step into one.
    void CombineCurves();
    // Adds the other's animations that this one cannot already play for the
    // same request, re-targeted to this animator's table.
    void Merge(const Ref<SkeletonAnimator>& other);

    // Rewrites the keys of the bone (and of its children) as the skeleton's
    // TransformBone is about to change their poses, before it does, so the
    // animations play the turned bone. Lists and keys shared with copies are
    // made this animator's own first; playing records follow them.
    void RekeyBone(const Bone* bone, const Matrix& m);

    // The slot of a bone id in the target table, appended when missing.
    int32_t TargetSlot(int32_t boneId);
    const Array<int32_t>& TargetTable() const { return targetTable; }
    // The bone a slot resolves to while attached; null when none.
    Bone* SlotBone(int32_t slot) const {
        return slot >= 0 && slot < boneTable.Count() ? boneTable[slot] : nullptr;
    }
    Skeleton* GetSkeleton() const { return skeleton; }
    const SkeletonPlayRecord* FirstRecord() const { return records; }
    int32_t RecordCount() const;
    uint32_t DefaultChannels() const { return defaultChannels; }
    uint32_t ChannelsInUse() const { return channelsInUse; }
    const EventPlayer& Events() const { return events; }
    bool SharesAnimations(const SkeletonAnimator& other) const {
        return animations.GetBuffer() == other.animations.GetBuffer();
    }

    // The name "Node" in the bone names, entered at start-up: a curve whose
    // first target is it moves the skeleton node.
    static int32_t NodeBoneId();

private:
    bool Allows(const Animation* a) const { return (modifierMask & ~static_cast<uint32_t>(a->modifiers)) == 0; }
    // Gives the animator a list of its own (the records follow the copies).
    void MakeOwnList();
    SkeletonPlayRecord* BuildRecord(SkeletonAnimation* animation, float speed, Object* recipient);
    // Links the record after those of lower priority and, among equal
    // priorities, after those the test passes.
    void LinkRecord(SkeletonPlayRecord* record, bool (*after)(const Animation& placed, const Animation& added));
    // Ends the record the link holds (the link then holds the next).
    void RemovePlayRecord(SkeletonPlayRecord** link);
    // Frees a record's storage, without any message.
    static void FreeRecord(SkeletonPlayRecord* record);
    // The link holding the first record the test picks, or null.
    SkeletonPlayRecord** FindLink(bool (*pick)(const SkeletonPlayRecord&, const void*), const void* context);
    void ResolveBones();
    // Records playing the animation take its present curves and keys.
    void FollowCurves(SkeletonAnimation* animation);
    void PoseRecord(SkeletonPlayRecord& record);
    void BoneMotion(SkeletonPlayRecord& record, MotionDelta& motion, Node* node, Physics* body);
    bool HasNodeMotion() const;
    void ReadAnimations(ObjectStream* stream);
    void ReadCurve(SkeletonAnimation* animation, ObjectStream* stream);
    void ReadTargets(BoneCurve& curve, ObjectStream* stream);
    void WriteAnimations(ObjectStream* stream);
    void WriteCurve(const BoneCurve& curve, ObjectStream* stream);

    uint32_t modifierMask = 1;
    Array<Ref<SkeletonAnimation>> animations;
    SkeletonPlayRecord* records = nullptr;
    EventPlayer events;
    // Not counted: the skeleton holds the animator.
    Skeleton* skeleton = nullptr;
    Array<int32_t> targetTable;
    Array<Bone*> boneTable;
    uint32_t defaultChannels = 0;
    uint32_t channelsInUse = 0;
};
