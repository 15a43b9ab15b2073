// The course editor's commands that cannot be carried out (a folder the game
// may not write, a file read in part whose bytes cannot be kept) say so on
// the screen, leave every file as it was and the edit where it was; once the
// folder can be written, the same command works and says nothing. Played
// through the interface and the stunt editor over the content module as the
// build made it.
#include "NewHoleContent.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "FileTrouble.h"
#include "ProgressTesting.h"
#include "game/Hole.h"
#include "game/interface/NoticeBox.h"
#include "game/interface/WobbleDataEditor.h"
#include "game/objects/Token.h"

namespace {

class EditorRefusals;

// A command, the folder it writes made one the game may not write: what it
// does, what shows it was not done, and what shows it was done once it can.
struct Refusal {
    const char* name;
    const char* folder;
    // Done before the folder is locked, in the stunt editor; none: at the
    // stunt list of the course editor.
    bool inEditor;
    std::function<void(EditorRefusals&)> command;
    const char* sentence;
    // The edit is still there after the refusal; it was carried out after
    // the command worked.
    std::function<bool(EditorRefusals&)> kept;
    std::function<bool(EditorRefusals&)> done;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

// The player's own stunt of a goal and a star, saved, in a course of the
// player's own; the game at the stunt list of the course editor.
class EditorRefusals : public NewHoleContent {
public:
    using NewHoleContent::Command;
    using NewHoleContent::editor;
    using NewHoleContent::game;
    using NewHoleContent::record;
    using NewHoleContent::ui;
    using NewHoleContent::Ed;
    using NewHoleContent::Read;

    // The stars of the hole the editor holds, and of its file.
    int32_t Stars() { return ObjectCast<Hole>(game->hole.Get())->Tokens().Count(); }
    int32_t StarsInFile() {
        const std::string text = Saved();
        int32_t stars = 0;
        for (size_t at = text.find("World#Star"); at != std::string::npos; at = text.find("World#Star", at + 1)) {
            ++stars;
        }
        return stars;
    }
    std::string CourseText() { return Read("data/User/Courses/" + courseFile + ".cog"); }
    int32_t CourseIndex() { return NewHoleContent::CourseIndex(); }
    int32_t Courses() { return game->courses.Count(); }

    // The name typed into the record editor, and Enter.
    void Name(const std::string& typed) {
        ASSERT_TRUE(ui->RecordEditor().Record());
        for (const char c : typed) {
            ui->RecordEditor().KeyDown(static_cast<unsigned char>(c), 0);
        }
        ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
        Frames(5);
    }

    std::string courseFile;
    int32_t coursesAtStart = 0;

protected:
    void SetUp() override {
        NewHoleContent::SetUp();
        ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
        courseFile = Text(game->course->fileName);
        coursesAtStart = game->courses.Count();
        Edit();
        ASSERT_TRUE(Place("Goal", UnderTheTee(4.0f)));
        ASSERT_TRUE(Place("Star", UnderTheTee(1.5f)));
        ASSERT_TRUE(editor().Save());
        editor().ReloadHole();
        Frames(40);
    }

    void TearDown() override {
        Unlock();
        NewHoleContent::TearDown();
    }

    // A star placed in the editor beside the one saved, and the menu opened.
    void PlaceSecondStar() {
        Edit();
        ASSERT_TRUE(Place("Star", UnderTheTee(2.5f)));
        Ed(WobbleEd::kToggleMenu);
        ASSERT_EQ(editor().Mode(), WobbleEd::kMenu);
    }

    // Save As, the stunt it made named (the text typed, and Enter) while
    // the courses folder cannot be written, so that its course file does
    // not list it: the stunt's file name; empty when there is no such stunt.
    std::string SaveAsNamedWhileCoursesAreLocked(const char* typed) {
        Ed(WobbleEd::kSaveAsCommand);
        Lock("Courses");
        Name(typed);
        Unlock();
        EXPECT_EQ(Shown(), "Not saved: the courses folder cannot be written");
        EXPECT_EQ(game->course->holes.Count(), 2);
        return game->course->holes.Count() == 2 ? Text(game->course->holes[1]->map) : std::string();
    }

    // The folder of "data/User/" (Games, Holes, Courses) made one the game
    // may not write, until Unlock.
    void Lock(const std::string& kind) {
        locked = folder + "data/User/" + kind;
        chmod(locked.c_str(), 0555);
        asAnyone = std::make_unique<WithoutOverride>();
    }
    void Unlock() {
        asAnyone = nullptr;
        if (!locked.empty()) {
            chmod(locked.c_str(), 0755);
            locked.clear();
        }
    }

