/*
 * Keeps the primitive type names, the section bookkeeping and index checks of triangle meshes, and
 * a mesh whose data lies in one vertex and one index buffer. Mesh copies share these buffers, and
 * the Edit methods clone a shared one before they hand out an address for writing. The writer then
 * calls the matching commit: the vertex commit recomputes normals, refills clones and notifies a
 * bound buffer, while the index commit records section offsets and ranges. CanFollow tests those
 * recorded values before indices are followed into vertex data.
 */
#include "geometry/Mesh.h"

#include "core/Console.h"
#include "object/ClassOrder.h"

// The primitive type names.

namespace PrimitiveType {

namespace {

const char* const kBuiltIn[] = {"", "TriIndex16", "TriIndex32", "TriStrips16", "TriStrips32"};
constexpr int32_t kBuiltInCount = 5;

Array<String>& Names() {
    // The list is allocated on first use and never deleted, so it can be used during static
    // initialisation and destruction elsewhere.
    static Array<String>* names = new Array<String>();
    if (names->IsEmpty()) {
        // A name's position is its type number, so the table must keep the order of the constants:
        // "TriStrips16" has to land at 3.
        for (int32_t i = 0; i < kBuiltInCount; ++i) {
            names->Append(String::Wrap(kBuiltIn[i]));
        }
    }
    return *names;
}

}  // namespace

String Name(int32_t type) {
    Array<String>& names = Names();
    return type >= 0 && type < names.Count() ? names[type] : String();
}

int32_t FromName(const String& name) {
    Array<String>& names = Names();
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
        if (names[i].EqualsNoCase(name)) {
            return i;
        }
    }
    if (names.Count() >= kMaxNames) {
        Log() << "**ERR** " << "Mesh::Load has no room for the primitive type " << name << EndLine;
        return kNone;
    }
    // The text is copied because the list outlives the caller's string. The first name added after
    // the five built-in ones gets type 5.
    return names.Append(String::Copy(name.Text(), name.Length()));
}

int32_t NameCount() {
    return Names().Count();
}

void ForgetNames() {
    // Types of 5 and up that were given out earlier lose their names here, and the same numbers
    // can later go to different names.
    Names().SetCount(kBuiltInCount);
}

}  // namespace PrimitiveType

// Mesh.

Class* Mesh::StaticClass() {
    return ClassRecordOf<Mesh>("Mesh", Shape::StaticClass(), nullptr, nullptr);
}

Mesh::Mesh() : Shape(kKind) {}

// The collider is not copied, since it is made over one particular mesh; the copy starts without
// one and Octree makes it on first need.
Mesh::Mesh(const Mesh& other) : Shape(other), sections(other.sections), remapper(other.remapper) {}

Mesh::~Mesh() = default;

GeometryBuffer* Mesh::ElementBuffer(int32_t) const {
    return nullptr;
}

MeshCollider* Mesh::Octree() {
    if (!collider) {
        collider = new MeshCollider(*this);
    }
    return collider.Get();
}

int32_t Mesh::MaterialCount() const {
    return sections.Count();
}

Object* Mesh::GetMaterial(int32_t index) const {
    return index >= 0 && index < sections.Count() ? sections[index].material.Get() : nullptr;
}

void Mesh::SetMaterial(Object* material, int32_t index) {
    if (index >= 0 && index < sections.Count()) {
        sections[index].material = material;
    }
}

void Mesh::ReIndexSupport(uint32_t& separate, uint32_t& ownMask) const {
    separate = 0xFFFFFFFFu;
    ownMask = 0xFFFFFFFFu;
}

void Mesh::AddSection(int32_t type, int32_t count) {
    Section section;
    section.type = type;
    section.count = count;
    sections.Append(section);
}

void Mesh::SetStreamFormat(uint32_t, int32_t) {}

void Mesh::SetStreamIndexing(uint32_t, int32_t) {}

void Mesh::RunModifiers() {
    RunModifierPass([](Component& part, Compound& holder) { return part.ModifyMesh(static_cast<Mesh*>(&holder)); });
}

void Mesh::LogUnhandled(const char* text, int32_t type) {
    Log() << "**ERR** " << text << type << EndLine;
}

