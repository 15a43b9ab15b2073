/*
 * Deforms a mesh by blending, for each vertex, the positions and normals that its bound bones
 * carry. The influences live in one byte table of counted groups, built by appending groups or
 * converting from the by-bone layout, and read through a bounds-checked walk. Bind turns bone
 * references into bone pointers and must come before Attach, which adds groups for cloned vertices
 * and then fills in bind-space data. ModifyMesh then rewrites the vertices from that data and the
 * bones' current local matrices. Group k belongs to vertex k throughout, so even vertices without
 * influences need a group.
 */
#include "skeleton/SkinDeformer.h"

#include <cstring>

#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "object/ClassOrder.h"
#include "scene/Message.h"
#include "skeleton/Skeleton.h"

namespace {

// Records are read straight out of the byte table through a cast pointer, so the struct's size is
// also the table's step.
constexpr int32_t kRecordBytes = static_cast<int32_t>(sizeof(SkinInfluence));
static_assert(sizeof(SkinInfluence) == 32, "an influence record is 32 bytes in every table");

// Copying the bytes avoids reading through a pointer of another type and makes no demand on
// alignment.
int32_t WordAt(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

Vector VectorAt(const uint8_t* at) {
    Vector v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

// Adds one influence into a vertex's blend: the bind position carried by the
// bone's matrix (rows are axes, row 3 the translation) times the weight, and
// the weighted bind normal turned by it. Written out here so the vertex loop
// keeps its sums in registers.
inline void Blend(const float* m, const SkinInfluence& r, Vector& position, Vector& normal) {
    const Vector& p = r.position;
    const Vector& n = r.normal;
    const float w = r.weight;
    // With the bone moved by (0, 2, 0) and not turned, a bind position of (1, 0, 0) at weight 0.5
    // adds (0.5, 1, 0).
    position.x += (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) * w;
    position.y += (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) * w;
    position.z += (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) * w;
    // No weight is applied here because ComputeBindData already stored the normal multiplied by
    // it; multiplying again would square its effect.
    normal.x += n.x * m[0] + n.y * m[4] + n.z * m[8];
    normal.y += n.x * m[1] + n.y * m[5] + n.z * m[9];
    normal.z += n.x * m[2] + n.y * m[6] + n.z * m[10];
}

// Walks a table's groups of headerWords words and their records; stops at
// a count that does not fit.
class GroupWalk {
public:
    // Holds raw pointers into the table, so the table must not be resized while a walk is in
    // progress.
    GroupWalk(const Array<uint8_t>& table, int32_t headerWords_)
        : at(table.Data()), end(table.Data() + table.Length()), headerWords(headerWords_) {}

    // The next group's records and count; false past the last.
    bool Next(const SkinInfluence*& records, int32_t& count) {
        const int32_t header = headerWords * 4;
        if (!at || end - at < header) {
            return false;
        }
        count = WordAt(at);
        // The count is widened to 64 bits before multiplying, so a huge value cannot wrap round
        // and pass. On failure the position does not advance, so later calls fail too, and count
        // may hold the rejected value.
        if (count < 0 || static_cast<int64_t>(count) * kRecordBytes > end - at - header) {
            return false;
        }
        records = reinterpret_cast<const SkinInfluence*>(at + header);
        // With a one-word header and two records the walk moves on by 4 + 64 = 68 bytes.
        at += header + count * kRecordBytes;
        return true;
    }

private:
    const uint8_t* at;
    const uint8_t* end;
    int32_t headerWords;
};

}  // namespace

SkinDeformer::SkinDeformer(const SkinDeformer& other)
    : Component(other), boneReferences(other.boneReferences), table(other.table), vertexCount(other.vertexCount) {}

Class* SkinDeformer::StaticClass() {
    ClassOrder::Ensure();
    // The function-local static is built on the first call, and the base class's record is fetched
    // while it is being built.
    static Class record("SkinDeformer", sizeof(SkinDeformer), Component::StaticClass(), &SkinDeformer::Create,
                        &SkinDeformer::CreateCopy);
    record.BeginRegistration();
    return &record;
}

Object* SkinDeformer::Create() {
    return new SkinDeformer();
}

Object* SkinDeformer::CreateCopy(const Object* source) {
    return new SkinDeformer(*static_cast<const SkinDeformer*>(source));
}

Skeleton* SkinDeformer::GetSkeleton() const {
    // The cast is unchecked and relies on the watch being given nothing but a Skeleton, as Bind
    // does.
    return static_cast<Skeleton*>(skeleton.Get());
}

// Binding.

bool SkinDeformer::Bind(Skeleton* target) {
    // The new skeleton is stored before anything is resolved. A null target ends here, leaving the
    // previous bone pointers and their owner as they were.
    skeleton.Set(target);
    if (!target) {
        return false;
    }
    bonesOwner.Set(target);
    const int32_t n = boneReferences.Count();
    // Resize takes a length in bytes, not elements. The entries are nulled before resolving, so a
    // bind that stops halfway leaves nulls after the failing reference and no stale pointers.
    boundBones.Resize(n * static_cast<int32_t>(sizeof(Bone*)));
    for (int32_t i = 0; i < n; ++i) {
        boundBones[i] = nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t reference = boneReferences[i];
        Bone* found = nullptr;
        // A negative reference is a bone's id and is searched for; zero or above is a plain index.
        // The search runs from the last bone down, so among bones with the same id the one with
        // the highest index is taken.
        if (reference < 0) {
            for (int32_t b = target->BoneCount() - 1; b >= 0 && !found; --b) {
                if (target->GetBone(b)->id == reference) {
                    found = target->GetBone(b);
                }
            }
        } else {
            found = target->GetBone(reference);
        }
        if (!found) {
            skeleton.Set(nullptr);
            return false;
        }
        boundBones[i] = found;
    }
    return true;
}

Bone* SkinDeformer::BoundBone(int32_t number) const {
    // The range test also covers an empty list, so after the bones have been cleared each number
    // gives null.
    return number >= 0 && number < boundBones.Count() ? boundBones[number] : nullptr;
}

// The table.

SkinInfluence* SkinDeformer::AppendGroup(int32_t headerWords, const int32_t* header, int32_t count) {
    if (count < 0) {
        count = 0;
    }
    const int32_t at = table.Length();
    // The size is worked out in 64 bits so that a large count is caught by the limit below. A
    // group that does not fit returns null and leaves the table untouched.
    const int64_t bytes = static_cast<int64_t>(headerWords) * 4 + static_cast<int64_t>(count) * kRecordBytes;
    if (at + bytes > ByteBuffer::kMaxSize / 2) {
        return nullptr;
    }
    table.Resize(at + static_cast<int32_t>(bytes));
    uint8_t* place = table.Data() + at;
    std::memset(place, 0, static_cast<size_t>(bytes));
    std::memcpy(place, header, static_cast<size_t>(headerWords) * 4);
    // The pointer is good just until the table next grows, since resizing may move the storage.
    // Callers should fill the group before adding another.
    return reinterpret_cast<SkinInfluence*>(place + headerWords * 4);
}

void SkinDeformer::ReserveInfluences(InfluenceLayout layout, int32_t groups, int32_t influences) {
    const bool byBone = layout == InfluenceLayout::kByBone;
    const int64_t bytes = static_cast<int64_t>(groups) * (byBone ? 8 : 4) + static_cast<int64_t>(influences) * kRecordBytes;
    // In the by-bone layout the number of vertices is not yet known; ConvertLayout sets it later.
    // Adding vertex groups does not change it, so the number given here stands.
    vertexCount = byBone ? 0 : groups;
    // For 100 vertex groups and 300 influences this is 400 + 9600 = 10000 bytes. A size at or over
    // the limit is not reserved, and the appends then grow the table themselves.
    if (bytes > table.Capacity() && bytes < ByteBuffer::kMaxSize / 2) {
        table.Reserve(static_cast<int32_t>(bytes));
    }
}

SkinInfluence* SkinDeformer::AddBoneGroup(int32_t count, int32_t tag) {
    // The count is clamped here as well as in AppendGroup, because the header is copied into the
    // table as given and a negative count would stop each later walk.
    const int32_t header[2] = {count < 0 ? 0 : count, tag};
    return AppendGroup(2, header, count);
}

SkinInfluence* SkinDeformer::AddVertexGroup(int32_t count) {
    const int32_t header[1] = {count < 0 ? 0 : count};
    return AppendGroup(1, header, count);
}

SkinInfluence* SkinDeformer::Group(int32_t k, int32_t& count) {
    GroupWalk walk(table, 1);
    const SkinInfluence* records = nullptr;
    // Groups vary in length, so reaching group k means stepping over all those before it; looping
    // over a whole table this way costs quadratic time.
    for (int32_t i = 0; walk.Next(records, count); ++i) {
        if (i == k) {
            return const_cast<SkinInfluence*>(records);
        }
    }
    // The walk may have left the last group's count or a rejected one behind, so it is reset to go
    // with the null result.
    count = 0;
    return nullptr;
}

void SkinDeformer::CountTable(int32_t& groups, int32_t& records) const {
    groups = 0;
    records = 0;
    GroupWalk walk(table, 1);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    while (walk.Next(group, count)) {
        ++groups;
        records += count;
    }
}

void SkinDeformer::ConvertLayout(InfluenceLayout layout) {
    if (layout != InfluenceLayout::kByBone) {
        return;
    }
    // The table carries no mark of its layout, so this must run once, after the last bone group. A
    // second call would read vertex groups with the wrong header size. The vertex count is set
    // through the reference argument.
    table = BoneToVertexMajor(table, vertexCount);
}

Array<uint8_t> SkinDeformer::BoneToVertexMajor(const Array<uint8_t>& source, int32_t& vertices) {
    // Records per vertex, the vertex count following the highest index.
    Array<int32_t> counts;
    int32_t records = 0;
    vertices = 0;
    {
        GroupWalk walk(source, 2);
        const SkinInfluence* group = nullptr;
        int32_t count = 0;
        while (walk.Next(group, count)) {
            for (int32_t i = 0; i < count; ++i) {
                const int32_t v = group[i].bone;
                // The upper limit keeps a wild index from growing the counts array without bound.
                // Records outside the range are left out of the result.
                if (v < 0 || v >= kMaxCount) {
                    continue;
                }
                if (v >= counts.Count()) {
                    const int32_t before = counts.Count();
                    counts.Resize((v + 1) * static_cast<int32_t>(sizeof(int32_t)));
                    // Skipped indices need a zero as well: records for vertices 0 and 3 alone give
                    // four groups, with 1 and 2 empty.
                    for (int32_t j = before; j <= v; ++j) {
                        counts[j] = 0;
                    }
                }
                ++counts[v];
                ++records;
            }
        }
    }
    vertices = counts.Count();
    Array<uint8_t> result;
    const int32_t bytes = vertices * 4 + records * kRecordBytes;
    if (bytes == 0) {
        return result;
    }
    result.Resize(bytes);
    std::memset(result.Data(), 0, static_cast<size_t>(bytes));
    // Where each vertex group's next record goes.
    Array<int32_t> next;
    next.Resize(vertices * static_cast<int32_t>(sizeof(int32_t)));
    int32_t at = 0;
    // Lays out the headers and notes where each group's first record goes. Counts of 2, 0 and 1
    // put the groups at 0, 68 and 72, the first records at 4, 72 and 76, and the end at 108.
    for (int32_t v = 0; v < vertices; ++v) {
        std::memcpy(result.Data() + at, &counts[v], 4);
        next[v] = at + 4;
        at += 4 + counts[v] * kRecordBytes;
    }
    GroupWalk walk(source, 2);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    // The second pass goes through bones in order, so each vertex's records end up sorted by bone
    // number. The bone groups' tag word is not carried over.
    for (int32_t bone = 0; walk.Next(group, count); ++bone) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t v = group[i].bone;
            // Must reject the same records as the counting pass, or a group would receive more
            // than its reserved space.
            if (v < 0 || v >= vertices) {
                continue;
            }
            SkinInfluence record = group[i];
            // The field held the vertex index, which the record's new place now implies, so it
            // takes the bone number instead.
            record.bone = bone;
            std::memcpy(result.Data() + next[v], &record, sizeof(record));
            next[v] += kRecordBytes;
        }
    }
    return result;
}

