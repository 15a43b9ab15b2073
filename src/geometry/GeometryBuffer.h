#pragma once

#include <cstdint>

#include "core/RefCounter.h"

// A counted run of vertices (or indices) of one vertex format, interleaved,
// with its data in the same allocation right after the header. Holders share
// buffers; one that wants to write into a shared buffer clones it first.
class GeometryBuffer : public RefCounter {
public:
    // Counts at or past this many bytes of data are refused.
    static constexpr int64_t kMaxBytes = 1 << 28;

    // A new buffer of zeroed data with count 0 references, or null (logged)
    // for a negative count or a size past the limit.
    static GeometryBuffer* Create(uint32_t format, int32_t count);
    // The prototype's format and count.
    static GeometryBuffer* CreateLike(const GeometryBuffer& prototype);

    GeometryBuffer(const GeometryBuffer&) = delete;
    GeometryBuffer& operator=(const GeometryBuffer&) = delete;

    // The storage came from Create: it goes back the way it came.
    void Destroy() override;

    // A new buffer of the same format, count and reserved word, holding the
    // same data.
    virtual GeometryBuffer* Clone() const;
    // Hooks for a back end that keeps the data elsewhere too. DataChanged is
    // called after the data changed, while the binding word is not 0.
    virtual void Bind() {}
    virtual void Unbind() {}
    virtual void DataChanged() {}
    virtual void Discard() {}

    // Copies the first vertices (as many as both hold) from the source,
    // element by element where the formats differ: elements only this buffer
    // holds keep their values, those only the source holds are dropped.
    GeometryBuffer* CopyFrom(const GeometryBuffer& source);

    uint32_t Format() const { return format; }
    int32_t Count() const { return count; }
    int32_t Stride() const { return stride; }
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    // Where element n lies in the first vertex; null when the format lacks it.
    uint8_t* Element(int32_t element);
    const uint8_t* Element(int32_t element) const;

    uint32_t reserved = 0;
    // Not 0 once a back end has the data too.
    uint32_t binding = 0;

protected:
    GeometryBuffer(uint32_t format_, int32_t count_, int32_t stride_)
        : format(format_), count(count_), stride(stride_) {}
    ~GeometryBuffer() override = default;

private:
    uint32_t format;
    int32_t count;
    int32_t stride;
};

static_assert(sizeof(GeometryBuffer) % 8 == 0, "vertex data follows the header on an 8-byte boundary");
