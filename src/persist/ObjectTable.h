#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/PointerIndex.h"
#include "core/Ref.h"
#include "core/RefCounter.h"

class Object;

// The objects of one stream by id (an object's id is its entry's index),
// shared between streams that write or read related files (hole snapshots).
// Writing, each entry also keeps where its object's element begins in the
// output, or -1 while the object has only been referred to; entries made
// while reading count as written (offset 0). The last holder of the table
// releases every object in it.
class ObjectTable : public RefCounter {
public:
    struct Entry {
        Ref<Object> object;
        int64_t offset;
    };

    // Ids a table takes at most: more is damaged data.
    static constexpr int32_t kMaxEntries = ByteBuffer::kMaxSize / static_cast<int32_t>(sizeof(Entry));

    ObjectTable();
    ~ObjectTable() override;

    int32_t Count() const { return entries.Count(); }
    // The object bound to the id, or null (also for an id out of range).
    Object* GetObject(int32_t id) const;
    int64_t GetOffset(int32_t id) const;
    void SetOffset(int32_t id, int64_t offset);
    // Grows the table to count entries, each without object and with offset
    // 0; false (logged) past kMaxEntries.
    bool Grow(int32_t count);
    // Binds the object to the id, growing the table as needed; the object the
    // entry held is released. False for a negative id or one past the limit.
    bool Bind(int32_t id, Object* object);
    // The object's id (the last entry of the object's); -1 when absent.
    int32_t Find(const Object* object) const;
    // The object's id; an absent object is appended with offset -1.
    int32_t FindOrAdd(Object* object);
    // Releases every object and empties the table.
    void Clear();
    // A new table (count 0) holding the same entries.
    ObjectTable* Copy() const;

private:
    // Brings the index up to date with the entries appended since.
    void CatchUp() const;
    // Forgets the index, when an entry it covers changes.
    void Forget();

    Array<Entry> entries;
    // Object to id for the entries before `indexed`, so that writing many
    // objects never searches the table.
    mutable PointerIndex index;
    mutable int32_t indexed = 0;
};
