// The gameplay classes, in the order they register (see ClassOrder.h), with
// the signals their objects play interned on the way. The hole and the
// course are the game core's, but register here, among the objects.
#include "game/Hole.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Bomb.h"
#include "game/objects/Bubble.h"
#include "game/objects/Bumper.h"
#include "game/objects/Cannon.h"
#include "game/objects/Destructablock.h"
#include "game/objects/Flipper.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Magnet.h"
#include "game/objects/Projectile.h"
#include "game/objects/Rope.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &GameSignals::InternObjectSignals,
    &WobbleTot::StaticClass,
    &Tee::StaticClass,
    &Barrel::StaticClass,
    &Goal::StaticClass,
    &Cannon::StaticClass,
    &GameSignals::InternCannonSignals,
    &ProjectileCannon::StaticClass,
    &Projectile::StaticClass,
    &Hole::StaticClass,
    &WobbleCourse::StaticClass,
    &Token::StaticClass,
    &Bubble::StaticClass,
    &Rope::StaticClass,
    &Magnet::StaticClass,
    &Destructablock::StaticClass,
    &Bumper::StaticClass,
    &Flipper::StaticClass,
    &Bomb::StaticClass,
    &WobbleSolver::StaticClass,
};

const ClassList kList(ClassGroup::kGameObjects, kClasses);

}  // namespace
