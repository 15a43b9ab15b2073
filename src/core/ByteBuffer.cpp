/*
 * Serves and takes back counted byte blocks, reusing released ones before asking the heap.
 * Allocate and Wrap pop a waiting record or build a new one; Destroy pushes the record back, or
 * frees it when its list is full or the block is too large to pool. Records leave here with count
 * 0, so the caller takes the first reference. The lists and the scratch pointer are plain globals
 * without a lock.
 */
#include "core/ByteBuffer.h"

#include <cassert>
#include <climits>
#include <cstring>
#include <new>

#include "core/DestructionWatch.h"

namespace {

// One list of released blocks per capacity (1 to 4 kilobytes), and one of
// wrappers; each counts what it holds so that it can stop at its bound.
struct FreeList {
    ByteBuffer* head = nullptr;
    int32_t count = 0;
};

FreeList freeLists[ByteBuffer::kPoolClasses];
FreeList wrapperList;
ByteBuffer* scratch = nullptr;

// A buffer that went back to a pool carries this count, so a second release
// is recognisable (and, without assertions, still destroys nothing).
constexpr int32_t kReleased = INT32_MIN / 2;

// Records a list keeps at most: kPoolKeep bytes of blocks (or of wrapper
// records).
constexpr int32_t KeepLimit(int32_t recordBytes) {
    // Larger blocks get fewer places: 1048576 / 1024 keeps 1024 of the smallest, 1048576 / 4096
    // keeps 256 of the largest.
    return ByteBuffer::kPoolKeep / recordBytes;
}

// Its destructor runs at program exit and gives up the reference held through scratch.
struct ScratchReleaser {
    ~ScratchReleaser() { ByteBuffer::SetScratch(nullptr); }
} scratchReleaser;

}  // namespace

class ByteBufferPool {
public:
    // In an inline block the link overlays the first data bytes, so a released block's contents
    // are overwritten there.
    static ByteBuffer*& Link(ByteBuffer* b) { return *reinterpret_cast<ByteBuffer**>(&b->outside); }
    static void Reset(ByteBuffer* b) {
        b->count = 0;
        b->length = 0;
    }
    static ByteBuffer* Pop(FreeList& list) {
        ByteBuffer* b = list.head;
        if (b) {
            list.head = Link(b);
            --list.count;
            // Replaces the kReleased mark with 0, so the next AddRef starts a normal count.
            Reset(b);
        }
        return b;
    }
    // False when the list is full: the caller gives the record to the heap.
    static bool Push(FreeList& list, ByteBuffer* b, int32_t limit) {
        if (list.count >= limit) {
            return false;
        }
        Link(b) = list.head;
        list.head = b;
        ++list.count;
        return true;
    }
    static void Free(ByteBuffer* b) {
        // Wrappers come from a plain new expression. Inline blocks were built in raw memory larger
        // than the class, so they need the destructor call and the matching raw delete instead.
        if (b->capacity == 0) {
            delete b;
            return;
        }
        b->~ByteBuffer();
        ::operator delete(static_cast<void*>(b));
    }
};

ByteBuffer::ByteBuffer(int32_t capacity_) : capacity(capacity_) {}

ByteBuffer::ByteBuffer(const void* data, int32_t length_)
    : capacity(0), length(length_), outside(const_cast<void*>(data)) {}

ByteBuffer* ByteBuffer::Allocate(int32_t size, bool zero) {
    if (size == 0) {
        return nullptr;
    }
    if (size <= kPoolLimit) {
        if (size < 256) {
            size = 256;
        }
        // The smallest released block that takes the request: every pooled
        // capacity is within kPoolLimit of any request it can serve.
        for (int32_t c = (size + kBlock - 1) / kBlock - 1; c < kPoolClasses; ++c) {
            // A request of 1500 bytes starts at index (1500 + 1023) / 1024 - 1 = 1, the 2048-byte
            // list, and moves on to larger blocks while the lists are empty.
            if (ByteBuffer* found = ByteBufferPool::Pop(freeLists[c])) {
                if (zero) {
                    std::memset(found->Data(), 0, static_cast<size_t>(found->capacity));
                } else {
                    std::memset(found->Data(), 0, 4);
                }
                return found;
            }
        }
    }
    assert(size > 0 && size < kMaxSize);
    const int32_t capacity = (size + kBlock - 1) / kBlock * kBlock;
    // Data starts at the outside member, inside the header, so adding the full header size leaves
    // room for the whole capacity.
    void* memory = ::operator new(sizeof(ByteBuffer) + static_cast<size_t>(capacity));
    ByteBuffer* buffer = new (memory) ByteBuffer(capacity);
    if (zero) {
        std::memset(buffer->Data(), 0, static_cast<size_t>(capacity));
    } else {
        std::memset(buffer->Data(), 0, 4);
    }
    return buffer;
}

