/*
 * Measures what the program draws through GL while a tally is on. The two wrapped entry points
 * sort each draw by its mode and vertex size, add to the one shared tally, and then pass the call
 * on unchanged. For areas they build a ScreenArea at the moment of the draw, which reads the
 * matrices, viewport, culling and vertex array then current and projects vertices on the CPU.
 * StartDrawTally empties the tally, and StopDrawTally hands back a copy.
 */
#include "DrawTally.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdint>

namespace {

bool tallying = false;
DrawTally tally;

// What places the current vertex array on the screen, read from GL.
class ScreenArea {
public:
    // Build one for each draw: matrices and the vertex pointer are copied here, so later GL
    // changes would not be seen.
    ScreenArea() {
        GLfloat modelView[16];
        GLfloat projection[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // Column-major: toClip = projection * modelView.
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    // Row r of the projection times column c of the model-view; swapping the
                    // factors would apply the projection first.
                    sum += projection[k * 4 + r] * modelView[c * 4 + k];
                }
                toClip[c * 4 + r] = sum;
            }
        }
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint front = GL_CCW;
        glGetIntegerv(GL_FRONT_FACE, &front);
        clockwiseFront = front == GL_CW;
        culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
        GLint type = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
        glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        GLint stride = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
        void* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        // Only float positions can be read. Other types leave this null, so every projection fails
        // and the area counts as 0.
        vertices = type == GL_FLOAT ? static_cast<const uint8_t*>(pointer) : nullptr;
        // A stride of 0 means tightly packed in GL: three floats to a vertex give a step of 12
        // bytes.
        step = stride != 0 ? stride : size * static_cast<GLint>(sizeof(float));
    }

    int32_t Size() const { return size; }

    // The vertex in window pixels; false when it is behind the eye or
    // cannot be read.
    bool Window(int32_t index, float& px, float& py) const { return Project(index, px, py); }

    // The pixels of the triangle of the three vertices; 0 when it is culled,
    // behind the eye or the vertices cannot be read.
    double Triangle(int32_t a, int32_t b, int32_t c) const {
        float x[3];
        float y[3];
        const int32_t corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            if (!Project(corners[i], x[i], y[i])) {
                return 0.0;
            }
        }
        // Twice the signed area, from the cross product of two edges: (0,0), (10,0), (0,10) gives
        // 100, so 50 pixels. The sign tells the winding.
        const double twice = (static_cast<double>(x[1]) - x[0]) * (static_cast<double>(y[2]) - y[0]) -
                             (static_cast<double>(x[2]) - x[0]) * (static_cast<double>(y[1]) - y[0]);
        // Window y runs up: anticlockwise turns are positive.
        const bool front = clockwiseFront ? twice < 0.0 : twice > 0.0;
        if (culling && !front) {
            return 0.0;
        }
        return 0.5 * (twice < 0.0 ? -twice : twice);
    }

private:
    bool Project(int32_t index, float& px, float& py) const {
        if (!vertices || index < 0) {
            return false;
        }
        // Components the array lacks keep GL's defaults, z = 0 and w = 1.
        float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float* read = reinterpret_cast<const float*>(vertices + static_cast<int64_t>(index) * step);
        for (int i = 0; i < size && i < 4; ++i) {
            v[i] = read[i];
        }
        float clip[4];
        for (int r = 0; r < 4; ++r) {
            clip[r] = toClip[r] * v[0] + toClip[4 + r] * v[1] + toClip[8 + r] * v[2] + toClip[12 + r] * v[3];
        }
        // Dividing by a w of zero or less would fail or mirror the point, so the vertex is
        // refused.
        if (clip[3] <= 1e-6f) {
            return false;
        }
        // A triangle wholly beyond one edge gets the same coordinate at all three corners, so its
        // area becomes 0. In a viewport 800 wide, nx = 0 lands at pixel 400.
        const float nx = std::clamp(clip[0] / clip[3], -1.0f, 1.0f);
        const float ny = std::clamp(clip[1] / clip[3], -1.0f, 1.0f);
        px = (nx + 1.0f) * 0.5f * static_cast<float>(viewport[2]);
        py = (ny + 1.0f) * 0.5f * static_cast<float>(viewport[3]);
        return true;
    }

    float toClip[16];
    GLint viewport[4] = {};
    bool clockwiseFront = false;
    bool culling = false;
    GLint size = 0;
    const uint8_t* vertices = nullptr;
    GLint step = 0;
};

}  // namespace

void StartDrawTally() {
    tally = DrawTally();
    tallying = true;
}

DrawTally StopDrawTally() {
    tallying = false;
    return tally;
}

// The linker's wrapping: every call to the GL entry point in the program
// comes here, and the real one is reached through its __real_ name.
extern "C" {

void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void __real_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (tallying) {
        if (mode == GL_TRIANGLE_STRIP && count == 4) {
            ++tally.sprites;
            const ScreenArea area;
            // A strip's second triangle is taken as 2, 1, 3 so that it turns the same way as the
            // first; in plain order 1, 2, 3 culling would drop one of them.
            tally.spritePixels += area.Triangle(first, first + 1, first + 2) + area.Triangle(first + 2, first + 1, first + 3);
            DrawTally::Quad quad = {};
            bool seen = true;
            for (int i = 0; i < 4; ++i) {
                // Window stands before the && so that each corner is projected even after one has
                // failed. The quad is kept only if all four succeeded, though the sprite is
                // counted either way.
                seen = area.Window(first + i, quad.x[i], quad.y[i]) && seen;
            }
            quad.blended = glIsEnabled(GL_BLEND) == GL_TRUE;
            quad.textured = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
            quad.depthTested = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
            if (seen) {
                tally.spriteQuads.push_back(quad);
            }
        } else {
            ++tally.otherDraws;
        }
    }
    __real_glDrawArrays(mode, first, count);
}

void __wrap_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    if (tallying) {
        const ScreenArea area;
        double pixels = 0.0;
        // The indices are read straight from the caller's memory as 16-bit values. Other index
        // types add no pixels, but their draws and triangles still count below.
        if (mode == GL_TRIANGLES && type == GL_UNSIGNED_SHORT) {
            const uint16_t* corners = static_cast<const uint16_t*>(indices);
            // Leftover indices that make no whole triangle are ignored: a count of 7 gives two
            // triangles.
            for (GLsizei i = 0; i + 2 < count; i += 3) {
                pixels += area.Triangle(corners[i], corners[i + 1], corners[i + 2]);
            }
        }
        if (mode != GL_TRIANGLES) {
            ++tally.otherDraws;
        } else if (area.Size() == 2) {
            // Text is the one indexed drawing in screen pixels: six indices
            // to a glyph.
            ++tally.glyphDraws;
            tally.glyphs += count / 6;
            tally.glyphPixels += pixels;
        } else {
            ++tally.meshDraws;
            tally.meshTriangles += count / 3;
            tally.meshPixels += pixels;
            // These pixels are already in meshPixels: this is a share of that sum, not an addition
            // to it.
            if (glIsEnabled(GL_TEXTURE_2D)) {
                tally.texturedMeshPixels += pixels;
            }
        }
    }
    // Outside the test, so the draw reaches GL whether or not it was tallied.
    __real_glDrawElements(mode, count, type, indices);
}

}  // extern "C"
