#pragma once

#include <cstdint>

#include "core/String.h"

// The damaged copies of a saved object, kept for the player in the folder
// "Damaged/" beside the save. A resource name reaches every file of its
// kind's folder whose name begins with it followed by '.', but no file in a
// folder below it: there a copy is never read as the save, whether the save
// is there, emptied or gone. The copies of Tumblequince.cog are
// Damaged/Tumblequince.damaged.cog, then .damaged2.cog and on; a copy is
// never written over, and bytes kept once are not kept twice.
class DamagedCopies {
public:
    static constexpr const char* kFolder = "Damaged/";
    static constexpr const char* kSuffix = ".damaged";
    // Past this many copies of one save no further copy is made.
    static constexpr int32_t kMaxCopies = 999;

    // Keeps the bytes of the file at the path as the first free copy named
    // after the stem (the save's file name without its extension), with the
    // file's extension: the file itself moves there (move), or a copy of it
    // is made and the file stays. When a copy holds the same bytes already,
    // it stands for the file (a file to move then goes). The copy's path;
    // empty when none could be made, the file then left where it is.
    static String Keep(const String& path, const String& stem, bool move);
    // Moves into the folder the copies that earlier versions left beside the
    // save: the files whose names begin with the save's stem followed by
    // ".damaged", each under its own name where that is free, else as Keep
    // numbers it. Each move is logged, and so is a copy that cannot be moved.
    static void MoveOldCopies(const String& savePath);
};
