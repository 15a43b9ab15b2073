// The application runtime's classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "runtime/Game.h"
#include "runtime/Start.h"
#include "runtime/System.h"

namespace {

const ClassGetter kClasses[] = {
    &System::StaticClass,
    &Game::StaticClass,
    &Start::StaticClass,
};

const ClassList kList(ClassGroup::kRuntime, kClasses);

}  // namespace
