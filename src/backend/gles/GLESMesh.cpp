/*
 * Draws an indexed triangle mesh from client memory with fixed-function GL. Commits prepare two
 * things Render relies on: colours converted from floats to bytes, and a verdict for each section
 * on whether its indices stay within the buffers. Render makes either again when the counts it was
 * made for no longer match, then draws the sections whose verdict allows it. A refused section is
 * reported at most once per check, because Refuse lowers its verdict to a silent skip.
 */
#include "backend/gles/GLESMesh.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstring>

#include "backend/gles/GLStateCache.h"
#include "core/Console.h"
#include "object/Class.h"

namespace {

// Element indices as GetElement and VertexCount take them, not the format bits; colourElement
// records which one the bytes came from.
constexpr int32_t kRGB0Element = 5;
constexpr int32_t kRGBA0Element = 6;

}  // namespace

Class* GLESMesh::StaticClass() {
    return ClassRecordOf<GLESMesh>("Mesh", SingleIndexMesh::StaticClass(), &CreateInstanceOf<GLESMesh>,
                                   &CopyInstanceOf<GLESMesh>);
}

// Clamps to 0 to 1 and rounds to the nearest byte, so 0.5 gives 128. The tests come first because
// converting a float outside the byte's range is undefined.
uint8_t GLESMesh::ColourByte(float value) {
    if (value <= 0.0f) {
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    // NaN fails both tests above: it converts as 0.
    return std::isnan(value) ? 0 : static_cast<uint8_t>(0.5f + value * 255.0f);
}

void GLESMesh::CommitVertexData(uint32_t changed, bool remap) {
    SingleIndexMesh::CommitVertexData(changed, remap);
    const uint32_t format = VertexFormat();
    // Only one set of bytes is kept, so RGB wins when both change, the same preference Render has.
    if ((changed & Format::kRGB0) && (format & Format::kRGB0)) {
        ConvertColours(kRGB0Element);
    } else if ((changed & Format::kRGBA0) && (format & Format::kRGBA0)) {
        ConvertColours(kRGBA0Element);
    }
}

void GLESMesh::ConvertColours(int32_t element) {
    const int32_t channels = element == kRGB0Element ? 3 : 4;
    int32_t stride = 0;
    const uint8_t* at = GetElement(element, stride);
    // A missing element gives a count of 0 and an empty byte array, and the loop never touches the
    // null pointer.
    const int32_t count = at ? VertexCount(element) : 0;
    Array<uint8_t> bytes;
    bytes.SetCount(4 * count);
    for (int32_t i = 0; i < count; ++i, at += stride) {
        // Three-channel colours leave the alpha at 1: (1, 0.5, 0) becomes 255, 128, 0, 255.
        float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(rgba, at, sizeof(float) * static_cast<size_t>(channels));
        for (int32_t c = 0; c < 4; ++c) {
            bytes[4 * i + c] = ColourByte(rgba[c]);
        }
    }
    colourBytes = bytes;
    colourElement = element;
}

void GLESMesh::CommitIndices(uint32_t format) {
    SingleIndexMesh::CommitIndices(format);
    // After the base class has committed, since the check reads the index count and each section's
    // smallest and largest index.
    CheckSections();
}

void GLESMesh::CheckSections() {
    const int32_t indexCount = IndexDataCount(Format::kIndex16);
    const int32_t vertexCount = VertexCount(Format::kPositionElement);
    verdicts.Resize(sections.Count());
    for (int32_t i = 0; i < sections.Count(); ++i) {
        const Section& section = sections[i];
        // The offset is in bytes and the count in triangles: offset 12 with count 4 ends at index
        // 6 + 12 = 18. The sum is 64-bit so a huge count cannot wrap round and pass the test.
        const int64_t end = section.offset / 2 + 3 * static_cast<int64_t>(section.count);
        Verdict verdict = Verdict::kDraw;
        if (section.type != PrimitiveType::kTriIndex16 || section.count <= 0) {
            verdict = Verdict::kSkip;
        } else if (section.offset < 0 || section.offset % 2 != 0 || end > indexCount) {
            // An odd offset would start in the middle of a 16-bit index.
            verdict = Verdict::kSkip;
        } else if (section.smallest > section.largest) {
            // An empty range, smallest above largest, marks indices that were never committed; it
            // is tested before the range is compared with the vertices.
            verdict = Verdict::kUncommitted;
        } else if (section.largest >= vertexCount || section.smallest < 0) {
            verdict = Verdict::kPastVertices;
        }
        verdicts[i] = verdict;
    }
    checkedVertices = vertexCount;
    checkedIndices = indexCount;
}

// Compares counts only: a change to a section that leaves all three counts alone needs
// CommitIndices to be judged again. Render indexes the verdicts by section, so their number must
// match.
bool GLESMesh::Checked() const {
    return verdicts.Count() == sections.Count() && checkedVertices == VertexCount(Format::kPositionElement) &&
           checkedIndices == IndexDataCount(Format::kIndex16);
}

void GLESMesh::Refuse(int32_t index) {
    if (verdicts[index] == Verdict::kPastVertices) {
        CanFollow(sections[index], checkedIndices, checkedVertices, "GLESMesh::Render");
    } else if (verdicts[index] == Verdict::kUncommitted) {
        Log() << "**ERR** " << "GLESMesh::Render skipping a section whose indices were never committed" << EndLine;
    }
    // Later renders pass over the section without a message until CheckSections judges it anew.
    verdicts[index] = Verdict::kSkip;
}

void GLESMesh::Render(RenderItem& item) {
    const GeometryBuffer* buffer = VertexBuffer();
    const uint16_t* indices = GetIndexData(Format::kIndex16);
    // Without positions there is nothing GL could read a vertex from.
    if (!buffer || !(buffer->Format() & Format::kPosition) || !indices) {
        return;
    }
    if (!Checked()) {
        CheckSections();
    }
    // Only what the item asks for and the buffer also holds; the other arrays are switched off so
    // GL does not read stale pointers.
    const uint32_t wanted = item.components & buffer->Format();
    const int32_t stride = buffer->Stride();
    GLStateCache& cache = GLStateCache::Get();
    cache.SetVertexArray(true);
    glVertexPointer(3, GL_FLOAT, stride, buffer->Element(Format::kPositionElement));
    cache.SetNormalArray((wanted & Format::kNormal) != 0);
    if (wanted & Format::kNormal) {
        glNormalPointer(GL_FLOAT, stride, buffer->Element(Format::kNormalElement));
    }
    cache.SetTexCoordArray((wanted & Format::kUV0) != 0);
    if (wanted & Format::kUV0) {
        glTexCoordPointer(2, GL_FLOAT, stride, buffer->Element(Format::kUV0Element));
    }
    const int32_t colour = (wanted & Format::kRGB0)    ? kRGB0Element
                           : (wanted & Format::kRGBA0) ? kRGBA0Element
                                                       : Format::kNoElement;
    // Bytes made from other floats, or for another count of vertices (the
    // vertices replaced without a colour commit), are made again: GL reads
    // four bytes for every vertex.
    if (colour != Format::kNoElement &&
        (colour != colourElement || colourBytes.Count() != 4 * VertexCount(Format::kPositionElement))) {
        ConvertColours(colour);
    }
    cache.SetColourArray(colour != Format::kNoElement);
    if (colour != Format::kNoElement) {
        // Stride 0 means tightly packed: the bytes lie in their own array, not among the vertices.
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colourBytes.Data());
    }

    int32_t first = 0;
    int32_t last = sections.Count() - 1;
    // A negative part draws every section. A part past the end sets last to -1, so the loop does
    // not run.
    if (item.part >= 0) {
        first = item.part;
        last = item.part < sections.Count() ? item.part : -1;
    }
    for (int32_t i = first; i <= last; ++i) {
        const Section& section = sections[i];
        // Tested before the verdict, because CheckSections marks other types kSkip, which Refuse
        // passes over without a word.
        if (section.type != PrimitiveType::kTriIndex16) {
            LogUnhandled("GLESMesh::Render unable to handle Primitive Type ", section.type);
        } else if (verdicts[i] == Verdict::kDraw) {
            // The pointer steps in 16-bit indices, so the byte offset is halved: 12 bytes is 6
            // indices.
            glDrawElements(GL_TRIANGLES, 3 * section.count, GL_UNSIGNED_SHORT, indices + section.offset / 2);
        } else {
            Refuse(i);
        }
    }
}
