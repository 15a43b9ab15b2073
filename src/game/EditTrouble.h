#pragma once

#include <cstdint>

#include "core/String.h"

// Why an editor's command left the files as they were (refused, or taken
// back), as the screen tells the course maker: a command that looks as if it
// worked and did not would let an edit be dropped for good.
enum class EditTrouble : int32_t {
    kNone,
    // The game's own course or hole: it keeps its file and its name.
    kGameOwn,
    // A file of the player's read only in part, whose bytes could not be
    // kept aside before it was written over or went.
    kCourseNotKept,
    kHoleNotKept,
    // A folder a file had to be written to, or deleted from, refused it (a
    // folder the game may not write, a full disk).
    kCoursesFolder,
    kHolesFolder,
    kGamesFolder,
};

// Why, in those words: "the game's folder cannot be written". Empty for
// kNone.
const char* TroubleReason(EditTrouble why);
// The sentence the screen shows: what was not done, then why, as in "Not
// saved: the game's folder cannot be written". Empty for kNone.
String TroubleSentence(const char* notDone, EditTrouble why);
