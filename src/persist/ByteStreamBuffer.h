#pragma once

#include <cstdint>
#include <streambuf>

#include "core/ByteBuffer.h"
#include "core/Ref.h"

// A stream buffer that collects everything written through it in a
// ByteBuffer, so that an ordinary output stream writes an object file to
// memory; StreamTranslator::OpenBuffer reads it back. There is no put area: every
// byte arrives through overflow or the bulk put.
//
// Seeking only moves the end: a seek to a position makes that the length
// (bytes past it stay in the buffer), so a writer that goes back to patch a
// few bytes and returns to the old end finds the bytes in between unchanged.
// The owner empties it for reuse by setting the data's length to 0.
class ByteStreamBuffer : public std::streambuf {
public:
    ByteStreamBuffer() = default;
    ByteStreamBuffer(const ByteStreamBuffer&) = delete;
    ByteStreamBuffer& operator=(const ByteStreamBuffer&) = delete;
    ~ByteStreamBuffer() override;

    // The collected bytes, from 0 to the data's length; null before the first.
    ByteBuffer* Data() const { return data; }
    int32_t Length() const { return data ? data->Length() : 0; }

    // Moves the content into a new buffer of capacity n; false (nothing
    // changed) when the pool cannot give one.
    bool Reserve(int32_t n);
    // Puts a 0 byte just past the content, which keeps its length.
    void Terminate();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize n) override;
    // Answers the length; nothing moves.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    // Grows the capacity to at least n bytes.
    bool Ensure(int64_t n);

    Ref<ByteBuffer> data;
};