Array<uint8_t> SkinDeformer::VertexToBoneMajor(const Array<uint8_t>& source) {
    Array<int32_t> counts;
    int32_t records = 0;
    {
        GroupWalk walk(source, 1);
        const SkinInfluence* group = nullptr;
        int32_t count = 0;
        while (walk.Next(group, count)) {
            for (int32_t i = 0; i < count; ++i) {
                const int32_t b = group[i].bone;
                if (b < 0 || b >= kMaxCount) {
                    continue;
                }
                if (b >= counts.Count()) {
                    const int32_t before = counts.Count();
                    counts.Resize((b + 1) * static_cast<int32_t>(sizeof(int32_t)));
                    for (int32_t j = before; j <= b; ++j) {
                        counts[j] = 0;
                    }
                }
                ++counts[b];
                ++records;
            }
        }
    }
    // One group for each bone up to the highest that is used; bones after it get none, even if the
    // skeleton has more.
    const int32_t bones = counts.Count();
    Array<uint8_t> result;
    const int32_t bytes = bones * 8 + records * kRecordBytes;
    if (bytes == 0) {
        return result;
    }
    result.Resize(bytes);
    std::memset(result.Data(), 0, static_cast<size_t>(bytes));
    Array<int32_t> next;
    next.Resize(bones * static_cast<int32_t>(sizeof(int32_t)));
    int32_t at = 0;
    for (int32_t b = 0; b < bones; ++b) {
        std::memcpy(result.Data() + at, &counts[b], 4);
        // Records start after two header words. The second, the tag, keeps the zero from the
        // clearing above, as a by-vertex table has no tag to give.
        next[b] = at + 8;
        at += 8 + counts[b] * kRecordBytes;
    }
    GroupWalk walk(source, 1);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    for (int32_t vertex = 0; walk.Next(group, count); ++vertex) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t b = group[i].bone;
            if (b < 0 || b >= bones) {
                continue;
            }
            SkinInfluence record = group[i];
            // The two layouts swap roles: the group now stands for the bone, so the record has to
            // name the vertex.
            record.bone = vertex;
            std::memcpy(result.Data() + next[b], &record, sizeof(record));
            next[b] += kRecordBytes;
        }
    }
    return result;
}

