/*
 * Holds the defaults that animators fall back on: time queries log an error and answer 0, while
 * moving or removing a play does nothing. The search runs over the virtual AnimationCount and
 * GetAnimation, so it works on whatever list a derived class keeps.
 */
#include "animation/Animator.h"

#include "animation/Animation.h"
#include "core/Console.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Class* Animator::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Animator", sizeof(Animator), Component::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Behaviour");
    }
    return &record;
}

int32_t Animator::GetTime(Signal) {
    Log() << "**ERR** " << GetClass()->name << "::Time not implemented" << EndLine;
    return 0;
}

void Animator::SetTime(Signal, int32_t, bool) {}

Animation* Animator::FindAnimation(Signal id, int32_t channels, int32_t modifiers) {
    for (int32_t i = AnimationCount() - 1; i >= 0; --i) {
        Animation* a = GetAnimation(i);
        // Extra modifiers on the animation are fine: asking for 1 matches 3, asking for 4 does
        // not.
        if (a && a->id == id && (modifiers & ~a->modifiers) == 0 && a->channels == channels) {
            return a;
        }
    }
    return nullptr;
}

Animation* Animator::FindAnimationFor(const Animation& animation) {
    return FindAnimation(animation.id, animation.channels, animation.modifiers);
}

void Animator::RemoveAnimation(Signal) {}
