#pragma once

#include <cstdint>

#include "animation/AnimationSampler.h"
#include "animation/Animator.h"
#include "animation/PropertyAnimation.h"
#include "core/Array.h"
#include "core/Ref.h"

// Plays one curve of a property animation. It holds the curve's key buffer
// and channel list while it plays, so keys added or channels changed
// meanwhile (a copy is made before a shared buffer changes) never leave it
// reading freed bytes.
struct PropertyAnimationSampler : public AnimationSampler {
    void Start(const PropertyCurve& curve, float speed);

    Array<uint8_t> heldKeys;
    Array<PropertyChannel> channels;
    int32_t channelCount = 0;
    // Set once Advance returned 0: the final values stay, nothing more is
    // written.
    bool ended = false;
};

// Animates reflected properties of any objects by Id: each played curve
// writes the values it interpolates into its properties through the object
// model once per game-time tick, whichever modify pass reaches it first.
// Real, Vector, Quaternion, packed and RGBA colour properties are animated.
class PropertyAnimator : public Animator {
public:
    PropertyAnimator();
    // Flags and radius only: a copy has no animations.
    PropertyAnimator(const PropertyAnimator& other);
    PropertyAnimator& operator=(const PropertyAnimator&) = delete;
    ~PropertyAnimator() override;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override { return StaticClass(); }
    // The animations as an "Animations" group (not against a prototype),
    // then the properties.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Read(const String& name, ObjectStream* stream) override;

    // The update, once per new game time; always true.
    bool ModifyPolygon(Polygon* polygon) override;
    bool ModifyNode(Node* node) override;
    bool ModifyMesh(Mesh* mesh) override;
    bool ModifySkeleton(Node* skeleton) override;
    bool ModifyBody(Physics* body) override;
    // Starts the last animation of the Id, one sampler per curve with keys;
    // the Id playing already only changes speed. The recipient is not used.
    bool Play(Signal id, float speed, Object* recipient) override;

    int32_t AnimationCount() const override { return animations.Count(); }
    Animation* GetAnimation(int32_t i) override { return animations[i].Get(); }
    PropertyAnimation* GetPropertyAnimation(int32_t i) { return animations[i].Get(); }

    // The last animation of the Id, or a new one appended.
    PropertyAnimation* FindOrAddAnimation(Signal id);
    // Stores the property's present value at the destination (the value
    // bytes of the channel in a key); other types are logged and left.
    static void SetKey(const PropertyCurve& curve, const PropertyChannel& channel, uint8_t* destination);

    Signal CurrentId() const { return current; }
    int32_t SamplerCount() const { return samplers.Count(); }

private:
    void Apply(const PropertyAnimationSampler& sampler);
    void ReadAnimations(ObjectStream* stream);
    void ReadCurve(PropertyCurve& curve, ObjectStream* stream);
    void ReadKeyFrames(PropertyCurve& curve, ObjectStream* stream);
    void WriteAnimations(ObjectStream* stream);

    Array<Ref<PropertyAnimation>> animations;
    Array<PropertyAnimationSampler> samplers;
    Signal current;
};
