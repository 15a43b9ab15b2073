// Persistence's classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "persist/Library.h"
#include "persist/Module.h"

namespace {

const ClassGetter kClasses[] = {
    &Module::StaticClass,
    &Library::StaticClass,
};

const ClassList kList(ClassGroup::kPersist, kClasses);

}  // namespace
