#pragma once

#include <cstdint>

#include "core/ByteBuffer.h"

// A whole file read into one pooled buffer and NUL-terminated, so a text file
// can be read as one C string.
class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    // Reads n bytes of the file (0: the whole file). Returns the bytes the
    // buffer now holds, 0 for an empty file, -1 when the file cannot be
    // opened. A short read keeps what was read and reports its size.
    int32_t Load(const char* path, int32_t n = 0);

    const uint8_t* Data() const { return buffer ? buffer->Data() : nullptr; }
    const char* Text() const { return buffer ? reinterpret_cast<const char*>(buffer->Data()) : ""; }
    int32_t Length() const { return buffer ? buffer->Length() : 0; }
    ByteBuffer* GetBuffer() const { return buffer; }

private:
    ByteBuffer* buffer = nullptr;
};
