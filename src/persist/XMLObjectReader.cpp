// Reading objects from object file text: new objects by class name, copies
// of library items and of prototype values, snapshots of live objects and
// references by id. References to ids not bound yet and connections wait
// until the end of the text.
#include <cstring>
#include <string>

#include "core/Console.h"
#include "object/Connection.h"
#include "persist/XMLObjectStream.h"

namespace {

bool IsSingleObjectHandle(const Property& handle) {
    return handle.info && PropertyType::IsSingleObject(handle.info->type);
}

}  // namespace

Ref<Object> XMLObjectStream::ReadObject(const Property& handle) {
    ObjectRead reading(*this);
    if (!fileRootAhead || !handle.IsEmpty()) {
        return reading.Gave(ReadObjectAtCursor(handle));
    }
    fileRootAhead = false;
    PassTextBeforeElements();
    PassRootsWithoutElements("XMLObjectStream::ReadObject");
    const Ref<Object> root = ReadObjectAtCursor(handle);
    if (state != kEndOfStream) {
        // The references and connections waiting for the end of the text
        // are settled there.
        PassWhatFollowsRoot("XMLObjectStream::ReadObject");
        ResolveDeferred();
    }
    return reading.Gave(root);
}

Ref<Object> XMLObjectStream::ReadObjectAtCursor(const Property& handle) {
    PassTextBeforeElements();
    while (state == kAttribute) {
        const Token attribute = ScanToken();
        if (attribute.Is("ref")) {
            Ref<Object> result = LookupOrDefer(ReadNumber(), handle);
            Advance();
            return result;
        }
        if (attribute.Is("length")) {
            countAt = scan;
            const int32_t length = ReadNumber();
            const int32_t n = RecordsRoom(length);
            PassTextBeforeElements();
            int32_t read = 0;
            if (handle.IsEmpty()) {
                Log() << "**ERR** " << "XMLObjectStream::ReadObject Unable to read list into NULL property"
                      << EndLine;
                while (state == kElement) {
                    ReadObjectElement(Property::Empty());
                }
            } else {
                handle.Resize(n);
                for (; state == kElement; ++read) {
                    ReadObjectElement(handle.Child(read));
                }
                // Every record the body holds is read, and none is made
                // from the length alone: blank records took the place of a
                // course's holes.
                if (read < n) {
                    handle.Resize(read);
                }
                CheckRecords("ReadObject", length, read);
            }
            Advance();
            return nullptr;
        }
        if (attribute.Is("id")) {
            const int32_t n = ReadNumber();
            Ref<Object> result = IsSingleObjectHandle(handle) ? handle.GetObject() : nullptr;
            if (result) {
                Bind(n, result);
            }
            Advance();
            return result;
        }
        ScanToken();
    }
    Ref<Object> result = ReadObjectElement(handle);
    if (TooDeep()) {
        // Nothing of a refused file is kept or connected.
        forwardReferences.Clear();
        pendingConnections.Clear();
        return nullptr;
    }
    if (!handle.IsEmpty()) {
        Advance();
    }
    if (state == kEndOfStream) {
        ResolveDeferred();
    }
    return result;
}

void XMLObjectStream::StopReading() {
    scan = reinterpret_cast<char*>(buffer->Data()) + buffer->Length();
    state = kEndOfStream;
}

Ref<Object> XMLObjectStream::ReadCopy(const Property& handle) {
    if (state == kAttribute && std::strncmp(scan, "doc", 3) == 0) {
        ScanToken();
        return CopyOfLibraryItem(ReadToken());
    }
    return CopyOfHeldObject(handle);
}

Ref<Object> XMLObjectStream::ReadSnapshot(const Property& handle) {
    int32_t id = -1;
    int32_t sourceId = -1;
    while (state == kAttribute) {
        const Token attribute = ScanToken();
        if (attribute.Is("id")) {
            // The first id bound to an object counts.
            const int32_t n = ReadNumber();
            if (id < 0 || !TableObject(id)) {
                id = n;
            }
        } else if (attribute.Is("src")) {
            const int32_t m = ReadNumber();
            if (m >= 0) {
                sourceId = m;
            }
        } else {
            ScanToken();
        }
        SkipWhite();
    }
    Level level(*this);
    if (!level.Enter("XMLObjectStream::ReadObject")) {
        StopReading();
        return nullptr;
    }
    Ref<Object> result = BeginSnapshot(id, sourceId, handle, "XMLObjectStream");
    if (!result) {
        SkipElement();
        return nullptr;
    }
    result->Serialise(this, nullptr, nullptr);
    Advance();
    return TooDeep() ? nullptr : result;
}

Ref<Object> XMLObjectStream::ReadObjectElement(const Property& handle) {
    if (state != kElement) {
        return nullptr;
    }
    const Token name = ScanToken();
    if (name.Is("Ref")) {
        ScanToken();
        Ref<Object> result = LookupOrDefer(ReadNumber(), handle);
        Advance();
        return result;
    }
    if (name.Is("Snapshot")) {
        return ReadSnapshot(handle);
    }
    // Every element below is an object with elements of its own, one level
    // deeper; "Null" stands for none.
    Level level(*this);
    if (!name.Is("Null") && !level.Enter("XMLObjectStream::ReadObject")) {
        StopReading();
        return nullptr;
    }
    const bool readInto = handle.HasFlag(PropertyFlag::kReadInto);
    Ref<Object> result;
    if (name.Is("Copy")) {
        result = ReadCopy(handle);
    } else if (readInto) {
        result = handle.GetObject();
    } else {
        result = Class::CreateByName(String::WrapData(name.text, name.length));
    }
    if (!result) {
        if (!name.Is("Null")) {
            Log() << "**ERR** " << "Unable to create an Object of type " << String::WrapData(name.text, name.length) << EndLine;
        } else if (!handle.IsEmpty()) {
            handle.SetObject(nullptr);
        }
        SkipElement();
        return nullptr;
    }
    while (state == kAttribute) {
        const Token attribute = ScanToken();
        if (attribute.Is("id")) {
            // An object read in place is never held by the table.
            Bind(ReadNumber(), readInto ? nullptr : result.Get());
        } else if (state == kValue) {
            // A word without a value has none to pass: the token after it
            // is the next attribute's name, or the object's first element.
            ScanToken();
        }
    }
    result->Serialise(this, nullptr, nullptr);
    if (TooDeep()) {
        return nullptr;
    }
    Advance();
    if (!handle.IsEmpty()) {
        handle.SetObject(result);
    }
    return result;
}

