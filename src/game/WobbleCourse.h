#pragma once

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "core/String.h"
#include "game/HoleInfoArray.h"
#include "game/KeptRecords.h"
#include "game/WobbleData.h"

class FileBefore;
struct Resource;

// A course: an ordered list of hole records with a name, a description and
// the rules by which it and its holes unlock, registered as the class
// "Course". Each course lies in a course file of its own in the kind
// "Courses", named FileName + ".cog"; the course editor writes it back through
// CommitEdits. The saved game merges the player's progress into the hole
// records the course files made.
class WobbleCourse : public WobbleData {
public:
    // No course may hold more hole records than this; a file that asks for
    // more is refused.
    static constexpr int32_t kMaxHoles = 65536;

    WobbleCourse();
    // The copy constructor's rules: Name, Level and copies of the hole
    // records; Description, Focus, FileName and Unlockable of a new course,
    // totals cleared.
    WobbleCourse(const WobbleCourse& other);
    WobbleCourse& operator=(const WobbleCourse&) = delete;
    ~WobbleCourse() override = default;

    static Class* StaticClass();
    static Object* Create();
    static Object* CreateCopy(const Object* source);
    Class* GetClass() const override;

    // "Holes" by count (resized, at most kMaxHoles) and "Unlockable" after
    // each store (the holes' stars needed).
    void SetProperty(const Property& handle, const void* value) override;
    // "Holes" by count and by element: while a stream is read, an element
    // past the end grows the list to it (at most kMaxHoles); otherwise it is
    // none.
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // A real copy (CopyFlag::kReal) gives every hole a file of its own: each
    // hole file is copied to a unique name in the writable module. When a
    // copy fails, the files made go again and the answer is null.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // The generic form; in the course's own file (the course is its root) a
    // Name that is the words of the file's base name is left out, and kept.
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override;
    // A saved "Holes" element merges into the hole records the course has:
    // each saved hole goes to the record of its Map, in whatever order its
    // elements come; a saved hole whose Map the course does not list is kept
    // apart (unmatchedHoles) when it holds progress. An element among them
    // that is no hole record is passed with a logged error, and the records
    // after it are merged. Everything else as any object reads it.
    void Read(const String& elementName, ObjectStream* stream) override;
    // Under the library-copies mode (the saved game) "Level" and
    // "Unlockable" are left out, "Name" is written even when empty, and
    // "Holes" holds the kept saved holes whose Map the course does not list
    // after its own.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // The course and then every hole record, the last first.
    void SetReadOnly(int32_t value) override;
    // Writes the course file, named after the course's name; 1 when written.
    // The name loses blanks at either end (a file's text would lose those at
    // its start); a name another course goes by, or one the saved game
    // keeps progress under, is made apart as the file name is made unique
    // ("mycourse 1", the words of the file name). The new file is complete
    // before an old file of another name goes, the saved game names the
    // course by its new name before that, and FileName and Name change only
    // once both are written: a rename (rename not 0) of a course that has a
    // file, whose saved game cannot be written, is undone with a logged
    // line, the new file deleted or the file written over given back its
    // bytes. An old file that cannot be deleted is logged. A course of a
    // read-only module keeps its file: a name that would move it is
    // refused, as is any write over a file read in part whose bytes cannot
    // be kept. 0, with the course's file and FileName as they were, when
    // nothing was written or the rename was undone; commitTrouble says why,
    // and also tells a commit that renamed nothing, and kept the file it
    // wrote, that its saved game could not be written (kGamesFolder).
    int32_t CommitEdits(int32_t rename) override;
    // -Level for a negative Level, else what the first hole needs; 0 without
    // holes.
    int32_t StarsToUnlock() const override;

    // Reads the saved record of a course that no course file gives, as the
    // save holds it: its saved hole records become its holes, and an element
    // among them that is no hole record is passed with a logged error, as
    // among a listed course's.
    void ReadSavedRecord(ObjectStream* stream);
    // Reads the rest of a saved record whose leading Name the caller read and
    // found this course by; a later record of a kept course is read over it
    // so, each saved hole going to its hole's record. A Name among the
    // fields is passed with a logged error: taken, it renamed the course,
    // and the next start found the progress under another course's name.
    void ReadRestOfSavedRecord(ObjectStream* stream);
    // Marks the stream, for as long as it lives, as reading the saved game's
    // course records as the generic reader reads them (the list the scan
    // left empty, or "Courses" in another case): each course read from it
    // takes the first Name of its record and passes another, as the merge
    // does.
    class SavedRecordsRead {
    public:
        explicit SavedRecordsRead(const ObjectStream* stream);
        SavedRecordsRead(const SavedRecordsRead&) = delete;
        SavedRecordsRead& operator=(const SavedRecordsRead&) = delete;
        ~SavedRecordsRead();

