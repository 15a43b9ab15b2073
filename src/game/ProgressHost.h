#pragma once

#include <cstdint>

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
};
