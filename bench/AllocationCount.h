#pragma once

#include <cstdint>

// Heap allocations made through operator new since the program started; the
// benchmarks count a frame's by the difference. Always 0 in sanitizer
// builds, which keep their own allocator.
int64_t AllocationCount();

// Calls to malloc, calloc and realloc made by the program's own code (the
// engine's and the benchmarks', operator new's included) since it started:
// the benchmark program is linked with the three wrapped
// (bench/CMakeLists.txt). The GL driver's and the C++ library's own calls
// are not counted. Counted in every build.
int64_t MallocCount();
