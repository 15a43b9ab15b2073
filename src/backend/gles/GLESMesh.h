#pragma once

#include <cstdint>

#include "core/Array.h"
#include "geometry/Mesh.h"
#include "scene/Renderer.h"

// A mesh drawn by GL ES straight from its vertex buffer as client arrays. It
// registers under "Mesh" and is drawn by a shader, which sets the material,
// the lights and both matrices before it calls Render.
//
// Committed vertex colours become GL's bytes beside the vertex data: after a
// commit of RGB0 (or RGBA0) the mesh keeps red, green, blue and alpha bytes
// for each vertex in an array of its own, and the element keeps its floats,
// so the mesh is written as it was read. Only TriIndex16 sections are drawn. Whether a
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

    // A commit that names RGB0 (else RGBA0) makes GL's bytes from that
    // element's floats.
    void CommitVertexData(uint32_t changed, bool remap) override;
    void CommitIndices(uint32_t format) override;
    // The item's part: a section, or every section when negative.
    void Render(RenderItem& item) override;

    // A float colour channel as GL's byte: 0 at or below 0, 255 at or above 1.
    static uint8_t ColourByte(float value);
    // GL's colour bytes, four a vertex, and the element they were made from
    // (none before any colour commit).
    const Array<uint8_t>& ColourBytes() const { return colourBytes; }
    int32_t ColourElement() const { return colourElement; }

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
    // GL's bytes from the floats of a colour element (RGB0 or RGBA0).
    void ConvertColours(int32_t element);

    // A copy of the mesh shares the array until either converts again, which
    // makes a fresh one.
    Array<uint8_t> colourBytes;
    int32_t colourElement = Format::kNoElement;
    Array<Verdict> verdicts;
    int32_t checkedVertices = -1;
    int32_t checkedIndices = -1;
};
