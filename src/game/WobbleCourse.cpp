#include "game/WobbleCourse.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "core/Console.h"
#include "game/FileBefore.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/PartlyReadFiles.h"
#include "game/ProgressHost.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/Resource.h"
#include "persist/ResourceServices.h"
#include "persist/StreamTranslator.h"

namespace {

PropertyInfo* nameInfo = nullptr;
PropertyInfo* levelInfo = nullptr;
PropertyInfo* holesInfo = nullptr;
PropertyInfo* unlockableInfo = nullptr;

// Whether the name is one that a unique name made from the identifier takes:
// the identifier followed by decimal digits.
bool IsNumberedForm(const String& name, const String& identifier) {
    if (name.Length() <= identifier.Length() || !name.StartsWith(identifier)) {
        return false;
    }
    for (int32_t i = identifier.Length(); i < name.Length(); ++i) {
        const char c = name.Text()[i];
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Whether objects are being read from a stream, when a hole record asked
// for past the end is made rather than refused.
bool Loading() {
    return LoadingDepth > 0 || ObjectStream::IsReading();
}

// Past this many names tried in a row the last one stands.
constexpr int32_t kMostNamesTried = 10000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text without white space at either end.
String WithoutOuterBlanks(const String& text) {
    const char* chars = text.Text();
    int32_t start = 0;
    int32_t end = text.Length();
    while (start < end && IsBlank(chars[start])) {
        ++start;
    }
    while (end > start && IsBlank(chars[end - 1])) {
        --end;
    }
    return start == 0 && end == text.Length() ? text : text.SubString(start, end);
}

// Whether a file of the kind has the name, its case aside.
bool CourseFileTaken(const String& fileName) {
    Resource unique(&GameKinds::Courses(), Resource::kWrite, fileName);
    unique.MakeUniqueName();
    return !unique.Name().Equals(fileName);
}

// Deletes the course file of the name from the writable module; a file
// there that stays is logged with the consequence given.
void DeleteCourseFile(const String& fileName, const String& consequence) {
    Resource file(&GameKinds::Courses(), Resource::kDelete, fileName);
    FileBefore::Delete(file, "WobbleCourse::CommitEdits", consequence);
}

}  // namespace

Class* WobbleCourse::StaticClass() {
    ClassOrder::Ensure();
    // A course is no "WobbleData" to the registry: it stores no counters of
    // its own, since its totals are always recomputed from its holes.
    static Class record("Course", sizeof(WobbleCourse), Object::StaticClass(), &WobbleCourse::Create,
                        &WobbleCourse::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        record.SetPluralName(kPluralName);
        nameInfo = new PropertyInfo("Name", T::kString, 0, MemberOffset(&WobbleCourse::name), &record);
        new PropertyInfo("Description", T::kString, 0, MemberOffset(&WobbleCourse::description), &record);
        levelInfo = new PropertyInfo("Level", T::kInteger, 0, MemberOffset(&WobbleCourse::level), &record);
        holesInfo = new PropertyInfo("Holes", T::kObjectList, F::kGetter | F::kSetter | F::kElementwise | F::kReadInto,
                                     0, &record, HoleInfo::StaticClass());
        unlockableInfo = new PropertyInfo("Unlockable", T::kIntTriple, F::kNotify,
                                          MemberOffset(&WobbleCourse::unlockable), &record);
        new PropertyInfo("Focus", T::kInteger, 0, MemberOffset(&WobbleCourse::focus), &record);
    }
    return &record;
}

Object* WobbleCourse::Create() {
    return new WobbleCourse();
}

Object* WobbleCourse::CreateCopy(const Object* source) {
    return new WobbleCourse(*static_cast<const WobbleCourse*>(source));
}

Class* WobbleCourse::GetClass() const {
    return StaticClass();
}

WobbleCourse::WobbleCourse() = default;

WobbleCourse::WobbleCourse(const WobbleCourse& other) : WobbleData(other), level(other.level) {
    holes.Assign(other.holes);
}

bool WobbleCourse::ResizeHoles(int32_t count) {
    if (count < 0 || count > kMaxHoles) {
        Log() << "**ERR** " << "WobbleCourse::SetProperty refusing " << count << " hole records" << EndLine;
        return false;
    }
    holes.Resize(count);
    return true;
}

void WobbleCourse::SetProperty(const Property& handle, const void* value) {
    int32_t index = 0;
    if (handle.ListIndex(holesInfo, index)) {
        // An element is read in place, so only the count is stored here.
        if (index < 0 && value) {
            int32_t count = 0;
            std::memcpy(&count, value, sizeof(count));
            ResizeHoles(count);
        }
        return;
    }
    if (handle.Is(unlockableInfo)) {
        ApplyUnlockable();
        return;
    }
    WobbleData::SetProperty(handle, value);
}

intptr_t WobbleCourse::GetProperty(const Property& handle, intptr_t* word) {
    int32_t index = 0;
    if (!handle.ListIndex(holesInfo, index)) {
        return WobbleData::GetProperty(handle, word);
    }
    if (index < 0) {
        return holes.Count();
    }
    // An index as high as an integer goes names a count past any limit.
    if (index >= holes.Count() && Loading()) {
        ResizeHoles(index < INT32_MAX ? index + 1 : index);
    }
    return reinterpret_cast<intptr_t>(static_cast<Object*>(holes.At(index)));
}

void WobbleCourse::ApplyUnlockable() {
    const int32_t step = unlockable[1];
    const int32_t group = unlockable[2];
    int32_t need = unlockable[0];
    int32_t counter = 0;
    for (int32_t i = 0; i < holes.Count(); ++i) {
        holes[i]->starsNeeded = need;
        // A group of 0 or less never fills, so every hole needs the first.
        if (++counter == group) {
            counter = 0;
            need = SaturatedSum(need, step);
        }
    }
}

void WobbleCourse::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    const bool saving = stream && (stream->GetMode() & ObjectStream::kLibraryCopies);
    if (saving && (handle.Is(levelInfo) || handle.Is(unlockableInfo))) {
        return;
    }
    if (saving && handle.Is(nameInfo) && name.IsEmpty()) {
        // The saved record is known by the Name it leads with: left out, the
        // record was refused at the next start, and with it the progress.
        stream->WriteString(nameInfo->name, name, true);
        return;
    }
    if (!saving || !handle.Is(holesInfo) || unmatchedHoles.IsEmpty()) {
        WobbleData::Write(handle, stream, prototype);
        return;
    }
    // The kept records ride along after the course's own for the write
    // only: nothing else sees them as holes of the course.
    const int32_t listed = holes.Count();
    Array<String> maps;
    for (int32_t i = 0; i < listed; ++i) {
        maps.Append(holes[i]->map);
    }
    // A hole the course lists again holds its own progress. A later record
    // of the same Map may have taken the progress away, and the next start
    // would keep none: written, the save read back was another.
    for (WobbleData* kept : unmatchedHoles.Unlisted(maps)) {
        HoleInfo* hole = static_cast<HoleInfo*>(kept);
        if (hole->HoldsProgress()) {
            holes.Append(hole);
        }
    }
    WobbleData::Write(handle, stream, prototype);
    while (holes.Count() > listed) {
        holes.RemoveAt(holes.Count() - 1);
    }
}

void WobbleCourse::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    // Only the course's own file names it: inside another (the saved game,
    // "Tumblequince.cog") a Name equal to that file's words is the course's
    // own, and a record without it is merged into no course.
    const StreamTranslator* translator = dynamic_cast<const StreamTranslator*>(stream);
    const bool ownFile = translator && translator->IsRoot(this);
    const String fileWords = ownFile ? translator->GetPath().BaseName().SeparateWords() : String();
    String leftOut;
    if (!name.IsEmpty() && name.Equals(fileWords)) {
        leftOut = name;
        name = String();
    }
    const bool savedRecord = stream && stream == savedRecords && savedName == SavedName::kNone;
    if (savedRecord) {
        savedName = SavedName::kToCome;
    }
    WobbleData::Serialise(stream, prototype, description);
    if (savedRecord) {
        savedName = SavedName::kNone;
    }
    if (name.IsEmpty()) {
        // A Name left out of the file is still the one its maker gave.
        name = leftOut.IsEmpty() ? fileName.SeparateWords() : leftOut;
    }
}

