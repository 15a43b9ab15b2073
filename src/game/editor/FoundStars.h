#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "game/objects/Token.h"

class Hole;
class HoleInfo;

// The player's found marks of the stars of the hole being edited, held by
// the stars themselves rather than by their places: a star deleted takes
// only its own mark with it (and brings it back when the delete is undone),
// a star placed or copied is a new star that nobody found, and the stars
// kept keep theirs in whatever order the hole lists them when it is saved.
// The stars are the same nodes through undo, redo and a play test, which
// plays a copy; a hole read again (Revert, another hole) is tied afresh.
class FoundStars {
public:
    // What a Save made of the record's found stars.
    enum class Change {
        kNone,
        // Another star is found, or one is no longer.
        kFound,
        // The hole has another count of stars.
        kCount,
        // Left as they were: marks of another count, the stars not edited.
        kKept,
    };

    // Ties the record's bits to the hole's stars as they were read: bit k to
    // the k-th. A record of another count ties none: its marks belong to no
    // star of this hole (a file read in part lacks stars they were for), and
    // the record stays as it stands while the stars are not edited; a play
    // settles it as it settles any record out of step.
    void Tie(const Hole& hole, const HoleInfo& record);
    // Ties nothing.
    void Forget();
    // The record's bits made those of the hole's stars as the hole is
    // written now, each found that was found before; what changed. The
    // record's own bits count first for the stars they describe.
    Change Record(const Hole& hole, HoleInfo& record);
    // The record's bits made those of the hole's stars as written now, none
    // found: a new hole's.
    void StartAfresh(const Hole& hole, HoleInfo& record);

    // The ties as they stand, star by star, to be put back when the Save
    // that recorded them is taken back.
    struct Kept {
        Array<Ref<Token>> listed;
        Array<Ref<Token>> found;
        bool keepRecord = false;
    };
    Kept Keep() const;
    void PutBack(const Kept& kept);

private:
    // Whether both hold the same stars, in any order.
    static bool SameStars(const Array<Ref<Token>>& a, const Array<Ref<Token>>& b);

    // The stars the record's bits describe: bit k is entry k's.
    Array<Ref<Token>> listed;
    // The stars known to be found, those deleted among them.
    Array<Ref<Token>> found;
    // Set while the record is kept for the stars of a file read in part.
    bool keepRecord = false;
};
