// The gameplay classes, in the order they register (see ClassOrder.h).
#include "game/objects/Barrel.h"
#include "game/objects/Bubble.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &WobbleTot::StaticClass,
    &Tee::StaticClass,
    &Barrel::StaticClass,
    &Goal::StaticClass,
    &Token::StaticClass,
    &Bubble::StaticClass,
    &WobbleSolver::StaticClass,
};

const ClassList kList(ClassGroup::kGameObjects, kClasses);

}  // namespace