void XMLObjectStream::BindObject(Object* object, bool nameRead) {
    if (!nameRead) {
        // The root: what the read cannot take is told, so that the text is
        // counted as read in part, never as read whole.
        PassTextBeforeElements();
        PassRootsWithoutElements("XMLObjectStream::BindObject");
        if (state != kElement || ScanToken().length == 0) {
            Log() << "**ERR** " << "XMLObjectStream::BindObject found no root element"
                  << (path.IsEmpty() ? String() : " in " + path) << EndLine;
            return;
        }
    }
    while (state == kAttribute) {
        SkipWhite();
        if (*scan == '>' || *scan == '/' || *scan == 0) {
            Advance();
            break;
        }
        const char* start = scan;
        PassAttributeName();
        if (*scan != '=') {
            continue;
        }
        if (scan - start == 2 && start[0] == 'i' && start[1] == 'd') {
            // The number alone: read as a value is, an id that ends its
            // element ("<N id="0"/>", or an end tag right after the ">")
            // passed that end too, and the element after it was read as
            // this one's content, without a word.
            if (*scan) {
                ++scan;
            }
            Bind(ReadNumber(), object);
        } else {
            ReadString();
        }
    }
}

void XMLObjectStream::EndRoot() {
    PassWhatFollowsRoot("XMLObjectStream::ReadInto");
}

void XMLObjectStream::PassWhatFollowsRoot(const char* operation) {
    if (state == kEndOfStream) {
        return;
    }
    // At an element the scanner stands past its "<".
    const int64_t offset = scan - reinterpret_cast<const char*>(buffer->Data()) - (state == kElement ? 1 : 0);
    Log() << "**ERR** " << operation << " passing what follows the root element, at offset " << offset
          << (path.IsEmpty() ? String() : " of " + path) << EndLine;
    StopReading();
}

void XMLObjectStream::Read(Array<Ref<Object>>& objects) {
    const int32_t length = ReadListAttributes();
    const int32_t count = RecordsRoom(length);
    if (objects.Capacity() < (objects.Count() + count) * static_cast<int32_t>(sizeof(Ref<Object>))) {
        objects.Reserve((objects.Count() + count) * static_cast<int32_t>(sizeof(Ref<Object>)));
    }
    PassTextBeforeElements();
    int32_t read = 0;
    for (; state == kElement; ++read) {
        objects.Append(ReadObjectElement(Property::Empty()));
    }
    CheckRecords("Read", length, read);
    Advance();
}

int32_t XMLObjectStream::RecordsRoom(int32_t length) const {
    // Each record is an element of its own, so no more of them than bytes
    // are left can follow.
    const int64_t left = reinterpret_cast<const char*>(buffer->Data()) + buffer->Length() - scan;
    return length < 0 || length > left ? 0 : length;
}

void XMLObjectStream::CheckRecords(const char* operation, int32_t length, int32_t read) {
    if (length < 0) {
        LogCount(operation, "list length", "is out of range; its " + std::to_string(read) + " records are read");
    } else if (length != read) {
        LogCount(operation, "list length",
                 (length > read ? "is more than the " : "is less than the ") + std::to_string(read) +
                     " records its body holds");
    }
}

void XMLObjectStream::Read(Array<Property>& values) {
    const int32_t length = ReadListAttributes();
    const int32_t count = CheckedCount(length, static_cast<int32_t>(sizeof(Property)), "Read");
    if (length < 0) {
        PassListBody();
    }
    // Items past the end of the body would all be empty texts.
    for (int32_t i = 0; i < count && !EndsItems(); ++i) {
        const String item = ReadListItem();
        const std::string text(item.IsEmpty() ? "" : item.Text(), static_cast<size_t>(item.Length()));
        values.Append(ResolvePropertyPath(text.c_str()));
    }
    EndValue("Read", "values", count);
}

void XMLObjectStream::ReadConnection() {
    PendingConnection pending = {nullptr, nullptr};
    while (state == kAttribute) {
        const Token name = ScanToken();
        const Token value = ScanToken();
        if (name.Is("src")) {
            pending.source = value.length ? value.text : nullptr;
        } else if (name.Is("dest")) {
            pending.target = value.length ? value.text : nullptr;
        }
    }
    pendingConnections.Append(pending);
    PassTextBeforeElements();
    while (state == kElement) {
        connectionObjects.Append(ReadObjectElement(Property::Empty()));
    }
    Advance();
}

Property XMLObjectStream::ResolvePropertyPath(const char* text) {
    if (!text) {
        return Property();
    }
    const char* path = text;
    const int32_t id = PropertyTextId(text, path);
    return ResolveObjectPath(id, path, text);
}
