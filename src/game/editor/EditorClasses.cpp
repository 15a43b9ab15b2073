// The course editor's classes, in the order they register (see ClassOrder.h).
#include "game/editor/WobbleEd.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &WobbleEd::StaticClass,
};

const ClassList kList(ClassGroup::kGameEditor, kClasses);

}  // namespace
