#pragma once

// What the object-file fuzz targets share: which form the bytes are in, a
// reading stream on them and the lines a read logged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/Ref.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"

// Text when the first character that is not white space is '<', after the
// UTF-8 byte order mark a text editor may put first.
inline bool IsText(const uint8_t* data, size_t size) {
    const size_t start = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    for (size_t i = start; i < size; ++i) {
        const uint8_t c = data[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c == '<';
        }
    }
    return true;
}

// A stream on the bytes; none when the form refuses them.
inline Ref<StreamTranslator> OpenStream(const uint8_t* data, size_t size, bool text) {
    Ref<StreamTranslator> stream;
    Ref<ByteBuffer> bytes;
    if (text) {
        const int32_t length = static_cast<int32_t>(size);
        bytes = ByteBuffer::Allocate(length + 1, false);
        if (length > 0) {
            std::memcpy(bytes->Data(), data, size);
        }
        bytes->SetLength(length);
        stream = new XMLObjectStream();
    } else {
        // The fuzzer's own bytes: a read past them is a read past the buffer.
        bytes = ByteBuffer::Wrap(data, static_cast<int32_t>(size));
        stream = new BinaryObjectStream();
    }
    if (!stream->OpenBuffer(bytes, ObjectStream::kRead)) {
        return Ref<StreamTranslator>();
    }
    return stream;
}

// The root read as a resource load reads it (loading depth raised), then
// every object the stream made, appended after it.
inline void ReadAsLoad(StreamTranslator& stream, Array<Ref<Object>>& objects) {
    ++LoadingDepth;
    objects.Append(stream.ReadObject(Property::Empty()));
    --LoadingDepth;
    stream.GetObjects(objects);
}

// The bytes opened in the form they look like and read as a load reads
// them; the stream is returned so that it outlives what it made, none when
// the form refuses the bytes.
inline Ref<StreamTranslator> ReadBytesAsLoad(const uint8_t* data, size_t size, Array<Ref<Object>>& objects) {
    Ref<StreamTranslator> stream = OpenStream(data, size, IsText(data, size));
    if (stream) {
        ReadAsLoad(*stream, objects);
    }
    return stream;
}

// The log's lines from the ring's position on (the ring keeps its last
// bytes only), each line's end a line feed.
inline std::string LogFrom(int32_t position) {
    const TextRing& ring = Log().Ring();
    std::string lines;
    for (int32_t p = position; p != ring.writePosition; p = (p + 1) % ring.size) {
        const char c = ring.buffer[p];
        if (c != '\r') {
            lines += c == 0 ? '\n' : c;
        }
    }
    return lines;
}