bool Mesh::CanFollow(const Section& section, int32_t indexCount, int32_t vertexCount, const char* operation) const {
    // An empty section passes because there is nothing to follow; a negative count is refused
    // without a log entry.
    if (section.count <= 0) {
        return section.count == 0;
    }
    // Offsets count bytes and an index takes two, so offset 12 with 4 triangles starts at index 6
    // and ends at 18, which needs an indexCount of at least 18. The 64-bit product keeps a huge
    // count from wrapping past the test.
    const int64_t end = section.offset / 2 + 3 * static_cast<int64_t>(section.count);
    if (section.offset < 0 || section.offset % 2 != 0 || end > indexCount) {
        Log() << "**ERR** " << operation << " skipping a section past the index data" << EndLine;
        return false;
    }
    // Commits only widen the range, so a section that once reached vertex 40 is still refused at
    // 40 vertices, even if its present indices are lower.
    if (section.largest >= vertexCount || section.smallest < 0) {
        Log() << "**ERR** " << operation << " skipping a section whose indices reach vertex " << section.largest
              << " of " << vertexCount << EndLine;
        return false;
    }
    return true;
}

void Mesh::CommitIndices(uint32_t format) {
    const uint16_t* data = GetIndexData(format);
    if (data) {
        CommitIndexData(data, IndexDataCount(format));
    }
}

void Mesh::SetRemapper(DataRemapper* newRemapper) {
    remapper = newRemapper;
}

DataRemapper* Mesh::GetRemapper(int32_t element) const {
    return remapper && Format::Holds(remapper->Format(), element) ? remapper.Get() : nullptr;
}

void Mesh::RemapClones(GeometryBuffer& buffer, uint32_t changed) const {
    if (!remapper || remapper->CloneCount() == 0) {
        return;
    }
    const uint32_t g = changed & remapper->Format();
    // The copy runs only when positions changed; changed normals then travel along with them.
    if ((g & Format::kPosition) == 0) {
        return;
    }
    // SetVertexFormat can shrink the buffer after the remapper was set, so the fit is tested again
    // before each copy.
    if (!remapper->Fits(buffer.Count())) {
        Log() << "**ERR** " << "Mesh::CommitVertexData skipping clones outside the vertices" << EndLine;
        return;
    }
    uint8_t* positions = buffer.Element(Format::kPositionElement);
    const int32_t stride = buffer.Stride();
    if (g & (Format::kSurfaceNormal | Format::kNormal)) {
        // Normals lie right after the positions when both are held.
        uint8_t* normals = positions ? positions + 12 : buffer.Data();
        // When positions are held, the equal strides and the 12-byte distance put the remapper on
        // its single 24-byte copy per clone.
        remapper->RemapPositionsAndNormals(positions ? positions : buffer.Data(), stride, normals, stride);
    } else if (positions) {
        remapper->RemapPositions(positions, stride);
    }
}

// SingleIndexMesh.

Class* SingleIndexMesh::StaticClass() {
    return ClassRecordOf<SingleIndexMesh>("Mesh", Mesh::StaticClass(), &SingleIndexMesh::Create,
                                          &SingleIndexMesh::CreateCopy);
}

Object* SingleIndexMesh::Create() {
    return new SingleIndexMesh();
}

Object* SingleIndexMesh::CreateCopy(const Object* source) {
    return new SingleIndexMesh(*static_cast<const SingleIndexMesh*>(source));
}

SingleIndexMesh::SingleIndexMesh(const SingleIndexMesh& other)
    : Mesh(other), indexBuffer(other.indexBuffer), vertexBuffer(other.vertexBuffer) {}

SingleIndexMesh::~SingleIndexMesh() = default;

uint32_t SingleIndexMesh::VertexFormat() const {
    return vertexBuffer ? vertexBuffer->Format() : 0;
}

// One buffer holds all elements and one index list serves them, so no element may keep a list of
// its own.
void SingleIndexMesh::ReIndexSupport(uint32_t& separate, uint32_t& ownMask) const {
    separate = 0;
    ownMask = 0;
}

void SingleIndexMesh::AddSection(int32_t type, int32_t count) {
    Mesh::AddSection(type, count);
    if (vertexBuffer) {
        SetVertexFormat(vertexBuffer->Format(), vertexBuffer->Count());
    }
}

void SingleIndexMesh::SetVertexFormat(uint32_t format, int32_t count) {
    if (format & Format::kSurfaceNormal) {
        format |= Format::kNormal;
    }
    if (count == 0 && vertexBuffer) {
        count = vertexBuffer->Count();
    }
    // This comparison comes after the Normal bit and the count are settled, so repeating a request
    // with SurfaceNormal or with count 0 keeps the present buffer.
    if (vertexBuffer && vertexBuffer->Format() == format && vertexBuffer->Count() == count) {
        return;
    }
    Ref<GeometryBuffer> fresh = GeometryBuffer::Create(format, count);
    // On refusal the old buffer stays in place, so a caller that depends on the new size has to
    // check VertexCount afterwards.
    if (!fresh) {
        return;
    }
    if (vertexBuffer) {
        // At an unchanged format, growing from 100 to 150 vertices keeps the first 100 and leaves
        // the other 50 zero.
        fresh->CopyFrom(*vertexBuffer);
    }
    vertexBuffer = fresh;
}

