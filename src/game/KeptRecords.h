#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "game/WobbleData.h"

// Saved progress records that no record of the list they were saved in
// takes: a course whose file is missing or refused, a hole that its course
// leaves out or lists under another Map. Each is kept as the save held it,
// under the key it was saved by (a course's Name, a hole's Map), and is
// written back after the list with every save, so that its progress returns
// with the course or the hole. Once the list holds the key again, its own
// record holds the progress and the kept one is no longer written.
class KeptRecords {
public:
    KeptRecords() = default;
    KeptRecords(const KeptRecords&) = delete;
    KeptRecords& operator=(const KeptRecords&) = delete;
    ~KeptRecords() = default;

    int32_t Count() const { return records.Count(); }
    bool IsEmpty() const { return records.IsEmpty(); }
    WobbleData* operator[](int32_t i) const { return records[i].Get(); }

    // The record kept under the key; null for none.
    WobbleData* Find(const String& key) const;
    // Keeps the record under the key and says so in one "++LOG++" line: the
    // operation, then "keeps the saved record of", what the record is of and
    // why no record of the list took it.
    void Keep(const String& key, WobbleData* record, const char* operation, const String& what, const char* why);
    // The records a save writes after a list whose records have the keys:
    // those whose key the list lacks, in the order kept.
    Array<WobbleData*> Unlisted(const Array<String>& listedKeys) const;
    void Clear();

private:
    Array<String> keys;
    Array<Ref<WobbleData>> records;
};
