/*
 * Allocates vertex or index storage as one zeroed block behind its header and copies data between
 * blocks of the same or different formats. Clone and CreateLike go through Create, so they share
 * its size limit and its null result. CopyFrom fills a fresh clone and can also carry data into a
 * buffer of another format or count.
 */
#include "geometry/GeometryBuffer.h"

#include <cstring>
#include <new>

#include "core/Console.h"
#include "geometry/VertexFormat.h"

GeometryBuffer* GeometryBuffer::Create(uint32_t format, int32_t count) {
    const int32_t stride = Format::Stride(format);
    // The product is taken in 64 bits so that a large count cannot wrap below the limit:
    // 200,000,000 vertices of 32 bytes give 6,400,000,000, well past 268,435,456.
    const int64_t bytes = static_cast<int64_t>(count) * stride;
    if (count < 0 || bytes >= kMaxBytes) {
        Log() << "**ERR** " << "GeometryBuffer::Create refusing " << count << " vertices of format " << format
              << EndLine;
        return nullptr;
    }
    void* memory = ::operator new(sizeof(GeometryBuffer) + static_cast<size_t>(bytes));
    GeometryBuffer* buffer = new (memory) GeometryBuffer(format, count, stride);
    std::memset(buffer->Data(), 0, static_cast<size_t>(bytes));
    return buffer;
}

GeometryBuffer* GeometryBuffer::CreateLike(const GeometryBuffer& prototype) {
    return Create(prototype.format, prototype.count);
}

void GeometryBuffer::Destroy() {
    this->~GeometryBuffer();
    ::operator delete(static_cast<void*>(this));
}

GeometryBuffer* GeometryBuffer::Clone() const {
    GeometryBuffer* copy = Create(format, count);
    if (copy) {
        // The binding word is not carried over: the copy starts at 0, so CopyFrom does not call
        // DataChanged on it.
        copy->reserved = reserved;
        copy->CopyFrom(*this);
    }
    return copy;
}

uint8_t* GeometryBuffer::Element(int32_t element) {
    return Format::Holds(format, element) ? Data() + Format::Offset(format, element) : nullptr;
}

const uint8_t* GeometryBuffer::Element(int32_t element) const {
    return Format::Holds(format, element) ? Data() + Format::Offset(format, element) : nullptr;
}

GeometryBuffer* GeometryBuffer::CopyFrom(const GeometryBuffer& source) {
    const int32_t n = count < source.count ? count : source.count;
    if (format == source.format) {
        if (n > 0 && stride > 0) {
            std::memcpy(Data(), source.Data(), static_cast<size_t>(n) * static_cast<size_t>(stride));
        }
    } else {
        // Computed normals are never copied: they follow from the triangles.
        for (int32_t e = Format::kPositionElement; e < Format::kElementCount; ++e) {
            const int32_t size = Format::ElementSize(e);
            uint8_t* to = Element(e);
            const uint8_t* from = source.Element(e);
            if (!to || !from || size == 0) {
                continue;
            }
            for (int32_t i = 0; i < n; ++i) {
                // Each side steps by its own stride, so a 12-byte element can move from a 12-byte
                // vertex into a 24-byte one.
                std::memcpy(to + static_cast<size_t>(i) * stride, from + static_cast<size_t>(i) * source.stride,
                            static_cast<size_t>(size));
            }
        }
    }
    if (binding != 0) {
        DataChanged();
    }
    return this;
}
