/*
 * Keeps the records in an array in the order they came and maps each key to its record's position
 * there, so a lookup needs no scan and a save still writes them in order. Both containers grow
 * together in Keep and are emptied together in Clear, since a position means nothing without its
 * array.
 */
#include "game/KeptRecords.h"

#include <vector>

#include "core/Console.h"
#include "object/ObjectStream.h"
#include "persist/StreamTranslator.h"

size_t KeptRecords::KeyHash::operator()(const String& key) const {
    // FNV-1a over the key's bytes.
    uint32_t hash = 2166136261u;
    const char* text = key.Text();
    for (int32_t i = 0; i < key.Length(); ++i) {
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 16777619u;
    }
    return hash;
}

WobbleData* KeptRecords::Find(const String& key) const {
    const auto found = positions.find(key);
    return found == positions.end() ? nullptr : records[found->second].Get();
}

void KeptRecords::Keep(const String& key, WobbleData* record, const char* operation, const String& what,
                       const char* why) {
    // The count before the append is the new record's position, so this line has to come before
    // the next.
    positions.emplace(key, records.Count());
    records.Append(Ref<WobbleData>(record));
    Log() << "++LOG++ " << operation << " keeps the saved record of " << what << ", " << why << EndLine;
}

Array<WobbleData*> KeptRecords::Unlisted(const Array<String>& listedKeys) const {
    // Marks positions instead of comparing keys pairwise: with A, B and C kept and B and X listed,
    // only position 1 is marked, X is passed over, and A and C are returned in that order.
    std::vector<bool> listed(static_cast<size_t>(records.Count()), false);
    for (const String& key : listedKeys) {
        const auto found = positions.find(key);
        if (found != positions.end()) {
            listed[static_cast<size_t>(found->second)] = true;
        }
    }
    Array<WobbleData*> unlisted;
    for (int32_t i = 0; i < records.Count(); ++i) {
        if (!listed[static_cast<size_t>(i)]) {
            unlisted.Append(records[i].Get());
        }
    }
    return unlisted;
}

void KeptRecords::Clear() {
    positions.clear();
    records.Clear();
}

void PassForeignElement(ObjectStream* stream, const char* operation, const String& element, const String& among) {
    const StreamTranslator* translator = dynamic_cast<const StreamTranslator*>(stream);
    const String path = translator ? translator->GetPath() : String();
    Log() << "**ERR** " << operation << " passing the element " << element << " among " << among
          << (path.IsEmpty() ? String() : " in " + path) << EndLine;
    stream->SkipElement();
}