void SkinDeformer::PruneInfluences(int32_t maxPerVertex, float minimumWeight) {
    // The floor makes zero and negative weights drop out even when the caller asks for no minimum.
    const float threshold = minimumWeight > 5e-8f ? minimumWeight : 5e-8f;
    uint8_t* const data = table.Data();
    const int32_t length = table.Length();
    int32_t read = 0;
    int32_t write = 0;
    while (data && length - read >= 4) {
        const int32_t count = WordAt(data + read);
        // Dividing the space left, rather than multiplying the count, avoids overflow. A count
        // that does not fit ends the pass, and the table is then cut off at that group.
        if (count < 0 || (length - read - 4) / kRecordBytes < count) {
            break;
        }
        SkinInfluence* records = reinterpret_cast<SkinInfluence*>(data + read + 4);
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (records[i].weight < threshold) {
                // Dropped records are marked with weight zero for now; they are physically removed
                // in the compaction below.
                records[i].weight = 0.0f;
            } else {
                ++kept;
            }
        }
        if (maxPerVertex > 0 && kept > maxPerVertex) {
            for (int32_t drop = kept - maxPerVertex; drop > 0; --drop) {
                int32_t lightest = -1;
                for (int32_t i = 0; i < count; ++i) {
                    const float w = records[i].weight;
                    // Already dropped records and weights of 1 or more are not candidates. Among
                    // equal weights the first one goes. If no candidate is left, the loop stops
                    // early.
                    if (w > 0.0f && w < 1.0f && (lightest < 0 || w < records[lightest].weight)) {
                        lightest = i;
                    }
                }
                if (lightest < 0) {
                    break;
                }
                records[lightest].weight = 0.0f;
            }
            kept = maxPerVertex;
        }
        // Groups that lost nothing keep their weights exactly. With a maximum of 2, weights 0.5,
        // 0.3 and 0.2 lose the 0.2, and the rest are divided by 0.8 to give 0.625 and 0.375.
        if (kept != count) {
            float sum = 0.0f;
            for (int32_t i = 0; i < count; ++i) {
                sum += records[i].weight;
            }
            // A group that lost all its records has a sum of zero and must not be divided; it
            // stays as an empty group, so later groups keep their vertex.
            if (sum > 0.0f) {
                for (int32_t i = 0; i < count; ++i) {
                    records[i].weight /= sum;
                }
            }
        }
        // The group moves down over what earlier groups dropped.
        int32_t moved = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (records[i].weight >= threshold) {
                // The write position does not overtake the read position, so unread records are
                // not overwritten. While nothing has been dropped, source and destination are the
                // same place, which memmove permits.
                std::memmove(data + write + 4 + moved * kRecordBytes, &records[i], sizeof(SkinInfluence));
                ++moved;
            }
        }
        // The count is of records actually moved, not the earlier tally, because renormalising can
        // change which weights reach the threshold.
        std::memcpy(data + write, &moved, 4);
        read += 4 + count * kRecordBytes;
        write += 4 + moved * kRecordBytes;
    }
    if (data) {
        table.Resize(write);
    }
}

