#pragma once

#include "core/String.h"

class Hole;
struct Resource;

// A player's course or hole file that was read only in part holds more than
// the game made of it. Before anything writes over it or deletes it, its
// bytes are kept as a damaged copy in the folder "Damaged/" beside it
// (DamagedCopies: "Courses/Damaged/", "Holes/Damaged/"); where no copy can be
// kept, the file must stay as it is, and the write or the deletion with it.
class PartlyReadFiles {
public:
    // Keeps the bytes of the file at the path and logs where, under the
    // operation's name; false, logged, when no copy could be kept.
    static bool Keep(const String& path, const char* operation);
    // Keeps the player's file the hole was read from in part before the
    // operation writes the hole over it; true at once when the hole was read
    // whole, or from a file the player's module does not hold (the write
    // goes beside it).
    static bool KeepLoadedHole(const Hole* hole, const char* operation);
    // Keeps the player's hole file that the operation deletes (resolved)
    // when it reads only in part, or not at all: the file is read to tell,
    // aside, the loaded hole and the current physics world staying as they
    // are.
    static bool KeepHoleFile(Resource& file, const char* operation);
};
