#include "game/HoleInfo.h"

#include "core/Console.h"
#include "game/FileBefore.h"
#include "game/GameKinds.h"
#include "game/HoleRun.h"
#include "game/ProgressHost.h"
#include "game/WobbleCourse.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/Resource.h"
#include "persist/ResourceServices.h"

namespace {

PropertyInfo* nameInfo = nullptr;
PropertyInfo* playCountInfo = nullptr;
PropertyInfo* completeCountInfo = nullptr;
PropertyInfo* totalTimeInfo = nullptr;
PropertyInfo* mapInfo = nullptr;
PropertyInfo* typeInfo = nullptr;
PropertyInfo* scoreInfo = nullptr;
PropertyInfo* worldRecordInfo = nullptr;
PropertyInfo* tutorialInfo = nullptr;
PropertyInfo* tokensInfo = nullptr;
PropertyInfo* zoomInfo = nullptr;
PropertyInfo* modeInfo = nullptr;

// Renames the hole file of the Map to a unique name made from the identifier;
// the new name, or empty when the file could not be renamed.
String RenameHoleFile(const String& map, const String& identifier) {
    ResourceServices* services = ResourceServices::Current();
    if (identifier.IsEmpty() || !services) {
        return String();
    }
    Resource target(&GameKinds::Holes(), Resource::kWrite, identifier);
    target.MakeUniqueName();
    Resource source(&GameKinds::Holes(), Resource::kRead, map);
    return services->RenameResource(source, target.Name()) ? target.Name() : String();
}

}  // namespace

Class* HoleInfo::StaticClass() {
    ClassOrder::Ensure();
    static Class record("HoleInfo", sizeof(HoleInfo), WobbleData::StaticClass(), &HoleInfo::Create,
                        &HoleInfo::CreateCopy);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetPluralName(kPluralName);
        nameInfo = record.GetChild(0);
        playCountInfo = record.GetChild(1);
        completeCountInfo = record.GetChild(2);
        totalTimeInfo = record.GetChild(3);
        mapInfo = new PropertyInfo("Map", T::kString, 0, MemberOffset(&HoleInfo::map), &record);
        typeInfo = new PropertyInfo("Type", T::kEnum, 0, MemberOffset(&HoleInfo::type), &record);
        for (const char* value : {"Default", "Distance", "Endurance", "Demolition", "Cannons"}) {
            typeInfo->AddEnumerator(value, typeInfo->ChildCount());
        }
        scoreInfo = new PropertyInfo("Score", T::kVector, 0, MemberOffset(&HoleInfo::score), &record);
        worldRecordInfo = new PropertyInfo("WorldRecord", T::kReal, PropertyFlag::kSetter,
                                           MemberOffset(&HoleInfo::worldRecord), &record);
        tutorialInfo = new PropertyInfo("Tutorial", T::kString, 0, MemberOffset(&HoleInfo::tutorial), &record);
        tokensInfo = new PropertyInfo("Tokens", T::kBitArray, 0, MemberOffset(&HoleInfo::tokens), &record);
        zoomInfo = new PropertyInfo("Zoom", T::kReal, 0, MemberOffset(&HoleInfo::zoom), &record);
        modeInfo = new PropertyInfo("Mode", T::kInteger, 0, MemberOffset(&HoleInfo::mode), &record);
    }
    return &record;
}

Object* HoleInfo::Create() {
    return new HoleInfo();
}

Object* HoleInfo::CreateCopy(const Object* source) {
    return new HoleInfo(*static_cast<const HoleInfo*>(source));
}

Class* HoleInfo::GetClass() const {
    return StaticClass();
}

HoleInfo::HoleInfo() {
    holeCount = 1;
}

HoleInfo::HoleInfo(const HoleInfo& other)
    : WobbleData(other),
      map(other.map),
      type(other.type),
      tokens(other.tokens),
      tutorial(other.tutorial),
      score(other.score),
      zoom(other.zoom),
      mode(other.mode),
      worldRecord(other.worldRecord) {
    holeCount = 1;
}

void HoleInfo::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(worldRecordInfo)) {
        return;
    }
    WobbleData::SetProperty(handle, value);
}

