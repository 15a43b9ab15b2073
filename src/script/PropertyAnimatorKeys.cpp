/*
 * Records keys at a given time in an animation of a property animator, found by its signal or
 * added; KeyAnimation keys the curves already there, while KeyProperty first finds or adds the
 * curve of one property.
 */
#include "script/PropertyAnimatorKeys.h"

#include "animation/PropertyAnimation.h"
#include "animation/PropertyAnimator.h"
#include "animation/PropertyCurve.h"

bool PropertyAnimatorKeys::IsAnimator(const Object* object) const {
    return object && object->IsA(PropertyAnimator::StaticClass());
}

Ref<Object> PropertyAnimatorKeys::NewAnimator() const {
    return new PropertyAnimator();
}

void PropertyAnimatorKeys::KeyAnimation(Object* animator, Signal id, float time) const {
    // The cast below is unchecked, so null and objects of other classes must be turned away first.
    if (!IsAnimator(animator)) {
        return;
    }
    PropertyAnimation* animation = static_cast<PropertyAnimator*>(animator)->FindOrAddAnimation(id);
    if (!animation) {
        return;
    }
    // With no curves the index starts at -1 and nothing is keyed.
    for (int32_t i = animation->CurveCount() - 1; i >= 0; --i) {
        animation->GetPropertyCurve(i)->AddKey(time);
    }
}

void PropertyAnimatorKeys::KeyProperty(Object* animator, Signal id, const Property& property, float time) const {
    if (!IsAnimator(animator)) {
        return;
    }
    PropertyAnimation* animation = static_cast<PropertyAnimator*>(animator)->FindOrAddAnimation(id);
    PropertyCurve* curve = animation ? animation->FindOrAddChannel(property) : nullptr;
    if (curve) {
        curve->AddKey(time);
    }
}

PropertyAnimatorKeys& PropertyAnimatorKeys::Shared() {
    // Built on the first call and shared by later ones.
    static PropertyAnimatorKeys keys;
    return keys;
}