    std::map<std::string, std::string> UserFiles() { return FilesUnder(folder + "data/User"); }

    // The sentence on the screen: the interface's dialog, or the stunt
    // editor's menu; empty when none is shown.
    std::string Shown() {
        if (Overlay::IsShown(&editor())) {
            const NoticeBox* box = nullptr;
            for (int32_t i = 0; i < editor().Count(); ++i) {
                box = box ? box : dynamic_cast<const NoticeBox*>(editor().At(i));
            }
            EXPECT_EQ(box != nullptr, !editor().Notice().IsEmpty() && editor().Mode() == WobbleEd::kMenu);
            return box ? Text(box->Sentence()) : std::string();
        }
        return NoticeShown();
    }

    std::string locked;
    std::unique_ptr<WithoutOverride> asAnyone;
};

class RefusedCommand : public EditorRefusals, public ::testing::WithParamInterface<Refusal> {};

// Edit Info on the course, "Zed" typed.
void RenameTheCourse(EditorRefusals& t) {
    t.Command(WobbleUI::kEditCourseInfo, t.CourseIndex());
    t.Name("Zed");
}
bool TheCourseKeptItsName(EditorRefusals& t) {
    return Text(t.game->course->name) == "Unnamed Course";
}
bool TheCourseWasRenamed(EditorRefusals& t) {
    return Text(t.game->course->fileName) == "Zed";
}

const Refusal kRefusals[] = {
    {"SaveOfANewCountOfStarsWhoseGameCannotBeSaved", "Games", true,
     [](EditorRefusals& t) { t.Ed(WobbleEd::kSaveCommand); }, "Not saved: the game's folder cannot be written",
     [](EditorRefusals& t) { return t.Stars() == 2 && t.StarsInFile() == 1; },
     [](EditorRefusals& t) { return t.StarsInFile() == 2 && t.record->tokens.Size() == 2; }},
    {"SaveOfANewCountOfStarsWhoseCourseFileCannotBeWritten", "Courses", true,
     [](EditorRefusals& t) { t.Ed(WobbleEd::kSaveCommand); }, "Not saved: the courses folder cannot be written",
     [](EditorRefusals& t) { return t.Stars() == 2 && t.StarsInFile() == 1; },
     [](EditorRefusals& t) { return t.CourseText().find("<Tokens length=\"2\">") != std::string::npos; }},
    {"SaveOfAHoleFileThatCannotBeWritten", "Holes", true,
     [](EditorRefusals& t) { t.Ed(WobbleEd::kSaveCommand); }, "Not saved: the holes folder cannot be written",
     [](EditorRefusals& t) { return t.Stars() == 2 && t.StarsInFile() == 1; },
     [](EditorRefusals& t) { return t.StarsInFile() == 2; }},
    {"SaveAsIntoAHolesFolderThatCannotBeWritten", "Holes", true,
     [](EditorRefusals& t) { t.Ed(WobbleEd::kSaveAsCommand); }, "Not saved: the holes folder cannot be written",
     [](EditorRefusals& t) { return t.Stars() == 2 && t.game->course->holes.Count() == 1; },
     [](EditorRefusals& t) {
         t.Name("");
         return t.game->course->holes.Count() == 2 && t.editor().Mode() == WobbleEd::kMenu;
     }},
    {"DeleteStuntFromACourseFileThatCannotBeWritten", "Courses", false,
     [](EditorRefusals& t) { t.Command(WobbleUI::kDeleteStunt, 0); }, "Not deleted: the courses folder cannot be written",
     [](EditorRefusals& t) { return t.game->course->holes.IndexOf(t.record) == 0; },
     [](EditorRefusals& t) { return t.game->course->holes.Count() == 0; }},
    {"DeleteCourseFromACoursesFolderThatCannotBeWritten", "Courses", false,
     [](EditorRefusals& t) { t.Command(WobbleUI::kDeleteCourse, t.CourseIndex()); },
     "Not deleted: the courses folder cannot be written", [](EditorRefusals& t) { return t.CourseIndex() >= 0; },
     [](EditorRefusals& t) { return t.Courses() == t.coursesAtStart - 1; }},
    {"EditInfoRenamingTheCourseWhoseGameCannotBeSaved", "Games", false, RenameTheCourse,
     "Not renamed: the game's folder cannot be written", TheCourseKeptItsName, TheCourseWasRenamed},
    {"EditInfoRenamingTheCourseIntoACoursesFolderThatCannotBeWritten", "Courses", false, RenameTheCourse,
     "Not renamed: the courses folder cannot be written", TheCourseKeptItsName, TheCourseWasRenamed},
    // Enter on the name as it was: nothing renamed, the course not saved.
    {"EditInfoLeavingTheCourseNameIntoACoursesFolderThatCannotBeWritten", "Courses", false,
     [](EditorRefusals& t) {
         t.Command(WobbleUI::kEditCourseInfo, t.CourseIndex());
         t.Name("");
     },
     "Not saved: the courses folder cannot be written", TheCourseKeptItsName, TheCourseKeptItsName},
    {"EditInfoRenamingTheStuntWhoseGameCannotBeSaved", "Games", false,
     [](EditorRefusals& t) {
         t.Command(WobbleUI::kEditStuntInfo, 0);
         t.Name("Zed");
     },
     "Not renamed: the game's folder cannot be written",
     [](EditorRefusals& t) { return Text(t.record->name) == "Unnamed Stunt"; },
     [](EditorRefusals& t) { return Text(t.record->map) == "Zed"; }},
    {"CopyCourseIntoAHolesFolderThatCannotBeWritten", "Holes", false,
     [](EditorRefusals& t) { t.Command(WobbleUI::kCopyCourse, t.CourseIndex()); },
     "Not copied: the holes folder cannot be written",
     [](EditorRefusals& t) { return t.Courses() == t.coursesAtStart; },
     [](EditorRefusals& t) {
         t.Name("");
         return t.Courses() == t.coursesAtStart + 1;
     }},
    {"CopyStuntIntoAHolesFolderThatCannotBeWritten", "Holes", false,
     [](EditorRefusals& t) { t.Command(WobbleUI::kCopyStunt, 0); }, "Not copied: the holes folder cannot be written",
     [](EditorRefusals& t) { return t.game->course->holes.Count() == 1; },
     [](EditorRefusals& t) {
         t.Name("");
         return t.game->course->holes.Count() == 2;
     }},
};

// Refused: the sentence shows, no file changes, the edit stays; after the
// folder is back, the command works, and nothing shows.
TEST_P(RefusedCommand, SaysWhyOnTheScreenLeavesTheFilesAndTheEditAndWorksOnceItCan) {
    const Refusal& row = GetParam();
    if (row.inEditor) {
        PlaceSecondStar();
    } else {
        Command(WobbleUI::kEditStunt, -1);
        Frames(40);
    }
    const std::map<std::string, std::string> before = UserFiles();
    const LogCapture log;
    Lock(row.folder);
    row.command(*this);
    Unlock();
    EXPECT_EQ(Shown(), row.sentence);
    EXPECT_EQ(UserFiles(), before);
    EXPECT_TRUE(row.kept(*this));
    EXPECT_FALSE(log.Errors().empty());
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("unable to put back"), std::string::npos) << line;
    }
    if (row.inEditor) {
        // The menu closed to look at the hole, and opened again to save:
        // the sentence is still there.
        Ed(WobbleEd::kToggleMenu);
        Frames(5);
        EXPECT_EQ(Shown(), "");
        Ed(WobbleEd::kToggleMenu);
        Frames(5);
        EXPECT_EQ(Shown(), row.sentence);
    } else {
        // Its button goes back to the list, where the command is chosen
        // again.
        DismissNotice();
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(ui->Mode(), WobbleUI::kTitle);
    }