// Attaching and deforming.

bool SkinDeformer::Attach(Compound* owner) {
    Mesh* mesh = ObjectCast<Mesh>(static_cast<Object*>(owner));
    if (!mesh) {
        return true;
    }
    // The pointers belong to the skeleton last bound. Once it has died they would dangle, so they
    // are dropped before anything can follow them.
    if (!bonesOwner.Get()) {
        boundBones.Clear();
    }
    if (boundBones.IsEmpty()) {
        return true;
    }
    if (table.Length() >= 4 + kRecordBytes) {
        // Skips the group's count word (4 bytes) and the first record's bone and weight (8 bytes)
        // to reach its position.
        const Vector first = VectorAt(table.Data() + 4 + 8);
        if (first.x != 0.0f || first.y != 0.0f || first.z != 0.0f) {
            ModifyMesh(mesh);
            return true;
        }
    }
    // Groups for cloned vertices must be in place first, so that ComputeBindData fills them from
    // the clones' own positions and normals.
    CopyRemappedGroups(mesh);
    if (GetSkeleton()) {
        ComputeBindData(mesh);
    }
    return true;
}

void SkinDeformer::CopyRemappedGroups(Mesh* mesh) {
    const DataRemapper* remapper = mesh->GetRemapper(Format::kPositionElement);
    // Nothing to do when there are no clones or when the table already has a group for each vertex
    // up to the end.
    if (!remapper || remapper->End() <= remapper->FirstClone() || vertexCount >= remapper->End()) {
        return;
    }
    // Each group's place, found once before groups are appended.
    Array<int32_t> places;
    Array<int32_t> counts;
    {
        GroupWalk walk(table, 1);
        const SkinInfluence* records = nullptr;
        int32_t count = 0;
        while (walk.Next(records, count)) {
            // Offsets are stored rather than pointers, because appending groups below may move the
            // table.
            places.Append(static_cast<int32_t>(reinterpret_cast<const uint8_t*>(records) - table.Data()));
            counts.Append(count);
        }
    }
    for (int32_t v = vertexCount; v < remapper->End(); ++v) {
        // Vertices before the first clone are their own source. With the first clone at 100,
        // vertex 102 takes the group of Source(2).
        const int32_t source = v < remapper->FirstClone() ? v : remapper->Source(v - remapper->FirstClone());
        // A source without a group still yields an empty one; leaving it out would shift later
        // groups onto the wrong vertices.
        const int32_t count = source >= 0 && source < places.Count() ? counts[source] : 0;
        SkinInfluence* copy = AddVertexGroup(count);
        if (copy && count > 0) {
            // The table's address is read again after the append, which may have moved it.
            std::memcpy(copy, table.Data() + places[source], static_cast<size_t>(count) * kRecordBytes);
        }
    }
}

