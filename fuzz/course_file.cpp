// Reads the input as a course file, in the text form when it begins as text
// and the binary form otherwise, as the course scan reads one; then reads the
// same bytes into that course as the saved game merges its progress.
#include <cstddef>
#include <cstdint>

#include "FuzzStreams.h"
#include "game/WobbleCourse.h"
#include "object/Property.h"
#include "persist/ObjectGraph.h"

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
    ReadAsLoad(*scan, objects);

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
    DropObjects(objects);
    return 0;
}