    row.command(*this);
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(row.done(*this));
    EXPECT_EQ(Shown(), "");
}

INSTANTIATE_TEST_SUITE_P(, RefusedCommand, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A stunt renamed in Edit Info while the saved game cannot be written keeps
// its name, its file and its progress, at once and when the game is killed
// and started again; the saved game keeps that progress under the file's
// name. Once the game can be saved, the rename goes through with it.
TEST_F(EditorRefusals, AStuntRenamedWhileTheGameCannotBeSavedKeepsItsNameFileAndProgressOverARestart) {
    record->AddResult(3, 4000, 5.0f, true);
    record->tokens.Set(0);
    game->progressDirty = 1;
    ASSERT_TRUE(game->SaveProgress());
    const std::string map = Text(record->map);
    const auto expectAfterAKill = [&](const char* name, const std::string& file) {
        Restart(false);
        Command(WobbleUI::kCourseEditor, -1);
        Frames(40);
        Command(WobbleUI::kEditCourse, OpenCourse(String::Copy(courseFile.c_str())));
        Frames(40);
        ASSERT_EQ(game->course->holes.Count(), 1);
        record = game->course->holes[0];
        EXPECT_EQ(Text(record->name), name);
        EXPECT_EQ(Text(record->map), file);
        EXPECT_TRUE(Exists("data/User/Holes/" + file + ".cog"));
        EXPECT_EQ(record->playCount, 3);
        EXPECT_EQ(record->completeCount, 1);
        EXPECT_EQ(Bits(record->tokens), "1");
    };

    Command(WobbleUI::kEditStunt, -1);
    Frames(40);
    const std::map<std::string, std::string> before = UserFiles();
    const LogCapture log;
    Lock("Games");
    Command(WobbleUI::kEditStuntInfo, 0);
    Name("Zed");
    Unlock();
    EXPECT_EQ(Shown(), "Not renamed: the game's folder cannot be written");
    EXPECT_EQ(Text(record->name), "Unnamed Stunt");
    EXPECT_EQ(Text(record->map), map);
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(log.Count("**ERR** HoleInfo::CommitEdits undoing the rename of " + map +
                        " to Zed: the saved game could not be written under the new name; its file " + map +
                        " and the course file " + courseFile + ".cog hold the hole as it was"),
              1);
    expectAfterAKill("Unnamed Stunt", map);

    Command(WobbleUI::kEditStuntInfo, 0);
    Name("Zed");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Text(record->map), "Zed");
    expectAfterAKill("Zed", "Zed");
}

