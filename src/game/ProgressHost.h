#pragma once

#include <cstdint>

class String;
class WobbleCourse;

// Where the last steps of a commit reach the game: the game object implements
// it and installs itself when it activates. Without one, a commit writes its
// file and tells nobody.
class ProgressHost {
public:
    ProgressHost() = default;
    ProgressHost(const ProgressHost&) = delete;
    ProgressHost& operator=(const ProgressHost&) = delete;
    // Stops being the current host when it is.
    virtual ~ProgressHost();

    static ProgressHost* Current();
    static void SetCurrent(ProgressHost* host);

    // The course being played or edited: the one that holds a hole record the
    // editor changed, and so the one that commits after it. Null for none.
    virtual WobbleCourse* CurrentCourse() = 0;
    // A course file was committed (or failed to be): the course menu is
    // rebuilt and the progress recomputed.
    virtual void CourseCommitted() = 0;
    // A hole record was committed: the hole list is rebuilt and the progress
    // marked for recomputing.
    virtual void HoleCommitted() = 0;
    // Whether a course other than the one given goes by the name, or the
    // saved game keeps progress under it for a course not found: a course
    // that took it would take that progress too. None without a game.
    virtual bool CourseNameHeld(const String& name, const WobbleCourse* except) const;
    // Saves the progress now: a course file just written under a new name
    // is found by that name at the next start, and the saved game must name
    // it so before the old file goes. True when the saved game now holds the
    // progress; false when it could not be written, or the game does not
    // save in this run. True without a game: there is nothing to save.
    virtual bool SaveProgress();
};
