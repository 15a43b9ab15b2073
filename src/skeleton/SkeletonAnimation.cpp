/*
 * Gives access to an animation's bone curves, held in a list that copies of the animation share
 * until OwnCurves gives the one about to change its own.
 */
#include "skeleton/SkeletonAnimation.h"

#include "object/Class.h"
#include "object/ClassOrder.h"

Class* SkeletonAnimation::StaticClass() {
    return ClassRecordOf<SkeletonAnimation>("SkeletonAnimation", NodeAnimation::StaticClass(),
                                            &SkeletonAnimation::Create, &SkeletonAnimation::Clone);
}

Object* SkeletonAnimation::Create() {
    return new SkeletonAnimation();
}

Object* SkeletonAnimation::Clone(const Object* source) {
    return new SkeletonAnimation(*static_cast<const SkeletonAnimation*>(source));
}

int32_t SkeletonAnimation::CurveCount() const {
    return curves ? static_cast<int32_t>(curves->items.size()) : 0;
}

// The pointer leads into the list even when it is shared, so call OwnCurves before writing through
// it; a later resize may leave it dangling.
BoneCurve* SkeletonAnimation::GetBoneCurve(int32_t i) {
    return i >= 0 && i < CurveCount() ? &curves->items[static_cast<size_t>(i)] : nullptr;
}

const BoneCurve* SkeletonAnimation::GetBoneCurve(int32_t i) const {
    return i >= 0 && i < CurveCount() ? &curves->items[static_cast<size_t>(i)] : nullptr;
}

AnimationCurve* SkeletonAnimation::GetCurve(int32_t i) {
    BoneCurve* curve = GetBoneCurve(i);
    return curve ? &curve->curve : nullptr;
}

std::vector<BoneCurve>& SkeletonAnimation::OwnCurves() {
    if (!curves) {
        curves = new BoneCurveList();
    } else if (curves->GetRefCount() > 1) {
        // The old list stays with its other holders; only this animation switches to the copy.
        Ref<BoneCurveList> own = new BoneCurveList();
        own->items = curves->items;
        curves = own;
    }
    return curves->items;
}

void SkeletonAnimation::ResizeCurves(int32_t count) {
    // A negative count reads as 0 and empties the list.
    OwnCurves().resize(count > 0 ? static_cast<size_t>(count) : 0);
}