const ObjectStream* WobbleCourse::savedRecords = nullptr;

WobbleCourse::SavedRecordsRead::SavedRecordsRead(const ObjectStream* stream) : previous(savedRecords) {
    savedRecords = stream;
}

WobbleCourse::SavedRecordsRead::~SavedRecordsRead() {
    savedRecords = previous;
}

void WobbleCourse::ReadSavedRecord(ObjectStream* stream) {
    takingSavedHoles = true;
    ReadRestOfSavedRecord(stream);
    takingSavedHoles = false;
}

void WobbleCourse::ReadRestOfSavedRecord(ObjectStream* stream) {
    const SavedName outer = savedName;
    savedName = SavedName::kRead;
    Serialise(stream, nullptr, nullptr);
    savedName = outer;
}

void WobbleCourse::MergeSavedRecord(ObjectStream* stream, SavedMerge& merge) {
    merging = &merge;
    ReadRestOfSavedRecord(stream);
    merging = nullptr;
}

void WobbleCourse::SetReadOnly(int32_t value) {
    readOnly = value;
    for (int32_t i = holes.Count() - 1; i >= 0; --i) {
        holes[i]->SetReadOnly(value);
    }
}

int32_t WobbleCourse::StarsToUnlock() const {
    if (level < 0) {
        // The lowest Level has no opposite: it needs the most there is.
        return level == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -level;
    }
    return holes.IsEmpty() ? 0 : holes[0]->StarsToUnlock();
}

