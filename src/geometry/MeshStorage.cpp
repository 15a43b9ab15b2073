// The stored form of meshes: the groups "Stream", "Topology" and "Data"
// before the object's properties. Writing is here; reading is MeshReader's,
// with the merge of several stored index lists into one.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "geometry/Mesh.h"
#include "geometry/MeshReader.h"
#include "object/ObjectStream.h"

namespace {

// One index list as the writer numbers them: the index data and the
// remapper the elements of the list share.
struct ListKey {
    // Compared by address, not by contents, so two equal lists held in different buffers count as
    // two.
    const uint16_t* data;
    const DataRemapper* remapper;
    // The bit of the first element found on this list. It takes no part in the comparison; it is
    // what the mesh is later asked with for the length of the list.
    uint32_t format;
};

}  // namespace

// The prototype matters only when writing; reading hands the stream to MeshReader with or without
// one. A null stream does nothing, not even for the properties.
void Mesh::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (!stream) {
        return;
    }
    if (!stream->IsWriting()) {
        Load(stream);
    } else if (!prototype) {
        // A copy written against its library prototype carries its
        // properties only.
        Save(stream);
    }
    Shape::Serialise(stream, prototype, description);
}

void Mesh::Load(ObjectStream* stream) {
    MeshReader(*this, *stream).Read();
}

void Mesh::Save(ObjectStream* stream) {
    uint32_t format = VertexFormat();
    // The normal bit is left out of the names when surface normals are present, because the one
    // implies the other: WithNormals in MultiIndexMesh.cpp puts the bit back.
    if (format & Format::kSurfaceNormal) {
        format &= ~Format::kNormal;
    }
    ListKey keys[Format::kElementCount];
    int32_t keyCount = 0;
    uint16_t lists[Format::kElementCount];
    int32_t elementCount = 0;
    for (int32_t j = 0; j < Format::kElementCount; ++j) {
        if (!Format::Holds(format, j)) {
            continue;
        }
        const ListKey key = {GetIndexData(1u << j), GetRemapper(j), 1u << j};
        // Looks for a list already numbered that has the same data and remapper. For three
        // elements of which the first two share an index list, the numbers written are 0, 0, 1 and
        // two keys are kept. There is at most one key per element, so the array cannot overflow.
        int32_t k = 0;
        while (k < keyCount && (keys[k].data != key.data || keys[k].remapper != key.remapper)) {
            ++k;
        }
        if (k == keyCount) {
            keys[keyCount++] = key;
        }
        lists[elementCount++] = static_cast<uint16_t>(k);
    }

    ObjectStream::GroupState streamGroup(*stream, String::Wrap("Stream"), 0);
    stream->WriteString(String::Wrap("Format"), Format::ToNames(format));
    stream->WriteWords(String::Wrap("Index"), lists, elementCount, sizeof(uint16_t));
    stream->EndGroup(streamGroup);

    int32_t indexCount = 0;
    IndexFormat(&indexCount);
    const int32_t vertexCount = VertexCount(Format::kPositionElement);
    ObjectStream::GroupState topology(*stream, String::Wrap("Topology"), 0);
    stream->WriteInteger(String::Wrap("NumIndices"), indexCount, false);
    for (const Section& section : sections) {
        ObjectStream::GroupState sectionGroup(*stream, String::Wrap("Section"), 0);
        const String name = PrimitiveType::Name(section.type);
        if (!name.IsEmpty()) {
            // A section made of strips stores the length of each strip under the name of its type;
            // one without them stores its plain count there.
            if (!section.stripLengths.IsEmpty()) {
                stream->Write(name, section.stripLengths);
            } else {
                stream->WriteInteger(name, section.count, false);
            }
        }
        const int32_t n = 3 * section.count;
        // The "Index" entries of a section carry no list number, so their order is what ties them
        // to the numbers written in the "Stream" group. That is why a list that cannot be followed
        // ends the loop: skipping it would put the next list in its place.
        for (int32_t k = 0; k < keyCount && section.type == PrimitiveType::kTriIndex16 && n > 0; ++k) {
            if (!keys[k].data || !CanFollow(section, IndexDataCount(keys[k].format), vertexCount, "Mesh::Save")) {
                break;
            }
            // The section's offset is in bytes and an index takes two, so an offset of 12 starts
            // at index 6.
            const uint16_t* at = keys[k].data + section.offset / 2;
            if (keys[k].remapper) {
                // The covered elements are written without their clones.
                Array<int32_t> mapped;
                mapped.SetCount(n);
                for (int32_t i = 0; i < n; ++i) {
                    mapped[i] = keys[k].remapper->Map(at[i]);
                }
                stream->Write(String::Wrap("Index"), mapped);
            } else {
                stream->WriteWords(String::Wrap("Index"), at, n, sizeof(uint16_t));
            }
        }
        stream->EndGroup(sectionGroup);
    }
    stream->EndGroup(topology);

    // Here both bits go, so a mesh with surface normals stores neither them nor its normals as
    // data, though the "Format" names still list the surface normals.
    uint32_t stored = VertexFormat();
    if (stored & Format::kSurfaceNormal) {
        stored &= ~(Format::kSurfaceNormal | Format::kNormal);
    }
    ObjectStream::GroupState data(*stream, String::Wrap("Data"), 0);
    for (int32_t j = 0; j < Format::kElementCount; ++j) {
        const int32_t reals = Format::ElementSize(j) / 4;
        int32_t stride = 0;
        const uint8_t* at = Format::Holds(stored, j) ? GetElement(j, stride) : nullptr;
        if (!at || reals == 0) {
            continue;
        }
        int32_t count = VertexCount(j);
        // Clones are numbered after the vertices they copy, so lowering the count is enough to
        // leave them out: of 10 vertices with 3 clones, the first 7 are written. This matches the
        // indices above, which were mapped back to the originals.
        if (const DataRemapper* remapper = GetRemapper(j)) {
            count -= remapper->CloneCount();
        }
        // Packed first: an element after a 16-bit index lies off the float grid.
        Array<float> values;
        values.SetCount(count > 0 ? count * reals : 0);
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(&values[i * reals], at + static_cast<size_t>(i) * stride, sizeof(float) * reals);
        }
        stream->WriteReals(Format::ElementName(j), values.Data(), count, reals * 4, reals);
    }
    stream->EndGroup(data);
}

