// The rendering classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "render/Camera.h"
#include "render/Light.h"
#include "render/Material.h"

namespace {

const ClassGetter kClasses[] = {
    &Material::StaticClass,
    &Camera::StaticClass,
    &Light::StaticClass,
    &LightSet::StaticClass,
};

const ClassList kList(ClassGroup::kRender, kClasses);

}  // namespace
