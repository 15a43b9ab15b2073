#include "game/KeptRecords.h"

#include "core/Console.h"

WobbleData* KeptRecords::Find(const String& key) const {
    for (int32_t i = 0; i < keys.Count(); ++i) {
        if (keys[i].Equals(key)) {
            return records[i].Get();
        }
    }
    return nullptr;
}

void KeptRecords::Keep(const String& key, WobbleData* record, const char* operation, const String& what,
                       const char* why) {
    keys.Append(key);
    records.Append(Ref<WobbleData>(record));
    Log() << "++LOG++ " << operation << " keeps the saved record of " << what << ", " << why << EndLine;
}

Array<WobbleData*> KeptRecords::Unlisted(const Array<String>& listedKeys) const {
    Array<WobbleData*> unlisted;
    for (int32_t i = 0; i < keys.Count(); ++i) {
        bool listed = false;
        for (int32_t k = 0; k < listedKeys.Count() && !listed; ++k) {
            listed = listedKeys[k].Equals(keys[i]);
        }
        if (!listed) {
            unlisted.Append(records[i].Get());
        }
    }
    return unlisted;
}

void KeptRecords::Clear() {
    keys.Clear();
    records.Clear();
}
