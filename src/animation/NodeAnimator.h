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

// Moves its node by node animations played by Id, with priorities, channels,
// blending and an end message to whoever asked. Every frame it advances its
// play records by the game time passed, samples them into one motion and
// hands that to the node, or to the node's body when the node is a body's
// root (the body then runs the animator in its step).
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
    bool IsPlaying(Signal id) const;
    void SetModifierMask(uint32_t mask) { modifierMask = mask; }
    int32_t RecordCount() const { return records.Count(); }
    const PlayRecord& Record(int32_t i) const { return records[i]; }
    Node* GetNode() const { return node; }
    const EventPlayer& Events() const { return events; }
    // Advances every play by the game time since the last advance; true when
    // an unfinished play advanced.
    bool Advance();

private:
    void AddRecord(NodeAnimation* animation, float speed, Object* recipient);
    // Ends record i: the recipient hears of it first; a play with a
    // recipient that has not reached its end stays unless forced.
    void EndRecord(int32_t i, bool force);
    int32_t FindRecord(int32_t serial) const;
    // Gives the animator a list of its own (the records follow), and each
    // changed animation keys of its own (the samplers follow).
    void MakeOwnList();
    void MakeOwnKeys(NodeAnimation* animation);
    void SampleAll(MotionDelta& delta, Node* at, Physics* body);
    Physics* BodyOfNode() const;

    Array<Ref<NodeAnimation>> animations;
    Array<PlayRecord> records;
    EventPlayer events;
    uint32_t modifierMask = 0;
    // Not counted: the node holds the animator.
    Node* node = nullptr;
    int32_t nextSerial = 1;
};
