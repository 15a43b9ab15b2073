// The interface's commands: what every button does, stepping from hole to
// hole, and the deletion of a user's courses and stunts.
#include "core/Console.h"
#include "game/FileBefore.h"
#include "game/GameKinds.h"
#include "game/HoleInfo.h"
#include "game/PartlyReadFiles.h"
#include "game/SoundEffects.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleIcon.h"
#include "game/interface/WobbleUI.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "runtime/System.h"

namespace {

// The pitch of the sound a chosen hole opens with: 0.8 and up to 0.2 more.
constexpr float kOpenPitch = 0.8f;
constexpr float kOpenPitchSpan = 0.2f;

// Only the user's own module holds what may be deleted: every other module
// is the game's content.
bool InUserModule(const Resource& record) {
    if (!record.module) {
        return false;
    }
    String name = record.module->ModuleName();
    if (name.EndsWith(String::Wrap("."))) {
        name = name.SubString(0, name.Length() - 1);
    }
    return name.EqualsNoCase(String::Wrap("User"));
}

// Resolves the file where the game reads it from; false, logged, when its
// record is read-only or the file lies outside "User".
bool MayDelete(Resource& file, const WobbleData& owner, const char* operation) {
    file.Resolve();
    if (owner.readOnly || (file.IsFound() && !InUserModule(file))) {
        Log() << "**ERR** " << operation << " refusing read-only " << owner.GetName() << EndLine;
        return false;
    }
    return true;
}

}  // namespace

void WobbleUI::HandleAction(const WidgetAction* action) {
    if (action) {
        RunCommand(action->id, action->value);
    }
}

bool WobbleUI::RunCommand(int32_t command, int32_t value) {
    // The touch that opened a pop-up must not press one of its buttons; a
    // resume is always safe.
    if (command != kResume && RawNow() < InputBlockedUntil) {
        return false;
    }
    Perform(command, value);
    return true;
}

bool WobbleUI::Ignore(int32_t command, int32_t value) {
    Log() << "**ERR** " << "WobbleUI::HandleAction ignoring command " << command << " with value " << value
          << EndLine;
    return true;
}

void WobbleUI::Perform(int32_t command, int32_t value) {
    if (!game || PerformEditorCommand(command, value)) {
        return;
    }
    WobbleCourse* course = game->course.Get();
    switch (command) {
    case kPlay:
        game->CurrentRun().Reset();
        game->playMode = value;
        ShowPlayCourses();
        break;
    case kCourseEditor:
        ShowCourseEditor();
        break;
    case kHelp:
        ShowNextHelpPage(value);
        break;
    case kOptions:
        ShowOptions(Bind(mode == kPauseMenu ? kPause : kMainMenu, -1));
        break;
    case kCourseList:
    case kCourseListFromHoles:
        ShowPlayCourses();
        break;
    case kHoleList: {
        WobbleCourse* chosen = value >= 0 && value < game->courses.Count() ? game->courses[value].Get() : nullptr;
        if (!chosen) {
            Ignore(command, value);
            break;
        }
        SetMode(kTitle);
        game->course = chosen;
        ShowHoleMenu(String::Wrap("Select Stunt"), kPlayHole, kCourseListFromHoles);
        break;
    }
    case kMenu:
        game->FinishHole(int32_t{0});
        SetMode(kTitle);
        if (game->playMode == Tumblequince::kRandomPlay) {
            ShowPlayCourses();
        } else {
            ShowHoleMenu(String::Wrap("Select Stunt"), kPlayHole, kCourseList);
        }
        break;
    case kPlayHole: {
        HoleInfo* hole = course ? course->holes.At(value) : nullptr;
        if (!hole) {
            Ignore(command, value);
            break;
        }
        SoundEffects::PlayPitched(SoundEffects::Get().MenuOpen(), kOpenPitch, kOpenPitchSpan);
        game->holeIndex = value;
        course->focus = value;
        game->PlayHole(hole, true);
        break;
    }
    case kRandom:
        game->holeIndex = 0;
        game->playMode = Tumblequince::kRandomPlay;
        game->CurrentRun().Reset();
        SetMode(kPlaying);
        StepHole(1, false);
        break;
    case kNext:
        StepHole(1, false);
        break;
    case kReplay:
        if (game->playMode == Tumblequince::kPlayTest) {
            game->CourseEditor().RestartPlayTest();
        } else if (game->holeRecord) {
            game->PlayHole(game->holeRecord, true);
        }
        Fade = 0.0f;
        break;
    case kMainMenu:
        ShowMainMenu();
        break;
    case kReset:
        game->RestartHole(false);
        break;
    case kResume:
        SetMode(kPlaying);
        break;
    case kPause:
        SetMode(kPauseMenu);
        break;
    case kSkip: {
        const HoleInfo* following = course ? course->holes.At(game->holeIndex + 1) : nullptr;
        if (game->playMode == Tumblequince::kRandomPlay || (following && !following->locked)) {
            game->FinishHole(int32_t{0});
            StepHole(1, false);
        } else {
            Perform(kMenu, -1);
        }
        break;
    }
    case kScreenshot: {
        const int32_t remembered = mode;
        SetMode(kPlaying);
        if (System* system = CurrentSystem().Get()) {
            system->Draw(true);
            system->Screenshot();
        }
        SetMode(remembered);
        break;
    }
    case kEnterMode:
        SetMode(value);
        break;
    case kSecretCodes:
        EnterCode(kMainMenu);
        break;
    case kEndPlayTest:
        game->CourseEditor().StopPlayTest();
        break;
    case kControls:
        game->SetControls(value);
        break;
    case kSound:
        game->SetVolume(static_cast<float>(value) / 100.0f);
        break;
    case kSpin:
        game->invertSpin = value == 1 ? 1 : 0;
        break;
    default:
        break;
    }
}

