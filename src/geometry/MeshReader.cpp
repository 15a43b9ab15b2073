/*
 * Loads a mesh's geometry from an object stream and refuses it as a whole if it does not add up.
 * Stream elements say which index list each vertex element uses, Topology turns those lists into
 * sections and indices, and Data fills in the vertices; each step builds on the one before, so
 * they have to come in that order. The mesh's indexLists carry the state between the steps and are
 * cleared once reading ends. The first failure empties the mesh, after which remaining geometry is
 * only skipped, so that the stream stays in step. What can be judged only with everything loaded
 * is checked last.
 */
#include "geometry/MeshReader.h"

#include <cstring>

#include "core/Console.h"
#include "geometry/Mesh.h"
#include "object/ObjectStream.h"

namespace {

// A stream names its elements' lists by number, one element each.
constexpr int32_t kMaxLists = Format::kElementCount;

}  // namespace

MeshReader::MeshReader(Mesh& mesh_, ObjectStream& stream_) : mesh(mesh_), stream(stream_) {}

// Only the first reason is logged. The index lists are cleared too, so a caller must not touch a
// list or section afterwards. It must still move the stream past the current element: SkipElement
// if nothing of it was read, PassCountedElement if an array's count was.
void MeshReader::Refuse(const char* reason) {
    if (refused) {
        return;
    }
    Log() << "**ERR** " << "Mesh::Load refusing a damaged mesh: " << reason << EndLine;
    refused = true;
    mesh.sections.Clear();
    mesh.DropGeometry();
    mesh.indexLists.Clear();
}

// Makes sure the list exists before it is indexed. Growing may move the lists, so take references
// to them only afterwards.
bool MeshReader::GrowLists(int32_t list) {
    if (list < 0 || list >= kMaxLists) {
        Refuse("an index list number past 10");
        return false;
    }
    if (mesh.indexLists.Count() <= list) {
        mesh.indexLists.SetCount(list + 1);
    }
    return true;
}

void MeshReader::Read() {
    // Asked before any element is read, since ReadStream depends on separate and ReadTopology on
    // ownMask.
    mesh.ReIndexSupport(separate, ownMask);
    for (String name = stream.NextElement(); !name.IsEmpty(); name = stream.NextElement()) {
        const bool isStream = name.EqualsTextNoCase("Stream");
        const bool isTopology = name.EqualsTextNoCase("Topology");
        const bool isData = name.EqualsTextNoCase("Data");
        if (!isStream && !isTopology && !isData) {
            // Names that are not geometry go to the mesh's own reader, even after a refusal.
            mesh.Read(name, &stream);
            continue;
        }
        sawGeometry = true;
        if (refused) {
            stream.SkipElement();
        } else if (isStream) {
            ReadStream();
        } else if (isTopology) {
            ReadTopology();
        } else {
            ReadData();
        }
    }
    // A mesh whose stream holds no geometry elements is left unchecked.
    if (sawGeometry && !refused) {
        CheckFinished();
    }
    mesh.indexLists.Clear();
}

// Pairs the elements named by Format with the words of Index and notes each element in its list.
// The pairing goes by element number, not by the order of the names: if Format holds elements 0
// and 3 and Index reads 0 1, element 0 joins list 0 and element 3 joins list 1. Surplus words are
// ignored; missing ones refuse the mesh.
void MeshReader::ReadStream() {
    stream.EnterElement();
    uint32_t format = 0;
    uint16_t lists[kMaxLists] = {};
    int32_t listCount = 0;
    for (String child = stream.NextElement(); !child.IsEmpty(); child = stream.NextElement()) {
        if (child.EqualsTextNoCase("Format")) {
            Format::FromNames(format, stream.ReadString());
        } else if (child.EqualsTextNoCase("Index")) {
            const int32_t n = stream.ReadInteger();
            // The words go into a fixed array of kMaxLists entries, so the count is checked before
            // the read.
            if (n < 0 || n > kMaxLists) {
                Refuse("a Stream Index of more words than there are elements");
                stream.PassCountedElement();
                continue;
            }
            stream.Read(lists, n, sizeof(uint16_t));
            listCount = n;
        } else {
            stream.SkipElement();
        }
    }
    stream.LeaveElement();
    if (refused) {
        return;
    }
    int32_t k = 0;
    for (int32_t j = 0; j < Format::kElementCount; ++j) {
        if (!Format::Holds(format, j)) {
            continue;
        }
        if (k >= listCount) {
            Refuse("a Stream Index with fewer words than its Format names");
            return;
        }
        if (!GrowLists(lists[k])) {
            return;
        }
        mesh.indexLists[lists[k]].format |= 1u << j;
        ++k;
    }
    // With bit 0 of separate set, each Stream keeps a vertex stream of its own; otherwise all
    // formats are joined into the first.
    if (streamFormats.IsEmpty() || (separate & 1)) {
        streamFormats.Append(format);
    } else {
        streamFormats[0] |= format;
    }
}