// Searches from the end, so when several lists share a bit with the format the last one wins.
int32_t Mesh::FindIndexList(uint32_t format) const {
    for (int32_t i = indexLists.Count() - 1; i >= 0; --i) {
        if (indexLists[i].format & format) {
            return i;
        }
    }
    return -1;
}

// Maps each merged vertex to the vertex the format's own list had there, by walking both lists
// position by position. Merged positions 0, 1, 2 against 5, 5, 6 give the table 5, 5, 6. A merged
// vertex that no position uses stays -1, and the table is empty when the list is absent or not
// linked.
Array<int32_t> Mesh::VertexTable(uint32_t format) const {
    Array<int32_t> table;
    const int32_t r = FindIndexList(format);
    if (r < 0 || !indexLists[r].linked) {
        return table;
    }
    const IndexList& first = indexLists[0];
    const IndexList& list = indexLists[r];
    table.SetCount(first.vertexCount > 0 ? first.vertexCount : 0);
    for (int32_t i = 0; i < table.Count(); ++i) {
        table[i] = -1;
    }
    const int32_t n = std::min(first.positions.Count(), list.positions.Count());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t merged = first.positions[i];
        if (merged >= 0 && merged < table.Count()) {
            table[merged] = list.positions[i];
        }
    }
    return table;
}

// Rewrites vertex numbers of the format's own list as merged ones. The first match replaces the
// entry; further matches, which exist because merging split the vertex, are appended as pairs of
// entry and merged vertex. With the table 5, 5, 6, vertices 5, 6 become 0, 2, the pair 0, 1 is
// added and 1 is returned. A number without a match stays as it was.
int32_t Mesh::TranslateReIndexing(uint32_t format, Array<int32_t>& vertices, Array<int32_t>& pairs) const {
    const int32_t r = FindIndexList(format);
    // A list that was never merged numbers the vertices as the mesh does.
    if (r < 0 || !indexLists[r].linked) {
        return 0;
    }
    const Array<int32_t> table = VertexTable(format);
    int32_t added = 0;
    for (int32_t k = 0; k < vertices.Count(); ++k) {
        const int32_t wanted = vertices[k];
        bool first = true;
        for (int32_t m = 0; m < table.Count(); ++m) {
            if (table[m] != wanted) {
                continue;
            }
            if (first) {
                vertices[k] = m;
                first = false;
            } else {
                pairs.Append(k);
                pairs.Append(m);
                ++added;
            }
        }
    }
    return added;
}

