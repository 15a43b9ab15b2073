// The saved game: the game object written as "Tumblequince" in the writable
// module's "Games", read back over the course list the scan built, and the
// reset of settings and progress.
#include "core/Console.h"
#include "game/HoleInfo.h"
#include "game/KeptRecords.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/objects/WobbleTot.h"
#include "object/ObjectStream.h"
#include "runtime/System.h"
#include "ui/Menu.h"

namespace {

// The saved course's element leads with its Name, as the game writes it; a
// course with that Name reads the rest of the element, the later of two
// (one with holes before one without), and its saved holes go to the holes
// of their Maps among every course of that Name. A record no course takes
// is kept whole when it holds progress: a course file missing for one run
// must not cost that progress for good.
void MergeSavedCourse(Tumblequince& game, ObjectStream* stream, WobbleCourse::SavedMerge& merge) {
    stream->EnterElement();
    for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
        if (!child.EqualsTextNoCase("Name")) {
            Log() << "**ERR** " << "Tumblequince::Read found unexpected course data element " << child << EndLine;
            stream->SkipElement();
            continue;
        }
        const String savedName = stream->ReadString();
        merge.named.Clear();
        WobbleCourse* taker = nullptr;
        for (const Ref<WobbleCourse>& course : game.courses) {
            if (course && course->name.Equals(savedName)) {
                merge.named.Append(course.Get());
                if (!taker || !course->holes.IsEmpty() || taker->holes.IsEmpty()) {
                    taker = course.Get();
                }
            }
        }
        if (taker) {
            taker->MergeSavedRecord(stream, merge);
            continue;
        }
        // Read again over the same record: the later one counts.
        taker = static_cast<WobbleCourse*>(game.unmatchedCourses.Find(savedName));
        if (taker) {
            taker->ReadRestOfSavedRecord(stream);
            continue;
        }
        const Ref<WobbleCourse> saved = new WobbleCourse();
        saved->name = savedName;
        saved->ReadSavedRecord(stream);
        if (saved->HoldsProgress()) {
            game.unmatchedCourses.Keep(savedName, saved.Get(), "Tumblequince::Read", "course " + savedName,
                                       "which no course file has");
        }
    }
    stream->LeaveElement();
}

// The saved "Courses": every course element merged, whatever stands between
// them.
void MergeSavedCourses(Tumblequince& game, ObjectStream* stream) {
    WobbleCourse::SavedMerge merge;
    stream->EnterElement();
    for (String child = stream->NextElement(); !child.IsEmpty(); child = stream->NextElement()) {
        if (child.EqualsTextNoCase("Course")) {
            MergeSavedCourse(game, stream, merge);
        } else {
            // Ending the merge here would cost every course record after it.
            PassForeignElement(stream, "Tumblequince::Read", child, String::Wrap("the saved course records"));
        }
    }
    stream->LeaveElement();
}

}  // namespace

void Tumblequince::SaveState() {
    if (saveNeeded) {
        WriteSave();
    }
}

bool Tumblequince::SaveProgress() {
    return saveNeeded && WriteSave();
}

bool Tumblequince::WriteSave() {
    UpdateProgress(nullptr);
    System* system = CurrentSystem().Get();
    if (!system) {
        return false;
    }
    // The kept records ride along after the course list for the write
    // only: nothing else sees them as courses.
    const int32_t listed = courses.Count();
    Array<String> names;
    for (int32_t i = 0; i < listed; ++i) {
        names.Append(courses[i] ? courses[i]->name : String());
    }
    // A course found since (a later scan) holds its own progress; one whose
    // progress a later record of its name took away is not kept at the
    // next start either.
    for (WobbleData* kept : unmatchedCourses.Unlisted(names)) {
        WobbleCourse* course = static_cast<WobbleCourse*>(kept);
        if (course->HoldsProgress()) {
            courses.Append(Ref<WobbleCourse>(course));
        }
    }
    // Written beside the old save and put in its place only once whole.
    const bool written = system->SaveObject(String::Wrap("Tumblequince"), this);
    while (courses.Count() > listed) {
        courses.RemoveAt(courses.Count() - 1);
    }
    return written;
}

void Tumblequince::Read(const String& elementName, ObjectStream* stream) {
    if (!stream) {
        return;
    }
    if (elementName.Equals(String::Wrap("Courses")) && !courses.IsEmpty()) {
        MergeSavedCourses(*this, stream);
        return;
    }
    if (!elementName.EqualsTextNoCase("SaveGame")) {
        // Every other element, the settings and any other read of the list
        // ("Courses" while the scan found none or in another case, a path to
        // it or to one of its courses): a course read here is a saved
        // record, named by its first Name as the merge names it.
        const WobbleCourse::SavedRecordsRead records(stream);
        Game::Read(elementName, stream);
        // An element of the list that gave no course (one that is none, a
        // length past the records) leaves an empty entry, which the next
        // save would write back as an element it calls foreign.
        for (int32_t i = courses.Count() - 1; i >= 0; --i) {
            if (!courses[i]) {
                courses.RemoveAt(i);
            }
        }
        return;
    }
    // Taken by position, whatever the children are called: the course's
    // file name, the hole's Map, the play mode, then the run.
    stream->EnterElement();
    if (!stream->NextElement().IsEmpty()) {
        resume.courseFile = stream->ReadString();
        if (!stream->NextElement().IsEmpty()) {
            resume.map = stream->ReadString();
            if (!stream->NextElement().IsEmpty()) {
                resume.playMode = stream->ReadInteger();
                run.Read(stream);
            }
        }
    }
    stream->LeaveElement();
}

void Tumblequince::ResetProgress() {
    // Stored only: the scheme in use and the sound system's volume stay
    // until they are next applied.
    controlScheme = kZoomy;
    invertSpin = 0;
    volume = 0.75f;
    tutorials.Clear();
    cheat = 0;
    if (build) {
        build = 0;
        Interface().MainMenu().RemoveAll();
    }
    if (screenshotMode) {
        screenshotMode = 0;
        if (character) {
            character->Blink(1);
        }
        Interface().OptionsMenu().RemoveAll();
    }
    if (trajectory) {
        trajectory = 0;
        Interface().OptionsMenu().RemoveAll();
    }

    course = nullptr;
    // Nothing may point into the list once it is released.
    holeRecord = EmptyHoleRecord();
    run.holeRecord = nullptr;
    for (int32_t i = courses.Count() - 1; i >= 0; --i) {
        courses[i] = nullptr;
    }
    courses.Clear();
    unmatchedCourses.Clear();
    currentCourse = 0;
    ScanArchive();

    LoadHole(RandomUnlockedHole());
    StartHoleKeepingTokens();
    Interface().StartFlyThrough();
    run.Reset();
}
