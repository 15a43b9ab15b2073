/*
 * Writes an object tree to a string through the caller's stream, and copies a file's bytes into a
 * fresh buffer.
 */
#include "ObjectFiles.h"

#include <cstring>
#include <sstream>

#include "persist/StreamTranslator.h"

std::string WriteObjectFile(StreamTranslator* stream, Object* root) {
    std::ostringstream out;
    stream->SetOutput(&out, ObjectStream::kWrite);
    stream->WriteObject(root);
    stream->Close();
    // The stream outlives out, so it must not keep a pointer to it.
    stream->SetOutput(nullptr, 0);
    return out.str();
}

Ref<ByteBuffer> FileInBuffer(const std::string& bytes) {
    Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes.size()) + 1, false);
    std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    buffer->SetLength(static_cast<int32_t>(bytes.size()));
    return buffer;
}
