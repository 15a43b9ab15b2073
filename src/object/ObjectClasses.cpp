// The object model's classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "object/Object.h"

namespace {

const ClassGetter kClasses[] = {
    &Object::StaticClass,
};

const ClassList kList(ClassGroup::kObject, kClasses);

}  // namespace
