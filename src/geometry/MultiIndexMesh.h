#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "geometry/Mesh.h"

// A mesh whose elements lie in several vertex streams, each with a vertex
// buffer and an index list of its own. The index buffer of a stream carries
// the vertex format it indexes; its indices are 16-bit values at the start of
// its data. No class name makes one: data makes single-index meshes.
class MultiIndexMesh : public Mesh {
public:
    MultiIndexMesh() = default;
    // Shares the stream arrays until one side writes.
    MultiIndexMesh(const MultiIndexMesh& other);
    ~MultiIndexMesh() override;

    void Render(DrawRecord&) override {}
    uint32_t VertexFormat() const override;

    void AddSection(int32_t type, int32_t count) override;
    void SetStreamFormat(uint32_t format, int32_t stream) override;
    void SetStreamIndexing(uint32_t format, int32_t stream) override;
    void SetVertexFormat(uint32_t format, int32_t count) override;
    const uint8_t* GetElement(int32_t element, int32_t& stride) const override;
    GeometryBuffer* ElementBuffer(int32_t element) const override;
    uint8_t* EditElement(int32_t element, int32_t& stride) override;
    void CommitVertexData(uint32_t changed, bool remap) override;
    int32_t VertexCount(int32_t element) const override;
    const uint16_t* GetIndexData(uint32_t format) const override;
    int32_t IndexDataCount(uint32_t format) const override;
    uint16_t* EditIndexData(uint32_t format) override;

    int32_t StreamCount() const { return vertexBuffers.Count(); }
    const GeometryBuffer* StreamBuffer(int32_t stream) const { return vertexBuffers[stream]; }

protected:
    void DropGeometry() override;

private:
    // The last stream whose vertex buffer holds the element, or -1.
    int32_t VertexStream(int32_t element) const;
    // The last stream whose index buffer shares an element with the format.
    int32_t IndexStream(uint32_t format) const;
    // Gives the mesh arrays of its own, so that replacing a stream's buffer
    // leaves a copy's streams alone.
    void OwnStreams();
    // The stream's vertex buffer, cloned first when it is shared.
    GeometryBuffer& OwnStream(int32_t stream);

    Array<Ref<GeometryBuffer>> indexBuffers;
    Array<Ref<GeometryBuffer>> vertexBuffers;
};
