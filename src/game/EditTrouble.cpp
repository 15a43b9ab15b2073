/*
 * Puts an EditTrouble value into words, either as the bare reason or joined to the caller's text.
 */
#include "game/EditTrouble.h"

const char* TroubleReason(EditTrouble why) {
    switch (why) {
        case EditTrouble::kNone:
            return "";
        case EditTrouble::kGameOwn:
            return "it came with the game";
        case EditTrouble::kCourseNotKept:
            return "the course file could not be kept";
        case EditTrouble::kHoleNotKept:
            return "the hole file could not be kept";
        case EditTrouble::kCoursesFolder:
            return "the courses folder cannot be written";
        case EditTrouble::kHolesFolder:
            return "the holes folder cannot be written";
        case EditTrouble::kGamesFolder:
            return "the game's folder cannot be written";
    }
    return "";
}

String TroubleSentence(const char* notDone, EditTrouble why) {
    // Answered before any text is joined, so notDone is left out as well.
    if (why == EditTrouble::kNone) {
        return String();
    }
    // With "Not saved" and kGameOwn this reads "Not saved: it came with the game".
    return String::Wrap(notDone) + ": " + TroubleReason(why);
}