// Returns null on success, else the reason for refusal. A list above 0 is folded into the
// positions of list 0; list 0 itself writes those positions out as 16-bit index data, so it has to
// come after the others for their clones to reach that data. The range check runs on every call
// and is what makes the narrowing cast below lossless.
const char* Mesh::MergeReIndexing(int32_t list) {
    IndexList& first = indexLists[0];
    Array<int32_t>& merged = first.positions;
    for (int32_t i = 0; i < merged.Count(); ++i) {
        if (merged[i] < 0 || merged[i] >= kMaxVertices) {
            return "a vertex number past what 16-bit indices address";
        }
    }
    if (list == 0) {
        int32_t n = 0;
        IndexFormat(&n);
        if (merged.Count() < n) {
            return "merged index lists shorter than their sections";
        }
        uint16_t* data = EditIndexData(first.format);
        if (!data && n > 0) {
            return "index data that cannot be held";
        }
        for (int32_t i = 0; i < n; ++i) {
            data[i] = static_cast<uint16_t>(merged[i]);
        }
        return nullptr;
    }
    int32_t v = first.vertexCount;
    // Without a stored count the largest index decides: positions 0, 4, 2 give 5 vertices. The
    // check that follows matters because MergeByCloning sizes its tables by this count and indexes
    // them by position value.
    if (v == 0) {
        for (int32_t i = 0; i < merged.Count(); ++i) {
            v = std::max(v, merged[i] + 1);
        }
        first.vertexCount = v;
    }
    for (int32_t i = 0; i < merged.Count(); ++i) {
        if (merged[i] >= v) {
            return "an index past the vertices of its list";
        }
    }
    IndexList& other = indexLists[list];
    if (other.positions.IsEmpty()) {
        return MergeOlderForm(other);
    }
    if (other.positions.Count() != merged.Count()) {
        return "index lists of different lengths";
    }
    return MergeByCloning(other);
}

// Here the list holds no positions, only pairs of an index position and the new vertex it shall
// use. With 4 vertices, the pair 6, 4 records the vertex at position 6 as the source of clone 0,
// points that position at vertex 4 and raises the count to 5.
const char* Mesh::MergeOlderForm(IndexList& other) {
    IndexList& first = indexLists[0];
    if (other.clones.IsEmpty()) {
        return nullptr;
    }
    if (!first.clones.IsEmpty()) {
        Log() << "**ERR** " << "TODO - Implement index merge for multi-index re-indexed indexing" << EndLine;
        return nullptr;
    }
    const int32_t v = first.vertexCount;
    const int32_t positions = first.positions.Count();
    for (int32_t i = 0; i + 1 < other.clones.Count(); i += 2) {
        const int32_t at = other.clones[i];
        const int32_t vertex = other.clones[i + 1];
        if (vertex < v) {
            Log() << "**ERR** " << "Non-unsharing re-indexing not supported in Mesh::MergeReIndexing" << EndLine;
            continue;
        }
        if (at < 0 || at >= positions) {
            return "a ReIndex pair outside the index positions";
        }
        // Bounds the clone table by the index count before it is grown, so a huge vertex number
        // cannot demand a huge table. The subtraction is widened so that it cannot overflow.
        if (static_cast<int64_t>(vertex) - v >= positions) {
            return "a ReIndex vertex past the vertices and the index count";
        }
        if (first.clones.Count() <= vertex - v) {
            first.clones.SetCount(vertex - v + 1);
        }
        // The source must be recorded before the position is overwritten on the next line.
        first.clones[vertex - v] = first.positions[at];
        first.positions[at] = vertex;
    }
    first.vertexCount = v + first.clones.Count();
    return first.vertexCount > kMaxVertices ? "more vertices than 16-bit indices address" : nullptr;
}