const uint8_t* SingleIndexMesh::GetElement(int32_t element, int32_t& stride) const {
    if (!vertexBuffer) {
        return nullptr;
    }
    stride = vertexBuffer->Stride();
    return static_cast<const GeometryBuffer*>(vertexBuffer.Get())->Element(element);
}

GeometryBuffer* SingleIndexMesh::ElementBuffer(int32_t) const {
    return vertexBuffer.Get();
}

uint8_t* SingleIndexMesh::EditElement(int32_t element, int32_t& stride) {
    // Testing for the element first avoids cloning a shared buffer only to return null; stride is
    // left unwritten in that case.
    if (!vertexBuffer || !Format::Holds(vertexBuffer->Format(), element)) {
        return nullptr;
    }
    stride = vertexBuffer->Stride();
    // Cloning moves the data, so an address taken earlier from GetElement may still point into the
    // buffer the other holders keep.
    return OwnVertexBuffer().Element(element);
}

GeometryBuffer& SingleIndexMesh::OwnVertexBuffer() {
    // A count above 1 means that someone else sees the same data. The buffer is dereferenced
    // unchecked, so callers make sure there is one.
    if (vertexBuffer->GetRefCount() > 1) {
        Ref<GeometryBuffer> copy = vertexBuffer->Clone();
        vertexBuffer = copy;
    }
    return *vertexBuffer;
}

void SingleIndexMesh::CommitVertexData(uint32_t changed, bool remap) {
    // Normals are recomputed before the clones are filled, so the clone copy can pass on the new
    // values. DataChanged comes last, once the data is final.
    if ((changed & Format::kSurfaceNormal) && vertexBuffer && (vertexBuffer->Format() & Format::kSurfaceNormal)) {
        CalculateNormals();
    }
    if (!vertexBuffer) {
        return;
    }
    if (remap && remapper) {
        RemapClones(OwnVertexBuffer(), changed);
    }
    if (vertexBuffer->binding != 0) {
        vertexBuffer->DataChanged();
    }
}

int32_t SingleIndexMesh::VertexCount(int32_t) const {
    return vertexBuffer ? vertexBuffer->Count() : 0;
}

const uint16_t* SingleIndexMesh::GetIndexData(uint32_t) const {
    return indexBuffer ? reinterpret_cast<const uint16_t*>(static_cast<const GeometryBuffer*>(indexBuffer.Get())->Data())
                       : nullptr;
}

int32_t SingleIndexMesh::IndexDataCount(uint32_t) const {
    return indexBuffer ? indexBuffer->Count() : 0;
}

uint16_t* SingleIndexMesh::EditIndexData(uint32_t) {
    int32_t n = 0;
    // n becomes the index total of the TriIndex16 sections: two of them with 10 and 6 triangles
    // need 48.
    IndexFormat(&n);
    // A buffer with room to spare is kept, so IndexDataCount can exceed n. Growing makes an
    // unshared buffer, which leaves cloning to the other branch.
    if (!indexBuffer || indexBuffer->Count() < n) {
        Ref<GeometryBuffer> fresh = GeometryBuffer::Create(Format::kIndex16, n);
        if (!fresh) {
            return nullptr;
        }
        if (indexBuffer) {
            // Indices already written survive the growth, and those past the old end start at
            // zero.
            fresh->CopyFrom(*indexBuffer);
        }
        indexBuffer = fresh;
    } else if (indexBuffer->GetRefCount() > 1) {
        // Copies share their index data until one of them writes.
        Ref<GeometryBuffer> copy = indexBuffer->Clone();
        indexBuffer = copy;
    }
    return reinterpret_cast<uint16_t*>(indexBuffer->Data());
}

void SingleIndexMesh::DropGeometry() {
    indexBuffer = nullptr;
    vertexBuffer = nullptr;
    // The remapper goes too, because its clone range describes the dropped vertices. The sections
    // stay, but an index count of 0 makes CanFollow refuse any that has primitives.
    SetRemapper(nullptr);
}
