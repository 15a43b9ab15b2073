/*
 * Helpers that build small triangle meshes and get or set one vertex element as a Vector. They go
 * through the Mesh interface and the stride it reports, so the same code serves interleaved and
 * separate vertex data.
 */
#pragma once

#include <cstring>
#include <vector>

#include "core/Vector.h"
#include "geometry/Mesh.h"

// Fills a mesh with positions (and whatever else its format holds, zeroed)
// and one TriIndex16 section per list of triangles, committed.
inline void FillMesh(Mesh& mesh, uint32_t format, const std::vector<Vector>& positions,
                     const std::vector<std::vector<uint16_t>>& sections) {
    // Sections come before EditIndexData, which is given no count of its own. Each list must hold
    // whole triangles: 6 indices make a count of 2, while a remainder would be written below
    // without being counted.
    for (const std::vector<uint16_t>& section : sections) {
        mesh.AddSection(PrimitiveType::kTriIndex16, static_cast<int32_t>(section.size() / 3));
    }
    mesh.SetVertexFormat(format, static_cast<int32_t>(positions.size()));
    int32_t stride = 0;
    uint8_t* at = mesh.EditElement(Format::kPositionElement, stride);
    for (size_t i = 0; i < positions.size(); ++i) {
        std::memcpy(at + i * static_cast<size_t>(stride), &positions[i], sizeof(Vector));
    }
    uint16_t* indices = mesh.EditIndexData(Format::kIndex16);
    for (const std::vector<uint16_t>& section : sections) {
        for (uint16_t index : section) {
            *indices++ = index;
        }
    }
    mesh.CommitIndices(Format::kIndex16);
    mesh.CommitVertexData(format, true);
}

inline Vector VertexElement(const Mesh& mesh, int32_t element, int32_t vertex) {
    int32_t stride = 0;
    const uint8_t* at = mesh.GetElement(element, stride);
    Vector v = {0.0f, 0.0f, 0.0f};
    if (at) {
        // Elements smaller than 12 bytes, such as texture coordinates, fill only x and y, so z
        // stays 0. An absent element gives the zero vector.
        std::memcpy(&v, at + static_cast<size_t>(vertex) * stride, Format::ElementSize(element) < 12 ? 8 : 12);
    }
    return v;
}

inline void SetVertexElement(Mesh& mesh, int32_t element, int32_t vertex, const Vector& v) {
    int32_t stride = 0;
    uint8_t* at = mesh.EditElement(element, stride);
    // The mesh must already hold the element, as the pointer is used untested. For a two-float
    // element, v.z is dropped.
    std::memcpy(at + static_cast<size_t>(vertex) * stride, &v, Format::ElementSize(element) < 12 ? 8 : 12);
}
