#include "core/ByteBuffer.h"

#include <cassert>
#include <climits>
#include <cstring>
#include <new>

#include "core/DestructionWatch.h"

namespace {

ByteBuffer* freeList = nullptr;
ByteBuffer* wrapperList = nullptr;
ByteBuffer* scratch = nullptr;

// A buffer that went back to a pool carries this count, so a second release
// is recognisable (and, without assertions, still destroys nothing).
constexpr int32_t kReleased = INT32_MIN / 2;

struct ScratchReleaser {
    ~ScratchReleaser() { ByteBuffer::SetScratch(nullptr); }
} scratchReleaser;

}  // namespace

class ByteBufferPool {
public:
    static ByteBuffer*& Link(ByteBuffer* b) { return *reinterpret_cast<ByteBuffer**>(&b->outside); }
    static void Reset(ByteBuffer* b) {
        b->count = 0;
        b->length = 0;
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
        // The walk stops at the first block large enough; a far larger one is
        // not handed out for a small request.
        ByteBuffer** link = &freeList;
        while (*link && (*link)->capacity < size) {
            link = &ByteBufferPool::Link(*link);
        }
        ByteBuffer* found = *link;
        if (found && found->capacity <= size + kPoolLimit) {
            *link = ByteBufferPool::Link(found);
            ByteBufferPool::Reset(found);
            if (zero) {
                std::memset(found->Data(), 0, static_cast<size_t>(found->capacity));
            } else {
                std::memset(found->Data(), 0, 4);
            }
            return found;
        }
    }
    assert(size > 0 && size < kMaxSize);
    const int32_t capacity = (size + kBlock - 1) / kBlock * kBlock;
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
    if (wrapperList) {
        ByteBuffer* wrapper = wrapperList;
        wrapperList = ByteBufferPool::Link(wrapper);
        ByteBufferPool::Reset(wrapper);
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
    DestructionWatch::Tell(this);
    if (capacity == 0) {
        ByteBufferPool::Link(this) = wrapperList;
        wrapperList = this;
        return;
    }
    if (capacity <= kPoolLimit) {
        // Before the first block of equal or larger capacity: among equals
        // the most recently freed is handed out first.
        ByteBuffer** link = &freeList;
        while (*link && (*link)->capacity < capacity) {
            link = &ByteBufferPool::Link(*link);
        }
        ByteBufferPool::Link(this) = *link;
        *link = this;
        return;
    }
    this->~ByteBuffer();
    ::operator delete(static_cast<void*>(this));
}

int ByteBuffer::FreeBlockCount() {
    int n = 0;
    for (ByteBuffer* b = freeList; b; b = ByteBufferPool::Link(b)) {
        ++n;
    }
    return n;
}

int ByteBuffer::FreeWrapperCount() {
    int n = 0;
    for (ByteBuffer* b = wrapperList; b; b = ByteBufferPool::Link(b)) {
        ++n;
    }
    return n;
}
