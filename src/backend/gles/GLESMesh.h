#pragma once

#include <cstdint>

#include "core/Array.h"
#include "geometry/Mesh.h"
#include "scene/Renderer.h"

// A mesh drawn by GL ES straight from its vertex buffer as client arrays. It
// registers under "Mesh" and is drawn by a shader, which sets the material,
// the lights and both matrices before it calls Render.
//
// Committed vertex colours become GL's bytes in place: after a commit of RGB0
// (or RGBA0) the element holds red, green, blue and alpha bytes in its first
// four bytes, not floats. Only TriIndex16 sections are drawn. Whether a
// section's indices stay inside the index data and the vertices is decided
// when the indices are committed (again when the counts change); a section
// that fails is never drawn, and is logged once.
class GLESMesh : public SingleIndexMesh {
public:
    GLESMesh() = default;
    GLESMesh(const GLESMesh& other) = default;
    ~GLESMesh() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A commit that names RGB0 (else RGBA0) turns that element's floats into
    // bytes: commit colours once for each time they are written.
    void CommitVertexData(uint32_t changed, bool remap) override;
    void CommitIndices(uint32_t format) override;
    // The item's part: a section, or every section when negative.
    void Render(RenderItem& item) override;

    // A float colour channel as GL's byte: 0 at or below 0, 255 at or above 1.
    static uint8_t ColourByte(float value);

private:
    enum class Verdict : uint8_t {
        kDraw,
        // Nothing to draw, or nothing more to say: empty sections, sections
        // the index commit already logged as past the data, refusals logged.
        kSkip,
        // Indices reach past the vertices; logged at the first draw.
        kPastVertices,
        // Added after the last index commit; logged at the first draw.
        kUncommitted,
    };

    // Judges every section against the present index data and vertex count.
    void CheckSections();
    // The verdicts still describe the mesh: no section added, no count
    // changed since they were made.
    bool Checked() const;
    // Logs a refused section the first time it is met.
    void Refuse(int32_t index);

    Array<Verdict> verdicts;
    int32_t checkedVertices = -1;
    int32_t checkedIndices = -1;
};
