#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A hashed table from addresses to non-negative numbers, for finding one
// object among many in constant time (the id an object has in a file, whether
// a part is listed). Open addressing in one flat block: no allocation per
// entry, and growing is one pass over the block. Entries are never removed
// one by one; a holder whose list changes otherwise clears the table.
class PointerIndex {
public:
    // The number stored for the address, or -1.
    int32_t Find(const void* key) const;
    // Stores the number for the address, replacing any it had. Null keys are
    // not stored.
    void Set(const void* key, int32_t value);
    // Stores the number unless the address has one; true when stored.
    bool Add(const void* key, int32_t value);
    void Clear();
    int32_t Count() const { return count; }

private:
    struct Slot {
        const void* key;
        int32_t value;
    };
    // The slot holding the key, or the empty slot where it would go; the
    // table must have room.
    Slot& Place(const void* key);
    const Slot* Lookup(const void* key) const;
    void Grow();

    std::vector<Slot> slots;
    int32_t count = 0;
};