// The stunt Save As made, named (its own name kept, or one typed) while its
// course file cannot be written: the stunt editor's menu says it was not
// saved when the record editor closes. A Save while the folder still cannot
// be written is taken back, every file as it was; the next Save once it can
// lists the stunt in its course file, where the next start finds it, even
// while the saved game, which holds nothing of the new stunt, cannot be
// written.
class SaveAsNamed : public EditorRefusals, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveAsNamed, WhileTheCourseFileCannotBeWrittenSaysSoAndTheNextSaveListsIt) {
    PlaceSecondStar();
    Ed(WobbleEd::kSaveAsCommand);
    const std::string course = CourseText();
    Lock("Courses");
    Name(GetParam());
    Unlock();
    EXPECT_EQ(editor().Mode(), WobbleEd::kMenu);
    EXPECT_EQ(Shown(), "Not saved: the courses folder cannot be written");
    EXPECT_EQ(CourseText(), course);
    ASSERT_EQ(game->course->holes.Count(), 2);
    const std::string made = Text(game->course->holes[1]->map);

    const std::map<std::string, std::string> before = UserFiles();
    const LogCapture log;
    Lock("Courses");
    Ed(WobbleEd::kSaveCommand);
    Unlock();
    EXPECT_EQ(Shown(), "Not saved: the courses folder cannot be written");
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(log.Count("**ERR** WobbleEd::Save takes back the save of " + made +
                        ": the course, which its file did not hold whole since its last commit, could not be saved "
                        "with it (the courses folder cannot be written); the hole file, the course file and the "
                        "saved game are as they were"),
              1);

    Lock("Games");
    Ed(WobbleEd::kSaveCommand);
    Unlock();
    EXPECT_EQ(Shown(), "");
    EXPECT_NE(CourseText().find("<Map>" + made + "</Map>"), std::string::npos) << CourseText();
    Restart(true);
    OpenCourse(String::Copy(courseFile.c_str()));
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_EQ(Text(game->course->holes[1]->map), made);
}

INSTANTIATE_TEST_SUITE_P(, SaveAsNamed, ::testing::Values("", "Kick"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "ANameTyped" : "ItsOwnName");
                         });

// A new or copied course or stunt, named while the courses folder cannot be
// written: the command chosen at its list (a copy's source chosen from the
// list the command shows), then "Zed" typed and Enter.
struct Naming {
    const char* name;
    int32_t list;
    int32_t command;
    const char* sentence;
    // The log's line of the record taken back.
    const char* takenBack;
    // The record named "Zed" and listed.
    std::function<bool(EditorRefusals&)> named;
};

