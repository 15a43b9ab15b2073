// Reads the input as a binary object file, through a memory buffer as the
// hole snapshots do, and drops whatever it made.
#include <cstddef>
#include <cstdint>

#include "core/ByteBuffer.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/ObjectGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize)) {
        return 0;
    }
    // The fuzzer's own bytes, not a copy in a larger pooled block: a read
    // past them is a read past the buffer. The stream and everything it
    // made are gone before they are.
    Ref<ByteBuffer> bytes = ByteBuffer::Wrap(data, static_cast<int32_t>(size));
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    if (!stream->OpenBuffer(bytes, ObjectStream::kRead)) {
        return 0;
    }
    Array<Ref<Object>> objects;
    // Every root object in turn, as an owner reading a stream of roots does.
    while (!stream->AtEnd()) {
        objects.Append(stream->ReadObject(Property::Empty()));
    }
    // A file may close reference cycles: undo them so the drop frees all.
    stream->GetObjects(objects);
    DropObjects(objects);
    return 0;
}
