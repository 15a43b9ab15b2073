// The rendering classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

namespace {

const ClassGetter kClasses[] = {
    &Material::StaticClass,
    &Camera::StaticClass,
    &Texture::StaticClass,
    &RenderTarget::StaticClass,
    &Font::StaticClass,
    &Light::StaticClass,
    &LightSet::StaticClass,
};

const ClassList kList(ClassGroup::kRender, kClasses);

}  // namespace
