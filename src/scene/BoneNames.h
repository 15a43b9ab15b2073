#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// The process-wide list of bone names, empty at start-up and only ever
// appended to: the name at position i has the bone id ~i, so a negative id
// names a bone (or a component slot of a node). Names compare without case.
inline Array<String>& BoneNames() {
    static Array<String> names;
    return names;
}

inline bool& BoneNamesInitialised() {
    static bool initialised = false;
    return initialised;
}

// Called before the first look-up; only marks the list as set up.
inline void InitBoneNames() {
    BoneNamesInitialised() = true;
}

// The id of a name: the newest entry equal to it (case aside), else a new
// entry. The empty name gives -1 and enters nothing.
inline int32_t BoneNameId(const String& name) {
    if (name.IsEmpty()) {
        return -1;
    }
    InitBoneNames();
    Array<String>& names = BoneNames();
    for (int32_t i = names.Count() - 1; i >= 0; --i) {
        if (names[i].EqualsNoCase(name)) {
            return ~i;
        }
    }
    return ~names.Append(name);
}

// The text of a bone id: a number of 0 or more in decimal; a name id's entry,
// or the list's first name when the id lies outside it (empty while the list
// is empty).
inline String BoneNameText(int32_t id) {
    if (id >= 0) {
        return String::FromDecimal(id);
    }
    const Array<String>& names = BoneNames();
    if (names.IsEmpty()) {
        return String();
    }
    const int32_t index = ~id;
    return index < names.Count() ? names[index] : names[0];
}
