#pragma once

#include <cstdint>

// Asks for the cache lines of a record a walk will reach a few steps on.
// The collision pass's and the solver's walks go from list to record to
// record (kids and their parts, constraints, their ends, their bodies) in an
// order no hardware prefetcher can follow; asking ahead overlaps the waits.
// A hint only: it changes no value, and an address past the record's end is
// never read.
inline void Prefetch(const void* at, int32_t lines) {
    const char* const start = static_cast<const char*>(at);
    for (int32_t i = 0; i < lines; ++i) {
        __builtin_prefetch(start + 64 * i);
    }
}

// Asks for every line that holds a byte of the span: records in a pool start
// anywhere in a line, so counting lines from the start would miss the last.
inline void PrefetchSpan(const void* start, int32_t bytes) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~uintptr_t{63};
    const uintptr_t end = reinterpret_cast<uintptr_t>(start) + static_cast<uintptr_t>(bytes);
    for (uintptr_t line = first; line < end; line += 64) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}