void PrintTo(const Naming& naming, std::ostream* out) {
    *out << naming.name;
}

class RefusedNaming : public EditorRefusals, public ::testing::WithParamInterface<Naming> {
protected:
    // What the lists hold, and the next start finds: every course with its
    // file and its stunts with theirs, and the current course.
    std::string Listing() {
        std::string listing;
        for (const Ref<WobbleCourse>& course : game->courses) {
            listing += Text(course->GetName()) + " (" + Text(course->fileName) + "):";
            for (int32_t h = 0; h < course->holes.Count(); ++h) {
                listing += " " + Text(course->holes[h]->GetName()) + " (" + Text(course->holes[h]->map) + ")";
            }
            listing += course.Get() == game->course.Get() ? " current\n" : "\n";
        }
        return listing;
    }

    // The command of the row at its list, its record editor open.
    void Choose(const Naming& row) {
        Command(row.list, -1);
        Frames(40);
        Command(row.command, -1);
        // A copy command lists what it copies from: the course, or its
        // first stunt.
        if (row.command == WobbleUI::kCopyCourse || row.command == WobbleUI::kCopyStunt) {
            Frames(40);
            Command(row.command, row.command == WobbleUI::kCopyCourse ? CourseIndex() : 0);
        }
    }
};

bool ACourseNamedZed(EditorRefusals& t) {
    return t.Courses() == t.coursesAtStart + 1 && Text(t.game->course->fileName) == "Zed" &&
           Text(t.game->course->name) == "Zed" && !t.Read("data/User/Courses/Zed.cog").empty();
}
bool AStuntNamedZed(EditorRefusals& t) {
    return t.game->course->holes.Count() == 2 && Text(t.game->course->holes[1]->map) == "Zed" &&
           t.CourseText().find("<Map>Zed</Map>") != std::string::npos;
}

const Naming kNamings[] = {
    {"NewCourse", WobbleUI::kCourseEditor, WobbleUI::kNewCourse, "Not made: the courses folder cannot be written",
     "**ERR** WobbleUI::EditRecord takes back the new course Unnamed Course: its name could not be committed (the "
     "courses folder cannot be written)",
     ACourseNamedZed},
    {"CopyCourse", WobbleUI::kCourseEditor, WobbleUI::kCopyCourse, "Not copied: the courses folder cannot be written",
     "**ERR** WobbleUI::EditRecord takes back the copied course Unnamed Course Copy: its name could not be committed "
     "(the courses folder cannot be written)",
     ACourseNamedZed},
    {"NewStunt", WobbleUI::kEditStunt, WobbleUI::kNewStunt, "Not made: the courses folder cannot be written",
     "**ERR** WobbleUI::EditRecord takes back the new stunt Unnamed Stunt: its name could not be committed (the "
     "courses folder cannot be written)",
     AStuntNamedZed},
    {"CopyStunt", WobbleUI::kEditStunt, WobbleUI::kCopyStunt, "Not copied: the courses folder cannot be written",
     "**ERR** WobbleUI::EditRecord takes back the copied stunt Unnamed Stunt Copy: its name could not be committed "
     "(the courses folder cannot be written)",
     AStuntNamedZed},
};

// Refused, the record goes again with every file its command made, and the
// screen names the command; the next start finds the lists as they were.
// Once the folder can be written, the same command names the record and
// says nothing.
TEST_P(RefusedNaming, TakesTheRecordAndItsFilesBackAndSaysTheCommandWasNotDone) {
    const Naming& row = GetParam();
    Command(WobbleUI::kCourseEditor, -1);
    Frames(40);
    const std::string listed = Listing();
    const std::map<std::string, std::string> before = UserFiles();
    const LogCapture log;
    Lock("Courses");
    Choose(row);
    ASSERT_TRUE(ui->RecordEditor().Record());
    // The hole file the command made (none for a new course) is there until
    // the name is refused.
    EXPECT_EQ(UserFiles().size(), before.size() + (row.command == WobbleUI::kNewCourse ? 0 : 1));
    Name("Zed");
    Unlock();
    EXPECT_EQ(Shown(), row.sentence);
    EXPECT_EQ(Listing(), listed);
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(log.Count(row.takenBack), 1);
    // Its button goes back to the list.
    DismissNotice();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(ui->Mode(), WobbleUI::kTitle);
    Restart(true);
    OpenCourse(String::Copy(courseFile.c_str()));
    EXPECT_EQ(Listing(), listed);
    EXPECT_EQ(UserFiles(), before);

    Choose(row);
    Name("Zed");
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(row.named(*this)) << Listing();
}

