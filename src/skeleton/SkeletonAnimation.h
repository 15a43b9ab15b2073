#pragma once

#include <cstdint>
#include <vector>

#include "animation/NodeAnimation.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "geometry/AnimationCurve.h"

// One key track of a skeleton animation: at every key, a position and/or a
// rotation for each of its target slots, in slot order. A slot indexes the
// owning animator's target table, which names the bone. A copy shares the
// keys and the target list.
struct BoneCurve {
    // Bits of the channel word beyond NodeAnimation's Position, Rotation and
    // Scale: the curve moves the skeleton node itself, and that motion is
    // carried by the curve's first bone.
    static constexpr int32_t kNodeMotion = 0x8;
    static constexpr int32_t kBoneMotion = 0x10;

    // Value bytes one target takes in a key, and a whole key's value bytes.
    static int32_t TargetSize(int32_t channelWord) { return NodeAnimation::ValueSize(channelWord); }
    int32_t ValueSize() const { return TargetSize(channels) * targets.Count(); }

    AnimationCurve curve;
    // Slots into the animator's target table. Never written in place: a new
    // list replaces it, so sharers keep theirs.
    Array<int32_t> targets;
    int32_t channels = 0;
};

// The curves of one or more animations: clones share one list until one of
// them changes it (SkeletonAnimation::OwnCurves).
class BoneCurveList : public RefCounter {
public:
    std::vector<BoneCurve> items;
};

// A node animation whose keys move the bones of a skeleton. Its curves are
// the bone curves alone: the event stream and the node curve are played but
// not counted, so its Duration is that of the bone curves.
class SkeletonAnimation : public NodeAnimation {
public:
    SkeletonAnimation() = default;
    // Shares the other's curve list, keys and events.
    SkeletonAnimation(const SkeletonAnimation& other) = default;
    SkeletonAnimation& operator=(const SkeletonAnimation&) = delete;
    ~SkeletonAnimation() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* Clone(const Object* source);
    Class* GetClass() const override { return StaticClass(); }

    int32_t CurveCount() const override;
    // Null past the curves.
    AnimationCurve* GetCurve(int32_t i) override;

    BoneCurve* GetBoneCurve(int32_t i);
    const BoneCurve* GetBoneCurve(int32_t i) const;
    // The curve list, shared or not; null without curves.
    const BoneCurveList* Curves() const { return curves.Get(); }
    // The same, for a holder that keeps it alive while playing from it.
    BoneCurveList* SharedCurves() { return curves.Get(); }
    // Makes the curve list this animation's own (a copy when shared), so
    // that changing it leaves the sharers' alone.
    std::vector<BoneCurve>& OwnCurves();
    // Exactly count curves: extra ones go from the end, new ones are empty.
    void ResizeCurves(int32_t count);
    // Shares the other's curve list.
    void ShareCurves(const SkeletonAnimation& other) { curves = other.curves; }

private:
    Ref<BoneCurveList> curves;
};
