#pragma once

#include <cstdint>

#include "animation/Animator.h"
#include "animation/EventPlayer.h"
#include "animation/NodeAnimation.h"
#include "animation/PlayRecord.h"
#include "core/Array.h"
#include "core/Ref.h"

class Message;
struct MotionDelta;

// What the editor asks to key: the animation (by Id, channels and
// modifiers; the type is used when it is made), the key's time, the end of
// the animation on the timeline, and how it loops (0 not, 1 over all keys,
// 2 closed, the first key equal to the last; other values leave the loop).
struct KeyRequest {
    Signal id;
    int32_t channels = 0;
    int32_t modifiers = 0;
    AnimationType type = AnimationType::kRelative;
    int32_t time = 0;
    int32_t end = 0;
    int32_t loopMode = 0;
};

// What keying had to do, besides the key channels it added (bits of the
// NodeAnimation channel word).
namespace KeyResult {
constexpr int32_t kAnimatorMade = 0x10000;
constexpr int32_t kBodyMade = 0x20000;
constexpr int32_t kAnimationMade = 0x40000;
constexpr int32_t kKeyInserted = 0x80000;
}  // namespace KeyResult

// Moves its node by node animations played by Id, with priorities, channels,
// blending and an end message to whoever asked. Every frame it advances its
// play records by the game time passed, samples them into one motion and
// hands that to the node, or to the node's body when the node is a body's
// root (the body then runs the animator in its step). A node that no body
// moves and that plays only Absolute animations is put at the sampled pose
// instead: the motion reached it only to rounding, and under a turned parent
// not at all.
class NodeAnimator : public Animator {
public:
    // The end message: the complement of "Action".
    static constexpr int32_t kEndedMessage = ~15;

    NodeAnimator();
    // Shares the animation list; no plays, no node.
    NodeAnimator(const NodeAnimator& other);
    NodeAnimator& operator=(const NodeAnimator&) = delete;
    ~NodeAnimator() override;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    // "Speed" sets the speed of every play; "Animations[i]" while a stream is
    // read makes element i ready to be read into (growing the list).
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // "Speed" is left out while the first play runs at 1.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // The animations (only those changed from a prototype's), the plays in
    // progress as a "Play" group, then the properties.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;

    // "Start" plays "Idle" when nothing plays; "Resize" scales translations
    // and key positions by the whole part of its factor. Always 0, so the
    // node's other parts hear the message too.
    int32_t Receive(Message* message) override;
    bool Attach(Compound* owner) override;
    void Detach(Compound* owner) override;
    bool ModifyNode(Node* node) override;
    bool ModifyBody(Physics* body) override;
    void TransformChanged(Component* source, int32_t kind) override;
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    void SetPhysics(Physics* newPhysics, Physics* former, Node* node) override;

    // True when the Id plays already or an animation of it started.
    bool Play(Signal id, float speed, Object* recipient) override;
    void Pause(Signal id) override;
    // Ends every play of the Id: its recipient hears of it, and a play with
    // a recipient that has not reached its end plays on.
    void Stop(Signal id) override;
    bool GetMotion(Signal id, MotionDelta& motion) override;
    int32_t GetTime(Signal id) override;
    void SetTime(Signal id, int32_t milliseconds, bool wrapFreely) override;
    int32_t AnimationCount() const override { return animations.Count(); }
    Animation* GetAnimation(int32_t i) override { return animations[i].Get(); }
    void RemoveAnimation(Signal id) override;
    // Ends every play and removes them all.
    virtual void StopAll();

    // Appends a new animation (the list made its own first).
    NodeAnimation* AddAnimation();
    // The animation FindAnimation finds, else a new one with those three
    // values appended.
    NodeAnimation* FindOrAddAnimation(Signal id, int32_t channels, int32_t modifiers);

    // Records the node's local transform as a key of the request's
    // animation, relative to the reference unless the animation is
    // Absolute, making the animator, a body and the animation when missing.
    // The result tells what was made (KeyResult) and the channels added.
    static int32_t KeyTransform(Node* node, const KeyRequest& request, int32_t channels, const Matrix& reference);
    // What keys of the request are relative to: the base of the play of its
    // Id, else the node's local matrix.
    static Matrix ReferenceTransform(Node* node, const KeyRequest& request);
    // A recorded key stays when its edit is undone.
    static void UnkeyTransform() {}
    // Moves the keys of the node's Absolute animations with a transform
    // edit; the others follow the node through their base.
    static void ShiftAbsoluteKeys(Node* node, const Matrix& newLocal, const Matrix& oldLocal);
    bool IsPlaying(Signal id) const;
    void SetModifierMask(uint32_t mask) { modifierMask = mask; }
    int32_t RecordCount() const { return records.Count(); }
    const PlayRecord& Record(int32_t i) const { return records[i]; }
    Node* GetNode() const { return node; }
    const EventPlayer& Events() const { return events; }
    // Advances every play by the game time since the last advance; true when
    // an unfinished play advanced.
    bool Advance();
    // Gives the animator a list of its own (the records follow), and each
    // changed animation keys of its own (the samplers follow).
    void MakeOwnList();
    bool SharesAnimations(const NodeAnimator& other) const {
        return animations.GetBuffer() == other.animations.GetBuffer();
    }

private:
    void WriteAnimations(ObjectStream* stream, NodeAnimator* prototype);
    void WritePlays(ObjectStream* stream);
    void ReadAnimations(ObjectStream* stream);
    void ReadPlays(ObjectStream* stream);
    // Element i of the list while a stream is read: the play of the element
    // stops, or the list grows to hold it. Null for an index no file may ask.
    NodeAnimation* ElementToRead(int32_t i);
    void AddRecord(NodeAnimation* animation, float speed, Object* recipient);
    // Ends record i: the recipient hears of it first; a play with a
    // recipient that has not reached its end stays unless forced.
    void EndRecord(int32_t i, bool force);
    int32_t FindRecord(int32_t serial) const;
    void MakeOwnKeys(NodeAnimation* animation);
    // The plays of an animation whose keys were re-laid start again on them.
    void RestartPlaysOf(NodeAnimation* animation);
    static NodeAnimator* AnimatorOf(Node* node);
    void SampleAll(MotionDelta& delta, Node* at, Physics* body);
    bool AllAbsolute() const;
    // Places a node that no body moves at the pose its Absolute plays
    // sample, its local placement, without going through a motion.
    void PlaceAtSample();
    Physics* BodyOfNode() const;

    Array<Ref<NodeAnimation>> animations;
    Array<PlayRecord> records;
    EventPlayer events;
    uint32_t modifierMask = 0;
    // Not counted: the node holds the animator.
    Node* node = nullptr;
    int32_t nextSerial = 1;
};
