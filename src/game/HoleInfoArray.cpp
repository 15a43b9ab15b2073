/*
 * Keeps a list of hole records in which each slot owns a separate record, so every change here
 * swaps references and leaves the records themselves where they are.
 */
#include "game/HoleInfoArray.h"

#include <utility>

void HoleInfoArray::Assign(const HoleInfoArray& other) {
    // Assigning a list to itself would replace each record with a copy and leave outside pointers
    // on the old ones.
    if (&other == this) {
        return;
    }
    Array<Ref<HoleInfo>> copies;
    copies.Reserve(other.Count() * static_cast<int32_t>(sizeof(Ref<HoleInfo>)));
    for (const Ref<HoleInfo>& record : other.records) {
        copies.Append(Ref<HoleInfo>(new HoleInfo(*record)));
    }
    // The old records are let go only here, once every copy exists.
    records = std::move(copies);
}

void HoleInfoArray::Resize(int32_t count) {
    if (count < 0) {
        count = 0;
    }
    if (records.Count() > count) {
        records.SetCount(count);
        return;
    }
    if (records.Count() < count) {
        records.Reserve(count * static_cast<int32_t>(sizeof(Ref<HoleInfo>)));
    }
    while (records.Count() < count) {
        records.Append(Ref<HoleInfo>(new HoleInfo()));
    }
}

void HoleInfoArray::Release() {
    Resize(0);
}

void HoleInfoArray::Append(HoleInfo* record) {
    records.Append(Ref<HoleInfo>(record));
}

void HoleInfoArray::Insert(int32_t i, HoleInfo* record) {
    records.Insert(i, Ref<HoleInfo>(record));
}

void HoleInfoArray::RemoveAt(int32_t i) {
    records.RemoveAt(i);
}

int32_t HoleInfoArray::IndexOf(const HoleInfo* record) const {
    for (int32_t i = 0; i < records.Count(); ++i) {
        if (records[i].Get() == record) {
            return i;
        }
    }
    return -1;
}