INSTANTIATE_TEST_SUITE_P(, RefusedNaming, ::testing::ValuesIn(kNamings),
                         [](const ::testing::TestParamInfo<Naming>& info) { return std::string(info.param.name); });

// The stunt Save As made, named while its course file cannot be written, is
// not in the course file: Exit Editor without a Save takes it out of the
// list with its hole file, the hole it was made from shown again. Named once
// the folder can be written, Save As lists it, also at the next start; so
// does a Save after the refusal, as before.
TEST_F(EditorRefusals, ASaveAsRefusedIsTakenBackByExitEditorUnlessASaveListedIt) {
    PlaceSecondStar();
    const std::map<std::string, std::string> before = UserFiles();
    const std::string course = CourseText();
    const LogCapture log;
    const std::string made = SaveAsNamedWhileCoursesAreLocked("Kick");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(UserFiles().size(), before.size() + 1);
    Ed(WobbleEd::kExitCommand);
    Frames(40);
    EXPECT_EQ(ui->Mode(), WobbleUI::kTitle);
    ASSERT_EQ(game->course->holes.Count(), 1);
    EXPECT_EQ(game->course->holes[0], record);
    EXPECT_EQ(game->holeRecord, record);
    EXPECT_EQ(game->course->focus, 0);
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(CourseText(), course);
    EXPECT_EQ(log.Count("**ERR** WobbleEd::TakeBackUnlisted takes back the stunt Unnamed Stunt Copy that Save As "
                        "made: its course file " +
                        courseFile + ".cog does not list it"),
              1);
    // The hole behind the list is the one the stunt was made from, as saved.
    ASSERT_TRUE(game->hole);
    EXPECT_EQ(Stars(), 1);
    Restart(true);
    OpenCourse(String::Copy(courseFile.c_str()));
    ASSERT_EQ(game->course->holes.Count(), 1);
    record = game->course->holes[0];

    // A Save after the refusal lists it: Exit Editor keeps it.
    PlaceSecondStar();
    Ed(WobbleEd::kSaveAsCommand);
    Lock("Courses");
    Name("Kick");
    Unlock();
    Ed(WobbleEd::kSaveCommand);
    EXPECT_EQ(Shown(), "");
    Ed(WobbleEd::kExitCommand);
    Frames(40);
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_NE(CourseText().find("<Map>" + Text(game->course->holes[1]->map) + "</Map>"), std::string::npos);

    // Named while it can be written, it is listed at once.
    Edit();
    ASSERT_TRUE(Place("Star", UnderTheTee(2.5f)));
    Ed(WobbleEd::kToggleMenu);
    Ed(WobbleEd::kSaveAsCommand);
    Name("Zed");
    EXPECT_EQ(Shown(), "");
    Ed(WobbleEd::kExitCommand);
    Frames(40);
    ASSERT_EQ(game->course->holes.Count(), 3);
    EXPECT_EQ(Text(game->course->holes[2]->map), "Zed");
    Restart(true);
    OpenCourse(String::Copy(courseFile.c_str()));
    ASSERT_EQ(game->course->holes.Count(), 3);
    // The name of a refused naming is the one it had.
    EXPECT_EQ(Text(game->course->holes[1]->name), "Unnamed Stunt Copy");
    EXPECT_EQ(Text(game->course->holes[2]->name), "Zed");
}

// The game left in the editor after a refused Save As leaves it as Exit
// Editor does: no hole file that no course lists.
TEST_F(EditorRefusals, ASaveAsRefusedIsTakenBackWhenTheGameEnds) {
    PlaceSecondStar();
    const std::map<std::string, std::string> holes = FilesUnder(folder + "data/User/Holes");
    const std::string course = CourseText();
    ASSERT_FALSE(SaveAsNamedWhileCoursesAreLocked("Kick").empty());
    game->Shutdown();
    EXPECT_EQ(game->course->holes.Count(), 1);
    EXPECT_EQ(FilesUnder(folder + "data/User/Holes"), holes);
    EXPECT_EQ(CourseText(), course);
}