void HoleInfo::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (!name.IsEmpty() && name.Equals(map.SeparateWords())) {
        name = String();
    }
    WobbleData::Serialise(stream, prototype, description);
    DefaultName();
}

void HoleInfo::DefaultName() {
    if (name.IsEmpty()) {
        name = map.SeparateWords();
    }
}

void HoleInfo::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (stream && (stream->GetMode() & ObjectStream::kLibraryCopies) &&
        (handle.Is(nameInfo) || handle.Is(tutorialInfo))) {
        return;
    }
    WobbleData::Write(handle, stream, prototype);
}

int32_t HoleInfo::CommitEdits(int32_t) {
    commitTrouble = EditTrouble::kNone;
    const String identifier = GetName().ToIdentifier();
    const String oldMap = map;
    if (!map.StartsWithNoCase(identifier)) {
        const String renamed = RenameHoleFile(map, identifier);
        if (renamed.IsEmpty()) {
            Log() << "**ERR** " << "HoleInfo::CommitEdits unable to rename " << map << EndLine;
        } else {
            map = renamed;
        }
    }
    ProgressHost* host = ProgressHost::Current();
    WobbleCourse* course = host ? host->CurrentCourse() : nullptr;
    // The saved game holds the hole's progress under the name of its file:
    // a hole its course file lists is renamed only as far as the saved game
    // follows, as a course is. A hole the file does not list yet (new, or a
    // copy) has no progress there to lose.
    const bool renamed = !map.Equals(oldMap);
    const String courseFileName = course ? course->fileName : String();
    Resource courseFile(&GameKinds::Courses(), Resource::kWrite, courseFileName + ".cog");
    FileBefore courseBefore;
    if (renamed && !courseFileName.IsEmpty()) {
        courseBefore.Take(courseFile);
    }
    int32_t written = course ? course->CommitEdits(0) : 0;
    commitTrouble = course ? course->commitTrouble : EditTrouble::kNone;
    if (written && renamed && commitTrouble == EditTrouble::kGamesFolder &&
        course->fileName.Equals(courseFileName) && courseBefore.Holds("<Map>" + oldMap + "</Map>")) {
        if (UndoRename(oldMap, *course, courseFile, courseBefore)) {
            written = 0;
        }
    } else if (!written && renamed) {
        // The course file still names the old file: the hole file goes back
        // to it, so that no course names a file that is gone.
        RenameFileBack(oldMap);
    }
    if (host) {
        host->HoleCommitted();
    }
    return written;
}

bool HoleInfo::UndoRename(const String& oldMap, WobbleCourse& course, const Resource& courseFile,
                          const FileBefore& before) {
    const String undoing = "HoleInfo::CommitEdits undoing the rename of " + oldMap + " to " + GetName() +
                           ": the saved game could not be written under the new name; ";
    if (!before.PutBack(courseFile, "HoleInfo::CommitEdits",
                        "it names the hole's file " + map + ", the saved game its progress under " + oldMap)) {
        Log() << "**ERR** " << undoing << "the hole keeps its new file " << map << EndLine;
        return false;
    }
    if (!RenameFileBack(oldMap)) {
        // The course file as it was names a file that is gone: it is written
        // again naming the file the hole has.
        course.CommitEdits(0);
        Log() << "**ERR** " << undoing << map << " cannot take back its name, and the hole keeps it" << EndLine;
        return false;
    }
    Log() << "**ERR** " << undoing << "its file " << oldMap << " and the course file " << courseFile.name
          << " hold the hole as it was" << EndLine;
    return true;
}

bool HoleInfo::RenameFileBack(const String& oldMap) {
    Resource moved(&GameKinds::Holes(), Resource::kRead, map);
    ResourceServices* services = ResourceServices::Current();
    if (!services || !services->RenameResource(moved, oldMap)) {
        return false;
    }
    map = oldMap;
    return true;
}

