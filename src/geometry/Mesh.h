#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "geometry/DataRemapper.h"
#include "geometry/GeometryBuffer.h"
#include "geometry/MeshCollider.h"
#include "geometry/VertexFormat.h"
#include "scene/Shape.h"

// The kinds of primitives a mesh section holds. The process-wide list of
// their names starts with these and grows with the names stored meshes use.
namespace PrimitiveType {
constexpr int32_t kNone = 0;
constexpr int32_t kTriIndex16 = 1;
constexpr int32_t kTriIndex32 = 2;
constexpr int32_t kTriStrips16 = 3;
constexpr int32_t kTriStrips32 = 4;
// The list holds no more names than this.
constexpr int32_t kMaxNames = 64;

// The name of a type; empty for a type without one.
String Name(int32_t type);
// The last type of the name (ignoring case); a new name joins the list and
// gives its new type. A new name past kMaxNames is logged and gives kNone.
int32_t FromName(const String& name);
int32_t NameCount();
// Back to the built-in names (tests start afresh).
void ForgetNames();
}  // namespace PrimitiveType

// A shape of triangle geometry: vertex data and index data in geometry
// buffers, and sections, each a run of primitives of one type drawn with one
// material. Vertex data changes in three steps: EditElement for each element
// to change, write through the address and stride, then CommitVertexData
// with the changed elements; index data likewise with EditIndexData and
// CommitIndices. The operations work on TriIndex16 sections and log others.
//
// Every operation that follows indices into vertex data skips a section
// whose committed indices reach past the vertices or whose indices lie past
// the index data, and logs it.
class Mesh : public Shape {
public:
    static constexpr int32_t kKind = 0;
    // Message 23: the game starts a hole (solid meshes will build their
    // triangle octree on it).
    static constexpr int32_t kPrepareCollision = 23;
    // Ray options that ask for the octree road (and make the octree).
    static constexpr uint32_t kOctreeRayOptions = 0x2 | 0x8;
    // What 16-bit indices address.
    static constexpr int32_t kMaxVertices = 65536;

    struct Section {
        int32_t type = PrimitiveType::kNone;
        // Primitives; a triangle section uses three indices for each.
        int32_t count = 0;
        // Byte offset of the first index in the index data, set by the commit.
        int32_t offset = 0;
        Ref<Object> material;
        Array<int32_t> stripLengths;
        // The committed index range: empty (largest below smallest) until
        // the first commit, then only ever widened.
        int32_t smallest = 2147483647;
        int32_t largest = 0;
    };

    // One stored index list while the mesh is read (empty outside reading).
    struct IndexList {
        // The elements the list serves.
        uint32_t format = 0;
        // Merged into the first list (the first list itself is linked once
        // another is merged into it).
        bool linked = false;
        // One vertex per index position of the whole mesh, in the list's own
        // numbering (in the first list after merging, the merged vertices).
        Array<int32_t> positions;
        // In the first list after merging, the clones' sources; in the older
        // form, the "ReIndex" pairs.
        Array<int32_t> clones;
        int32_t vertexCount = 0;
    };

    Mesh();
    // The shape part, the sections (shared) and the buffers; no index lists.
    Mesh(const Mesh& other);
    ~Mesh() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Shape and component operations.
    int32_t Receive(Message* message) override;
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    void Draw(Renderer& renderer, const Matrix& world) override;
    // A shader given as the extra word (an Object) draws the whole mesh with
    // it; without one, as Draw.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    void ComputeVolume() override;
    void VisitGeometry(GeometryVisitor& visitor, const Matrix& world) override;
    int32_t MaterialCount() const override;
    Object* GetMaterial(int32_t index) const override;
    void SetMaterial(Object* material, int32_t index) override;

    // The mesh's own operations.

    // Bit 0 of separate: each stored stream is a stream of its own. ownMask:
    // the elements that may keep an index list of their own.
    virtual void ReIndexSupport(uint32_t& separate, uint32_t& ownMask) const;
    virtual void AddSection(int32_t type, int32_t count);
    virtual void SetStreamFormat(uint32_t format, int32_t stream);
    virtual void SetStreamIndexing(uint32_t format, int32_t stream);
    // Vertex buffers of the format (with Normal when it holds SurfaceNormal)
    // and count (0: the present count), keeping the data both hold.
    virtual void SetVertexFormat(uint32_t format, int32_t count) = 0;
    // The element in the first vertex and the stride; null without it.
    virtual const uint8_t* GetElement(int32_t element, int32_t& stride) const = 0;
    // The same for writing: a shared buffer is cloned first.
    virtual uint8_t* EditElement(int32_t element, int32_t& stride) = 0;
    virtual void CommitVertexData(uint32_t changed, bool remap) = 0;
    virtual int32_t VertexCount(int32_t element) const = 0;
    virtual const uint16_t* GetIndexData(uint32_t format) const = 0;
    // The indices GetIndexData's data holds.
    virtual int32_t IndexDataCount(uint32_t format) const = 0;
    // Index data for writing, sized for every section; a shared buffer is
    // cloned first.
    virtual uint16_t* EditIndexData(uint32_t format) = 0;
    // Commits the index data GetIndexData gives for the format.
    virtual void CommitIndices(uint32_t format);
    virtual void SetRemapper(DataRemapper* newRemapper);
    // The remapper when its format holds the element.
    virtual DataRemapper* GetRemapper(int32_t element) const;
    virtual void CalculateNormals();

