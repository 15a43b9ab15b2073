// The rendering classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/RenderTarget.h"
#include "render/ScreenCamera.h"
#include "render/Texture.h"

namespace {

const ClassGetter kClasses[] = {
    &Material::StaticClass,
    &Texture::StaticClass,
    &RenderTarget::StaticClass,
    &Font::StaticClass,
    // After the scene's camera: this one creates by "Camera".
    &ScreenCamera::StaticClass,
};

const ClassList kList(ClassGroup::kRender, kClasses);

}  // namespace
