#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/ByteBuffer.h"

// A solver's working list set to a length in elements. One that outgrows
// its buffer takes half as much room again, so a scene whose rows creep up
// step by step settles on a buffer instead of moving to a new one every few
// steps. For lists of plain values only, as Array::Resize.
template <class T>
void SetWorkingLength(Array<T>& list, int32_t count) {
    const int32_t bytes = count * static_cast<int32_t>(sizeof(T));
    if (bytes > list.Capacity()) {
        const int64_t roomy = static_cast<int64_t>(bytes) + bytes / 2;
        list.Reserve(static_cast<int32_t>(roomy < ByteBuffer::kMaxSize - 1 ? roomy : ByteBuffer::kMaxSize - 1));
    }
    list.Resize(bytes);
}
