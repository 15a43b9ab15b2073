// The skeletal classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkinDeformer.h"

namespace {

const ClassGetter kClasses[] = {
    &Skeleton::StaticClass,
    &Bone::StaticClass,
    &SkinDeformer::StaticClass,
};

const ClassList kList(ClassGroup::kSkeleton, kClasses);

}  // namespace
