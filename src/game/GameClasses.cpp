// The game core's classes, in the order they register (see ClassOrder.h).
// The hole and the course register with the gameplay classes.
#include "game/HoleInfo.h"
#include "game/StuntCam.h"
#include "game/Tumblequince.h"
#include "game/WobbleData.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &WobbleData::StaticClass,
    &HoleInfo::StaticClass,
    &Tumblequince::StaticClass,
    &StuntCam::StaticClass,
};

const ClassList kList(ClassGroup::kGame, kClasses);

}  // namespace
