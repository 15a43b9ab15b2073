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

// Every file under the player's module and its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().string()] = bytes.str();
        }
    }
    return files;
}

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
            EXPECT_EQ(box != nullptr, !editor().Notice().IsEmpty());
            return box ? Text(box->Sentence()) : std::string();
        }
        const NoticeBox* box = ui->Notice();
        if (!box || ui->IndexOf(box) < 0) {
            return std::string();
        }
        EXPECT_EQ(ui->Mode(), WobbleUI::kDialog);
        return Text(box->Sentence());
    }

    // The notice's button pressed once it may be: the list it came from.
    void Dismiss() {
        Frames(40);
        ASSERT_EQ(ui->Count(), 2);
        const WidgetAction button = ui->At(1)->Action();
        Command(button.id, button.value);
        Frames(40);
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
    if (!row.inEditor) {
        // Its button goes back to the list, where the command is chosen
        // again.
        Dismiss();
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
