#pragma once

#include <cstdint>

#include "scene/Component.h"
#include "scene/Signal.h"

class Animation;

// The component that plays animations on what it is attached to. Through it
// any animator is asked how many animations it holds, which one answers a
// request by Id, channels and modifiers, where a play stands in time, and is
// told to move a play or drop the animations of an Id. Playing, pausing and
// stopping go through the Component operations.
class Animator : public Component {
public:
    Animator() = default;
    Animator(const Animator& other) = default;
    ~Animator() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Where the play of the Id stands, in ms from its first key. Animators
    // that keep no play times log that and answer 0.
    virtual int32_t GetTime(Signal id);
    virtual void SetTime(Signal id, int32_t milliseconds, bool wrapFreely);
    virtual int32_t AnimationCount() const = 0;
    virtual Animation* GetAnimation(int32_t i) = 0;
    // The last animation of the Id whose channels equal the mask exactly and
    // whose modifiers hold every bit of the modifier mask; null when none.
    virtual Animation* FindAnimation(Signal id, int32_t channels, int32_t modifiers);
    virtual Animation* FindAnimationFor(const Animation& animation);
    virtual void RemoveAnimation(Signal id);
};
