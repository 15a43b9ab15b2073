#include <initializer_list>

#include "core/Console.h"
#include "game/FileBefore.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/PartlyReadFiles.h"
#include "game/ProgressHost.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/IconAtlas.h"
#include "game/interface/WobbleUI.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "runtime/Start.h"
#include "scene/Message.h"
#include "scene/Signal.h"
#include "ui/TextWidget.h"

namespace {

// The message the game sends a hole when it takes its actors out: gameplay
// objects let go of what they hold.
constexpr int32_t kActorsOut = 2;

}  // namespace

WidgetAction WobbleEd::EditorAction(int32_t id, int32_t value) {
    WidgetAction binding;
    binding.target = this;
    binding.id = id;
    binding.value = value;
    return binding;
}

void WobbleEd::Tell(Object* receiver, int32_t id) {
    if (receiver) {
        Message message(id, receiver, receiver);
        receiver->Receive(&message);
    }
}

void WobbleEd::EditHole(HoleInfo* record, const WidgetAction& exit, bool matchCamera) {
    // Revert passes the stored action itself.
    const WidgetAction exitCopy = exit;
    if (tools.IsEmpty()) {
        Setup();
    }
    WorldUnloaded();
    // Nodes of the hole left behind are nothing to work on.
    ClearSelection();
    holeRecord = record;
    exitAction = exitCopy;
    // Without a record the current hole is edited as it stands.
    if (game && record) {
        game->LoadHole(record);
        RestartForEditing();
        if (const Hole* scene = ObjectCast<Hole>(game->hole.Get())) {
            foundStars.Tie(*scene, *record);
        }
    }
    if (!modeButton) {
        MakeFixedControls();
        MakeEditingControls();
    }
    TitleMenu();
    LayoutToolbar();
    ShowEditor(matchCamera);
}