    // Queries.

    // The box of the positions; returns the vertex count (0 leaves the
    // corners at +infinity and -infinity).
    int32_t Bounds(Vector& smallest, Vector& largest) const;
    // Triangles of the TriIndex16 and TriIndex32 sections.
    int32_t TriangleCount() const;
    // Index16 when a TriIndex16 section exists, else 0; count: the indices
    // of the TriIndex16 sections.
    uint32_t IndexFormat(int32_t* count) const;
    // Gives the TriIndex16 sections their offsets in the data (count indices)
    // and widens their index ranges by the indices they hold.
    void CommitIndexData(const uint16_t* data, int32_t count);
    // One ray against one triangle: a hit no farther than nearest (plus a
    // little) stores its ray parameter in nearest.
    static bool HitTriangle(const Vector& a, const Vector& b, const Vector& c, const Vector& origin,
                            const Vector& direction, float& nearest);
    // The triangle octree, made on first need and kept; never rebuilt.
    MeshCollider* Octree();
    // The octree when one is made, else null.
    MeshCollider* ExistingOctree() const { return collider.Get(); }
    // Takes a collider made over this mesh in place of its own.
    void AdoptOctree(MeshCollider* given) { collider = given; }
    // Fills the collider's root box, its triangle records and its cells.
    // Triangles whose indices lead past the vertices are left out.
    void BuildOctree(MeshCollider& into) const;
    // The buffer holding the element, for keeping it alive; null without.
    virtual GeometryBuffer* ElementBuffer(int32_t element) const;

    int32_t SectionCount() const { return sections.Count(); }
    const Section& GetSection(int32_t i) const { return sections[i]; }

    // The stored form.
    void Save(ObjectStream* stream);
    void Load(ObjectStream* stream);
    // Merges a list into the first list while the mesh is read; null, or
    // what makes the lists unusable.
    const char* MergeReIndexing(int32_t list);
    // The last list sharing an element with the format, or -1.
    int32_t FindIndexList(uint32_t format) const;
    // From merged vertex to the vertex of the list serving the format.
    Array<int32_t> VertexTable(uint32_t format) const;
    // For data numbered in a stored list's numbering, read while the mesh is
    // read: each entry becomes the first merged vertex carrying it, and every
    // further one is added as a pair (position in the list, merged vertex).
    // Returns the number of pairs.
    int32_t TranslateReIndexing(uint32_t format, Array<int32_t>& vertices, Array<int32_t>& pairs) const;

protected:
    // Drops every buffer and the remapper (a refused mesh keeps none).
    virtual void DropGeometry() = 0;
    // Runs the components that modify the mesh, at most once per game step.
    void RunModifiers();
    // Whether a TriIndex16 section's indices can be followed: inside the
    // index data and below the vertex count. Logs the operation otherwise.
    bool CanFollow(const Section& section, int32_t indexCount, int32_t vertexCount, const char* operation) const;
    // Logs "**ERR** ", the text and the section's type.
    static void LogUnhandled(const char* text, int32_t type);
    // The vertex commit's copy of changed positions (and normals) from the
    // clones' sources to the clones in one vertex buffer.
    void RemapClones(GeometryBuffer& buffer, uint32_t changed) const;

    Array<Section> sections;
    Array<IndexList> indexLists;
    Ref<DataRemapper> remapper;

private:
    // Walks the octree road of a ray cast.
    bool RayCastOctree(const RayQuery& localRay, RayQuery& query);

    Ref<MeshCollider> collider;
    friend class MeshReader;

    // The two roads of MergeReIndexing: the older form's "ReIndex" pairs,
    // and the cloning of vertices whose lists disagree.
    const char* MergeOlderForm(IndexList& other);
    const char* MergeByCloning(const IndexList& other);
};

// A mesh of one vertex buffer holding every element and one index list that
// all elements share; clones made when reading are kept in a remapper. This
// plain one draws nothing: a back end's mesh derives from it and takes over
// the class name "Mesh".
class SingleIndexMesh : public Mesh {
public:
    SingleIndexMesh() = default;
    SingleIndexMesh(const SingleIndexMesh& other);
    ~SingleIndexMesh() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    void Render(DrawRecord&) override {}
    uint32_t VertexFormat() const override;

    void ReIndexSupport(uint32_t& separate, uint32_t& ownMask) const override;
    void AddSection(int32_t type, int32_t count) override;
    void SetVertexFormat(uint32_t format, int32_t count) override;
    const uint8_t* GetElement(int32_t element, int32_t& stride) const override;
    uint8_t* EditElement(int32_t element, int32_t& stride) override;
    void CommitVertexData(uint32_t changed, bool remap) override;
    int32_t VertexCount(int32_t element) const override;
    const uint16_t* GetIndexData(uint32_t format) const override;
    int32_t IndexDataCount(uint32_t format) const override;
    uint16_t* EditIndexData(uint32_t format) override;

    const GeometryBuffer* VertexBuffer() const { return vertexBuffer; }
    GeometryBuffer* ElementBuffer(int32_t element) const override;
    const GeometryBuffer* IndexBuffer() const { return indexBuffer; }

protected:
    void DropGeometry() override;

private:
    // The vertex buffer, cloned first when it is shared (there is one).
    GeometryBuffer& OwnVertexBuffer();

    Ref<GeometryBuffer> indexBuffer;
    Ref<GeometryBuffer> vertexBuffer;
};