ByteBuffer* ByteBuffer::Wrap(const void* data, int32_t length) {
    if (!data || length == 0) {
        return nullptr;
    }
    if (ByteBuffer* wrapper = ByteBufferPool::Pop(wrapperList)) {
        // Capacity is already 0 for a record from this list; outside still holds the old list link
        // and must be replaced.
        wrapper->length = length;
        wrapper->outside = const_cast<void*>(data);
        return wrapper;
    }
    return new ByteBuffer(data, length);
}

ByteBuffer* ByteBuffer::Clone(const ByteBuffer* source) {
    if (!source || source->length == 0) {
        return nullptr;
    }
    ByteBuffer* copy = Allocate(source->length, false);
    std::memcpy(copy->Data(), source->Data(), static_cast<size_t>(source->length));
    return copy;
}

void ByteBuffer::ReleaseReferences(ByteBuffer* buffer) {
    if (!buffer) {
        return;
    }
    // Length is in bytes and a partial pointer at the end is ignored: with 8-byte pointers, length
    // 20 gives 2 objects.
    const int32_t n = buffer->length / static_cast<int32_t>(sizeof(RefCounter*));
    for (int32_t i = 0; i < n; ++i) {
        RefCounter* object = reinterpret_cast<RefCounter**>(buffer->Data())[i];
        if (object) {
            object->Release();
        }
    }
}

void ByteBuffer::AddReferences(ByteBuffer* buffer) {
    if (!buffer) {
        return;
    }
    const int32_t n = buffer->length / static_cast<int32_t>(sizeof(RefCounter*));
    for (int32_t i = 0; i < n; ++i) {
        RefCounter* object = reinterpret_cast<RefCounter**>(buffer->Data())[i];
        if (object) {
            object->AddRef();
        }
    }
}

ByteBuffer* ByteBuffer::GetScratch() {
    return scratch;
}

void ByteBuffer::SetScratch(ByteBuffer* buffer) {
    // The new reference is taken before the old one is dropped, so setting the current scratch
    // buffer again cannot destroy it.
    if (buffer) {
        buffer->AddRef();
    }
    if (scratch) {
        scratch->Release();
    }
    scratch = buffer;
}

void ByteBuffer::Release() {
    assert(count > 0 && "ByteBuffer released more often than it was held");
    RefCounter::Release();
}

void ByteBuffer::Destroy() {
    assert(count == 0 && "ByteBuffer destroyed while held");
    count = kReleased;
    // Told while the record is still intact, before it is linked into a list or freed.
    DestructionWatch::Tell(this);
    // Wrappers must be handled first: capacity 0 would give list index -1 below.
    if (capacity == 0) {
        if (!ByteBufferPool::Push(wrapperList, this, KeepLimit(sizeof(ByteBuffer)))) {
            ByteBufferPool::Free(this);
        }
        return;
    }
    // Among equal capacities the most recently freed is handed out first.
    if (capacity > kPoolLimit ||
        !ByteBufferPool::Push(freeLists[capacity / kBlock - 1], this, KeepLimit(capacity))) {
        ByteBufferPool::Free(this);
    }
}

int ByteBuffer::FreeBlockCount() {
    int n = 0;
    for (const FreeList& list : freeLists) {
        n += list.count;
    }
    return n;
}

int ByteBuffer::FreeBlockCount(int32_t capacity) {
    // Only exact pooled capacities map to a list, so 1500 returns 0 and 4096 reads index 3.
    if (capacity < kBlock || capacity > kPoolLimit || capacity % kBlock != 0) {
        return 0;
    }
    return freeLists[capacity / kBlock - 1].count;
}

int ByteBuffer::FreeWrapperCount() {
    return wrapperList.count;
}

int64_t ByteBuffer::PoolHeldBytes() {
    int64_t bytes = 0;
    for (int32_t c = 0; c < kPoolClasses; ++c) {
        // Each block counts its header as well as its capacity, the same sum Allocate asks the
        // heap for.
        bytes += static_cast<int64_t>(freeLists[c].count) * ((c + 1) * kBlock + static_cast<int64_t>(sizeof(ByteBuffer)));
    }
    return bytes + static_cast<int64_t>(wrapperList.count) * static_cast<int64_t>(sizeof(ByteBuffer));
}
