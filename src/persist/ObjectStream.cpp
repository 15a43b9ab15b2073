/*
 * Holds what object streams share whatever the file syntax: opening and closing, the position, the
 * nesting limit and the object table. Reading runs over a memory buffer through a cursor; a file
 * is loaded whole first. Writing goes to a lent output or to a replacing file made by Open, which
 * takes its direction from the mode set beforehand. Write failures gather in fileFailed and the
 * output's state, and Close decides from both whether the old file is replaced.
 */
#include "persist/ObjectStream.h"

#include <ostream>

#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/FileBuffer.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/ReplacingFile.h"

ObjectStream::~ObjectStream() {
    // An unfinished file is dropped: the old one stays as it was.
    delete file;
}

void ObjectStream::ReadStringArray(Array<String>& values) {
    int32_t count = ReadInteger();
    // A count the buffer pool cannot hold is damaged data: nothing is stored.
    if (count < 0 || static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(String)) >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "ObjectStream::ReadStringArray count " << count << " is out of range" << EndLine;
        count = 0;
    }
    // The raw read fills strings that already exist, so the array is sized first; a refused count
    // leaves it empty.
    values.SetCount(count);
    Read(values.Data(), count, static_cast<int32_t>(sizeof(String)));
}

void ObjectStream::WriteRotation(const String& name, const Quaternion& value) {
    const bool zeroAxis = value.x == 0.0f && value.y == 0.0f && value.z == 0.0f;
    // The comparison is exact: with a zero axis, a w of -1 or 0.999 is still written.
    if (zeroAxis && (value.w == 1.0f || value.w == 0.0f)) {
        return;
    }
    WriteQuaternion(name, value);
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
    // Elements of an array share one description, so the index comes from the handle: element 2
    // adds "[2]" to the name.
    if (owner && owner->IsArray() && owner->Element() == info) {
        text.AppendChar('[');
        text.Append(String::FromDecimal(handle.ElementIndex()));
        text.AppendChar(']');
    }
    return text;
}

void ObjectStream::SetOutput(std::ostream* stream, uint32_t newMode) {
    mode = newMode;
    output = stream;
}

bool ObjectStream::OpenBuffer(ByteBuffer* data, uint32_t newMode) {
    depth = 0;
    tooDeep = false;
    buffer = data;
    mode = newMode;
    cursor = data ? data->Data() : nullptr;
    return cursor != nullptr;
}

bool ObjectStream::Open(const String& filePath) {
    if (mode & kWrite) {
        delete file;
        file = new ReplacingFile;
        if (!file->Open(filePath)) {
            Log() << "**ERR** " << "ObjectStream::Open: Unable to create file " << filePath << EndLine;
            delete file;
            file = nullptr;
            return false;
        }
        output = &file->Stream();
        return true;
    }
    FileBuffer whole;
    if (whole.Load(NativePath(filePath).c_str()) <= 0) {
        return false;
    }
    return OpenBuffer(whole.GetBuffer(), kRead);
}

bool ObjectStream::CopyFrom(ObjectStream* source) {
    if (!source) {
        return false;
    }
    ++LoadingDepth;
    const Ref<Object> object = source->ReadObject(Property::Empty());
    --LoadingDepth;
    if (!object) {
        return false;
    }
    WriteObject(object);
    Close();
    return !WriteFailed();
}

void ObjectStream::Close() {
    if (output && output->good()) {
        // Buffered bytes may fail only when flushed, so this precedes the test that picks Abandon
        // or Commit.
        output->flush();
    }
    if (!file || !file->IsOpen()) {
        return;
    }
    // A refused tree leaves a file no reader may take: the old one stays.
    if (fileFailed || (output && !output->good())) {
        file->Abandon();
        fileFailed = true;
    } else if (!file->Commit()) {
        fileFailed = true;
    }
    if (fileFailed) {
        Log() << "**ERR** " << "ObjectStream::Close: Unable to write file " << file->TargetPath() << EndLine;
    }
}

bool ObjectStream::Level::Enter(const char* operation) {
    // The entry made at depth kMaxDepth - 1 is the last to succeed. Once tooDeep is set, shallower
    // entries are refused as well.
    if (stream.tooDeep || stream.depth >= kMaxDepth) {
        stream.RefuseDepth(operation);
        return false;
    }
    ++stream.depth;
    entered = true;
    return true;
}

void ObjectStream::RefuseDepth(const char* operation) {
    if (!tooDeep && !probing) {
        Log() << "**ERR** " << operation << " Objects nested deeper than " << kMaxDepth << " levels"
              << (path.IsEmpty() ? String() : " in " + path) << EndLine;
    }
    tooDeep = true;
}

// Rehearses the write on a probe stream that starts from the same mode, prefix and depth, so
// excess nesting shows without touching this stream's output. A stream that is itself a probe
// passes at once, which keeps probes from nesting.
bool ObjectStream::FitsReaders(Object* root, const char* operation) {
    if (probing) {
        return true;
    }
    const Ref<ObjectStream> probe = NewProbe();
    if (!probe) {
        return true;
    }
    probe->probing = true;
    probe->mode = mode;
    probe->prefix = prefix;
    probe->depth = depth;
    // A copy keeps ids given out in the rehearsal from reaching the real table.
    probe->objects = objects ? objects->Copy() : new ObjectTable;
    probe->WriteObject(root);
    if (!probe->tooDeep) {
        return true;
    }
    Log() << "**ERR** " << operation << " Objects nested deeper than " << kMaxDepth
          << " levels: nothing written" << (path.IsEmpty() ? String() : " to " + path) << EndLine;
    // Close then abandons the file, and WriteFailed reports the loss for a lent output too.
    fileFailed = true;
    return false;
}

bool ObjectStream::WriteFailed() const {
    return fileFailed || (output && !output->good());
}

void ObjectStream::Seek(int64_t position) {
    if (!buffer) {
        return;
    }
    // Offsets come from files: one outside the data must not lead a reader
    // past it.
    const int64_t length = buffer->Length();
    // With 100 bytes, -5 goes to 0 and 250 to 100, one past the last byte.
    cursor = buffer->Data() + (position < 0 ? 0 : position > length ? length : position);
}

void ObjectStream::GetObjectTable(Ref<ObjectTable>& handle) {
    if (!objects) {
        objects = new ObjectTable;
    }
    handle = objects;
}

void ObjectStream::SetObjectTable(ObjectTable* table) {
    objects = table;
}

int64_t ObjectStream::Tell() const {
    if (output) {
        return output->fail() ? -1 : static_cast<int64_t>(output->tellp());
    }
    return buffer && cursor ? cursor - buffer->Data() : 0;
}

bool ObjectStream::AllZero(const float* values, int32_t n) {
    // Negative zero counts as 0, NaN does not, and n of 0 gives true.
    for (int32_t i = 0; i < n; ++i) {
        if (values[i] != 0.0f) {
            return false;
        }
    }
    return true;
}