    private:
        const ObjectStream* previous;
    };
    // What merging the saved game's course records shares across them: the
    // listed courses that go by the Name of the record being read, in list
    // order, and the listed holes that took a saved hole record so far.
    struct SavedMerge {
        Array<WobbleCourse*> named;
        std::unordered_set<const HoleInfo*> taken;
    };
    // Reads the rest of a saved course record that leads with this course's
    // Name. Each saved hole record goes to the hole of its Map among the
    // courses of that Name, the later of two first, so that two courses
    // saved under one Name each keep their holes' progress; a hole that took
    // a record in this merge keeps it against a later one of fewer plays
    // (a stale copy of it kept beside another course's holes).
    void MergeSavedRecord(ObjectStream* stream, SavedMerge& merge);
    // Adds what the player did on other courses of these holes (one whose
    // file stood in for this one's) to its own, in the order given, nulls
    // passed: each of their hole records that holds progress, its kept saved
    // ones too, adds its plays, completions, time, found stars and scores to
    // the hole of its Map (HoleInfo::TakeProgress), and a hole whose record
    // there counts other stars keeps its own, with a line; one whose Map this
    // course does not list is kept apart (unmatchedHoles), as the saved
    // game's merge keeps it.
    void TakeProgressOf(std::initializer_list<const WobbleCourse*> others);
    // Keeps the bytes of the course's file, when it was read only in part,
    // as a damaged copy (DamagedCopies) before anything writes over it or
    // deletes it, and logs where under the operation's name. False, logged,
    // when no copy could be kept: the file must then stay as it is.
    bool KeepPartlyReadFile(const char* operation);
    // Sets the file name, keeping a default Name in step with it.
    void SetFileName(const String& newName);
    // Totals cleared, then every hole record's added in order.
    void UpdateTotals();
    // Whether a hole record holds progress (HoleInfo::HoldsProgress).
    bool HoldsProgress() const;
    // 1 when a comes before b, -1 when after: positive Levels ascending, then
    // negative Levels from -1 down, then Level 0; equal Levels by Name, a
    // prefix first.
    static int32_t CompareOrder(const WobbleCourse* a, const WobbleCourse* b);
    // Fills every hole's StarsNeeded from Unlockable.
    void ApplyUnlockable();

    String description;
    HoleInfoArray holes;
    // A Level of -n needs n stars to unlock; the first sort key.
    int32_t level = 0;
    // The hole the player last stepped to.
    int32_t focus = 0;
    // The resource name in the kind "Courses", without ".cog".
    String fileName;
    // First, step and group: every group of holes needs step more stars than
    // the one before, starting from first.
    int32_t unlockable[3] = {0, 0, 0};
    // Saved hole records that hold progress and whose Map the course does
    // not list (left out of the course file, or its Map renamed there), by
    // Map: written back with every save, so the progress returns with the
    // hole. Never copied.
    KeptRecords unmatchedHoles;
    // The path of the course's file when the scan read it only in part (its
    // read wrote error lines) from a writable module: its bytes hold what
    // the course lacks, and are kept before the file is written over or
    // deleted. Empty otherwise, and once the course's own file is written.
    String partlyRead;

private:
    // Whether the Name that names the course was read while one of the saved
    // game's records of it is read: none while no saved record is read.
    enum class SavedName : uint8_t { kNone, kToCome, kRead };
    SavedName savedName = SavedName::kNone;
    // The stream SavedRecordsRead marks; null for none.
    static const ObjectStream* savedRecords;
    // While ReadSavedRecord reads: each saved hole record is appended.
    bool takingSavedHoles = false;
    // While MergeSavedRecord reads; null otherwise.
    SavedMerge* merging = nullptr;
    // Whether the element names the member, as the read resolves it.
    bool NamesMember(const String& elementName, const PropertyInfo* member);
    // Grows or shrinks the hole list to the count; false, with a logged
    // error and the list kept, past kMaxHoles.
    bool ResizeHoles(int32_t count);
    // The course's hole records by Map, the last of each Map: the one a
    // saved record of that Map merges into.
    using HolesByMap = std::unordered_map<String, HoleInfo*, KeptRecords::KeyHash>;
    // Reads one saved hole element and hands its values to the record of its
    // Map.
    void MergeSavedHole(ObjectStream* stream, const HolesByMap& listed);
    // Copies each hole file to a name of its own; false, with the files made
    // deleted again, when one cannot be copied.
    bool CopyHoleFiles();
    // Writes a copy of the course to the resource; true when complete.
    bool WriteFile(Resource& target) const;
    // The saved game could not follow a rename: the file written goes (or
    // takes back the bytes it had), logged with what the files hold after
    // it; FileName stays.
    void UndoRename(const Resource& written, const FileBefore& before);
    // Deletes the file the course had before it was renamed; logs a file
    // that stays.
    void DeleteOldFile(const String& oldFileName, const String& newFileName) const;
    // The file name the course is written under: fileName while its
    // identifier names it, else a unique name made from the identifier.
    String ChooseFileName(const String& identifier) const;
    // A file name made from the identifier whose words no other course goes
    // by and that no other file has, from the one given on.
    String FileNameApart(const String& identifier, const String& from) const;
};
