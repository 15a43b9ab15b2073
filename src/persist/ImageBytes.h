#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"
#include "core/Ref.h"

// The bytes of an image file in memory, read front to back. Nothing is read
// or skipped past their end: a read that does not fit fails and moves
// nothing, and every length is checked against the bytes left.
class ImageBytes {
public:
    ImageBytes(const uint8_t* data, int32_t length) : at(data), end(data + (data && length > 0 ? length : 0)) {}

    int64_t Left() const { return end - at; }
    bool AtEnd() const { return at == end; }
    const uint8_t* Position() const { return at; }

    // The next n bytes, passed over; null, with nothing passed, when fewer
    // are left.
    const uint8_t* Take(int64_t n) {
        if (n < 0 || n > Left()) {
            return nullptr;
        }
        const uint8_t* taken = at;
        at += n;
        return taken;
    }
    bool Skip(int64_t n) { return Take(n) != nullptr; }

    // Big-endian numbers; false when the bytes have ended.
    bool ReadBig16(uint16_t& value);
    bool ReadBig32(uint32_t& value);

    static uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
    static uint32_t Big32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    static uint32_t Little32(const uint8_t* p) {
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[0];
    }

private:
    const uint8_t* at;
    const uint8_t* end;
};

// Reads a whole image file into a counted buffer, without a word to the log:
// a texture that is not there is the texture loader's to report. The length,
// or -1 when the file cannot be opened or read, or is too large for the
// buffer pool. An empty file gives 0 and no buffer.
int32_t ReadImageFile(const char* path, Ref<ByteBuffer>& bytes);
