// The game core's classes, in the order they register (see ClassOrder.h).
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/WobbleData.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &WobbleData::StaticClass,
    &HoleInfo::StaticClass,
    &WobbleCourse::StaticClass,
};

const ClassList kList(ClassGroup::kGame, kClasses);

}  // namespace