void MeshReader::ReadTopology() {
    for (int32_t i = 0; i < streamFormats.Count(); ++i) {
        mesh.SetStreamFormat(streamFormats[i], i);
    }
    Array<Mesh::IndexList>& lists = mesh.indexLists;
    for (int32_t k = 1; k < lists.Count(); ++k) {
        // A list holding an element outside ownMask cannot keep indices of its own. It is linked
        // to list 0, which takes over its elements and is marked as linked too.
        if (lists[k].format & ~ownMask) {
            lists[0].linked = true;
            lists[k].linked = true;
            lists[0].format |= lists[k].format;
        }
    }
    int32_t next = 0;
    for (int32_t k = 0; k < lists.Count(); ++k) {
        // Linked lists share the indexing of list 0, so only list 0 and the unlinked ones get a
        // number. With lists 0, 1 and 2 and list 1 linked, list 0 gets 0 and list 2 gets 1.
        if (!lists[k].linked || k == 0) {
            mesh.SetStreamIndexing(lists[k].format, next++);
        }
    }

    stream.EnterElement();
    int64_t indexBase = 0;
    for (String child = stream.NextElement(); !child.IsEmpty(); child = stream.NextElement()) {
        if (refused) {
            stream.SkipElement();
        } else if (child.EqualsTextNoCase("NumIndices")) {
            const int32_t n = stream.ReadInteger();
            // Measured at four bytes each, because linked lists hold their index positions as
            // 32-bit numbers. ReadSectionIndex sizes those arrays by this count, so it has to be
            // read before the sections.
            if (n < 0 || static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(int32_t)) >= GeometryBuffer::kMaxBytes) {
                Refuse("a NumIndices past what a buffer can hold");
            } else {
                indexCount = n;
            }
        } else if (child.EqualsTextNoCase("Section")) {
            ReadSection(indexBase);
        } else {
            stream.SkipElement();
        }
    }
    stream.LeaveElement();
    // The writer's "NumIndices" is the sections' own count; a claim beyond
    // theirs names positions no section uses, which merging would only work
    // through as zeros.
    if (!refused && indexCount > indexBase) {
        Refuse("a NumIndices past the sections' indices");
    }
    if (!refused) {
        FinishTopology();
    }
}

// A section gives its primitive type with a triangle count, then one Index or ReIndex per list,
// matched to the lists by order alone. indexBase moves on only at the end, so every list of the
// section starts at the same place.
void MeshReader::ReadSection(int64_t& indexBase) {
    stream.EnterElement();
    int32_t list = 0;
    int64_t sectionIndices = 0;
    bool typed = false;
    for (String child = stream.NextElement(); !child.IsEmpty(); child = stream.NextElement()) {
        if (refused) {
            stream.SkipElement();
        } else if (child.EqualsTextNoCase("Index")) {
            if (!typed) {
                Refuse("a section's Index before its type");
                stream.SkipElement();
                continue;
            }
            ReadSectionIndex(list++, indexBase);
        } else if (child.EqualsTextNoCase("ReIndex")) {
            Log() << "++LOG++ " << "WARNING - using deprecated ReIndex mesh data" << EndLine;
            if (!GrowLists(list)) {
                stream.SkipElement();
                continue;
            }
            Array<int32_t>& clones = mesh.indexLists[list++].clones;
            const int32_t n = stream.ReadInteger();
            // A pair per index position at most.
            if (n < 0 || static_cast<int64_t>(clones.Count()) + n > 2 * static_cast<int64_t>(indexCount)) {
                Refuse("more ReIndex pairs than index positions");
                stream.PassCountedElement();
                continue;
            }
            // Appended, as earlier sections may already have left pairs in this list.
            const int32_t old = clones.Count();
            clones.SetCount(old + n);
            stream.Read(clones.Data() + old, n, sizeof(int32_t));
        } else {
            typed = true;
            Mesh::Section section;
            section.type = PrimitiveType::FromName(child);
            section.smallest = 0;
            // Odd type numbers have two bytes per index and even ones four, so an odd type after
            // 30 indices starts at byte 60. The sum is kept in 64 bits and clamped to fit the
            // field.
            const int64_t at = (indexBase + sectionIndices) * (section.type % 2 == 1 ? 2 : 4);
            section.offset = at < 2147483647 ? static_cast<int32_t>(at) : 2147483647;
            if (section.type == PrimitiveType::kTriIndex16 || section.type == PrimitiveType::kTriIndex32) {
                const int32_t count = stream.ReadInteger();
                // Where this section would end, in indices from the start of the mesh, so the
                // limit applies to all sections together.
                const int64_t end = indexBase + sectionIndices + 3 * static_cast<int64_t>(count);
                if (count < 0 || end * static_cast<int64_t>(sizeof(uint16_t)) >= GeometryBuffer::kMaxBytes) {
                    Refuse("a section count past what a buffer can hold");
                    continue;
                }
                section.count = count;
                sectionIndices += 3 * static_cast<int64_t>(count);
            } else {
                Log() << "**ERR** " << "Add support for Topology element " << child << EndLine;
                stream.SkipElement();
            }
            mesh.sections.Append(section);
        }
    }
    stream.LeaveElement();
    indexBase += sectionIndices;
}

