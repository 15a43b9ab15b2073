#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "WidgetDrawing.h"

namespace {

int64_t allocations = 0;

}  // namespace

int64_t AllocationCount() {
    return allocations;
}

#if defined(__SANITIZE_ADDRESS__)
#define TQ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_TEST_ASAN 1
#endif
#endif

#ifdef TQ_TEST_ASAN
// The sanitizer keeps its own allocator and calls this hook for every
// allocation, operator new included.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) {
    ++allocations;
}
#else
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