void WobbleCourse::SetFileName(const String& newName) {
    if (!name.IsEmpty() && name.Equals(fileName.SeparateWords())) {
        name = String();
    }
    fileName = newName;
    if (name.IsEmpty()) {
        name = fileName.SeparateWords();
    }
}

bool WobbleCourse::HoldsProgress() const {
    for (int32_t i = 0; i < holes.Count(); ++i) {
        if (holes[i]->HoldsProgress()) {
            return true;
        }
    }
    return false;
}

void WobbleCourse::UpdateTotals() {
    ClearTotals();
    for (int32_t i = 0; i < holes.Count(); ++i) {
        Accumulate(*holes[i]);
    }
}

int32_t WobbleCourse::CompareOrder(const WobbleCourse* a, const WobbleCourse* b) {
    const int32_t la = a->level;
    const int32_t lb = b->level;
    if (la == lb) {
        const std::string first(a->name.IsEmpty() ? "" : a->name.Text(), static_cast<size_t>(a->name.Length()));
        const std::string second(b->name.IsEmpty() ? "" : b->name.Text(), static_cast<size_t>(b->name.Length()));
        return CompareText(first.c_str(), second.c_str());
    }
    if (la > 0) {
        return (lb <= 0 || la < lb) ? 1 : -1;
    }
    if (lb > 0 || la == 0) {
        return -1;
    }
    return (lb == 0 || la > lb) ? 1 : -1;
}

bool WobbleCourse::NamesMember(const String& elementName, const PropertyInfo* member) {
    if (elementName.EqualsNoCase(member->name)) {
        return true;
    }
    // An element's name is a path the read resolves ("Holes." names the
    // list): taken for another field, it was read past the checks below, a
    // listed course's holes replaced by the saved records themselves.
    bool path = false;
    for (int32_t i = 0; i < elementName.Length() && !path; ++i) {
        const char c = elementName.Text()[i];
        path = c == '.' || c == '[' || c == '{';
    }
    return path && Property::ForObject(this).Resolve(elementName).Is(member);
}

