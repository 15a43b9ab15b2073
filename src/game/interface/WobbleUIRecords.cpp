// The record editor's entries of the interface: new and copied courses and
// stunts, the name editor over them, and the secret-code screen.
#include "core/Console.h"
#include "game/FileBefore.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleIcon.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/WobbleSolver.h"
#include "geometry/Box.h"
#include "persist/Resource.h"
#include "persist/ResourceServices.h"
#include "scene/Node.h"

namespace {

constexpr float kCodeAt[2] = {0.35f, 0.3f};

// A new hole's scene: the game's solver, as every hole the game plays
// brings one, and a play area 30 by 20 units (1 deep) about (0, 6, 0) under
// the "Clouds" template. The solver is only written: the hole behind the
// menus keeps the current world.
Ref<Hole> NewHoleScene() {
    Ref<Hole> hole = new Hole();
    const Ref<WobbleSolver> solver = new WobbleSolver(false);
    hole->AddComponent(solver.Get(), true);
    const Ref<Box> area = new Box(1.0f, 1.0f, 1.0f, false);
    area->half.x = 15.0f;
    area->Invalidate(false);
    area->half.y = 10.0f;
    area->Invalidate(false);
    area->centre = {0.0f, 6.0f, 0.0f};
    area->Invalidate(true);
    const Ref<Node> node = new Node();
    node->AddComponent(area.Get(), true);
    node->SetName(String::Wrap("PlayArea"));
    node->SetParent(hole.Get(), ParentMode::kKeepLocal, nullptr);
    hole->SetTemplate(String::Wrap("Clouds"));
    return hole;
}

// Appends " Copy" unless the name already ends so.
void MarkCopy(String& name) {
    if (!name.EndsWithNoCase(String::Wrap("Copy"))) {
        name += " Copy";
    }
}

// Takes the hole record appended last out of the course again, and the
// course's focus back to where it was.
void TakeBack(WobbleCourse& course, HoleInfo* record, int32_t focus) {
    const int32_t at = course.holes.IndexOf(record);
    if (at >= 0) {
        course.holes.RemoveAt(at);
    }
    course.focus = focus;
}

}  // namespace

void WobbleUI::EditRecord(WobbleData* record, const WidgetAction& binding) {
    // Only the record a command just made is taken back when its naming is
    // refused: any other keeps its file and goes back to its name.
    const WobbleData* madeRecord = made.hole ? static_cast<WobbleData*>(made.hole.Get()) : made.course.Get();
    if (record != madeRecord) {
        made = MadeRecord();
    }
    recordEditor->Edit(record, this, binding);
    LogoShown = 0;
}

void WobbleUI::EditRecordForCommand(WobbleData* record, int32_t command) {
    EditRecord(record, Bind(command, -1));
}

void WobbleUI::EnterCode(int32_t command) {
    codeEditor->SetPositionFraction(kCodeAt);
    codeEditor->Open(smallFont.Get(), this, Bind(command, -1));
    LogoShown = 0;
}

void WobbleUI::NewCourse() {
    if (!game) {
        return;
    }
    const Ref<WobbleCourse> course = new WobbleCourse();
    RememberMade(course.Get(), nullptr, 0, kNotMade);
    game->courses.Append(course);
    game->course = course;
    course->name = String::Wrap("Unnamed Course");
    // The course file is written when the name is committed.
    EditRecordForCommand(course.Get(), kEditCourse);
}

void WobbleUI::CopyCourse(WobbleCourse* source) {
    if (!game || !source) {
        return;
    }
    // A real copy gives every hole a map file of its own; it is null when a
    // map could not be copied (the files made are gone again).
    const Ref<Object> made = source->Clone(CopyFlag::kReal);
    WobbleCourse* copy = ObjectCast<WobbleCourse>(made.Get());
    if (!copy) {
        ShowNotice(TroubleSentence(kNotCopied, EditTrouble::kHolesFolder), kEditCourse);
        return;
    }
    copy->SetReadOnly(0);
    // The source's Level would set the copy in the source's order of
    // unlocking, by name among the courses of that Level: one that sorts
    // first, its holes not completed, would lock the source and every course
    // after it, and its stars would count twice towards the courses that
    // open by stars. A copy of a course that opens by stars keeps needing
    // them.
    if (copy->level > 0) {
        copy->level = 0;
    }
    RememberMade(copy, nullptr, 0, kNotCopied);
    game->courses.Append(copy);
    game->course = copy;
    MarkCopy(copy->name);
    if (!copy->name.IsEmpty() && copy->name.Equals(copy->fileName.SeparateWords())) {
        copy->name = String();
    }
    // Saved to a file of its own when committed.
    copy->fileName = String();
    EditRecordForCommand(copy, kEditCourse);
}

