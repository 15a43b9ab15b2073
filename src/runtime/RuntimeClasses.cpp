// The application runtime's classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "runtime/Agent.h"
#include "runtime/ControlScheme.h"
#include "runtime/End.h"
#include "runtime/EventHandler.h"
#include "runtime/Game.h"
#include "runtime/LoadMap.h"
#include "runtime/Start.h"
#include "runtime/System.h"
#include "runtime/Task.h"

namespace {

// Holds the getters' addresses, so filling the table calls none of them. A class record such as
// the one in System::StaticClass is a local static, made only when its getter first runs.
const ClassGetter kClasses[] = {
    &System::StaticClass,
    &Game::StaticClass,
    &Start::StaticClass,
    &End::StaticClass,
    &LoadMap::StaticClass,
    &EventHandler::StaticClass,
    &Task::StaticClass,
    &ControlScheme::StaticClass,
    &Agent::StaticClass,
};

const ClassList kList(ClassGroup::kRuntime, kClasses);

}  // namespace