bool WobbleUI::PerformEditorCommand(int32_t command, int32_t value) {
    WobbleCourse* course = game->course.Get();
    WobbleCourse* listed = value >= 0 && value < game->courses.Count() ? game->courses[value].Get() : nullptr;
    HoleInfo* hole = course ? course->holes.At(value) : nullptr;
    const bool asList = value < 0;
    // The list the record editor returns to tells first what its Enter
    // could not do; the notice's button shows the list.
    if ((command == kEditCourse || command == kEditStunt) && asList) {
        String refused = recordEditor->TakeRefusal();
        // A record a new or copy command made is no course's or stunt's
        // until its name is committed: refused, the command is what was not
        // done.
        if (!refused.IsEmpty() && made.course) {
            refused = TakeBackMade();
        }
        made = MadeRecord();
        if (!refused.IsEmpty()) {
            ShowNotice(refused, command);
            return true;
        }
    }
    switch (command) {
    case kEditCourse:
        if (asList) {
            ShowCourseEditor();
        } else if (!listed) {
            Ignore(command, value);
        } else {
            game->course = listed;
            Perform(kEditStunt, -1);
        }
        return true;
    case kNewCourse:
        NewCourse();
        return true;
    case kCopyCourse:
    case kEditCourseInfo:
    case kDeleteCourse:
        if (asList) {
            const char* const titles[3] = {"Select Course to Copy", "Select Course to Edit", "Select Course to Delete"};
            ShowCourseMenu(String::Wrap(titles[command - kCopyCourse]), command, kEditCourse);
            ApplyEditorLooks(courseMenu, command, true);
        } else if (!listed) {
            Ignore(command, value);
        } else if (command == kCopyCourse) {
            CopyCourse(listed);
        } else if (command == kEditCourseInfo) {
            if (listed->readOnly) {
                // The name is its file's, and the game's own file keeps its
                // name: the list again, as for a deletion.
                Log() << "**ERR** " << "WobbleUI::EditRecord refusing read-only " << listed->GetName() << EndLine;
                ShowNotice(TroubleSentence(kNotRenamed, EditTrouble::kGameOwn), kEditCourse);
            } else {
                EditRecord(listed, Bind(kEditCourse, -1));
                LogoShown = 0;
            }
        } else {
            ShowListOrNotice(TroubleSentence(kNotDeleted, DeleteCourse(*listed)), kEditCourse);
        }
        return true;
    case kEditStunt:
        if (!course || (!asList && !hole)) {
            Ignore(command, value);
        } else if (asList) {
            ShowStuntEditor();
        } else {
            game->holeIndex = value;
            course->focus = value;
            // On the view the game shows: the director's own, kept from
            // an earlier visit or never set, may look nowhere near the hole.
            game->CourseEditor().EditHole(hole, Bind(kEditStunt, -1), true);
        }
        return true;
    case kNewStunt:
        NewStunt();
        return true;
    case kCopyStunt:
    case kEditStuntInfo:
    case kDeleteStunt:
        if (!course || (!asList && !hole)) {
            Ignore(command, value);
        } else if (asList) {
            const char* const titles[3] = {"Select Stunt to Copy", "Select Stunt to Edit", "Select Stunt to Delete"};
            ShowHoleMenu(String::Wrap(titles[command - kCopyStunt]), command, kEditStunt);
            ApplyEditorLooks(holeMenu, command, false);
        } else if (command == kCopyStunt) {
            CopyStunt(hole);
        } else if (command == kEditStuntInfo) {
            EditRecord(hole, Bind(kEditStunt, -1));
        } else {
            ShowListOrNotice(TroubleSentence(kNotDeleted, DeleteStunt(*hole)), kEditStunt);
        }
        return true;
    default:
        return false;
    }
}