void WobbleCourse::Read(const String& elementName, ObjectStream* stream) {
    if (stream && savedName != SavedName::kNone && NamesMember(elementName, nameInfo)) {
        if (savedName == SavedName::kToCome) {
            savedName = SavedName::kRead;
            WobbleData::Read(elementName, stream);
            return;
        }
        // The saved record's Name named the course it is read into: another
        // renamed the course, whose progress the next start then found under
        // no course of that name, and kept apart from it.
        PassForeignElement(stream, "WobbleCourse::Read", elementName,
                           "the saved record of course " + name + ", which its first Name named");
        return;
    }
    if (!stream || (holes.IsEmpty() && !takingSavedHoles) || !NamesMember(elementName, holesInfo)) {
        WobbleData::Read(elementName, stream);
        return;
    }
    // Found by Map in constant time: a course may list tens of thousands.
    // The later of two records of one Map takes it.
    HolesByMap listed;
    listed.reserve(static_cast<size_t>(holes.Count()));
    const auto list = [&listed](const WobbleCourse* course) {
        for (int32_t i = 0; i < course->holes.Count(); ++i) {
            listed[course->holes[i]->map] = course->holes[i];
        }
    };
    if (merging) {
        for (const WobbleCourse* named : merging->named) {
            if (named != this) {
                list(named);
            }
        }
    }
    list(this);
    stream->EnterElement();
    for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
        if (child.EqualsTextNoCase("HoleInfo")) {
            MergeSavedHole(stream, listed);
        } else {
            // Ending the merge here would cost every hole record after it.
            PassForeignElement(stream, "WobbleCourse::Read", child, "the saved hole records of course " + GetName());
        }
    }
    stream->LeaveElement();
}

void WobbleCourse::MergeSavedHole(ObjectStream* stream, const HolesByMap& listed) {
    // Read whole first: the Map that names the record may come after the
    // progress, as the writer puts it.
    const Ref<HoleInfo> saved = new HoleInfo();
    const Property whole = Property::ForObject(saved.Get());
    Array<const PropertyInfo*> members;
    stream->EnterElement();
    for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
        const PropertyInfo* member = whole.Resolve(child).info;
        saved->Read(child, stream);
        if (member) {
            members.Append(member);
        }
    }
    stream->LeaveElement();
    if (takingSavedHoles) {
        holes.Append(saved.Get());
        return;
    }
    const auto found = listed.find(saved->map);
    if (found != listed.end()) {
        HoleInfo* hole = found->second;
        // Plays only ever grow: of two records of one hole, the one with
        // fewer is the older.
        if (merging && !merging->taken.insert(hole).second && saved->playCount < hole->playCount) {
            return;
        }
        hole->TakeSaved(*saved, members);
        return;
    }
    // Read again over the same record: the later one counts.
    if (HoleInfo* kept = static_cast<HoleInfo*>(unmatchedHoles.Find(saved->map))) {
        kept->TakeSaved(*saved, members);
        return;
    }
    if (!saved->HoldsProgress()) {
        // Nothing to bring back: keeping it would only make every later save
        // and start longer. This is also the record the game writes for a
        // hole listed without a Map, which no hole takes once the course
        // gives it one.
        return;
    }
    if (saved->map.IsEmpty()) {
        // No hole can ever take it.
        Log() << "**ERR** " << "WobbleCourse::Read found a saved hole record without a Map in course " << GetName()
              << EndLine;
        return;
    }
    // A hole the course leaves out for a run, or lists under another Map,
    // must not cost its progress for good.
    unmatchedHoles.Keep(saved->map, saved.Get(), "WobbleCourse::Read", "hole " + saved->map + " of course " + GetName(),
                        "which the course does not list");
}

void WobbleCourse::TakeProgressOf(std::initializer_list<const WobbleCourse*> others) {
    HolesByMap listed;
    for (int32_t i = 0; i < holes.Count(); ++i) {
        listed[holes[i]->map] = holes[i];
    }
    const auto take = [&](const HoleInfo& played, const WobbleCourse& from) {
        if (!played.HoldsProgress() || played.map.IsEmpty()) {
            return;
        }
        const auto found = listed.find(played.map);
        HoleInfo* hole =
            found != listed.end() ? found->second : static_cast<HoleInfo*>(unmatchedHoles.Find(played.map));
        if (!hole) {
            const Ref<HoleInfo> kept = new HoleInfo(played);
            unmatchedHoles.Keep(played.map, kept.Get(), "WobbleCourse::TakeProgressOf",
                                "hole " + played.map + " of course " + GetName(), "which the course does not list");
            hole = kept.Get();
        }
        const int32_t counted = hole->tokens.Size();
        if (!hole->TakeProgress(played)) {
            Log() << "++LOG++ " << "WobbleCourse::TakeProgressOf keeps the stars of hole " << hole->GetName()
                  << " of course " << GetName() << " as they are: its record in course " << from.GetName()
                  << " marks " << played.tokens.Count() << " of " << played.tokens.Size()
                  << " stars found, and this one counts " << counted << EndLine;
        }
    };
    for (const WobbleCourse* other : others) {
        for (int32_t i = 0; other && i < other->unmatchedHoles.Count(); ++i) {
            take(*static_cast<const HoleInfo*>(other->unmatchedHoles[i]), *other);
        }
        for (int32_t i = 0; other && i < other->holes.Count(); ++i) {
            take(*other->holes[i], *other);
        }
    }
}