// Worked through: merged 0, 0, 0, 1 against 5, 6, 7, 5 with 2 vertices. Vertex 0 has three groups
// and keeps the first; clone 2 takes the second and clone 3 the third. The result is 0, 2, 3, 1
// with 4 vertices, and both clones name vertex 0 as source.
const char* Mesh::MergeByCloning(const IndexList& other) {
    // Each vertex's index positions fall into groups by the other list's
    // vertex, in the order the groups first occur. The first group keeps the
    // vertex; when the vertex's turn comes, the rest move to one new clone,
    // whose own turn keeps the next group and moves the rest on again. So
    // the group that stays with each vertex or clone is known beforehand, and
    // the clones come out numbered as splitting them one by one numbers them.
    IndexList& first = indexLists[0];
    Array<int32_t>& merged = first.positions;
    const int32_t n = merged.Count();
    const int32_t v = first.vertexCount;
    const int32_t base = v - first.clones.Count();
    if (base < 0) {
        return "more clones than vertices";
    }
    // Positions by vertex, in index order.
    std::vector<int32_t> bucketStart(static_cast<size_t>(v) + 1, 0);
    // A counting sort. Counts are stored one slot up, so the running sum turns them into starts:
    // merged 2, 0, 2 with 3 vertices gives 0, 1, 1, 3.
    for (int32_t i = 0; i < n; ++i) {
        ++bucketStart[static_cast<size_t>(merged[i]) + 1];
    }
    for (int32_t x = 0; x < v; ++x) {
        bucketStart[static_cast<size_t>(x) + 1] += bucketStart[static_cast<size_t>(x)];
    }
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::vector<int32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
        order[static_cast<size_t>(fill[static_cast<size_t>(merged[i])]++)] = i;
    }
    // Each position's group within its vertex, and where each vertex's groups
    // start in the table of the vertex each group ends on.
    std::vector<int32_t> group(static_cast<size_t>(n));
    std::vector<int32_t> groupStart(static_cast<size_t>(v) + 1, 0);
    std::unordered_map<int32_t, int32_t> seen;
    for (int32_t x = 0; x < v; ++x) {
        seen.clear();
        for (int32_t k = bucketStart[static_cast<size_t>(x)]; k < bucketStart[static_cast<size_t>(x) + 1]; ++k) {
            const int32_t p = order[static_cast<size_t>(k)];
            // An insertion that finds the key present changes nothing, so a vertex seen before
            // returns its earlier group number and a new one gets the next.
            const auto found = seen.emplace(other.positions[p], static_cast<int32_t>(seen.size()));
            group[static_cast<size_t>(p)] = found.first->second;
        }
        groupStart[static_cast<size_t>(x) + 1] = groupStart[static_cast<size_t>(x)] + static_cast<int32_t>(seen.size());
    }
    std::vector<int32_t> groupVertex(static_cast<size_t>(groupStart[static_cast<size_t>(v)]), -1);
    // The vertex and group whose turn each clone takes.
    std::vector<int32_t> turnVertex;
    std::vector<int32_t> turnGroup;
    int32_t count = v;
    // The bound grows as clones are added, so the loop works as a queue and each clone gets a turn
    // too. A vertex no position uses has no groups and is passed over.
    for (int32_t x = 0; x < count; ++x) {
        const int32_t owner = x < v ? x : turnVertex[static_cast<size_t>(x - v)];
        const int32_t g = x < v ? 0 : turnGroup[static_cast<size_t>(x - v)];
        const int32_t groups = groupStart[static_cast<size_t>(owner) + 1] - groupStart[static_cast<size_t>(owner)];
        if (g >= groups) {
            continue;
        }
        groupVertex[static_cast<size_t>(groupStart[static_cast<size_t>(owner)] + g)] = x;
        if (g + 1 < groups) {
            if (count >= kMaxVertices) {
                return "more vertices than 16-bit indices address";
            }
            // Clones name an original vertex, never another clone: an owner at or past the base is
            // itself a clone from an earlier merge, so its source is taken instead. One entry is
            // added per new vertex, which keeps entry i describing vertex base + i.
            first.clones.Append(owner < base ? owner : first.clones[owner - base]);
            turnVertex.push_back(owner);
            turnGroup.push_back(g + 1);
            ++count;
        }
    }
    // Rewriting waits until the end because the groups are looked up by the old vertex number.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = merged[i];
        merged[i] = groupVertex[static_cast<size_t>(groupStart[static_cast<size_t>(x)] + group[static_cast<size_t>(i)])];
    }
    first.vertexCount = count;
    return nullptr;
}