void HoleInfo::AddResult(int32_t shots, int32_t time, float result, bool completed) {
    if (playCount == kNeverPlayed) {
        playCount = 0;
    }
    playCount = SaturatedSum(playCount, shots);
    totalTime = SaturatedSum(totalTime, time);
    if (!completed) {
        return;
    }
    completeCount = SaturatedSum(completeCount, 1);
    // A count read from a damaged save may be 0 or less.
    const int32_t n = completeCount > 0 ? completeCount : 1;
    if (worldRecord == 0.0f || worldRecord > result) {
        worldRecord = result;
    }
    if (score.x > result || score.x == 0.0f) {
        score.x = result;
    }
    if (score.y < result || score.y == 0.0f) {
        score.y = result;
    }
    score.z = score.z + (result - score.z) * (1.0f / static_cast<float>(n));
}

void HoleInfo::AddResult(const HoleRun& run, bool completed) {
    AddResult(run.shot, run.holeTimer, run.score, completed);
}

void HoleInfo::TakeSaved(const HoleInfo& saved, const Array<const PropertyInfo*>& members) {
    for (const PropertyInfo* member : members) {
        if (member->SameAs(nameInfo)) {
            name = saved.name;
        } else if (member->SameAs(playCountInfo)) {
            playCount = saved.playCount;
        } else if (member->SameAs(completeCountInfo)) {
            completeCount = saved.completeCount;
        } else if (member->SameAs(totalTimeInfo)) {
            totalTime = saved.totalTime;
        } else if (member->SameAs(mapInfo)) {
            map = saved.map;
        } else if (member->SameAs(typeInfo)) {
            type = saved.type;
        } else if (member->SameAs(scoreInfo)) {
            score = saved.score;
        } else if (member->SameAs(tutorialInfo)) {
            tutorial = saved.tutorial;
        } else if (member->SameAs(tokensInfo)) {
            // The writer leaves an empty set out: an empty one is an element
            // whose reader refused it (a damaged count, logged there). The
            // record keeps its own stars rather than none, which the hole
            // would take for stars that no longer fit it and forget.
            if (saved.tokens.Size() > 0) {
                tokens = saved.tokens;
            }
        } else if (member->SameAs(zoomInfo)) {
            zoom = saved.zoom;
        } else if (member->SameAs(modeInfo)) {
            mode = saved.mode;
        }
        // "WorldRecord" is never read back.
    }
    DefaultName();
}

bool HoleInfo::TakeProgress(const HoleInfo& played) {
    // Plays only grow and a found star stays found: neither record is put
    // over the other.
    const int32_t ownCompleted = completeCount > 0 ? completeCount : 0;
    const int32_t takenCompleted = played.completeCount > 0 ? played.completeCount : 0;
    if (takenCompleted > 0) {
        score.z = ownCompleted > 0 ? static_cast<float>((static_cast<double>(score.z) * ownCompleted +
                                                         static_cast<double>(played.score.z) * takenCompleted) /
                                                        (static_cast<double>(ownCompleted) + takenCompleted))
                                   : played.score.z;
    } else if (score.z == 0.0f) {
        score.z = played.score.z;
    }
    // As AddResult keeps them: a score of exactly 0 is none.
    if (played.score.x != 0.0f && (score.x == 0.0f || played.score.x < score.x)) {
        score.x = played.score.x;
    }
    if (played.score.y != 0.0f && (score.y == 0.0f || played.score.y > score.y)) {
        score.y = played.score.y;
    }
    if (played.worldRecord != 0.0f && (worldRecord == 0.0f || played.worldRecord < worldRecord)) {
        worldRecord = played.worldRecord;
    }
    AddPlays(played);
    if (played.zoom != 0.0f) {
        zoom = played.zoom;
    }
    if (played.mode != 0) {
        mode = played.mode;
    }
    bool starsTaken = true;
    if (tokens.Size() == 0) {
        tokens = played.tokens;
    } else if (played.tokens.Size() == tokens.Size()) {
        for (int32_t i = 0; i < tokens.Size(); ++i) {
            if (played.tokens.Get(i)) {
                tokens.Set(i);
            }
        }
    } else {
        // Marks for another count of stars fit no star of this one's.
        starsTaken = played.tokens.Count() == 0;
    }
    starsFound = tokens.Count();
    starsTotal = tokens.Size();
    return starsTaken;
}

bool HoleInfo::HoldsProgress() const {
    return playCount != kNeverPlayed || completeCount != 0 || totalTime != 0 || tokens.Count() > 0 ||
           score.x != 0.0f || score.y != 0.0f || score.z != 0.0f;
}
