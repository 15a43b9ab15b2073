/*
 * Keeps a stream's objects in a list numbered by position, with a pointer index for the way back
 * from object to id. The index is filled lazily: Find first adds the entries appended since the
 * last search. Whatever changes an entry the index already covers must discard it first, as Bind
 * and Clear do. Reads with an id out of range give null or offset 0.
 */
#include "persist/ObjectTable.h"

#include "core/Console.h"
#include "object/Object.h"

ObjectTable::ObjectTable() = default;

ObjectTable::~ObjectTable() = default;

Object* ObjectTable::GetObject(int32_t id) const {
    return id >= 0 && id < entries.Count() ? entries[id].object.Get() : nullptr;
}

int64_t ObjectTable::GetOffset(int32_t id) const {
    return id >= 0 && id < entries.Count() ? entries[id].offset : 0;
}

void ObjectTable::SetOffset(int32_t id, int64_t offset) {
    if (id >= 0 && id < entries.Count()) {
        entries[id].offset = offset;
    }
}

bool ObjectTable::Grow(int32_t count) {
    if (count <= entries.Count()) {
        return true;
    }
    if (count > kMaxEntries) {
        Log() << "**ERR** " << "ObjectTable::Grow id " << count - 1 << " is out of range" << EndLine;
        return false;
    }
    entries.SetCount(count);
    return true;
}

bool ObjectTable::Bind(int32_t id, Object* object) {
    if (id < 0 || !Grow(id + 1)) {
        return false;
    }
    // With indexed at 5, binding id 3 drops the index and the next Find rebuilds it from 0;
    // binding id 7 keeps it, since CatchUp has yet to reach that entry.
    if (id < indexed) {
        Forget();
    }
    entries[id].object = object;
    return true;
}

void ObjectTable::CatchUp() const {
    const int32_t n = entries.Count();
    for (int32_t i = indexed; i < n; ++i) {
        if (const Object* object = entries[i].object.Get()) {
            index.Set(object, i);
        }
    }
    indexed = n;
}

void ObjectTable::Forget() {
    index.Clear();
    indexed = 0;
}

int32_t ObjectTable::Find(const Object* object) const {
    if (object) {
        CatchUp();
        return index.Find(object);
    }
    // Null is not put in the index, so the last empty entry is found by scanning.
    for (int32_t i = entries.Count() - 1; i >= 0; --i) {
        if (entries[i].object.Get() == object) {
            return i;
        }
    }
    return -1;
}

int32_t ObjectTable::FindOrAdd(Object* object) {
    const int32_t found = Find(object);
    if (found >= 0) {
        return found;
    }
    return entries.Append(Entry{Ref<Object>(object), -1});
}

void ObjectTable::Clear() {
    entries.Clear();
    Forget();
}

ObjectTable* ObjectTable::Copy() const {
    ObjectTable* copy = new ObjectTable;
    for (const Entry& entry : entries) {
        copy->entries.Append(entry);
    }
    return copy;
}
