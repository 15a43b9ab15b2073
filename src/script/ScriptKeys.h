#pragma once

#include "core/Ref.h"
#include "scene/Signal.h"

class Object;
class Property;

// What the Key command needs of the property animator: telling one apart,
// making one, and keying the channels of one of its animations (the
// animation of the Signal made when missing). Installed once an animator
// class serves it; until then Key can key no object.
class ScriptKeys {
public:
    ScriptKeys() = default;
    ScriptKeys(const ScriptKeys&) = delete;
    ScriptKeys& operator=(const ScriptKeys&) = delete;
    // Stops being the installed keys when it is.
    virtual ~ScriptKeys();

    static ScriptKeys* Installed();
    static void Install(ScriptKeys* keys);

    virtual bool IsAnimator(const Object* object) const = 0;
    // A new animator with no animations.
    virtual Ref<Object> NewAnimator() const = 0;
    // A key at the time in every channel of the animation, the last channel
    // first.
    virtual void KeyAnimation(Object* animator, Signal id, float time) const = 0;
    // A key at the time in the animation's channel of the property (made
    // when missing); the channel's key count follows its key storage.
    virtual void KeyProperty(Object* animator, Signal id, const Property& property, float time) const = 0;

private:
    static inline ScriptKeys* installed = nullptr;
};
