/*
 * Turns objects into text or bytes and back for the round trip tests. The writers gather a
 * stream's output in a string, and the readers wrap such a string in a buffer and read one object
 * from it.
 */
#include "ShapeTesting.h"

#include <cstring>
#include <sstream>

#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"

Ref<ByteBuffer> BufferOf(const std::string& bytes) {
    // The extra byte keeps the allocation above zero for an empty string; SetLength then leaves it
    // out of the data.
    Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes.size()) + 1, true);
    std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    buffer->SetLength(static_cast<int32_t>(bytes.size()));
    return buffer;
}

std::string CogText(Object* object) {
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    stream->WriteObject(object);
    stream->Close();
    // The output is a local, so the stream gives up its pointer to it before the function ends.
    stream->SetOutput(nullptr, 0);
    return out.str();
}

std::string CogTextAgainst(Object* object, Object* prototype) {
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    // Calls Serialise directly, since WriteObject is given no prototype to compare with.
    object->Serialise(stream.Get(), prototype, nullptr);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

std::string JugBytes(Object* object) {
    std::ostringstream out;
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    stream->WriteObject(object);
    stream->Close();
    stream->SetOutput(nullptr, 0);
    return out.str();
}

Ref<Object> ReadCog(const std::string& text) {
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->OpenBuffer(BufferOf(text), ObjectStream::kRead);
    return stream->ReadObject(Property::Empty());
}

Ref<Object> ReadJug(const std::string& bytes) {
    Ref<BinaryObjectStream> stream = new BinaryObjectStream();
    stream->OpenBuffer(BufferOf(bytes), ObjectStream::kRead);
    return stream->ReadObject(Property::Empty());
}
