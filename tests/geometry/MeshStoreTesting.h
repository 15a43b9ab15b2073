/*
 * Writes objects to a string and reads them back, so that a test can take them through a file form
 * without touching the disk. A FileForm value picks the stream class on both sides, XML for kCog
 * and binary for kJug. What WriteObjects returns goes to ReadObjects under the same form, as the
 * form is not worked out from the bytes.
 */
#pragma once

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "geometry/Mesh.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/XMLObjectStream.h"

// Meshes through both object-file forms, in memory.
enum class FileForm { kCog, kJug };

inline const char* FormName(FileForm form) {
    return form == FileForm::kCog ? ".cog" : ".jug";
}

inline Ref<StreamTranslator> MakeTranslator(FileForm form) {
    if (form == FileForm::kCog) {
        return Ref<StreamTranslator>(new XMLObjectStream());
    }
    return Ref<StreamTranslator>(new BinaryObjectStream());
}

inline std::string WriteObjects(FileForm form, std::initializer_list<Object*> roots) {
    std::ostringstream out;
    Ref<StreamTranslator> stream = MakeTranslator(form);
    stream->SetOutput(&out, ObjectStream::kWrite);
    for (Object* root : roots) {
        stream->WriteObject(root);
    }
    stream->Close();
    // Detaches the stream from out, a local that ends with this call. Close comes first, while the
    // stream still has somewhere to write.
    stream->SetOutput(nullptr, 0);
    return out.str();
}

// The bytes in memory as a file is read into it, with a zero after them.
inline Ref<ByteBuffer> FileBytes(const std::string& bytes) {
    // The allocation has room for the zero but SetLength leaves it out: 10 bytes of content give
    // 11 allocated and a length of 10.
    Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes.size()) + 1, false);
    std::memcpy(buffer->Data(), bytes.data(), bytes.size());
    buffer->Data()[bytes.size()] = 0;
    buffer->SetLength(static_cast<int32_t>(bytes.size()));
    return buffer;
}

// Every root object of the bytes, in order.
inline Array<Ref<Object>> ReadObjects(FileForm form, const std::string& bytes) {
    Ref<ByteBuffer> buffer = FileBytes(bytes);
    Array<Ref<Object>> objects;
    if (form == FileForm::kCog) {
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        if (stream->OpenBuffer(buffer, ObjectStream::kRead)) {
            // Goes on while the stream stands at an element, so it relies on ReadObject moving
            // past what it read. If OpenBuffer fails, the array stays empty.
            while (stream->GetState() == XMLObjectStream::kElement) {
                objects.Append(stream->ReadObject(Property::Empty()));
            }
        }
    } else {
        Ref<BinaryObjectStream> stream = new BinaryObjectStream();
        if (stream->OpenBuffer(buffer, ObjectStream::kRead)) {
            while (!stream->AtEnd()) {
                objects.Append(stream->ReadObject(Property::Empty()));
            }
        }
    }
    return objects;
}
