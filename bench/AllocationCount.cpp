#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

int64_t allocations = 0;
int64_t mallocs = 0;

}  // namespace

int64_t AllocationCount() {
    return allocations;
}

int64_t MallocCount() {
    return mallocs;
}

// The linker's wrapping: the program's calls come here, the C library's
// functions are reached through their __real_ names.
extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* memory, std::size_t size);

void* __wrap_malloc(std::size_t size) {
    ++mallocs;
    return __real_malloc(size);
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
    ++mallocs;
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* memory, std::size_t size) {
    ++mallocs;
    return __real_realloc(memory, size);
}

}  // extern "C"

// The whole benchmark program allocates through these, so a frame's count
// is exact. Sanitizer builds keep their own allocator, and count nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_BENCH_NO_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TQ_BENCH_NO_COUNT 1
#endif

#ifndef TQ_BENCH_NO_COUNT
#if defined(__GNUC__) && !defined(__clang__)
// The replacements pair malloc with free; gcc, inlining them into this
// file's own allocations, takes the pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    std::abort();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    ::operator delete(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}
#endif
