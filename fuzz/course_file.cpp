// Reads the input as a course file, in the text form when it begins as text
// and the binary form otherwise, as the course scan reads one; then reads the
// same bytes into that course as the saved game merges its progress.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ByteBuffer.h"
#include "game/WobbleCourse.h"
#include "object/Property.h"
#include "persist/BinaryObjectStream.h"
#include "persist/ObjectGraph.h"
#include "persist/XMLObjectStream.h"

namespace {

bool IsText(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c == '<';
        }
    }
    return true;
}

// A stream on the bytes; none when the form refuses them.
Ref<StreamTranslator> OpenStream(const uint8_t* data, size_t size, bool text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= static_cast<size_t>(ByteBuffer::kMaxSize) - 1) {
        return 0;
    }
    const bool text = IsText(data, size);
    const Ref<StreamTranslator> scan = OpenStream(data, size, text);
    if (!scan) {
        return 0;
    }
    Array<Ref<Object>> objects;
    ++LoadingDepth;
    objects.Append(scan->ReadObject(Property::Empty()));
    --LoadingDepth;
    scan->GetObjects(objects);

    WobbleCourse* course = ObjectCast<WobbleCourse>(objects[0].Get());
    if (course) {
        course->SetFileName(String::Wrap("Fuzzed"));
        course->SetReadOnly(1);
        const Ref<StreamTranslator> saved = OpenStream(data, size, text);
        if (saved) {
            saved->ReadInto(course);
            saved->GetObjects(objects);
        }
        course->UpdateTotals();
        course->StarsToUnlock();
    }
    // A file may close reference cycles: undo them so the drop frees all.
    UnlinkObjects(objects);
    return 0;
}
