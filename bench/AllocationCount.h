#pragma once

#include <cstdint>

// Heap allocations made through operator new since the program started; the
// benchmarks count a frame's by the difference. Always 0 in sanitizer
// builds, which keep their own allocator.
int64_t AllocationCount();
