// The object model's classes, in the order they register (see ClassOrder.h).
#include "object/Clock.h"
#include "object/ClassOrder.h"
#include "object/Object.h"

namespace {

const ClassGetter kClasses[] = {
    &Object::StaticClass,
    &Clock::StaticClass,
};

const ClassList kList(ClassGroup::kObject, kClasses);

}  // namespace
