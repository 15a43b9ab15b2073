/*
 * Works out a quad's four points on the CPU and draws them as a strip of two triangles. Render
 * asks Corners for the points in model space, pairs them with texture coordinates and hands both
 * to GL from its own stack. The matrices must already be set, since Render touches neither.
 */
#include "backend/gles/GLESSprite.h"

#include <GLES/gl.h>

#include <cmath>

#include "backend/gles/GLStateCache.h"
#include "object/Class.h"
#include "scene/RoomView.h"

static_assert(sizeof(Vector) == 3 * sizeof(float), "corners are handed to GL as packed points");

Class* GLESSprite::StaticClass() {
    return ClassRecordOf<GLESSprite>("Sprite", Sprite::StaticClass(), &CreateInstanceOf<GLESSprite>,
                                     &CopyInstanceOf<GLESSprite>);
}

void GLESSprite::Corners(const RenderItem& item, Quad& quad) const {
    const Matrix& world = *item.matrix;
    // Into view space and back again: the quad is laid out facing the eye
    // there, and the model-view the shader set puts it back where it was.
    Matrix toView = world;
    if (item.group && item.group->view) {
        world.MultiplyAffine(item.group->view->view, toView);
    }
    Matrix fromView;
    toView.Inverse(fromView);
    Vector c;
    toView.Transform(centre, c);
    // A row's length is the node's scale along that axis whatever its rotation: with an x extent
    // of 2 and a first row of (0, 3, 0), a is 6.
    const float a = extents.x * std::sqrt(world.Row(0).LengthSquared());
    const float f = extents.y * std::sqrt(world.Row(1).LengthSquared());
    const Vector inView[4] = {
        {c.x + a, c.y - f, c.z},
        {c.x - a, c.y - f, c.z},
        {c.x + a, c.y + f, c.z},
        {c.x - a, c.y + f, c.z},
    };
    for (int32_t i = 0; i < 4; ++i) {
        fromView.Transform(inView[i], quad.corners[i]);
    }
    fromView.Rotate({0.0f, 0.0f, 1.0f}, quad.normal);
}

void GLESSprite::Render(RenderItem& item) {
    Quad quad;
    Corners(item, quad);
    // Same order as the corners: uv0 goes to (+x, -y) and uv1 to (-x, +y).
    const float uvs[8] = {uv0.x, uv0.y, uv1.x, uv0.y, uv0.x, uv1.y, uv1.x, uv1.y};
    glNormal3f(quad.normal.x, quad.normal.y, quad.normal.z);
    GLStateCache& cache = GLStateCache::Get();
    cache.SetVertexArray(true);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(true);
    cache.SetColourArray(false);
    // Both arrays are locals that GL reads during glDrawArrays, so later drawing must set its own
    // pointers.
    glVertexPointer(3, GL_FLOAT, sizeof(Vector), quad.corners);
    glTexCoordPointer(2, GL_FLOAT, 2 * sizeof(float), uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
