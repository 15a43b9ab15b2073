#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "core/String.h"
#include "core/Vector.h"
#include "game/WobbleData.h"

class FileBefore;
class HoleRun;
struct Resource;
class WobbleCourse;

// How a hole is played and scored; the values "Type" stores.
enum class HoleType : int32_t {
    kDefault = 0,
    kDistance = 1,
    kEndurance = 2,
    kDemolition = 3,
    kCannons = 4,
};

// One entry of a course's hole list: which hole scene to load (its Map in the
// kind "Holes"), how the hole is scored, which of its stars were found and the
// scores reached. A hole record is its own allocation, held by its course's
// list, so the game, the run, the editor and the interface may point at it
// while the list grows and shrinks.
class HoleInfo : public WobbleData {
public:
    // The defaults of a new record, counted as one hole.
    HoleInfo();
    // The copy rules: the hole's definition and scores (Name, Map, Type,
    // Tokens, Tutorial, Score, Zoom, Mode, WorldRecord) with the counters of
    // a new record.
    HoleInfo(const HoleInfo& other);
    HoleInfo& operator=(const HoleInfo&) = delete;
    ~HoleInfo() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override;

    // Stores nothing: a "WorldRecord" from a file or a property set is
    // dropped; it changes only through AddResult.
    void SetProperty(const Property& handle, const void* value) override;
    // The generic form, with a name that is the words of Map left out of the
    // file and filled in again when none is read.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // Under the library-copies mode (the saved game) "Name" and "Tutorial"
    // are left out.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // After the editor renamed the record: the hole file takes a name made
    // from the record's, then the current course commits. Answers the
    // course's commit (0 without a course), whose trouble it takes; a hole
    // file that cannot be renamed keeps its Map. A hole its course file
    // listed keeps its Map, its file and the course file as they were when
    // the saved game cannot follow its file's new name (0, kGamesFolder),
    // since the game keeps its progress under the old one.
    int32_t CommitEdits(int32_t rename) override;
    int32_t StarsToUnlock() const override { return starsNeeded; }

    // One finished play: its shots, its time in milliseconds and its score.
    // An abandoned play counts its shots and time only. WorldRecord and
    // Score.x keep the lowest score, Score.y the highest, Score.z the mean
    // over completed plays; a score of exactly 0 counts as unset.
    void AddResult(int32_t shots, int32_t time, float score, bool completed);
    // The run's Shot, HoleTimer and Score as one play.
    void AddResult(const HoleRun& run, bool completed);

    // Takes the values a saved element held, as if this record had read them
    // itself: each member of the list from the other record.
    void TakeSaved(const HoleInfo& saved, const Array<const PropertyInfo*>& members);
    // Adds what a player did on another record of the same hole (a course
    // file that stood in for this one's) to this one's, as if both had been
    // played on one record: the plays, completions and time of both, the
    // lowest and highest score and world record of either with the mean
    // over both, and a star found on either; the other's framing where it
    // holds any. False, the stars left as they are, when the two count
    // different stars and the other found any.
    bool TakeProgress(const HoleInfo& played);
    // Fills an empty name with the words of Map.
    void DefaultName();
    // Whether the record holds something the player did: a play (a PlayCount
    // other than never), a completion, time played, a found star or a score.
    // The rest is the hole's definition, the course file's to give, or the
    // camera's framing, which a play changes only along with its count.
    bool HoldsProgress() const;

    String map;
    HoleType type = HoleType::kDefault;
    // One bit per star token of the hole scene, set when found.
    BitField tokens;
    // A dialog shown once when the hole starts; empty for none.
    String tutorial;
    // x the lowest, y the highest, z the mean score of completed plays.
    Vector score = {0.0f, 0.0f, 0.0f};
    // The play camera's zoom; 0 takes the hole scene's own.
    float zoom = 0.0f;
    // The play camera's framing variant.
    int32_t mode = 0;
    // The lowest score of a completed play; 0 for none.
    float worldRecord = 0.0f;
    // Filled from the course's "Unlockable".
    int32_t starsNeeded = 0;

private:
    // The course file put back as it was and the hole file given back its
    // old name, logged with what the files hold after it; false when that
    // could not be, and the rename stands.
    bool UndoRename(const String& oldMap, WobbleCourse& course, const Resource& courseFile,
                    const FileBefore& before);
    // The hole file given back its old name, Map with it; false when the
    // file system refused, and both keep the new one.
    bool RenameFileBack(const String& oldMap);
};
