#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "scene/Component.h"
#include "scene/NodeWatch.h"

class Bone;
class Skeleton;

// The two layouts of a skin deformer's influence table.
enum class InfluenceLayout : int32_t {
    // One group per vertex, in vertex order: a count, then the records.
    kByVertex = 0,
    // One group per bone, in bone order: a count, a tag, then the records,
    // whose bone field holds the vertex index. Used only while building.
    kByBone = 1,
};

// One tie of a vertex to a bone: the bone's number among the deformer's bone
// references (a vertex index in the by-bone layout), its weight, and the
// vertex position and weighted normal in the bone's bind space.
struct SkinInfluence {
    int32_t bone;
    float weight;
    Vector position;
    Vector normal;
};

// Bends a mesh with the bones of a skeleton. Sits in the mesh's component
// list; each draw of the mesh in a new tick rewrites its positions and
// normals as the weighted blend of where the bones now carry them. All the
// arithmetic is in skeleton space (the bones' local matrices) and the mesh's
// own coordinates.
//
// The table is one contiguous run of groups (counts and records), shared
// with copies. Bind-space data is computed when the deformer is attached; a
// non-zero position in the table's first record says it has been.
class SkinDeformer : public Component {
public:
    // Counts a stored deformer may announce (bones, groups, influences).
    static constexpr int32_t kMaxCount = 1 << 20;

    SkinDeformer() = default;
    // Shares the bone references and the table; no skeleton, nothing bound.
    SkinDeformer(const SkinDeformer& other);
    ~SkinDeformer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // The copy is bound to the skeleton's copy made in the same copy, else
    // to the skeleton itself.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Resize scales every bind-space position by the factor's whole part;
    // never handled, so the node's other parts hear it too.
    int32_t Receive(Message* message) override;
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // On a mesh: computes the bind-space data, or deforms at once when it
    // exists. Always accepts.
    bool Attach(Compound* owner) override;
    bool ModifyMesh(Mesh* mesh) override;

    // Resolves the bone references against the skeleton; false (and no
    // skeleton) when one is not found.
    bool Bind(Skeleton* skeleton);

    // Building the table.
    void ReserveInfluences(InfluenceLayout layout, int32_t groups, int32_t influences);
    SkinInfluence* AddBoneGroup(int32_t count, int32_t tag);
    SkinInfluence* AddVertexGroup(int32_t count);
    void ConvertLayout(InfluenceLayout layout);
    static Array<uint8_t> BoneToVertexMajor(const Array<uint8_t>& table, int32_t& vertices);
    static Array<uint8_t> VertexToBoneMajor(const Array<uint8_t>& table);
    // Drops light influences (below the minimum weight, and the lightest
    // beyond max per vertex), renormalising the groups that lost some.
    void PruneInfluences(int32_t maxPerVertex, float minimumWeight);

    Skeleton* GetSkeleton() const;
    const Array<int32_t>& BoneReferences() const { return boneReferences; }
    Array<int32_t>& BoneReferences() { return boneReferences; }
    const Array<Bone*>& BoundBones() const { return boundBones; }
    const Array<uint8_t>& Table() const { return table; }
    int32_t VertexCount() const { return vertexCount; }
    // The records of vertex group k (walking the counts), and their number;
    // null past the last group.
    SkinInfluence* Group(int32_t k, int32_t& count);
    // The number of groups and records of a by-vertex table.
    void CountTable(int32_t& groups, int32_t& records) const;

private:
    // Appends a header of words and count zeroed records.
    SkinInfluence* AppendGroup(int32_t headerWords, const int32_t* header, int32_t count);
    // The bone bound for a record's bone number, or null.
    Bone* BoundBone(int32_t number) const;
    void ComputeBindData(Mesh* mesh);
    void CopyRemappedGroups(Mesh* mesh);
    void ReadVertexBindings(ObjectStream* stream, int32_t total);
    void ReadBoneBindings(ObjectStream* stream, int32_t total);
    void ReadBones(ObjectStream* stream);
    void WriteTable(ObjectStream* stream);

    // The skeleton, turning null when it dies.
    NodeWatch skeleton;
    // The skeleton whose bones are bound (kept after a failed bind, whose
    // found bones still deform): when it dies, nothing stays bound.
    NodeWatch bonesOwner;
    Array<int32_t> boneReferences;
    Array<Bone*> boundBones;
    Array<uint8_t> table;
    int32_t vertexCount = 0;
};
