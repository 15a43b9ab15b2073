#pragma once

#include <cstdint>

#include "core/String.h"
#include "game/EditTrouble.h"
#include "object/Object.h"

// The game's progress record: a display name, play statistics and the star,
// lock and completion totals of one thing the player can play. Holes
// (HoleInfo), courses (WobbleCourse) and the game itself (its totals over all
// courses) are such records. The same records are written into course files
// (what a course is) and into the saved game (what the player did); the saved
// game's stream has the library-copies mode bit, and records then leave out
// what the course file defines.
class WobbleData : public Object {
public:
    // Never played: PlayCount -1, every other counter 0; locked and
    // incomplete, not read-only.
    WobbleData();
    // A copy takes the name alone; its counters are those of a new record.
    WobbleData(const WobbleData& other);
    WobbleData& operator=(const WobbleData&) = delete;
    ~WobbleData() override = default;

    static Class* StaticClass();
    Class* GetClass() const override;
    // The name, or the class's name when it has none.
    String GetName() const override;
    // A record never played writes no "PlayCount".
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // An element that names no field of the record (a hand edit's, a tag it
    // broke, another version's field) is passed with a logged error naming
    // it and the file, which counts the file as read in part, so that its
    // bytes are kept before the game writes over them; the fields after it
    // are read.
    void ReadUnknownElement(const String& elementName, ObjectStream* stream) override;

    virtual void SetReadOnly(int32_t value);
    // Saves the record's edits; 1 when a file was written, 0 when not. A plain
    // record has no file. Each commit sets commitTrouble.
    virtual int32_t CommitEdits(int32_t rename);
    // The stars the player needs before the record unlocks.
    virtual int32_t StarsToUnlock() const;

    // PlayCount, CompleteCount, TotalTime, StarsFound and StarsTotal.
    void CopyStats(const WobbleData& other);
    // PlayCount -1, the other counters 0; Locked, ReadOnly and Incomplete stay.
    void ClearTotals();
    // Adds another record's totals; a record whose parts were never played
    // keeps PlayCount -1.
    void Accumulate(const WobbleData& other);
    // Adds another record's plays, completions and time played; PlayCount
    // stays -1 only when neither was ever played.
    void AddPlays(const WobbleData& other);

    static constexpr int32_t kNeverPlayed = -1;

    // a + b, held at the ends of the range: counters read from damaged files
    // may be anything, and sums of them must not wrap.
    static int32_t SaturatedSum(int32_t a, int32_t b);

    String name;
    // The shots taken over all plays; kNeverPlayed before the first.
    int32_t playCount = kNeverPlayed;
    int32_t completeCount = 0;
    // Milliseconds played.
    int32_t totalTime = 0;
    // Recomputed by the progress update.
    int32_t starsFound = 0;
    int32_t starsTotal = 0;
    int32_t locked = 1;
    int32_t readOnly = 0;
    int32_t incomplete = 1;
    int32_t holeCount = 0;
    int32_t completedCount = 0;
    // What the last CommitEdits could not do: kNone when its file and the
    // saved game hold the edit. kGamesFolder with a file written (1) is a
    // commit that renamed nothing whose saved game could not follow; the
    // file stays, and the next save of the game catches up.
    EditTrouble commitTrouble = EditTrouble::kNone;

protected:
    // The game core's classes name their instances "Tumblequince".
    static constexpr const char* kPluralName = "Tumblequince";
};