// An unlinked list is read straight into the mesh's 16-bit index buffer. A linked one is kept as
// 32-bit positions until FinishTopology merges it. Either way the count is checked against the
// room left after indexBase before anything is written.
void MeshReader::ReadSectionIndex(int32_t list, int64_t indexBase) {
    if (!GrowLists(list)) {
        stream.SkipElement();
        return;
    }
    const int32_t n = stream.ReadInteger();
    Mesh::IndexList& record = mesh.indexLists[list];
    if (!record.linked) {
        uint16_t* data = mesh.EditIndexData(record.format);
        const int64_t room = static_cast<int64_t>(mesh.IndexDataCount(record.format)) - indexBase;
        if (!data || n < 0 || n > room) {
            Refuse("an Index longer than the room after the index base");
            stream.PassCountedElement();
            return;
        }
        stream.Read(data + indexBase, n, sizeof(uint16_t));
        return;
    }
    // Sized once for the whole mesh, at the first section that uses the list; later sections fill
    // in their part further on.
    if (record.positions.IsEmpty()) {
        record.positions.SetCount(indexCount);
    }
    const int64_t room = static_cast<int64_t>(record.positions.Count()) - indexBase;
    if (n < 0 || n > room) {
        Refuse("an Index past NumIndices");
        stream.PassCountedElement();
        return;
    }
    stream.Read(record.positions.Data() + indexBase, n, sizeof(int32_t));
}

// Goes from the last list down to list 0. Unlinked lists are committed as they come, while linked
// ones are merged one by one and committed once, when list 0 has had its turn.
void MeshReader::FinishTopology() {
    for (int32_t k = mesh.indexLists.Count() - 1; k >= 0; --k) {
        const Mesh::IndexList& record = mesh.indexLists[k];
        if (!record.linked) {
            mesh.CommitIndices(record.format);
        } else {
            if (const char* reason = mesh.MergeReIndexing(k)) {
                Refuse(reason);
                return;
            }
            if (k == 0) {
                mesh.CommitIndices(record.format);
            }
        }
        // Taken again after the merge, which may have changed the list's clones and vertex count.
        const Mesh::IndexList& after = mesh.indexLists[k];
        if (!after.clones.IsEmpty() && (after.format & Format::kPosition)) {
            const uint32_t format = (after.format & Format::kSurfaceNormal)
                                        ? Format::kSurfaceNormal | Format::kPosition | Format::kNormal
                                        : Format::kPosition;
            // Clones occupy the end of the vertices: with 100 vertices and 8 clones, the first
            // clone is 92.
            mesh.SetRemapper(DataRemapper::Init(format, after.vertexCount - after.clones.Count(), after.clones));
        }
    }
}

void MeshReader::ReadData() {
    stream.EnterElement();
    for (String child = stream.NextElement(); !child.IsEmpty(); child = stream.NextElement()) {
        const int32_t element = Format::ElementFromName(child);
        if (refused || element == Format::kNoElement) {
            stream.SkipElement();
        } else {
            ReadDataElement(element);
        }
    }
    stream.LeaveElement();
}

