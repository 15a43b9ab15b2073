// The physics classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "physics/Physics.h"

namespace {

const ClassGetter kClasses[] = {
    &Physics::StaticClass,
};

const ClassList kList(ClassGroup::kPhysics, kClasses);

}  // namespace