void WobbleUI::NewStunt() {
    WobbleCourse* course = game ? game->course.Get() : nullptr;
    if (!course) {
        return;
    }
    const int32_t focus = course->focus;
    course->focus = course->holes.Count();
    HoleInfo* record = new HoleInfo();
    course->holes.Append(record);
    record->name = String::Wrap("Unnamed Stunt");

    Resource unique(&GameKinds::Holes(), Resource::kWrite, String::Wrap("UnnamedStunt"));
    unique.MakeUniqueName();
    const String map = unique.Name();
    String path = map;
    const Ref<Hole> scene = NewHoleScene();
    if (!game->SaveObject(path, scene.Get())) {
        // No record may name a map that was never written.
        Log() << "**ERR** " << "WobbleUI::NewStunt unable to save " << map << EndLine;
        TakeBack(*course, record, focus);
        ShowNotice(TroubleSentence(kNotMade, EditTrouble::kHolesFolder), kEditCourse);
        return;
    }
    record->map = map;
    RememberMade(course, record, focus, kNotMade);
    EditRecordForCommand(record, kEditStunt);
}

void WobbleUI::CopyStunt(HoleInfo* source) {
    WobbleCourse* course = game ? game->course.Get() : nullptr;
    if (!course || !source) {
        return;
    }
    const int32_t focus = course->focus;
    course->focus = course->holes.Count();
    // The copy rules take the hole's definition; its play statistics and
    // the stars it needs come along too.
    HoleInfo* record = new HoleInfo(*source);
    record->CopyStats(*source);
    record->starsNeeded = source->starsNeeded;
    course->holes.Append(record);
    MarkCopy(record->name);

    Resource target(&GameKinds::Holes(), Resource::kWrite, source->map);
    target.MakeUniqueName();
    Resource from(&GameKinds::Holes(), Resource::kRead, source->map);
    ResourceServices* services = ResourceServices::Current();
    if (!services || !services->CopyResource(from, target)) {
        Log() << "**ERR** " << "WobbleUI::CopyStunt unable to copy the map " << source->map << EndLine;
        TakeBack(*course, record, focus);
        ShowNotice(TroubleSentence(kNotCopied, EditTrouble::kHolesFolder), kEditCourse);
        return;
    }
    record->map = target.Name();
    record->SetReadOnly(0);
    RememberMade(course, record, focus, kNotCopied);
    EditRecordForCommand(record, kEditStunt);
}

void WobbleUI::RememberMade(WobbleCourse* course, HoleInfo* hole, int32_t formerFocus, const char* notDone) {
    made = MadeRecord();
    made.course = course;
    made.hole = hole;
    made.formerCourse = game->course;
    made.formerFocus = formerFocus;
    made.notDone = notDone;
}

String WobbleUI::TakeBackMade() {
    const MadeRecord taken = made;
    made = MadeRecord();
    WobbleCourse& course = *taken.course;
    const WobbleData& record = taken.hole ? static_cast<const WobbleData&>(*taken.hole) : course;
    const EditTrouble why = record.commitTrouble;
    // A course file never named them, nor did the saved game: the files the
    // command made are all the record leaves.
    Array<String> files;
    if (taken.hole) {
        TakeBack(course, taken.hole.Get(), taken.formerFocus);
        files.Append(taken.hole->map);
        ForgetPlayedRecord(taken.hole.Get());
        holeMenu.RemoveAll();
    } else {
        const int32_t at = IndexOfCourse(game->courses, &course);
        if (at >= 0) {
            game->courses.RemoveAt(at);
        }
        if (game->course.Get() == &course) {
            game->course = taken.formerCourse;
        }
        for (int32_t h = course.holes.Count() - 1; h >= 0; --h) {
            files.Append(course.holes[h]->map);
            ForgetPlayedRecord(course.holes[h]);
        }
        courseMenu.RemoveAll();
    }
    Log() << "**ERR** " << "WobbleUI::EditRecord takes back the " << (taken.notDone == kNotMade ? "new " : "copied ")
          << (taken.hole ? "stunt " : "course ") << record.GetName() << ": its name could not be committed ("
          << TroubleReason(why) << ")" << EndLine;
    for (const String& map : files) {
        if (map.IsEmpty()) {
            continue;
        }
        Resource file(&GameKinds::Holes(), Resource::kDelete, map);
        FileBefore::Delete(file, "WobbleUI::EditRecord", String::Wrap("no course names it"));
    }
    game->progressDirty = 1;
    game->UpdateProgress(nullptr);
    return TroubleSentence(taken.notDone, why);
}
