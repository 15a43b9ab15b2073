// The physics classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "physics/PhysicsWorld.h"

namespace {

const ClassGetter kClasses[] = {
    &PhysicsWorld::StaticClass,
};

const ClassList kList(ClassGroup::kPhysics, kClasses);

}  // namespace