void WobbleEd::RestartForEditing() {
    game->StartHoleForEditing();
    Tell(game->hole.Get(), kActorsOut);
    if (Tee* tee = game->GetTee()) {
        tee->Unload();
    }
    if (WobbleTot* character = game->Character()) {
        character->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
}

void WobbleEd::TitleMenu() {
    menu.title = holeRecord ? holeRecord->name : String();
    menu.font = game ? game->Interface().largeFont.Get() : nullptr;
}

Ref<Popup> WobbleEd::MakePopup(const char* header, int32_t command) {
    Font* font = game ? game->Interface().captionFont.Get() : nullptr;
    const Ref<Widget> top = new TextWidget<Icon>(String::Wrap(header), IconAtlas::Get(IconAtlas::kEditorButton), font,
                                                 EditorAction(command, 0));
    const Ref<Widget> background = new Icon(IconAtlas::Get(IconAtlas::kPopupBackground));
    return new Popup(background.Get(), top.Get(), false);
}

Ref<Popup> WobbleEd::MakeSignalPopup(const char* header, int32_t command) {
    Font* font = game ? game->Interface().captionFont.Get() : nullptr;
    Ref<Popup> popup = MakePopup(header, command);
    // The header only opens the list.
    if (Widget* top = popup->Header()) {
        top->SetAction(WidgetAction());
    }
    for (const char* name : {"Idle", "Ready", "Aim"}) {
        const Signal signal{String::Wrap(name)};
        popup->AddWidget(new TextWidget<Icon>(String::Wrap(name), IconAtlas::Get(IconAtlas::kSmallButton), font,
                                              EditorAction(command, signal.index)));
    }
    return popup;
}

void WobbleEd::MakeEditingControls() {
    Font* font = game ? game->Interface().captionFont.Get() : nullptr;
    const Icon& button = IconAtlas::Get(IconAtlas::kEditorButton);
    const auto captioned = [&](const char* caption, int32_t command) {
        return Ref<TextWidget<Icon>>(
            new TextWidget<Icon>(String::Wrap(caption), button, font, EditorAction(command, -1)));
    };

    struct Control {
        const char* caption;
        int32_t command;
    };
    const auto addAll = [&](Menu& into, std::initializer_list<Control> controls) {
        for (const Control& control : controls) {
            into.AddWidget(captioned(control.caption, control.command));
        }
    };

    BuildPalettes(Node::StaticClass());
    addAll(plainRow, {{"Thumbnail", kThumbnailCommand}, {"AimZone", kAimZoneCommand}, {"PlayZone", kPlayZoneCommand}});

    moveButton = captioned("Move", kMoveCommand);
    rotateButton = captioned("Rotate", kRotateCommand);
    selectionRow.AddWidget(moveButton);
    selectionRow.AddWidget(rotateButton);
    addAll(selectionRow, {{"Left/Right", kAlongXCommand},
                          {"Up/Down", kAlongYCommand},
                          {"Copy", kCopyCommand},
                          {"Delete", kDeleteCommand},
                          {"Dynamic", kDynamicCommand}});
    animatePopup = MakeSignalPopup("Animate", kAnimateCommand);
    deanimatePopup = MakeSignalPopup("Deanimate", kDeanimateCommand);
    selectionRow.AddWidget(animatePopup);
    selectionRow.AddWidget(deanimatePopup);
    selectionRow.AddWidget(new UpDownWidget<TextWidget<Icon>>(String::Wrap("Depth"), button, font,
                                                              EditorAction(-1, -1),
                                                              EditorAction(kDepthUp, -1),
                                                              EditorAction(kDepthDown, -1)));

    // The row carries the command as its own action too, but what places a
    // tile is the row's pull: the tile pulled up out of it, in the extra word.
    plainRow.SetAction(EditorAction(kPlaceTile, -1));
    plainRow.pullAction = EditorAction(kPlaceTile, -1);

    addAll(menu, {{"Play Test", kPlayTestCommand},
                  {"Save", kSaveCommand},
                  {"Save As", kSaveAsCommand},
                  {"Revert", kRevertCommand},
                  {"Exit Editor", kExitCommand}});
}

bool WobbleEd::Save() {
    if (!game || !holeRecord || !game->hole) {
        return false;
    }
    // A file the hole was read from in part holds what the hole lacks: it
    // stays as it is unless its bytes can be kept first.
    Hole* scene = ObjectCast<Hole>(game->hole.Get());
    if (!PartlyReadFiles::KeepLoadedHole(scene, "WobbleEd::Save")) {
        ShowNotice(TroubleSentence(kNotSaved, EditTrouble::kHoleNotKept));
        return false;
    }
    StoreStartPoint();
    game->hole->SetName(holeRecord->map);
    String path = holeRecord->map;
    // The hole file, the course file and the saved game hold the found
    // marks between them, each for the stars as the hole file lists them:
    // one that cannot follow the others would give a mark to another star
    // (a new star in a found one's place, hidden for good). What the Save
    // changes is kept to be taken back.
    SaveSteps before;
    Resource holeFile(&GameKinds::Holes(), Resource::kWrite, game->ObjectFileName(path));
    before.hole.Take(holeFile);
    before.tokens = holeRecord->tokens;
    before.stars = foundStars.Keep();
    EditTrouble trouble = EditTrouble::kNone;
    if (!game->SaveObject(path, game->hole.Get())) {
        Log() << "**ERR** " << "WobbleEd::Save unable to write " << holeRecord->map << EndLine;
        trouble = EditTrouble::kHolesFolder;
    } else if (scene) {
        trouble = RecordFoundStars(*scene, before);
        if (trouble == EditTrouble::kNone) {
            // The file holds the hole now.
            scene->partlyRead = String();
        } else {
            TakeBackSave(holeFile, before, trouble);
        }
    }
    if (trouble == EditTrouble::kNone && before.course) {
        CourseWritten(before.course);
    }
    // The same nodes start again: the history stays valid.
    RestartForEditing();
    ShowNotice(TroubleSentence(kNotSaved, trouble));
    return trouble == EditTrouble::kNone;
}

EditTrouble WobbleEd::RecordFoundStars(const Hole& scene, SaveSteps& before) {
    const FoundStars::Change change = foundStars.Record(scene, *holeRecord);
    if (change == FoundStars::Change::kKept) {
        Log() << "++LOG++ " << "WobbleEd::Save keeps the found stars of " << holeRecord->GetName()
              << " as they stand: the save data has " << holeRecord->tokens.Size() << ", the hole as read "
              << scene.Tokens().Count()
              << (scene.partlyRead.IsEmpty() ? String() : " (its file " + holeRecord->map + " read only in part)")
              << EndLine;
    }
    // The course file tells the next start how many stars the hole has: a
    // count that differs from the hole's would be taken for damage. A course
    // whose last commit did not reach its file (a Save As named while the
    // Courses folder refused it) lists a hole its file does not: this Save
    // is the course maker's next chance to write it. The commit saves the
    // game with the marks as the hole file now lists its stars, and tells
    // whether it could.
    WobbleCourse* course = game->CurrentCourse();
    const bool listed = course && course->holes.IndexOf(holeRecord) >= 0;
    const bool courseBehind = listed && (course->commitTrouble == EditTrouble::kCoursesFolder ||
                                         course->commitTrouble == EditTrouble::kCourseNotKept ||
                                         HoldsUnlisted(course));
    before.marksChanged = change == FoundStars::Change::kCount || change == FoundStars::Change::kFound;
    before.commitsCourse = listed && (change == FoundStars::Change::kCount || courseBehind);
    if (before.commitsCourse) {
        before.courseFile = Resource(&GameKinds::Courses(), Resource::kWrite, course->fileName + ".cog");
        before.courseBytes.Take(before.courseFile);
        game->progressDirty = 1;
        if (course->CommitEdits(0)) {
            // Written: put back should the Save be taken back.
            before.course = course;
        }
        // A course file caught up with no mark changed keeps what it wrote
        // where the saved game could not follow: it holds nothing of the
        // hole's to lose, as a Save of the hole alone would not touch it.
        if (!before.marksChanged && course->commitTrouble == EditTrouble::kGamesFolder) {
            return EditTrouble::kNone;
        }
        // The commit saved the game through the progress host and told
        // whether it could: no second save.
        if (course->commitTrouble != EditTrouble::kNone || ProgressHost::Current()) {
            return course->commitTrouble;
        }
    }
    if (!before.marksChanged) {
        return EditTrouble::kNone;
    }
    // The marks as the hole file now lists its stars, saved with it: the
    // saved game's older ones would hide a new star in a found one's place.
    game->progressDirty = 1;
    // Through the progress host, as a commit saves it.
    ProgressHost* host = ProgressHost::Current();
    const bool saved = host ? host->SaveProgress() : game->SaveProgress();
    return saved ? EditTrouble::kNone : EditTrouble::kGamesFolder;
}

void WobbleEd::TakeBackSave(const Resource& holeFile, const SaveSteps& before, EditTrouble why) {
    const bool holeBack = before.hole.PutBack(
        holeFile, "WobbleEd::Save", String::Wrap("it holds the hole as edited, the saved game its stars as before"));
    bool courseBack = true;
    if (before.course) {
        courseBack = before.courseBytes.PutBack(
            before.courseFile, "WobbleEd::Save",
            String::Wrap("it holds the course as edited, the saved game its stars as before"));
    }
    holeRecord->tokens = before.tokens;
    foundStars.PutBack(before.stars);
    game->progressDirty = 1;
    // What the files hold now: each as it was but one that could not be put
    // back (its own line tells it).
    String asTheyWere = holeBack ? String::Wrap("the hole file, ") : String();
    if (before.commitsCourse && courseBack) {
        asTheyWere += "the course file, ";
    }
    if (asTheyWere.IsEmpty()) {
        asTheyWere = String::Wrap("the saved game is as it was");
    } else {
        asTheyWere.Chop(2);
        asTheyWere += " and the saved game are as they were";
    }
    Log() << "**ERR** " << "WobbleEd::Save takes back the save of " << holeRecord->map
          << (before.marksChanged ? ": the found stars could not be saved with it ("
                                  : ": the course, which its file did not hold whole since its last commit, could not be "
                                    "saved with it (")
          << TroubleReason(why) << (before.marksChanged ? "), and would mark other stars; " : "); ") << asTheyWere
          << EndLine;
}

void WobbleEd::SaveAs() {
    WobbleCourse* course = game ? game->CurrentCourse() : nullptr;
    if (!course || !holeRecord || !game->hole) {
        return;
    }
    StoreStartPoint();

    const Ref<HoleInfo> made = static_cast<HoleInfo*>(HoleInfo::Create());
    course->holes.Append(made.Get());
    // A new hole nobody has played: it has the stars of the hole as saved,
    // none of them found, and no plays, so that each star the player found
    // and each play counts once. It is one hole of its course, as made.
    made->name = holeRecord->name;
    made->map = holeRecord->map;
    made->type = holeRecord->type;
    made->score = holeRecord->score;
    made->worldRecord = holeRecord->worldRecord;
    made->tutorial = holeRecord->tutorial;
    made->zoom = holeRecord->zoom;
    made->mode = holeRecord->mode;
    made->starsNeeded = holeRecord->starsNeeded;
    if (!made->name.EndsWithNoCase(String::Wrap("Copy"))) {
        made->name = made->name + " Copy";
    }

    Resource target(&GameKinds::Holes(), Resource::kWrite, holeRecord->map);
    target.MakeUniqueName();
    if (!target.resolved) {
        target.Resolve();
    }
    String path = target.Name();
    const String formerName = game->hole->OwnName();
    game->hole->SetName(target.Name());
    const bool written = game->SaveObject(path, game->hole.Get());
    const Hole* scene = ObjectCast<Hole>(game->hole.Get());
    if (written && scene) {
        // A new hole: its stars as written, none of them found.
        foundStars.StartAfresh(*scene, *made);
    }
    RestartForEditing();
    if (!written) {
        Log() << "**ERR** " << "WobbleEd::Save unable to write " << target.Name() << EndLine;
        // No file: the record would name nothing.
        course->holes.RemoveAt(course->holes.IndexOf(made.Get()));
        game->hole->SetName(formerName);
        SetMode(kMenu);
        ShowNotice(TroubleSentence(kNotSaved, EditTrouble::kHolesFolder));
        return;
    }
    made->map = target.Name();
    made->SetReadOnly(false);
    // The hole is the new file's from now on, which holds it whole; the
    // file it was read from in part stays as it was.
    if (Hole* scene = ObjectCast<Hole>(game->hole.Get())) {
        scene->partlyRead = String();
    }

    // Listed in the course file by its naming, or by a later Save.
    Unlisted pending;
    pending.course = course;
    pending.hole = made;
    pending.from = holeRecord;
    unlisted.Append(pending);
    holeRecord = made.Get();
    game->holeRecord = made.Get();
    // The hole the game is on is the new one, in its place in the course.
    game->holeIndex = course->holes.IndexOf(made.Get());
    course->focus = game->holeIndex;
    SetMode(kRecordEditor);
    OpenRecordEditor(made.Get(), EditorAction(kRecordEditorClosed, -1));
}

void WobbleEd::CourseWritten(const WobbleCourse* course) {
    for (int32_t i = unlisted.Count() - 1; i >= 0; --i) {
        if (unlisted[i].course.Get() == course) {
            unlisted.RemoveAt(i);
        }
    }
}

bool WobbleEd::HoldsUnlisted(const WobbleCourse* course) const {
    for (const Unlisted& pending : unlisted) {
        if (pending.course.Get() == course) {
            return true;
        }
    }
    return false;
}

void WobbleEd::TakeBackUnlisted() {
    if (unlisted.IsEmpty()) {
        return;
    }
    // The last made first: a stunt Save As made from another such stunt
    // hands the edited record back along the line.
    for (int32_t i = unlisted.Count() - 1; i >= 0; --i) {
        const Unlisted taken = unlisted[i];
        const int32_t at = taken.course->holes.IndexOf(taken.hole.Get());
        if (at >= 0) {
            taken.course->holes.RemoveAt(at);
        }
        if (holeRecord == taken.hole.Get()) {
            holeRecord = taken.from.Get();
        }
        if (game && game->holeRecord == taken.hole.Get()) {
            game->holeRecord = taken.from.Get();
        }
        if (game && game->CurrentRun().holeRecord == taken.hole.Get()) {
            game->CurrentRun().holeRecord = taken.from.Get();
        }
        Log() << "**ERR** " << "WobbleEd::TakeBackUnlisted takes back the stunt " << taken.hole->GetName()
              << " that Save As made: its course file " << taken.course->fileName << ".cog does not list it"
              << EndLine;
        Resource file(&GameKinds::Holes(), Resource::kDelete, taken.hole->map);
        FileBefore::Delete(file, "WobbleEd::TakeBackUnlisted", String::Wrap("no course names it"));
    }
    unlisted.Clear();
    if (!game) {
        return;
    }
    WobbleCourse* course = game->CurrentCourse();
    const int32_t at = course && holeRecord ? course->holes.IndexOf(holeRecord) : -1;
    if (at >= 0) {
        game->holeIndex = at;
        course->focus = at;
    }
    game->Interface().RefreshHoleList();
}

void WobbleEd::OpenRecordEditor(HoleInfo* record, const WidgetAction& closed) {
    if (!game || !record) {
        WidgetAction back = closed;
        back.Fire(false);
        return;
    }
    game->Interface().RecordEditor().Edit(record, this, closed);
}
