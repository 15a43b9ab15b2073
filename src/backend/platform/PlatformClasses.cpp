// The platform's classes, in the order they register (see ClassOrder.h).
#include "backend/platform/BBKeyboard.h"
#include "backend/platform/BBSound.h"
#include "backend/platform/Blackberry.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &BBSound::StaticClass,
    &BBKeyboard::StaticClass,
    &Blackberry::StaticClass,
};

const ClassList kList(ClassGroup::kPlatform, kClasses);

}  // namespace
