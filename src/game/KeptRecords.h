#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "game/WobbleData.h"

class ObjectStream;

// Saved progress records that no record of the list they were saved in
// takes: a course whose file is missing or refused, a hole that its course
// leaves out or lists under another Map. Each is kept as the save held it,
// under the key it was saved by (a course's Name, a hole's Map), and is
// written back after the list with every save, so that its progress returns
// with the course or the hole. Once the list holds the key again, its own
// record holds the progress and the kept one is no longer written. Only a
// record that holds progress is worth keeping (the callers decide); a save
// may keep tens of thousands, so a key is found in constant time.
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
    // Keeps the record under the key, which none is kept under yet, and says
    // so in one "++LOG++" line: the operation, then "keeps the saved record
    // of", what the record is of and why no record of the list took it.
    void Keep(const String& key, WobbleData* record, const char* operation, const String& what, const char* why);
    // The records a save writes after a list whose records have the keys:
    // those whose key the list lacks, in the order kept.
    Array<WobbleData*> Unlisted(const Array<String>& listedKeys) const;
    void Clear();

    // Hashes a key's bytes, for tables of records by key.
    struct KeyHash {
        size_t operator()(const String& key) const;
    };

private:
    Array<Ref<WobbleData>> records;
    // The position of each key's record.
    std::unordered_map<String, int32_t, KeyHash> positions;
};

// Passes an element found among saved records that is no record of theirs,
// or among a record's fields that is no field of its (the game never writes
// one; a hand edit or another version's save may), so that the records or
// fields after it are still read: one "**ERR** " line names the operation,
// the element, what it stood among and the file the stream reads, which
// makes the save count as read in part.
void PassForeignElement(ObjectStream* stream, const char* operation, const String& element, const String& among);
