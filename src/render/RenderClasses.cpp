// The rendering classes, in the order they register (see ClassOrder.h).
#include "object/ClassOrder.h"
#include "render/Circle.h"
#include "render/HardwareShader.h"
#include "render/ClearPasses.h"
#include "render/Material.h"
#include "render/Materials.h"
#include "render/RenderPass.h"
#include "render/RenderScene.h"
#include "render/RenderTarget.h"
#include "render/RenderDiagnostics.h"
#include "render/RenderUI.h"
#include "render/ScreenCamera.h"
#include "render/ShadowPasses.h"
#include "render/Texture.h"

namespace {

// Holds the addresses of the getters, so filling the table calls none of them and builds no class
// record. The pass classes stand base before derived, from RenderPass to RenderSceneWithParallax;
// their StaticClass functions also ask for the parent's record while building their own.
const ClassGetter kClasses[] = {
    &Material::StaticClass,
    &PhysicalMaterial::StaticClass,
    &Lambert::StaticClass,
    &UberShader::StaticClass,
    &LayeredMaterial::StaticClass,
    &SilouetteShader::StaticClass,
    &WireframeShader::StaticClass,
    &HardwareShader::StaticClass,
    &Texture::StaticClass,
    &FileTexture::StaticClass,
    &RenderTarget::StaticClass,
    &RenderPass::StaticClass,
    &PassRenderer::StaticClass,
    &ClearBuffer::StaticClass,
    &GradientClear::StaticClass,
    &BlitBuffer::StaticClass,
    &RenderScene::StaticClass,
    &RenderSceneWithParallax::StaticClass,
    &RenderUI::StaticClass,
    &RenderDiagnostics::StaticClass,
    &ShadowVolumes::StaticClass,
    &DepthMapShadows::StaticClass,
    &ShadowDiscs::StaticClass,
    &Circle::StaticClass,
    // After the scene's camera: this one creates by "Camera".
    &ScreenCamera::StaticClass,
};

// Constructed during static initialisation, when it receives the table with its group. The table
// consists of constant addresses, so it is ready by then.
const ClassList kList(ClassGroup::kRender, kClasses);

}  // namespace