// Finds the list the element belongs to, makes room in the mesh, reads the values packed, then
// places them by the stride. For linked lists the values go where the merged indices expect them,
// not in file order.
void MeshReader::ReadDataElement(int32_t element) {
    const int32_t r = mesh.FindIndexList(1u << element);
    if (r < 0) {
        Refuse("Data for an element no Stream declared");
        stream.SkipElement();
        return;
    }
    // Floats per vertex. Zero is refused because the value count is divided by it next.
    const int32_t reals = Format::ElementSize(element) / 4;
    if (reals == 0) {
        Refuse("Data for an element of fewer than 4 bytes");
        stream.SkipElement();
        return;
    }
    const int32_t values = stream.ReadInteger();
    const int32_t n = values / reals;
    if (values < 0 || n > Mesh::kMaxVertices) {
        Refuse("more vertices than 16-bit indices address");
        stream.PassCountedElement();
        return;
    }
    Array<Mesh::IndexList>& lists = mesh.indexLists;
    // A count that is already set, by merging or by an earlier element of the same list, is kept.
    if (lists[r].vertexCount == 0) {
        lists[r].vertexCount = n;
    }
    const int32_t t = lists[r].linked ? 0 : r;
    const int32_t b = lists[t].linked ? 0 : t;
    if (lists[b].vertexCount > Mesh::kMaxVertices) {
        Refuse("more vertices than 16-bit indices address");
        stream.PassCountedElement();
        return;
    }
    // Has to come before EditElement, so that the storage it hands out has the format and vertex
    // count just settled.
    mesh.SetVertexFormat(lists[t].format, lists[b].vertexCount);
    int32_t stride = 0;
    uint8_t* target = mesh.EditElement(element, stride);
    const int32_t held = mesh.VertexCount(element);
    if (!target) {
        Refuse("vertex data the mesh cannot hold");
        stream.PassCountedElement();
        return;
    }
    // Read packed, then placed: vertices after a 16-bit index lie off the
    // float grid.
    Array<float> block;
    block.SetCount(n * reals);
    stream.Read(block.Data(), n, reals * static_cast<int32_t>(sizeof(float)), reals);
    const size_t bytes = sizeof(float) * static_cast<size_t>(reals);
    const Mesh::IndexList& record = lists[r];
    // Without a separate set of positions the file's order is already the mesh's order, so vertex
    // i goes to vertex i.
    if (!record.linked || r == 0 || record.positions.IsEmpty()) {
        if (n > held) {
            Refuse("more vertices than the mesh holds");
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(target + static_cast<size_t>(i) * stride, &block[i * reals], bytes);
        }
    } else {
        // Both arrays run over the same index positions. If position 4 holds 7 in the merged list
        // and 2 in this element's own, value 2 of the file goes to vertex 7. Positions that share
        // a vertex write it more than once.
        const Array<int32_t>& merged = lists[t].positions;
        const int32_t positions = merged.Count() < record.positions.Count() ? merged.Count() : record.positions.Count();
        for (int32_t i = 0; i < positions; ++i) {
            const int32_t to = merged[i];
            const int32_t from = record.positions[i];
            // Both numbers come from the loaded data, so both are checked before the copy. The
            // return has to follow at once, because Refuse clears the lists referred to here.
            if (to < 0 || to >= held || from < 0 || from >= n) {
                Refuse("index positions outside the vertices");
                return;
            }
            std::memcpy(target + static_cast<size_t>(to) * stride, &block[from * reals], bytes);
        }
    }
    // New positions also mark the surface normal as changed if the list holds it; other elements
    // report only themselves.
    const uint32_t changed = element == Format::kPositionElement
                                 ? lists[t].format & (Format::kSurfaceNormal | Format::kPosition)
                                 : 1u << element;
    mesh.CommitVertexData(changed, true);
}

// Runs after all elements are read, since indices and vertices arrive separately and can be
// compared only now. Each refusal returns at once, as it clears the sections being looped over.
void MeshReader::CheckFinished() {
    const int32_t vertices = mesh.VertexCount(Format::kPositionElement);
    const int32_t indices = mesh.IndexDataCount(Format::kIndex16);
    for (const Mesh::Section& section : mesh.sections) {
        if (section.type != PrimitiveType::kTriIndex16 || section.count == 0) {
            continue;
        }
        // The byte offset is halved to count indices: offset 12 with 4 triangles ends at 6 + 12 =
        // 18, which may equal the index count but not pass it.
        if (section.offset / 2 + 3 * static_cast<int64_t>(section.count) > indices) {
            Refuse("a section past the index data");
            return;
        }
        // largest is a vertex number, not a count, so with 100 vertices it may be 99 at most.
        if (section.largest >= vertices) {
            Refuse("a section whose indices reach past the vertices");
            return;
        }
    }
    const DataRemapper* remapper = mesh.GetRemapper(Format::kPositionElement);
    // The clones have to run exactly to the last vertex, and their sources have to lie within the
    // vertices.
    if (remapper && (!remapper->Fits(vertices) || remapper->End() != vertices)) {
        Refuse("clones whose sources or end do not match the vertices");
    }
}