WobbleCourse* WobbleUI::CourseWithHoles(int32_t from, int32_t direction) const {
    const int32_t n = game->courses.Count();
    for (int32_t i = 0, c = from; i < n; ++i, c = (c + direction + n) % n) {
        WobbleCourse* course = game->courses[c].Get();
        if (course && !course->holes.IsEmpty()) {
            return course;
        }
    }
    return nullptr;
}

int32_t WobbleUI::MoveHoleIndex(int32_t step, bool wrap) {
    int32_t index = game->holeIndex + step;
    const WobbleCourse* course = game->course.Get();
    const int32_t n = game->courses.Count();
    if (wrap && course && n > 0) {
        const int32_t c = IndexOfCourse(game->courses, course);
        WobbleCourse* other = nullptr;
        // A course without holes has nothing to play, and the player's list
        // does not offer it: the step goes on to the next one that has some,
        // coming back to this course after a round of empty ones.
        if (index < 0) {
            other = CourseWithHoles(c < 1 ? n - 1 : c - 1, -1);
            index = other ? other->holes.Count() - 1 : index;
        } else if (index >= course->holes.Count()) {
            other = CourseWithHoles(c + 1 >= n ? 0 : c + 1, 1);
            index = other ? 0 : index;
        }
        if (other) {
            game->course = other;
        }
    }
    if (index < 0) {
        index = 0;
    }
    game->holeIndex = index;
    return index;
}

void WobbleUI::StepHole(int32_t step, bool wrap) {
    if (!game) {
        return;
    }
    if (game->playMode == Tumblequince::kPlayTest) {
        WobbleEd& editor = game->CourseEditor();
        if (editor.Undos().UndoHead() || editor.Undos().RedoHead()) {
            editor.RestartPlayTest();
            return;
        }
        if (!game->course) {
            Log() << "**ERR** " << "WobbleUI::StepHole ignoring step " << step << " without a course" << EndLine;
            return;
        }
        const int32_t index = MoveHoleIndex(step, wrap);
        HoleInfo* hole = game->course->holes.At(index);
        if (hole) {
            editor.StopPlayTest();
            editor.ReloadHole();
            game->course->focus = index;
            editor.EditHole(hole, Bind(kEditStunt, -1), false);
            editor.StartPlayTest();
        }
        return;
    }
    if (step == 0) {
        game->RestartHole(false);
        Fade = 0.0f;
        return;
    }
    if (mode < kPlaying) {
        return;
    }
    if (game->playMode == Tumblequince::kRandomPlay) {
        int32_t c = 0;
        int32_t h = 0;
        if (game->PickRandomHole(false, &c, &h) && game->courses[c]) {
            game->course = game->courses[c];
            game->holeIndex = h;
            game->PlayHole(game->course->holes.At(h), true);
        }
        return;
    }
    if (!game->course) {
        Log() << "**ERR** " << "WobbleUI::StepHole ignoring step " << step << " without a course" << EndLine;
        return;
    }
    const int32_t index = MoveHoleIndex(step, wrap);
    WobbleCourse* course = game->course.Get();
    const int32_t c = IndexOfCourse(game->courses, course);
    if (HoleInfo* hole = course->holes.At(index)) {
        game->UpdateProgress(nullptr);
        if (hole->locked) {
            Perform(kHoleList, c);
        } else {
            course->focus = index;
            game->PlayHole(hole, true);
        }
        return;
    }
    const WobbleCourse* next = c >= 0 && c + 1 < game->courses.Count() ? game->courses[c + 1].Get() : nullptr;
    if (next && !next->locked) {
        Perform(kCourseList, -1);
    } else {
        Perform(kHoleList, c);
    }
}

