// The scripting classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "script/ScriptController.h"
#include "script/VirtualMachine.h"

namespace {

const ClassGetter kClasses[] = {
    &VirtualMachine::StaticClass,
    &ScriptController::StaticClass,
    &Script::StaticClass,
};

const ClassList kList(ClassGroup::kScript, kClasses);

}  // namespace
