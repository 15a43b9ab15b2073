#pragma once

#include <cstdint>

// An interned name: its index in the one process-wide list of names. The key
// of animations, behaviours and game events; -1 names nothing.
struct Signal {
    int32_t index = -1;

    bool operator==(const Signal& other) const { return index == other.index; }
    bool operator!=(const Signal& other) const { return index != other.index; }
};
