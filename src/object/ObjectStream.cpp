/*
 * Holds the parts of reading and writing objects that do not depend on the file form, built on the
 * typed reads and writes a translator supplies. Counts and values from the input are checked
 * before they size or fill the caller's storage, and a refused one leaves that storage empty or as
 * it was. A static count of open reads and a short static list of functions, shared by all
 * streams, let work wait until the outermost read closes.
 */
#include "object/ObjectStream.h"

#include <cmath>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "object/PropertyInfo.h"

void ObjectStream::AtReadEnd(void (*finish)()) {
    // Queuing a function twice has no effect. With 8 different ones waiting, a ninth is logged and
    // not queued.
    for (int32_t i = 0; i < readEndCount; ++i) {
        if (readEnds[i] == finish) {
            return;
        }
    }
    if (readEndCount == kMaxReadEnds) {
        Log() << "**ERR** " << "ObjectStream::AtReadEnd more than " << kMaxReadEnds << " kinds of work queued"
              << EndLine;
        return;
    }
    readEnds[readEndCount++] = finish;
}

ObjectStream::ReadScope::~ReadScope() {
    if (--openReads > 0) {
        return;
    }
    // What the work does it does outside any read; work it queues in turn
    // runs too.
    while (readEndCount > 0) {
        // Taken off the list before the call, so the function may queue itself again. The last one
        // queued runs first.
        void (*finish)() = readEnds[--readEndCount];
        finish();
    }
}

void ObjectStream::ReadStringArray(Array<String>& values) {
    int32_t count = ReadInteger();
    // A count the buffer pool cannot hold is damaged data: nothing is stored.
    if (count < 0 || static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(String)) >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "ObjectStream::ReadStringArray count " << count << " is out of range" << EndLine;
        count = 0;
    }
    // Runs for a refused count too, so the array ends up empty instead of keeping its old strings.
    values.SetCount(count);
    Read(values.Data(), count, static_cast<int32_t>(sizeof(String)));
}

void ObjectStream::WriteRotation(const String& name, const Quaternion& value, bool force) {
    const bool zeroAxis = value.x == 0.0f && value.y == 0.0f && value.z == 0.0f;
    // A w of -1 is still written, although it stands for the same rotation as 1.
    if (!force && zeroAxis && (value.w == 1.0f || value.w == 0.0f)) {
        return;
    }
    WriteQuaternion(name, value, force);
}

void ObjectStream::Write(const String& name, const Array<Property>& values) {
    WritePropertyArray(name, values.Data(), values.Count(), static_cast<int32_t>(sizeof(Property)));
}

String ObjectStream::PropertyPathText(const Property& handle) {
    const PropertyInfo* info = handle.info;
    if (!info) {
        return String();
    }
    String text = info->name;
    const PropertyInfo* owner = info->owner;
    // Element 2 of an array whose element description is named "Points" gives "Points[2]".
    if (owner && owner->IsArray() && owner->Element() == info) {
        text.AppendChar('[');
        text.Append(String::FromDecimal(handle.ElementIndex()));
        text.AppendChar(']');
    }
    return text;
}

bool ObjectStream::TakeListCount(int32_t& count, int32_t limit, const char* operation) {
    count = ReadInteger();
    // The answer concerns the last ReadInteger, so it has to be asked before another integer is
    // read. A plain 0 is taken quietly as an empty list.
    if (!ReadCountOfList()) {
        if (count != 0) {
            Log() << "**ERR** " << operation << " a single integer " << count << " where a list belongs" << EndLine;
        }
        count = 0;
        return false;
    }
    if (count < 0 || count > limit) {
        Log() << "**ERR** " << operation << " count out of range: " << count << EndLine;
        count = 0;
        PassCountedElement();
        return false;
    }
    return true;
}

bool ObjectStream::TakeHeldListCount(int32_t& count, int32_t limit, const char* operation) {
    if (!TakeListCount(count, limit, operation)) {
        return false;
    }
    // With the default InputLeft of 2147483647 this test never refuses a count.
    if (count > InputLeft()) {
        Log() << "**ERR** " << operation << " count " << count << " is more than the input left holds" << EndLine;
        count = 0;
        SkipElement();
        return false;
    }
    return true;
}

bool ObjectStream::ReadFiniteReals(float* destination, int32_t count, int32_t stride, int32_t components,
                                   const char* operation) {
    Array<float> read;
    read.SetCount(count * components);
    if (read.Count() != count * components) {
        SkipElement();
        return false;
    }
    Read(read.Data(), count, components * static_cast<int32_t>(sizeof(float)), components);
    if (!AllFinite(read.Data(), read.Count())) {
        Log() << "**ERR** " << operation << " skipping an element whose values are not all finite" << EndLine;
        // Read has already passed the element, so skipping here would lose the one after it.
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The stride is in bytes: with a stride of 20, record 2 starts 40 bytes in.
        float* record = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(destination) + i * stride);
        for (int32_t k = 0; k < components; ++k) {
            record[k] = read[i * components + k];
        }
    }
    return true;
}

bool ObjectStream::AllFinite(const float* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

bool ObjectStream::AllZero(const float* values, int32_t n) {
    // -0.0 counts as zero, NaN does not, and n of 0 gives true.
    for (int32_t i = 0; i < n; ++i) {
        if (values[i] != 0.0f) {
            return false;
        }
    }
    return true;
}
