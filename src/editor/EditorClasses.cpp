// The editor framework's classes, in the order they register (see ClassOrder.h).
#include "editor/Editor.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &Editor::StaticClass,
};

const ClassList kList(ClassGroup::kEditor, kClasses);

}  // namespace
