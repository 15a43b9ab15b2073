/*
 * Turns each item's geometry into line vertices on the CPU and draws them from client memory. Draw
 * first sets the GL state the lines share, mostly through the state cache, then goes item by item:
 * empty the shared store, let the shape refill it through a builder, and draw what it holds.
 * Nothing is put back at the end, so later drawing has to set the state it needs.
 */
#include "backend/gles/GLESSilouetteShader.h"

#include <GLES/gl.h>

#include "backend/gles/GLStateCache.h"
#include "core/ScreenSize.h"
#include "object/Class.h"
#include "render/SilouetteBuilders.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "scene/Shape.h"

GLESSilouetteShader::GLESSilouetteShader() {
    colour = 0xFFFFFFFFu;
}

Class* GLESSilouetteShader::StaticClass() {
    return ClassRecordOf<GLESSilouetteShader>("SilouetteShader", SilouetteShader::StaticClass(),
                                              &CreateInstanceOf<GLESSilouetteShader>,
                                              &CopyInstanceOf<GLESSilouetteShader>);
}

void GLESSilouetteShader::Draw(Renderer&, RenderItem* items, int32_t count, Shader*) {
    // Takes the colour apart by shifting and keeping the low byte: 0x80FF0000 gives alpha 128, red
    // 255, green 0 and blue 0.
    const GLubyte alpha = static_cast<GLubyte>(colour >> 24);
    const GLubyte red = static_cast<GLubyte>(colour >> 16);
    const GLubyte green = static_cast<GLubyte>(colour >> 8);
    const GLubyte blue = static_cast<GLubyte>(colour);
    glColor4f(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);

    GLStateCache& cache = GLStateCache::Get();
    cache.SetNormalArray(false);
    cache.SetColourArray(false);
    // The lines feed positions only: an array left on by the last mesh
    // would be read past its end.
    cache.SetTexCoordArray(false);
    cache.SetLighting(false);
    cache.SetShadeModel(GL_SMOOTH);
    cache.SetCullFace(false);
    cache.SetAlphaTest(false);
    cache.SetTexturing(false);
    cache.SetVertexArray(true);
    glLineWidth(static_cast<GLfloat>(ScreenSize.width) * 0.005f);
    if (alpha < 255) {
        cache.SetBlend(true);
        cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        cache.SetBlend(false);
    }
    cache.SetDepthWrites(false);

    const Camera* camera = CurrentCamera();
    const Vector eye = camera ? camera->current.eye : ZeroVector;
    System* system = CurrentSystem().Get();
    SilouetteStore& store = SilouetteStore::Shared();
    for (int32_t i = 0; i < count; ++i) {
        RenderItem& item = items[i];
        // A shape that hands over no triangles draws no lines, not the
        // outline of the shape before it.
        store.Clear();
        SilouetteLineBuilder builder(eye);
        if (item.geometry) {
            item.geometry->VisitGeometry(builder, *item.matrix);
        }
        if (system) {
            system->SetModelViewMatrix(*item.matrix);
        }
        glColor4ub(red, green, blue, alpha);
        // GL reads this memory during glDrawArrays, so the store may be emptied for the next item.
        // GL_LINES takes two vertices a line.
        glVertexPointer(3, GL_FLOAT, 0, store.vertices);
        glDrawArrays(GL_LINES, 0, store.vertexCount);
    }
}
