#pragma once

#include "script/ScriptKeys.h"

// The Key command's keys on the property animator: a node without one gets
// one, and each key stores the present values of the keyed properties.
class PropertyAnimatorKeys : public ScriptKeys {
public:
    bool IsAnimator(const Object* object) const override;
    Ref<Object> NewAnimator() const override;
    void KeyAnimation(Object* animator, Signal id, float time) const override;
    void KeyProperty(Object* animator, Signal id, const Property& property, float time) const override;

    // The one the program installs at start-up.
    static PropertyAnimatorKeys& Shared();
};
