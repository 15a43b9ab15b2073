/*
 * Builds a shaded disc as 36 coloured vertices and draws it with fixed-function GL. SetColours and
 * SetShape write separate parts of the same vertex array, so they can be called in either order,
 * and Draw hands that array to GL as it stands. Both follow one index layout: a fan for the solid
 * centre, then a strip for the rim.
 */
#include "backend/gles/GLESCircle.h"

#include <GLES/gl.h>

#include "backend/gles/GLStateCache.h"
#include "core/CosineTable.h"
#include "core/ScreenSize.h"
#include "object/Class.h"

namespace {

void SetPoint(GLESCircle::Vertex& vertex, float x, float y) {
    vertex.x = x;
    vertex.y = y;
}

void SetColour(GLESCircle::Vertex& vertex, const uint8_t colour[4]) {
    for (int32_t i = 0; i < 4; ++i) {
        vertex.colour[i] = colour[i];
    }
}

}  // namespace

GLESCircle::GLESCircle() {
    for (Vertex& vertex : vertices) {
        // The depth of 0.9 is written only here; SetPoint leaves it alone. The colour starts fully
        // transparent.
        vertex = Vertex{{0, 0, 0, 0}, 0.0f, 0.0f, 0.9f};
    }
}

Class* GLESCircle::StaticClass() {
    return ClassRecordOf<GLESCircle>("Circle", Circle::StaticClass(), &CreateInstanceOf<GLESCircle>,
                                     &CopyInstanceOf<GLESCircle>);
}

void GLESCircle::SetColours(uint32_t centre, uint32_t rim) {
    // Reorders 0xAARRGGBB into the bytes GL reads: 0x80FF4020 becomes 255, 64, 32, 128.
    const uint8_t inner[4] = {static_cast<uint8_t>(centre >> 16), static_cast<uint8_t>(centre >> 8),
                              static_cast<uint8_t>(centre), static_cast<uint8_t>(centre >> 24)};
    const uint8_t outer[4] = {static_cast<uint8_t>(rim >> 16), static_cast<uint8_t>(rim >> 8),
                              static_cast<uint8_t>(rim), static_cast<uint8_t>(rim >> 24)};
    for (int32_t i = 0; i < kVertices; ++i) {
        // The fan, then the strip's inner (even) and outer (odd) ring.
        SetColour(vertices[i], i <= 12 || i % 2 == 0 ? inner : outer);
    }
}

void GLESCircle::SetShape(float centreX, float centreY, float radius) {
    // Maps 0 to 1 across the screen onto -1 to 1, with y turned over: (0.25, 0.25) becomes (-0.5,
    // 0.5). The radius doubles for the same reason; on an 800 by 480 screen 0.1 gives rx 0.2 and
    // ry 0.333, both 80 pixels.
    const float cx = 2.0f * centreX - 1.0f;
    const float cy = 1.0f - 2.0f * centreY;
    const float rx = 2.0f * radius;
    // Without a screen height yet, round in device units rather than
    // infinitely tall.
    const float ry = ScreenSize.height > 0
                         ? rx * static_cast<float>(ScreenSize.width) / static_cast<float>(ScreenSize.height)
                         : rx;
    SetPoint(vertices[0], cx, cy);
    for (int32_t k = 0; k < kSegments; ++k) {
        // Multiplying before dividing keeps the whole-number steps even round the turn.
        const int32_t entry = kCosineTableSize * k / kSegments;
        const float cosine = CosineTable[entry];
        // The sine is the cosine a quarter turn back. That takes 1024 entries to a quarter turn,
        // and the mask wraps a negative index only while the table size is a power of two.
        const float sine = CosineTable[(entry - 1024) & (kCosineTableSize - 1)];
        const float innerX = cx + rx * cosine * kInner;
        const float innerY = cy + ry * sine * kInner;
        SetPoint(vertices[1 + k], innerX, innerY);
        // For k = 0 this is vertex 12, which also closes the fan.
        SetPoint(vertices[12 + 2 * k], innerX, innerY);
        SetPoint(vertices[13 + 2 * k], cx + rx * cosine, cy + ry * sine);
    }
    // Both rings close on their first points.
    vertices[34].x = vertices[12].x;
    vertices[34].y = vertices[12].y;
    vertices[35].x = vertices[13].x;
    vertices[35].y = vertices[13].y;
}

void GLESCircle::Draw(bool depthTest) {
    GLStateCache& cache = GLStateCache::Get();
    // State goes through the cache so that its record agrees with GL.
    cache.SetLighting(false);
    cache.SetCullFace(false);
    cache.SetBlend(true);
    cache.SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.SetDepthTest(depthTest);
    cache.SetTexturing(false);
    cache.SetMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cache.SetMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    cache.SetVertexArray(true);
    cache.SetColourArray(true);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(false);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices[0].colour);
    // Vertices 0 to 12 make the fan's eleven triangles; the strip starts again at 12 and its 24
    // vertices make 22.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 13);
    glDrawArrays(GL_TRIANGLE_STRIP, 12, 24);
    cache.SetColourArray(false);
    // Pops the projection, which works because the matrix mode has not changed since the push.
    glPopMatrix();
}
