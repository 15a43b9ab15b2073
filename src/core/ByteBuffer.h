#pragma once

#include <cstddef>
#include <cstdint>

#include "core/RefCounter.h"

// The counted block of bytes behind strings, arrays and long bit arrays.
// Released blocks of up to 4096 bytes wait in a free list of their capacity
// (1, 2, 3 or 4 kilobytes) and are handed out again; wrappers of outside data
// (capacity 0) own nothing and are recycled through a list of their own.
// Each list keeps at most kPoolKeep bytes: a release beyond that goes back
// to the heap, so one large load does not hold its peak for ever.
class ByteBuffer : public RefCounter {
public:
    static constexpr int32_t kPoolLimit = 4096;
    static constexpr int32_t kBlock = 1024;
    static constexpr int32_t kPoolClasses = kPoolLimit / kBlock;
    static constexpr int32_t kPoolKeep = 1 << 20;
    // Every holder keeps its requests below this.
    static constexpr int32_t kMaxSize = 1 << 28;

    // A buffer with count 0, length 0 and capacity of at least size (a whole
    // number of kilobytes), or null for size 0. With zero set the whole
    // capacity reads 0; without it the first four bytes still do.
    static ByteBuffer* Allocate(int32_t size, bool zero);
    // A wrapper of outside data that must outlive every holder, or null for
    // null data or length 0. Nothing is copied.
    static ByteBuffer* Wrap(const void* data, int32_t length);
    // A pooled copy of the source's bytes (its length field is left 0), or
    // null for an empty source.
    static ByteBuffer* Clone(const ByteBuffer* source);
    // Treat the data as object pointers and drop / add one reference each.
    static void ReleaseReferences(ByteBuffer* buffer);
    static void AddReferences(ByteBuffer* buffer);

    // One shared scratch block for code that needs temporary vertex space.
    static ByteBuffer* GetScratch();
    static void SetScratch(ByteBuffer* buffer);

    ByteBuffer(const void* data, int32_t length);

    void Destroy() override;
    // Hides RefCounter::Release to catch a buffer released twice in debug builds.
    void Release();

    uint8_t* Data() { return capacity ? reinterpret_cast<uint8_t*>(&outside) : static_cast<uint8_t*>(outside); }
    const uint8_t* Data() const {
        return capacity ? reinterpret_cast<const uint8_t*>(&outside) : static_cast<const uint8_t*>(outside);
    }
    int32_t Capacity() const { return capacity; }
    int32_t Length() const { return length; }
    void SetLength(int32_t bytes) { length = bytes; }
    bool IsWrapper() const { return capacity == 0; }

    // Diagnostics for tests and reports: blocks waiting in the free lists (of
    // one capacity, or of all), and wrappers waiting.
    static int FreeBlockCount();
    static int FreeBlockCount(int32_t capacity);
    static int FreeWrapperCount();
    // Bytes the free lists hold for reuse: the blocks' capacities and the
    // waiting wrappers' records.
    static int64_t PoolHeldBytes();

private:
    explicit ByteBuffer(int32_t capacity);
    ~ByteBuffer() override = default;
    friend class ByteBufferPool;

    int32_t capacity = 0;
    int32_t length = 0;
    // A wrapper's outside data; for an inline buffer the data starts here.
    // While the buffer waits in a free list this word links to the next one.
    void* outside = nullptr;
};