void WobbleUI::ForgetPlayedRecord(const HoleInfo* gone) {
    // Both may be read after the record is freed (the next FinishHole, the
    // run's Finish): the empty record takes its place.
    if (game->holeRecord == gone) {
        game->holeRecord = Tumblequince::EmptyHoleRecord();
    }
    if (game->CurrentRun().holeRecord == gone) {
        game->CurrentRun().holeRecord = Tumblequince::EmptyHoleRecord();
    }
}

bool WobbleUI::MapNamedElsewhere(const String& map, const WobbleCourse* skippedCourse,
                                 const HoleInfo* skippedHole) const {
    auto names = [&](const WobbleCourse* course) {
        for (int32_t h = 0; course && course != skippedCourse && h < course->holes.Count(); ++h) {
            const HoleInfo* other = course->holes[h];
            if (other != skippedHole && other->map.EqualsNoCase(map)) {
                return true;
            }
        }
        return false;
    };
    for (const Ref<WobbleCourse>& listed : game->courses) {
        if (names(listed.Get())) {
            return true;
        }
    }
    // A course not (yet) in the list may be the current one.
    return IndexOfCourse(game->courses, game->course.Get()) < 0 && names(game->course.Get());
}

EditTrouble WobbleUI::DeleteCourse(WobbleCourse& course) {
    if (!game) {
        return EditTrouble::kNone;
    }
    const char* const operation = "WobbleUI::DeleteCourse";
    Resource file(&GameKinds::Courses(), Resource::kRead, course.fileName);
    if (!MayDelete(file, course, operation)) {
        return EditTrouble::kGameOwn;
    }
    if (!KeepHoleFilesReadInPart(course)) {
        return EditTrouble::kHoleNotKept;
    }
    if (!course.KeepPartlyReadFile(operation)) {
        return EditTrouble::kCourseNotKept;
    }
    const Ref<WobbleCourse> held(&course);
    // A file that stands in for a shipped course of its name gives that
    // course back with what the player did on either. The saved game holds
    // that before the file goes: a program killed on the way leaves the
    // file and its progress, or the shipped course with both, never a save
    // whose progress no course reads.
    String behindPath;
    const Ref<WobbleCourse> behind =
        file.IsFound() ? game->ReadCourseBehind(course, file, behindPath) : Ref<WobbleCourse>();
    if (behind && !SaveInPlaceOf(course, behind)) {
        Log() << "**ERR** " << operation << " keeps " << file.path
              << ": the saved game could not be written with its progress added to the course "
              << behind->GetName() << " of " << behindPath << "; the course and its progress stay as they were"
              << EndLine;
        return EditTrouble::kGamesFolder;
    }
    if (!FileBefore::Delete(file, operation, "the course " + course.GetName() + " stays")) {
        // The saved game goes back to the course that stays, as far as it
        // can; where it cannot, it holds the progress of both on the shipped
        // course, which the stand-in's delete gives back whole.
        if (behind && !game->SaveProgress()) {
            Log() << "**ERR** " << operation << " unable to write the saved game back: it holds the progress of "
                  << course.GetName() << " added to the course " << behind->GetName()
                  << ", which a later delete of the course brings back" << EndLine;
        }
        // A course without a file has nothing to delete and stays, as it
        // always has.
        return file.IsFound() ? EditTrouble::kCoursesFolder : EditTrouble::kNone;
    }
    const int32_t at = IndexOfCourse(game->courses, &course);
    if (at >= 0) {
        const int32_t last = game->courses.Count() - 1;
        game->courses[at] = game->courses[last];
        game->courses.SetCount(last);
        if (last == 0) {
            game->courses.Clear();
        }
    }
    if (game->course.Get() == &course) {
        game->course = nullptr;
    }
    for (int32_t h = course.holes.Count() - 1; h >= 0; --h) {
        const HoleInfo* hole = course.holes[h];
        ForgetPlayedRecord(hole);
        Resource map(&GameKinds::Holes(), Resource::kRead, hole->map);
        if (HoleFileGoesWith(course, *hole, map)) {
            FileBefore::Delete(map, operation, String::Wrap("no course names it now"));
        }
    }
    if (behind) {
        game->BringBackCourseBehind(behind, behindPath, operation);
    }
    courseMenu.RemoveAll();
    game->progressDirty = 1;
    game->UpdateProgress(nullptr);
    return EditTrouble::kNone;
}

