#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "SkeletonTesting.h"
#include "object/Clock.h"
#include "scene/Message.h"
#include "skeleton/SkeletonAnimator.h"

// Hears end messages: their kinds and first arguments.
class EndListener : public Object {
public:
    int32_t Receive(Message* message) override {
        ids.push_back(message->id);
        UberMessage* uber = dynamic_cast<UberMessage*>(message);
        args.push_back(uber ? uber->GetInt(0) : -1);
        return 1;
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> args;
};

// Appends a curve on the named bones whose keys hold the given floats (all
// targets' values of one key in a row), every key lasting ms.
inline BoneCurve& AddCurve(SkeletonAnimator* animator, SkeletonAnimation* animation,
                           std::initializer_list<const char*> bones, int32_t channels,
                           const std::vector<std::vector<float>>& keys, int32_t ms = 100) {
    BoneCurve curve;
    for (const char* bone : bones) {
        curve.targets.Append(animator->TargetSlot(BoneNameId(String::Wrap(bone))));
    }
    curve.channels = channels;
    curve.curve.Resize(static_cast<int32_t>(keys.size()), curve.ValueSize());
    // Keys without value bytes are not kept.
    for (size_t k = 0; k < static_cast<size_t>(curve.curve.KeyCount()); ++k) {
        curve.curve.SetDuration(static_cast<int32_t>(k), ms);
        if (!keys[k].empty()) {
            std::memcpy(curve.curve.Key(static_cast<int32_t>(k)) + 4, keys[k].data(), keys[k].size() * sizeof(float));
        }
    }
    animation->OwnCurves().push_back(curve);
    return animation->OwnCurves().back();
}

// An animation with the Id, channels and priority.
inline SkeletonAnimation* AddAnimation(SkeletonAnimator* animator, const char* id, int32_t channels,
                                       int32_t priority = 0) {
    SkeletonAnimation* a = animator->AddAnimation();
    a->id = Signal(id);
    a->channels = channels;
    a->priority = priority;
    return a;
}

// Game time is process-wide: each test starts and ends at the same time.
class ClockScope {
public:
    ClockScope() : saved(EngineClock()->Time), savedStep(EngineClock()->TimeStep) {}
    ~ClockScope() {
        EngineClock()->Time = saved;
        EngineClock()->TimeStep = savedStep;
    }
    void Tick(int32_t ms) {
        EngineClock()->Time += ms;
        EngineClock()->TimeStep = ms;
    }

private:
    int32_t saved;
    int32_t savedStep;
};

// A skeleton of three bones, "root" with the children "arm" and "leg".
inline Ref<Skeleton> NamedSkeleton() {
    Ref<Skeleton> skeleton = MakeSkeleton({-1, 0, 0});
    const char* names[] = {"root", "arm", "leg"};
    for (int32_t i = 0; i < 3; ++i) {
        skeleton->GetBone(i)->SetName(String::Wrap(names[i]));
    }
    return skeleton;
}