// Taken back, the stunt is gone for good: a later Exit Editor, and the game's
// end, take nothing back again. Its hole file's name is free, and a stunt
// saved under it later keeps its file, which the stunt taken back again
// would delete.
TEST_F(EditorRefusals, AStuntTakenBackIsTakenBackOnceAndAStuntUnderItsFreedNameKeepsItsFile) {
    PlaceSecondStar();
    const std::string made = SaveAsNamedWhileCoursesAreLocked("Kick");
    ASSERT_FALSE(made.empty());
    const std::string takenBack = "**ERR** WobbleEd::TakeBackUnlisted takes back the stunt ";
    {
        const LogCapture log;
        Ed(WobbleEd::kExitCommand);
        Frames(40);
        EXPECT_EQ(log.Count(takenBack), 1);
    }
    ASSERT_FALSE(Exists("data/User/Holes/" + made + ".cog"));

    // A new stunt at the course's list, its own name kept, takes the file
    // name freed.
    Command(WobbleUI::kEditStunt, -1);
    Frames(40);
    Command(WobbleUI::kNewStunt, -1);
    Name("");
    ASSERT_EQ(Shown(), "");
    ASSERT_EQ(game->course->holes.Count(), 2);
    ASSERT_EQ(Text(game->course->holes[1]->map), made);
    const std::string newStunt = Read("data/User/Holes/" + made + ".cog");
    ASSERT_FALSE(newStunt.empty());

    Edit();
    {
        const LogCapture log;
        Ed(WobbleEd::kExitCommand);
        Frames(40);
        EXPECT_EQ(log.Count(takenBack), 0);
    }
    {
        const LogCapture log;
        game->Shutdown();
        EXPECT_EQ(log.Count(takenBack), 0);
    }
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_EQ(Text(game->course->holes[1]->map), made);
    EXPECT_EQ(Read("data/User/Holes/" + made + ".cog"), newStunt);
    EXPECT_NE(CourseText().find("<Map>" + made + "</Map>"), std::string::npos);
}

// A Save taken back after the refused Save As (the game's folder refused
// the found marks of a new count of stars) put the course file back as it
// was, without the stunt: the next Save that works lists it, also when it
// changes no star, and Exit Editor keeps it.
TEST_F(EditorRefusals, TheFirstSaveThatWorksAfterARefusedSaveAsListsTheStunt) {
    PlaceSecondStar();
    Ed(WobbleEd::kSaveAsCommand);
    const std::string course = CourseText();
    Lock("Courses");
    Name("");
    Unlock();
    ASSERT_EQ(game->course->holes.Count(), 2);
    const std::string made = Text(game->course->holes[1]->map);
    ASSERT_TRUE(Place("Star", UnderTheTee(3.5f)));
    Lock("Games");
    Ed(WobbleEd::kSaveCommand);
    Unlock();
    EXPECT_EQ(Shown(), "Not saved: the game's folder cannot be written");
    EXPECT_EQ(CourseText(), course);
    // The star's placing and its move undone: the stars as Save As wrote
    // them.
    Ed(WobbleEd::kUndoCommand);
    Ed(WobbleEd::kUndoCommand);
    ASSERT_EQ(Stars(), 2);
    Ed(WobbleEd::kSaveCommand);
    EXPECT_EQ(Shown(), "");
    EXPECT_NE(CourseText().find("<Map>" + made + "</Map>"), std::string::npos);
    Ed(WobbleEd::kExitCommand);
    Frames(40);
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_EQ(Text(game->course->holes[1]->map), made);
    EXPECT_FALSE(Read("data/User/Holes/" + made + ".cog").empty());
}

// A new stunt has no progress for the saved game to keep: named while the
// game cannot be saved, it takes the name, its course file lists it, and the
// next start finds it.
TEST_F(EditorRefusals, ANewStuntNamedWhileTheGameCannotBeSavedTakesItsName) {
    Command(WobbleUI::kEditStunt, -1);
    Frames(40);
    Command(WobbleUI::kNewStunt, -1);
    Lock("Games");
    Name("Zed");
    Unlock();
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_EQ(Text(game->course->holes[1]->map), "Zed");
    EXPECT_NE(CourseText().find("<Map>Zed</Map>"), std::string::npos);
    Restart(false);
    OpenCourse(String::Copy(courseFile.c_str()));
    ASSERT_EQ(game->course->holes.Count(), 2);
    EXPECT_EQ(Text(game->course->holes[1]->name), "Zed");
}

}  // namespace
