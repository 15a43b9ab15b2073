// Decodes the input as a PSD file, straight from the fuzzer's own bytes, so
// a read past them is a read past the buffer.
#include <cstddef>
#include <cstdint>

#include "core/ByteBuffer.h"
#include "persist/PsdImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize)) {
        return 0;
    }
    PsdImage image;
    image.Decode(data, static_cast<int32_t>(size));
    return 0;
}