void SkinDeformer::ComputeBindData(Mesh* mesh) {
    int32_t positionStride = 0;
    int32_t normalStride = 0;
    const uint8_t* positions = mesh->GetElement(Format::kPositionElement, positionStride);
    const uint8_t* normals = mesh->GetElement(Format::kNormalElement, normalStride);
    if (!positions) {
        return;
    }
    Skeleton* target = GetSkeleton();
    // Done before the inverses are taken, since they come from the bones' local matrices. The
    // skeleton is not checked for null here; Attach calls this only when there is one.
    if (Bone* first = target->FirstRoot()) {
        first->UpdateTransform(IdentityMatrix);
    }
    const int32_t n = boundBones.Count();
    Array<Matrix> inverses;
    inverses.Resize(n * static_cast<int32_t>(sizeof(Matrix)));
    for (int32_t i = 0; i < n; ++i) {
        // Unbound bones get the identity so that the array stays indexed by bone number and no
        // entry is left unset.
        inverses[i] = IdentityMatrix;
        if (boundBones[i]) {
            boundBones[i]->local.Inverse(inverses[i]);
        }
    }
    const int32_t vertices = mesh->VertexCount(Format::kPositionElement);
    GroupWalk walk(table, 1);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    for (int32_t k = 0; k < vertices && walk.Next(group, count); ++k) {
        const Vector position = VectorAt(positions + static_cast<size_t>(k) * positionStride);
        const Vector normal = normals ? VectorAt(normals + static_cast<size_t>(k) * normalStride) : ZeroVector;
        SkinInfluence* records = const_cast<SkinInfluence*>(group);
        for (int32_t i = 0; i < count; ++i) {
            SkinInfluence& record = records[i];
            // Records naming an unbound bone keep their present bind data. The check also guards
            // the index into the inverses just below.
            if (!BoundBone(record.bone)) {
                continue;
            }
            const Matrix& inverse = inverses[record.bone];
            // A vertex at (7, 0, 0) under an unturned bone at (5, 0, 0) is stored as (2, 0, 0).
            // When the bone later moves to (6, 0, 0), a full weight puts the vertex at (8, 0, 0).
            inverse.Transform(position, record.position);
            if (normals) {
                inverse.Rotate(normal, record.normal);
                // The weight is folded in once here, which spares Blend three multiplications per
                // influence on each deformation.
                record.normal = record.normal * record.weight;
            }
        }
    }
}

