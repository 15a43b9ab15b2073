#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

// An interned name: its index in the one process-wide list of names, the key
// of animations, behaviours and game events. Index 0 is the empty name.
// Equal names (case ignored) give the same index within one run; indices do
// not hold between runs, so stored data keeps names.
struct Signal {
    int32_t index = 0;

    Signal() = default;
    explicit Signal(int32_t index_) : index(index_) {}
    explicit Signal(const char* name);
    explicit Signal(const String& name);

    bool operator==(const Signal& other) const { return index == other.index; }
    bool operator!=(const Signal& other) const { return index != other.index; }

    // The name of the index; empty for 0, a negative index or one past the
    // list.
    String Name() const;

    // The list, built on first use: the empty name, then "Default", "Idle",
    // "Run", "Jump", "Leap", "Fall", "Land", "Push", "Open", "On".
    static Array<String>& Names();
    // The index of the name in the list (searched from its end, case
    // ignored), appended when missing; 0 for an empty name.
    static int32_t Intern(Array<String>& list, const String& name);
};
