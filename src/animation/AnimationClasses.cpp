// The animation classes, in the order they register (see ClassOrder.h).
#include "animation/Animation.h"
#include "animation/AnimationWithEvents.h"
#include "animation/Animator.h"
#include "animation/EventStream.h"
#include "animation/MeshAnimator.h"
#include "animation/NodeAnimation.h"
#include "animation/NodeAnimator.h"
#include "animation/PropertyAnimator.h"
#include "object/ClassOrder.h"

namespace {

// These are the getters' addresses, so building the table registers nothing by itself. The
// position of an entry sets its place in the order; a new class needs its line here.
const ClassGetter kClasses[] = {
    &Animation::StaticClass,
    &Animator::StaticClass,
    &EventStream::StaticClass,
    &AnimationWithEvents::StaticClass,
    &NodeAnimation::StaticClass,
    &NodeAnimator::StaticClass,
    &PropertyAnimator::StaticClass,
    &MeshAnimation::StaticClass,
    &MeshAnimator::StaticClass,
};

// Nothing here reads this object: constructing it at start-up ties the table to its group.
const ClassList kList(ClassGroup::kAnimation, kClasses);

}  // namespace