bool SkinDeformer::ModifyMesh(Mesh* mesh) {
    if (Skeleton* target = GetSkeleton()) {
        // Brings the skeleton up to date before its bones' local matrices are read. After a failed
        // bind there is no skeleton to update, yet bones already found are still used.
        target->Update();
    }
    if (!bonesOwner.Get() && !boundBones.IsEmpty()) {
        // With the owner gone the pointers are invalid. Clearing them makes each vertex below
        // unusable for blending, so the mesh keeps its current shape.
        boundBones.Clear();
    }
    int32_t positionStride = 0;
    int32_t normalStride = 0;
    uint8_t* positions = mesh->EditElement(Format::kPositionElement, positionStride);
    uint8_t* normals = mesh->EditElement(Format::kNormalElement, normalStride);
    if (!positions) {
        return true;
    }
    Bone* const* bound = boundBones.Data();
    const uint32_t boundCount = static_cast<uint32_t>(boundBones.Count());
    const int32_t vertices = mesh->VertexCount(Format::kPositionElement);
    GroupWalk walk(table, 1);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    for (int32_t k = 0; k < vertices && walk.Next(group, count); ++k) {
        // Blended in place of the vertex only when every bone is bound.
        bool usable = count > 0;
        for (int32_t i = 0; i < count && usable; ++i) {
            // The unsigned cast turns a negative number into a very large one, so a single
            // comparison rejects both ends of the range.
            const uint32_t b = static_cast<uint32_t>(group[i].bone);
            usable = b < boundCount && bound[b];
        }
        if (usable) {
            // The blend starts from zero and not from the mesh's current vertex, so repeated
            // deformations do not build up on each other.
            Vector position = ZeroVector;
            Vector normal = ZeroVector;
            for (int32_t i = 0; i < count; ++i) {
                Blend(bound[group[i].bone]->local.m, group[i], position, normal);
            }
            std::memcpy(positions, &position, sizeof(position));
            if (normals) {
                // The summed normal is written as it is, without being scaled back to unit length.
                std::memcpy(normals, &normal, sizeof(normal));
            }
        }
        // Advances for skipped vertices too, keeping the vertex in step with the group just
        // walked.
        positions += positionStride;
        if (normals) {
            normals += normalStride;
        }
    }
    mesh->CommitVertexData(Format::kPosition | Format::kNormal, false);
    return true;
}

// Messages and copies.

int32_t SkinDeformer::Receive(Message* message) {
    if (!message || message->id != MessageIds::kResize) {
        return 0;
    }
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    const float factor = static_cast<float>(static_cast<int32_t>(uber ? uber->GetReal(0) : 0.0f));
    GroupWalk walk(table, 1);
    const SkinInfluence* group = nullptr;
    int32_t count = 0;
    while (walk.Next(group, count)) {
        SkinInfluence* records = const_cast<SkinInfluence*>(group);
        for (int32_t i = 0; i < count; ++i) {
            // A factor of 2.5 acts as 2. Normals are left alone, since they are directions and do
            // not grow with size.
            records[i].position = records[i].position * factor;
        }
    }
    return 0;
}

Object* SkinDeformer::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    Object* made = Component::Copy(map, copyFlags | CopyFlag::kReal, copy);
    // Without a new object there is nothing to rebind, and rebinding this deformer to itself would
    // be wasted work.
    if (!made || made == this) {
        return made;
    }
    SkinDeformer* deformer = static_cast<SkinDeformer*>(made);
    Skeleton* source = GetSkeleton();
    Skeleton* target = source;
    // If the skeleton was copied in the same operation, the new deformer follows that copy;
    // otherwise both deformers share the original skeleton.
    if (source && map.Contains(source)) {
        target = ObjectCast<Skeleton>(map.Find(source));
    }
    // The copy constructor carries over references and table but no bone pointers, so they have to
    // be resolved again against the chosen skeleton. The result is not checked: a failed bind
    // still returns the copy, with no skeleton set.
    deformer->Bind(target);
    return made;
}
