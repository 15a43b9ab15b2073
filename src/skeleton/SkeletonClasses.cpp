// The skeletal classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "skeleton/Bone.h"
#include "skeleton/BoneConstraints.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimation.h"
#include "skeleton/SkeletonAnimator.h"
#include "skeleton/SkinDeformer.h"

namespace {

// The table holds the getters' addresses and does not call them, so building it registers nothing
// by itself. A new skeletal class must be given its place in this order.
const ClassGetter kClasses[] = {
    &Skeleton::StaticClass,
    &Bone::StaticClass,
    &SkinDeformer::StaticClass,
    &BoneRotate::StaticClass,
    &BoneAim::StaticClass,
    &BoneLook::StaticClass,
    &SkeletonAnimation::StaticClass,
    &SkeletonAnimator::StaticClass,
};

const ClassList kList(ClassGroup::kSkeleton, kClasses);

}  // namespace
