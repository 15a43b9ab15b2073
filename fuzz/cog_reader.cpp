// Reads the input as the text of an object file, through a memory buffer as
// the editor and the snapshots do, and drops whatever it made.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ByteBuffer.h"
#include "object/Property.h"
#include "persist/ObjectGraph.h"
#include "persist/XMLObjectStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    const int32_t length = static_cast<int32_t>(size);
    Ref<ByteBuffer> text = ByteBuffer::Allocate(length + 1, false);
    if (length > 0) {
        std::memcpy(text->Data(), data, size);
    }
    text->SetLength(length);
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    if (!stream->OpenBuffer(text, ObjectStream::kRead)) {
        return 0;
    }
    Array<Ref<Object>> objects;
    // Every root object in turn, as an owner reading a stream of roots does.
    while (stream->GetState() == XMLObjectStream::kElement) {
        objects.Append(stream->ReadObject(Property::Empty()));
    }
    // A text may close reference cycles: undo them so the drop frees all.
    stream->GetObjects(objects);
    DropObjects(objects);
    return 0;
}
