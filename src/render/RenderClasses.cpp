// The rendering classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

namespace {

const ClassGetter kClasses[] = {
    &Material::StaticClass,
    &Texture::StaticClass,
    &RenderTarget::StaticClass,
    &Font::StaticClass,
};

const ClassList kList(ClassGroup::kRender, kClasses);

}  // namespace
