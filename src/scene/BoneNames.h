#pragma once

#include "core/Array.h"
#include "core/String.h"

// The process-wide list of bone names, empty at start-up: the name at
// position i has the bone id ~i, so a negative id names a component slot of
// a node. Skeletal animation fills it.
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
