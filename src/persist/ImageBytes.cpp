/*
 * Turns raw file bytes into big-endian numbers, changing the caller's value only when enough bytes
 * remain, and brings a whole file into one buffer.
 */
#include "persist/ImageBytes.h"

#include <cstdio>

bool ImageBytes::ReadBig16(uint16_t& value) {
    const uint8_t* p = Take(2);
    if (!p) {
        return false;
    }
    value = Big16(p);
    return true;
}

bool ImageBytes::ReadBig32(uint32_t& value) {
    const uint8_t* p = Take(4);
    if (!p) {
        return false;
    }
    value = Big32(p);
    return true;
}

int32_t ReadImageFile(const char* path, Ref<ByteBuffer>& bytes) {
    bytes = nullptr;
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        return -1;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // The size stays -1 when the first seek fails, so this one test covers both seeks, a failed
    // ftell and a size of kMaxSize or more. The rewind comes last because fread must start at the
    // front.
    if (size < 0 || size >= ByteBuffer::kMaxSize || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -1;
    }
    const int32_t length = static_cast<int32_t>(size);
    if (length > 0) {
        bytes = ByteBuffer::Allocate(length, false);
        const size_t got = std::fread(bytes->Data(), 1, static_cast<size_t>(length), file);
        // A file that shrank under the read is read as far as it goes.
        bytes->SetLength(static_cast<int32_t>(got));
    }
    std::fclose(file);
    return bytes ? bytes->Length() : 0;
}
