/*
 * Keeps a mesh's elements in several vertex buffers and its indices in separate index buffers, and
 * finds the buffer for an element or format by searching the streams from the last to the first.
 * Copies of a mesh share data on two levels, the arrays of references and the buffers themselves,
 * and each level is separated only when one side is about to write. Changes of format or count put
 * a new buffer in the slot instead of resizing the old one, and a failed allocation leaves the old
 * buffer in place. Vertex edits go through EditElement and are then announced with
 * CommitVertexData.
 */
#include "geometry/MultiIndexMesh.h"

#include <algorithm>
#include <cstring>

#include "core/Console.h"

namespace {

// Surface normals bring normals with them, because CommitVertexData recalculates normals for a
// mesh that has surface normals and they need room in the buffer.
uint32_t WithNormals(uint32_t format) {
    return (format & Format::kSurfaceNormal) ? format | Format::kNormal : format;
}

// A copy of the array whose entries hold references of their own.
Array<Ref<GeometryBuffer>> OwnCopy(const Array<Ref<GeometryBuffer>>& buffers) {
    Array<Ref<GeometryBuffer>> copy;
    for (const Ref<GeometryBuffer>& buffer : buffers) {
        copy.Append(buffer);
    }
    return copy;
}

// A new buffer of the format and count holding the old one's data; null
// (logged by the buffer) when it cannot be made.
GeometryBuffer* Replacement(const GeometryBuffer* old, uint32_t format, int32_t count) {
    GeometryBuffer* fresh = GeometryBuffer::Create(format, count);
    if (fresh && old) {
        fresh->CopyFrom(*old);
    }
    return fresh;
}

}  // namespace

MultiIndexMesh::MultiIndexMesh(const MultiIndexMesh& other)
    : Mesh(other), indexBuffers(other.indexBuffers), vertexBuffers(other.vertexBuffers) {}

MultiIndexMesh::~MultiIndexMesh() = default;

// Separates only the arrays; the buffers stay shared, now with one reference from each array. The
// two arrays are tested independently, and an empty one may have no storage to test.
void MultiIndexMesh::OwnStreams() {
    if (vertexBuffers.GetBuffer() && vertexBuffers.GetBuffer()->GetRefCount() > 1) {
        vertexBuffers = OwnCopy(vertexBuffers);
    }
    if (indexBuffers.GetBuffer() && indexBuffers.GetBuffer()->GetRefCount() > 1) {
        indexBuffers = OwnCopy(indexBuffers);
    }
}

uint32_t MultiIndexMesh::VertexFormat() const {
    uint32_t format = 0;
    for (const Ref<GeometryBuffer>& buffer : vertexBuffers) {
        format |= buffer ? buffer->Format() : 0;
    }
    return format;
}

// Each buffer is put through SetVertexFormat with its own format and count, so where streams do
// not overlap the only effect is to add missing normals to a buffer with surface normals.
void MultiIndexMesh::AddSection(int32_t type, int32_t count) {
    Mesh::AddSection(type, count);
    for (int32_t i = vertexBuffers.Count() - 1; i >= 0; --i) {
        if (vertexBuffers[i]) {
            SetVertexFormat(vertexBuffers[i]->Format(), vertexBuffers[i]->Count());
        }
    }
}

void MultiIndexMesh::SetStreamFormat(uint32_t format, int32_t stream) {
    if (stream < 0) {
        return;
    }
    OwnStreams();
    if (vertexBuffers.Count() <= stream) {
        vertexBuffers.SetCount(stream + 1);
    }
    format = WithNormals(format);
    const GeometryBuffer* old = vertexBuffers[stream];
    if (!old || old->Format() != format) {
        // A new stream starts with no vertices; SetVertexFormat gives it its size later. An
        // existing one keeps its count and has its data carried over.
        Ref<GeometryBuffer> fresh = Replacement(old, format, old ? old->Count() : 0);
        if (fresh) {
            vertexBuffers[stream] = fresh;
        }
    }
}

void MultiIndexMesh::SetStreamIndexing(uint32_t format, int32_t stream) {
    if (stream < 0) {
        return;
    }
    int32_t n = 0;
    IndexFormat(&n);
    OwnStreams();
    if (indexBuffers.Count() <= stream) {
        indexBuffers.SetCount(stream + 1);
    }
    format = WithNormals(format);
    const GeometryBuffer* old = indexBuffers[stream];
    // While the mesh has no indices yet, an existing buffer keeps the length it has instead of
    // shrinking to nothing.
    if (n == 0 && old) {
        n = old->Count();
    }
    if (old && old->Format() == format && old->Count() == n) {
        return;
    }
    Ref<GeometryBuffer> fresh = GeometryBuffer::Create(format, n);
    if (!fresh) {
        return;
    }
    if (old) {
        // The indices are 16-bit values at the start, whatever the format
        // says, as far as both buffers have room for them.
        const int64_t kept = std::min({static_cast<int64_t>(old->Count()) * old->Stride(),
                                       static_cast<int64_t>(n) * fresh->Stride(), 2 * static_cast<int64_t>(n)});
        // With 6 old entries of 12 bytes and 3 new ones, the limits are 72, 36 and 6 bytes, so 6
        // bytes or three indices are copied.
        std::memcpy(fresh->Data(), old->Data(), static_cast<size_t>(kept));
    }
    indexBuffers[stream] = fresh;
}