bool WobbleUI::SaveInPlaceOf(WobbleCourse& standIn, const Ref<WobbleCourse>& behind) {
    const int32_t at = IndexOfCourse(game->courses, &standIn);
    if (at >= 0) {
        game->courses[at] = behind;
    } else {
        game->courses.Append(behind);
    }
    game->progressDirty = 1;
    const bool saved = game->SaveProgress();
    if (at >= 0) {
        game->courses[at] = &standIn;
    } else {
        game->courses.RemoveAt(game->courses.Count() - 1);
    }
    game->progressDirty = 1;
    game->UpdateProgress(nullptr);
    return saved;
}

bool WobbleUI::HoleFileGoesWith(const WobbleCourse& course, const HoleInfo& hole, Resource& map) const {
    // Older copies of a course may share its maps.
    if (MapNamedElsewhere(hole.map, &course, nullptr)) {
        return false;
    }
    map.Resolve();
    return map.IsFound() && InUserModule(map);
}

bool WobbleUI::KeepHoleFilesReadInPart(const WobbleCourse& course) const {
    for (int32_t h = course.holes.Count() - 1; h >= 0; --h) {
        const HoleInfo* hole = course.holes[h];
        Resource map(&GameKinds::Holes(), Resource::kRead, hole->map);
        if (HoleFileGoesWith(course, *hole, map) && !PartlyReadFiles::KeepHoleFile(map, "WobbleUI::DeleteCourse")) {
            return false;
        }
    }
    return true;
}

EditTrouble WobbleUI::DeleteStunt(HoleInfo& hole) {
    WobbleCourse* course = game ? game->course.Get() : nullptr;
    const int32_t at = course ? course->holes.IndexOf(&hole) : -1;
    if (at < 0) {
        Log() << "**ERR** " << "WobbleUI::DeleteStunt no current course holds " << hole.GetName() << EndLine;
        return EditTrouble::kNone;
    }
    Resource map(&GameKinds::Holes(), Resource::kRead, hole.map);
    if (!MayDelete(map, hole, "WobbleUI::DeleteStunt")) {
        return EditTrouble::kGameOwn;
    }
    if (!map.IsFound()) {
        return EditTrouble::kNone;
    }
    const bool mapGoes = !MapNamedElsewhere(hole.map, nullptr, &hole);
    if (mapGoes && !PartlyReadFiles::KeepHoleFile(map, "WobbleUI::DeleteStunt")) {
        return EditTrouble::kHoleNotKept;
    }
    // The course file is written without the record before its map goes: a
    // course file never names a deleted map.
    const Ref<HoleInfo> held(&hole);
    course->holes.RemoveAt(at);
    if (!course->CommitEdits(0)) {
        course->holes.Insert(at, &hole);
        Log() << "**ERR** " << "WobbleUI::DeleteStunt unable to save the course " << course->GetName() << EndLine;
        return course->commitTrouble;
    }
    if (mapGoes) {
        FileBefore::Delete(map, "WobbleUI::DeleteStunt", String::Wrap("no course names it now"));
    }
    ForgetPlayedRecord(&hole);
    holeMenu.RemoveAll();
    game->progressDirty = 1;
    return EditTrouble::kNone;
}

void WobbleUI::ShowListOrNotice(const String& sentence, int32_t command) {
    if (sentence.IsEmpty()) {
        Perform(command, -1);
    } else {
        ShowNotice(sentence, command);
    }
}
