#pragma once

#include <cstdint>

// Asks for the cache lines of a record the walk will reach a few steps on.
// The solver's walks go from list to record to record (constraints, their
// ends, their bodies) in an order no hardware prefetcher can follow; asking
// ahead overlaps the waits. A hint only: it changes no value, and an
// address past the record's end is never read.
inline void Prefetch(const void* at, int32_t lines) {
    const char* const start = static_cast<const char*>(at);
    for (int32_t i = 0; i < lines; ++i) {
        __builtin_prefetch(start + 64 * i);
    }
}