// The format only selects streams, those sharing at least one bit with it; it does not become
// their format. A count of 0 keeps each stream's own count.
void MultiIndexMesh::SetVertexFormat(uint32_t format, int32_t count) {
    OwnStreams();
    for (int32_t i = 0; i < vertexBuffers.Count(); ++i) {
        const GeometryBuffer* old = vertexBuffers[i];
        if (!old || (old->Format() & format) == 0) {
            continue;
        }
        const uint32_t own = WithNormals(old->Format());
        const int32_t n = count == 0 ? old->Count() : count;
        if (own == old->Format() && n == old->Count()) {
            continue;
        }
        Ref<GeometryBuffer> fresh = Replacement(old, own, n);
        if (fresh) {
            vertexBuffers[i] = fresh;
        }
    }
}

int32_t MultiIndexMesh::VertexStream(int32_t element) const {
    for (int32_t i = vertexBuffers.Count() - 1; i >= 0; --i) {
        if (vertexBuffers[i] && Format::Holds(vertexBuffers[i]->Format(), element)) {
            return i;
        }
    }
    return -1;
}

int32_t MultiIndexMesh::IndexStream(uint32_t format) const {
    for (int32_t i = indexBuffers.Count() - 1; i >= 0; --i) {
        if (indexBuffers[i] && (indexBuffers[i]->Format() & format)) {
            return i;
        }
    }
    return -1;
}

const uint8_t* MultiIndexMesh::GetElement(int32_t element, int32_t& stride) const {
    const int32_t i = VertexStream(element);
    if (i < 0) {
        return nullptr;
    }
    const GeometryBuffer* buffer = vertexBuffers[i];
    stride = buffer->Stride();
    return buffer->Element(element);
}

GeometryBuffer* MultiIndexMesh::ElementBuffer(int32_t element) const {
    const int32_t i = VertexStream(element);
    return i < 0 ? nullptr : vertexBuffers[i].Get();
}

// The pointer holds until the stream's buffer is replaced, so fetch it again after a change of
// format or count. The stride is left unset when no stream has the element.
uint8_t* MultiIndexMesh::EditElement(int32_t element, int32_t& stride) {
    const int32_t i = VertexStream(element);
    if (i < 0) {
        return nullptr;
    }
    stride = vertexBuffers[i]->Stride();
    return OwnStream(i).Element(element);
}

// The arrays must be separated first. While two meshes share one array, a buffer in it may count a
// single reference, and testing that count before OwnStreams would let a write reach the other
// mesh. The slot must not be empty.
GeometryBuffer& MultiIndexMesh::OwnStream(int32_t stream) {
    OwnStreams();
    if (vertexBuffers[stream]->GetRefCount() > 1) {
        Ref<GeometryBuffer> copy = vertexBuffers[stream]->Clone();
        vertexBuffers[stream] = copy;
    }
    return *vertexBuffers[stream];
}

void MultiIndexMesh::CommitVertexData(uint32_t changed, bool remap) {
    if ((changed & Format::kSurfaceNormal) && (VertexFormat() & Format::kSurfaceNormal)) {
        CalculateNormals();
    }
    for (int32_t i = vertexBuffers.Count() - 1; i >= 0; --i) {
        if (!vertexBuffers[i] || (vertexBuffers[i]->Format() & changed) == 0) {
            continue;
        }
        if (remap && remapper) {
            RemapClones(OwnStream(i), changed);
        }
        // Read from the slot only now, because OwnStream may just have put a clone there.
        GeometryBuffer* buffer = vertexBuffers[i];
        if (buffer->binding != 0) {
            buffer->DataChanged();
        }
    }
}

int32_t MultiIndexMesh::VertexCount(int32_t element) const {
    const int32_t i = VertexStream(element);
    return i < 0 ? 0 : vertexBuffers[i]->Count();
}

const uint16_t* MultiIndexMesh::GetIndexData(uint32_t format) const {
    const int32_t i = IndexStream(format);
    return i < 0 ? nullptr : reinterpret_cast<const uint16_t*>(static_cast<const GeometryBuffer*>(indexBuffers[i])->Data());
}

int32_t MultiIndexMesh::IndexDataCount(uint32_t format) const {
    const int32_t i = IndexStream(format);
    if (i < 0) {
        return 0;
    }
    // A format narrower than an index holds none.
    const GeometryBuffer* buffer = indexBuffers[i];
    // An index takes two bytes, so with a stride of at least 2 the buffer has room for as many
    // indices as its count.
    return buffer->Stride() >= 2 ? buffer->Count() : 0;
}

uint16_t* MultiIndexMesh::EditIndexData(uint32_t format) {
    const int32_t i = IndexStream(format);
    if (i < 0) {
        return nullptr;
    }
    // As with vertex data, a shared index buffer is cloned before it is written.
    OwnStreams();
    // The stream number found above still fits, since OwnStreams copies the slots in order.
    if (indexBuffers[i]->GetRefCount() > 1) {
        Ref<GeometryBuffer> copy = indexBuffers[i]->Clone();
        indexBuffers[i] = copy;
    }
    return reinterpret_cast<uint16_t*>(indexBuffers[i]->Data());
}

void MultiIndexMesh::DropGeometry() {
    indexBuffers.Clear();
    vertexBuffers.Clear();
    // The remapper describes clones among the vertices just dropped, so it must not outlive them.
    SetRemapper(nullptr);
}
