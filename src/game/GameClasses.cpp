// The game core's classes, in the order they register (see ClassOrder.h).
// The sound bank and the particle presets are no classes of their own.
#include "object/ClassOrder.h"

namespace {

const ClassList kList(ClassGroup::kGame, nullptr, 0);

}  // namespace
