#pragma once

#include <cstdint>

#include "animation/AnimationSampler.h"
#include "animation/Animator.h"
#include "animation/EventPlayer.h"
#include "animation/MeshAnimation.h"
#include "core/Array.h"
#include "core/Ref.h"

// Plays one curve of a mesh animation. It holds the curve's keys and vertex
// list while it plays, so edits of the curve meanwhile never leave it
// reading freed bytes.
struct MeshCurveSampler : public AnimationSampler {
    void Start(const MeshAnimationCurve& curve, float speed, int32_t blend);

    Array<uint8_t> heldKeys;
    Array<int32_t> vertices;
    uint32_t format = 0;
    int32_t vertexCount = 0;
    // Set once Advance returned 0: the final values stay, nothing more is
    // written.
    bool ended = false;
};

// The state of one playing mesh animation.
struct MeshPlayRecord {
    Ref<MeshAnimation> animation;
    Array<MeshCurveSampler> samplers;
    // Told when the play ends; held until then.
    Ref<Object> recipient;
    // Every sampler reached its end: the record ends at the next update.
    int32_t finished = 0;
    // Tells the record apart after a handler changed the list.
    int32_t serial = 0;
};

// Deforms the vertex data of the mesh it belongs to by per-vertex keys,
// played by Id with priorities and channels; the animation's events play
// along, and whoever asked hears when a play ends. Attached to a mesh it
// plays "Idle".
class MeshAnimator : public Animator {
public:
    // The end message: the complement of "Action".
    static constexpr int32_t kEndedMessage = ~15;

    MeshAnimator();
    // Shares the animation list; no plays.
    MeshAnimator(const MeshAnimator& other);
    MeshAnimator& operator=(const MeshAnimator&) = delete;
    ~MeshAnimator() override;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    // "Start" counts the next update's time from now; nothing is handled.
    int32_t Receive(Message* message) override;
    // The animations as an "Animations" group (not against a prototype),
    // then the properties.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;
    bool Attach(Compound* owner) override;
    // Advances the plays by the game time since the last update and writes
    // their vertices; true when a play advanced.
    bool ModifyMesh(Mesh* mesh) override;
    bool Play(Signal id, float speed, Object* recipient) override;
    void Stop(Signal id) override;

    int32_t AnimationCount() const override { return animations.Count(); }
    Animation* GetAnimation(int32_t i) override { return animations[i].Get(); }
    MeshAnimation* GetMeshAnimation(int32_t i) { return animations[i].Get(); }
    // The last animation of exactly that Id, channels and modifiers: with
    // grow it gains that many empty curves; otherwise it (or a new one
    // appended) gets exactly that many curves and the motion defaults.
    MeshAnimation* FindOrAddAnimation(Signal id, int32_t curveCount, int32_t channels, int32_t modifiers,
                                      bool grow);

    int32_t RecordCount() const { return records.Count(); }
    const MeshPlayRecord& Record(int32_t i) const { return records[i]; }
    const EventPlayer& Events() const { return events; }

private:
    void EndRecord(int32_t i);
    int32_t FindRecord(int32_t serial) const;
    void StartRecord(MeshAnimation* animation, float speed, Object* recipient);
    void WriteVertices(const MeshCurveSampler& sampler, Mesh* mesh) const;
    void MakeOwnList();
    void WriteAnimations(ObjectStream* stream);
    void ReadAnimations(ObjectStream* stream);
    void ReadCurve(MeshAnimationCurve& curve, ObjectStream* stream);

    Array<Ref<MeshAnimation>> animations;
    Array<MeshPlayRecord> records;
    EventPlayer events;
    uint32_t modifierMask = 0;
    int32_t nextSerial = 1;
};
