#include "runtime/ControlScheme.h"

#include "object/ClassOrder.h"

namespace {

PlayerControl* SchemeOf(Object* object) {
    return ObjectCast<ControlScheme>(object);
}

// Only stores the function: nothing here may register a class.
const bool installed = (PlayerControl::SetSchemeOf(&SchemeOf), true);

}  // namespace

Class* ControlScheme::StaticClass() {
    return ClassRecordOf<ControlScheme>("ControlScheme", Task::StaticClass(), nullptr, nullptr);
}
