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
//
// Where that folder cannot take a copy (a file in its place, no permission,
// a full disk, every number taken), the copy stays beside the save as
// .Tumblequince.damaged.cog.tmp (then .damaged2.cog.tmp and on): a name that
// begins with '.' and ends in ".tmp" is passed over by every look-up of a
// resource, and it is none of the names that cut-off writes leave, which
// are removed at a start. Such copies move into the folder at a later start
// that it can take them.
class DamagedCopies {
public:
    static constexpr const char* kFolder = "Damaged/";
    static constexpr const char* kSuffix = ".damaged";
    // The end of the name of a copy kept beside the save, after its
    // extension.
    static constexpr const char* kBesideEnd = ".tmp";
    // Past this many copies of one save in one place no further copy is
    // made there.
    static constexpr int32_t kMaxCopies = 999;

    // Keeps the bytes of the file at the path as the first free copy named
    // after the stem (the save's file name without its extension), with the
    // file's extension: the file itself moves there (move), or a copy of it
    // is made and the file stays. When a copy holds the same bytes already,
    // it stands for the file (a file to move then goes). The copy's path;
    // empty when none could be made, the file then left where it is.
    // Trouble tells, for a log line, why the folder of copies could not take
    // it, and when no copy was made why the file's own folder could not
    // either (the system's reasons); it is empty when the folder took it.
    static String Keep(const String& path, const String& stem, bool move, String& trouble);
    // Moves into the folder the copies that earlier versions left beside the
    // save: the files whose names begin with the save's stem followed by
    // ".damaged", each under its own name where that is free, else as Keep
    // numbers it. Each move is logged, and so is a copy that cannot be moved.
    // Copies kept beside the save because the folder could not take them
    // move into it when it now can; where it still cannot they stay, with
    // nothing logged.
    static void MoveOldCopies(const String& savePath);
};