Object* WobbleCourse::Copy(CopyMap& map, int32_t flags, Object* copy) {
    if (copy || !(flags & CopyFlag::kReal)) {
        return Object::Copy(map, flags, copy);
    }
    const CopyFunction function = GetClass()->GetCopy();
    WobbleCourse* made = function ? static_cast<WobbleCourse*>(function(this)) : nullptr;
    if (!made) {
        return nullptr;
    }
    if (!made->CopyHoleFiles()) {
        // Never held: the copy goes at once, and the map never names it.
        delete made;
        return nullptr;
    }
    return Object::Copy(map, flags, made);
}

bool WobbleCourse::CopyHoleFiles() {
    ResourceServices* services = ResourceServices::Current();
    Array<String> made;
    for (int32_t i = holes.Count() - 1; i >= 0; --i) {
        HoleInfo* hole = holes[i];
        if (hole->map.IsEmpty()) {
            continue;
        }
        Resource target(&GameKinds::Holes(), Resource::kWrite, hole->map);
        target.MakeUniqueName();
        Resource source(&GameKinds::Holes(), Resource::kRead, hole->map);
        if (!services || !services->CopyResource(source, target)) {
            Log() << "**ERR** " << "WobbleCourse::Copy unable to copy the map " << hole->map << EndLine;
            for (const String& file : made) {
                Resource copied(&GameKinds::Holes(), Resource::kDelete, file);
                copied.Delete();
            }
            return false;
        }
        made.Append(target.Name());
        hole->map = target.Name();
    }
    return true;
}

bool WobbleCourse::WriteFile(Resource& target) const {
    target.Resolve();
    if (target.path.IsEmpty() || !target.IsWritable()) {
        return false;
    }
    const Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(target.path, ObjectStream::kWrite, true);
    if (!stream) {
        return false;
    }
    // The course as a course file holds it: no description, unlock rule,
    // focus or progress. The player's progress lives in the saved game
    // alone: a hole's plays, times and found stars stay out.
    const Ref<WobbleCourse> copy = new WobbleCourse(*this);
    copy->ClearTotals();
    for (int32_t h = 0; h < copy->holes.Count(); ++h) {
        HoleInfo* hole = copy->holes[h];
        hole->ClearTotals();
        hole->tokens.ClearAll();
    }
    stream->WriteObject(copy.Get());
    stream->Close();
    return !stream->WriteFailed();
}

bool WobbleCourse::KeepPartlyReadFile(const char* operation) {
    return partlyRead.IsEmpty() || PartlyReadFiles::Keep(partlyRead, operation);
}

String WobbleCourse::ChooseFileName(const String& identifier) const {
    if (identifier.Equals(fileName)) {
        return fileName;
    }
    Resource unique(&GameKinds::Courses(), Resource::kWrite, identifier);
    unique.MakeUniqueName();
    // While another file has the plain name, a file already named as a
    // unique form of it stays: the old file still exists when the unique
    // name is made, so a new one would only move it back and forth.
    if (!unique.Name().Equals(identifier) && IsNumberedForm(fileName, identifier)) {
        return fileName;
    }
    return unique.Name();
}

String WobbleCourse::FileNameApart(const String& identifier, const String& from) const {
    const ProgressHost* host = ProgressHost::Current();
    String candidate = from;
    for (int32_t n = 1; n < kMostNamesTried; ++n) {
        const bool held = host && host->CourseNameHeld(candidate.SeparateWords(), this);
        if (!held && (candidate.Equals(fileName) || !CourseFileTaken(candidate))) {
            break;
        }
        candidate = identifier + String::FromDecimal(n);
    }
    return candidate;
}

