/*
 * Stream output lands at the end of the content: overflow adds one byte and xsputn a run, each
 * asking Ensure for room first. Ensure looks at the capacity and leaves growth to Reserve, which
 * moves the content to a new buffer. The content's length is the write position they all share, so
 * seekpos redirects the next write by setting it.
 */
#include "persist/ByteStreamBuffer.h"

#include <cstring>

#include "core/Console.h"

ByteStreamBuffer::~ByteStreamBuffer() = default;

bool ByteStreamBuffer::Reserve(int32_t n) {
    if (n <= 0 || n >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "ByteStreamBuffer::Reserve " << n << " bytes is out of range" << EndLine;
        return false;
    }
    ByteBuffer* fresh = ByteBuffer::Allocate(n, false);
    if (!fresh) {
        return false;
    }
    const int32_t length = Length();
    if (length > 0) {
        // Reserving less than the content cuts it: 100 bytes moved to a capacity of 40 keep the
        // first 40.
        std::memcpy(fresh->Data(), data->Data(), static_cast<size_t>(length < n ? length : n));
    }
    fresh->SetLength(length < n ? length : n);
    data = fresh;
    return true;
}

bool ByteStreamBuffer::Ensure(int64_t n) {
    if (n <= 0 || (data && data->Capacity() >= n)) {
        return true;
    }
    return n < ByteBuffer::kMaxSize && Reserve(static_cast<int32_t>(n));
}

void ByteStreamBuffer::Terminate() {
    const int32_t length = Length();
    if (!Ensure(static_cast<int64_t>(length) + 1)) {
        return;
    }
    data->Data()[length] = 0;
}

ByteStreamBuffer::int_type ByteStreamBuffer::overflow(int_type c) {
    // eof brings no byte to store, and returning it would mean failure, hence not_eof.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const int32_t length = Length();
    if (!Ensure(static_cast<int64_t>(length) + 1)) {
        return traits_type::eof();
    }
    data->Data()[length] = static_cast<uint8_t>(traits_type::to_char_type(c));
    data->SetLength(length + 1);
    return 1;
}

std::streamsize ByteStreamBuffer::xsputn(const char* bytes, std::streamsize n) {
    if (n <= 0) {
        return 0;
    }
    const int32_t length = Length();
    if (!Ensure(static_cast<int64_t>(length) + n)) {
        return 0;
    }
    std::memcpy(data->Data() + length, bytes, static_cast<size_t>(n));
    data->SetLength(length + static_cast<int32_t>(n));
    return n;
}

ByteStreamBuffer::pos_type ByteStreamBuffer::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) {
    // tellp asks for offset 0 from the current position, which here is the end.
    return pos_type(Length());
}

ByteStreamBuffer::pos_type ByteStreamBuffer::seekpos(pos_type position, std::ios_base::openmode) {
    const off_type p = position;
    if (p < 0 || !Ensure(p)) {
        return pos_type(off_type(-1));
    }
    // Only a seek to 0 can arrive here without a buffer.
    if (data) {
        data->SetLength(static_cast<int32_t>(p));
    }
    return position;
}
