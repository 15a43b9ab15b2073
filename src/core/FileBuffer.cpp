#include "core/FileBuffer.h"

#include <cstdio>

#include "core/Console.h"

FileBuffer::~FileBuffer() {
    if (buffer) {
        buffer->Release();
    }
}

int32_t FileBuffer::Load(const char* path, int32_t n) {
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        Log() << "**ERR** " << "FileBuffer:: Unable to access file " << (path ? path : "") << EndLine;
        return -1;
    }
    if (n == 0) {
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            size = std::ftell(file);
        }
        std::fseek(file, 0, SEEK_SET);
        if (size < 0 || size >= ByteBuffer::kMaxSize) {
            Log() << "**ERR** " << "FileBuffer:: Unable to access file " << path << EndLine;
            std::fclose(file);
            return -1;
        }
        n = static_cast<int32_t>(size);
        if (n == 0) {
            std::fclose(file);
            return 0;
        }
    }
    if (n < 0 || n >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "FileBuffer:: Unable to access file " << path << EndLine;
        std::fclose(file);
        return -1;
    }
    if (!buffer || buffer->Capacity() <= n) {
        ByteBuffer* fresh = ByteBuffer::Allocate(n + 1, false);
        fresh->AddRef();
        if (buffer) {
            buffer->Release();
        }
        buffer = fresh;
    }
    const size_t got = std::fread(buffer->Data(), 1, static_cast<size_t>(n), file);
    if (got < static_cast<size_t>(n)) {
        // Report what is really there: stale bytes behind a short read would
        // pass for file contents.
        Log() << "**ERR** " << "FileBuffer:: Error reading file " << path << EndLine;
        n = static_cast<int32_t>(got);
    }
    buffer->SetLength(n);
    buffer->Data()[n] = 0;
    std::fclose(file);
    return n;
}