void WobbleCourse::UndoRename(const Resource& written, const FileBefore& before) {
    const String kept = fileName + ".cog";
    String holds = kept + " holds the course as it was";
    if (!before.existed) {
        if (!before.PutBack(written, "WobbleCourse::CommitEdits", "the course's progress stays with " + fileName)) {
            holds += ", and " + written.name + " stays beside it";
        }
    } else if (!before.PutBack(written, "WobbleCourse::CommitEdits",
                               "it holds the course as renamed, the saved game its progress under " + fileName)) {
        holds = kept + " holds the course as renamed";
    }
    Log() << "**ERR** " << "WobbleCourse::CommitEdits undoing the rename of " << fileName << " to " << name
          << ": the saved game could not be written under the new name; " << holds << EndLine;
}

void WobbleCourse::DeleteOldFile(const String& oldFileName, const String& newFileName) const {
    DeleteCourseFile(oldFileName, "it stays beside " + newFileName + ", which holds the course " + name +
                                      " and its progress, the two sharing their hole files");
}

int32_t WobbleCourse::CommitEdits(int32_t rename) {
    ProgressHost* host = ProgressHost::Current();
    const String typed = name;
    // Read back from the file, a name loses white space at its start.
    name = WithoutOuterBlanks(name);
    // A name without letters still gives a file name of its own.
    String identifier = GetName().ToIdentifier();
    if (identifier.IsEmpty()) {
        identifier = StaticClass()->name;
    }
    String newFileName = ChooseFileName(identifier);
    const bool moves = !newFileName.Equals(fileName);
    // A read-only module's file is the game's own: it cannot move, and a
    // file of the new name would be another course beside it.
    const bool refused = readOnly && moves;
    if (!refused && rename) {
        if (name.IsEmpty() || (moves && (fileName.IsEmpty() || name.Equals(fileName.SeparateWords())))) {
            name = newFileName.SeparateWords();
        }
        // The file holds the name the course goes by from now on, and the
        // saved game finds the course by that name at the next start: a name
        // another course has would take that course's plays and stars, or
        // give them to it. Such a name is made apart as the file's is.
        if (host && host->CourseNameHeld(name, this)) {
            newFileName = FileNameApart(identifier, newFileName);
            name = newFileName.SeparateWords();
        }
    }
    bool written = false;
    commitTrouble = EditTrouble::kNone;
    Resource file(&GameKinds::Courses(), Resource::kWrite, newFileName + ".cog");
    // The course as it stood on disk, for a rename undone: the bytes of the
    // file written over, or none when the file is new.
    FileBefore before;
    if (refused) {
        Log() << "**ERR** " << "WobbleCourse::CommitEdits refusing to rename the read-only course " << fileName
              << EndLine;
        commitTrouble = EditTrouble::kGameOwn;
    } else if (!KeepPartlyReadFile("WobbleCourse::CommitEdits")) {
        commitTrouble = EditTrouble::kCourseNotKept;
    } else {
        if (rename && !fileName.IsEmpty()) {
            before.Take(file);
        }
        written = WriteFile(file);
        if (!written) {
            Log() << "**ERR** " << "WobbleCourse::CommitEdits Unable to create/open ObjectStream for " << file.name
                  << EndLine;
            commitTrouble = EditTrouble::kCoursesFolder;
        }
    }
    // The saved game knows the course by its name: it is saved under the new
    // name before the old file goes, so that a start after a kill finds the
    // course and its progress under one name. A course that had a file is
    // renamed only as far as the saved game follows it.
    if (written && host && !host->SaveProgress()) {
        commitTrouble = EditTrouble::kGamesFolder;
        if (rename && !fileName.IsEmpty()) {
            UndoRename(file, before);
            written = false;
        }
    }
    if (written) {
        const String oldFileName = fileName;
        fileName = newFileName;
        partlyRead = String();
        if (!oldFileName.IsEmpty() && !oldFileName.Equals(newFileName)) {
            DeleteOldFile(oldFileName, newFileName);
        }
    }
    if (!written) {
        name = typed;
    }
    if (host) {
        host->CourseCommitted();
    }
    return written ? 1 : 0;
}
