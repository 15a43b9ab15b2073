#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "game/HoleInfo.h"

// A course's hole records in play order. Each record is an allocation of its
// own that the list holds by one reference, so growing, shrinking or removing
// never moves a record, and no two lists share one: a list is never copied,
// only assigned by the copy rules. Releasing the list lets its records go.
class HoleInfoArray {
public:
    HoleInfoArray() = default;
    HoleInfoArray(const HoleInfoArray&) = delete;
    HoleInfoArray& operator=(const HoleInfoArray&) = delete;
    ~HoleInfoArray() = default;

    int32_t Count() const { return records.Count(); }
    bool IsEmpty() const { return records.IsEmpty(); }
    // Record i; null outside the list.
    HoleInfo* At(int32_t i) const { return i >= 0 && i < records.Count() ? records[i].Get() : nullptr; }
    HoleInfo* operator[](int32_t i) const { return records[i].Get(); }

    // Copies of the other list's records, made by the copy rules.
    void Assign(const HoleInfoArray& other);
    // Surplus records go from the last one down; new ones are new records.
    void Resize(int32_t count);
    // Lets every record go.
    void Release();
    void Append(HoleInfo* record);
    // Before index i (i == Count() appends).
    void Insert(int32_t i, HoleInfo* record);
    void RemoveAt(int32_t i);
    // The index of the record, or -1.
    int32_t IndexOf(const HoleInfo* record) const;

private:
    Array<Ref<HoleInfo>> records;
};
