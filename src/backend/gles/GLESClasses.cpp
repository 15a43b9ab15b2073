// The GL ES classes, in the order they register (see ClassOrder.h).
#include "backend/gles/GLESCircle.h"
#include "backend/gles/GLESMesh.h"
#include "backend/gles/GLESRenderTarget.h"
#include "backend/gles/GLESSprite.h"
#include "backend/gles/GLESSpriteParticles.h"
#include "backend/gles/GLESSilouetteShader.h"
#include "backend/gles/GLESTexture.h"
#include "backend/gles/GLESUberShader.h"
#include "backend/gles/OpenGLES.h"
#include "object/ClassOrder.h"

namespace {

const ClassGetter kClasses[] = {
    &OpenGLES::StaticClass,
    &GLESRenderTarget::StaticClass,
    &GLESCircle::StaticClass,
    &GLESTexture::StaticClass,
    // The shape renderers.
    &GLESMesh::StaticClass,
    &GLESSprite::StaticClass,
    &GLESSpriteParticles::StaticClass,
    // The fixed-function shaders: after their generic classes, creating by
    // their names.
    &GLESUberShader::StaticClass,
    &GLESSilouetteShader::StaticClass,
};

const ClassList kList(ClassGroup::kGLES, kClasses);

}  // namespace
