#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "CourseTesting.h"
#include "LogCapture.h"
#include "RefusingServices.h"
#include "persist/StreamTranslator.h"
#include "StringTesting.h"

namespace {

class CourseCommitTest : public CourseFiles {
protected:
    void TearDown() override {
        StreamTranslator::SetOpener(nullptr);
        CourseFiles::TearDown();
    }

    // A course of the name and file name with two holes, as the scan makes it.
    Ref<WobbleCourse> MakeCourse(const char* name, const char* fileName) {
        Ref<WobbleCourse> course = new WobbleCourse();
        course->SetFileName(String::Wrap(fileName));
        if (name) {
            course->name = String::Wrap(name);
        }
        course->description = String::Wrap("Windy");
        course->unlockable[0] = 3;
        course->focus = 1;
        course->holes.Append(NewHole("Cave"));
        course->holes.Append(NewHole("Ridge"));
        course->holes[0]->AddResult(3, 900, 2.0f, true);
        return course;
    }

    std::set<std::string> UserCourses() const { return FilesIn(folder + kUserCourses); }
    std::set<std::string> UserHoles() const { return FilesIn(folder + kUserHoles); }
};

TEST_F(CourseCommitTest, ACourseNamedAfterItsFileCommitsInPlace) {
    Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
    StandInHost host;
    const Ref<WobbleCourse> course = MakeCourse("Sky Loop", "SkyLoop");
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"SkyLoop.cog"}));
    const std::string text = Read(std::string(kUserCourses) + "SkyLoop.cog");
    EXPECT_NE(text.find("<Map>Cave</Map>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Score>2,2,2</Score>"), std::string::npos);
    // A file holds what a course is, never its description, unlock rule,
    // focus, progress or a name that its file name gives.
    for (const char* absent : {"<Name>", "<Description>", "<Unlockable>", "<Focus>", "<PlayCount>", "<TotalTime>",
                               "<CompleteCount>"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    EXPECT_TRUE(course->fileName.EqualsText("SkyLoop"));
    EXPECT_TRUE(course->name.EqualsText("Sky Loop"));
    EXPECT_EQ(course->holes[0]->playCount, 3);
    EXPECT_EQ(host.coursesCommitted, 1);

    // Read back as the scan reads it, the course is what was committed.
    Resource record(&GameKinds::Courses(), Resource::kRead, String::Wrap("SkyLoop"));
    record.Resolve();
    const Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(record.path, ObjectStream::kRead, true);
    ASSERT_TRUE(stream);
    ++LoadingDepth;
    const Ref<Object> read = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    WobbleCourse* again = ObjectCast<WobbleCourse>(read.Get());
    ASSERT_TRUE(again);
    again->SetFileName(String::Wrap("SkyLoop"));
    EXPECT_TRUE(again->name.EqualsText("Sky Loop"));
    EXPECT_EQ(again->holes.Count(), 2);
}

// Records whether the old file was still there when the new one was opened.
bool oldFileAtOpen = false;
std::string oldFilePath;
bool refuseOpen = false;

Ref<StreamTranslator> WatchingOpener(const String&, const String& name, uint32_t mode, bool nameIsPath) {
    oldFileAtOpen = std::filesystem::exists(oldFilePath);
    if (refuseOpen) {
        return Ref<StreamTranslator>();
    }
    StreamTranslator::SetOpener(nullptr);
    Ref<StreamTranslator> stream = StreamTranslator::CreateNamed(name, mode, nameIsPath);
    StreamTranslator::SetOpener(&WatchingOpener);
    return stream;
}

TEST_F(CourseCommitTest, ARenamedCourseWritesItsNewFileBeforeTheOldOneGoes) {
    Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
    oldFilePath = folder + kUserCourses + "SkyLoop.cog";
    refuseOpen = false;
    StreamTranslator::SetOpener(&WatchingOpener);
    const Ref<WobbleCourse> course = MakeCourse(nullptr, "SkyLoop");
    course->name = String::Wrap("Sea Cave");
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_TRUE(oldFileAtOpen);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"SeaCave.cog"}));
    EXPECT_TRUE(course->fileName.EqualsText("SeaCave"));
    // Not the default of the old file name: it stays.
    EXPECT_TRUE(course->name.EqualsText("Sea Cave"));
    // Committed again under the same name, the file stays where it is.
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"SeaCave.cog"}));
}

// A host whose save notes the course files there while the game is saved,
// and answers as told.
class SavingHost : public StandInHost {
public:
    bool SaveProgress() override {
        seen = FilesIn(folder);
        return saves;
    }
    std::string folder;
    bool saves = true;
    std::set<std::string> seen;
};

// The game is saved under the new name while the old file is still there,
// and only a save written lets the old file go: one that fails leaves the
// old file alone and takes the new one back.
TEST_F(CourseCommitTest, ARenameIsSavedWhileTheOldFileIsThereAndItsOldFileGoesOnlyOnceSaved) {
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves ? "saved" : "the save fails");
        std::filesystem::remove_all(folder + kUserCourses);
        Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
        SavingHost host;
        host.folder = folder + kUserCourses;
        host.saves = saves;
        const Ref<WobbleCourse> course = MakeCourse(nullptr, "SkyLoop");
        course->name = String::Wrap("Sea Cave");
        EXPECT_EQ(course->CommitEdits(1), saves ? 1 : 0);
        EXPECT_EQ(host.seen, (std::set<std::string>{"SeaCave.cog", "SkyLoop.cog"}));
        EXPECT_EQ(UserCourses(), (std::set<std::string>{saves ? "SeaCave.cog" : "SkyLoop.cog"}));
        EXPECT_EQ(Text(course->fileName), saves ? "SeaCave" : "SkyLoop");
        if (!saves) {
            EXPECT_EQ(Read(std::string(kUserCourses) + "SkyLoop.cog"), "old");
        }
    }
}

// A host in whose game another course goes by the name given.
class NameHoldingHost : public StandInHost {
public:
    bool CourseNameHeld(const String& name, const WobbleCourse*) const override {
        return held && name.EqualsText(held);
    }
    const char* held = nullptr;
};

// A commit that cannot write leaves the course with the name typed, not what
// the commit made of it (trimmed, the file's words, made apart from another
// course's), as its old file and file name hold it: the record editor tells a
// name it did not change as not saved, not as not renamed.
TEST_F(CourseCommitTest, AFailedWriteKeepsTheOldFileAndFileNameAndTheNameTyped) {
    const struct {
        const char* typed;
        const char* held;
        const char* file;
    } cases[] = {
        {"Sea Cave", nullptr, "SeaCave"},
        {" Sea Cave ", nullptr, "SeaCave"},
        {" Sky Loop", nullptr, "SkyLoop"},
        {"", nullptr, "Course"},
        {"Sea Cave", "Sea Cave", "SeaCave1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + (c.held ? "\", another course's name" : "\""));
        Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
        oldFilePath = folder + kUserCourses + "SkyLoop.cog";
        refuseOpen = true;
        StreamTranslator::SetOpener(&WatchingOpener);
        NameHoldingHost host;
        host.held = c.held;
        const Ref<WobbleCourse> course = MakeCourse("Sky Loop", "SkyLoop");
        course->name = String::Wrap(c.typed);
        LogCapture log;
        EXPECT_EQ(course->CommitEdits(1), 0);
        EXPECT_EQ(log.Count("**ERR** WobbleCourse::CommitEdits Unable to create/open ObjectStream for " +
                            std::string(c.file) + ".cog"),
                  1);
        EXPECT_EQ(course->commitTrouble, EditTrouble::kCoursesFolder);
        EXPECT_EQ(UserCourses(), (std::set<std::string>{"SkyLoop.cog"}));
        EXPECT_EQ(Read(std::string(kUserCourses) + "SkyLoop.cog"), "old");
        EXPECT_TRUE(course->fileName.EqualsText("SkyLoop"));
        EXPECT_EQ(Text(course->name), c.typed);
        // The menu is rebuilt all the same.
        EXPECT_EQ(host.coursesCommitted, 1);
    }
}

TEST_F(CourseCommitTest, AReadOnlyCourseKeepsItsFileAndItsName) {
    Write(std::string(kRootCourses) + "SkyLoop.cog", "shipped");
    const Ref<WobbleCourse> course = MakeCourse("Sky Loop", "SkyLoop");
    course->SetReadOnly(1);
    course->name = String::Wrap("Sea Cave");
    LogCapture log;
    EXPECT_EQ(course->CommitEdits(1), 0);
    EXPECT_EQ(log.Count("**ERR** WobbleCourse::CommitEdits refusing to rename the read-only course SkyLoop"), 1);
    EXPECT_TRUE(UserCourses().empty());
    EXPECT_TRUE(course->fileName.EqualsText("SkyLoop"));
    // Under its own name it is written in place, in the writable module,
    // where it stands in for the shipped file.
    course->name = String::Wrap("Sky Loop");
    EXPECT_EQ(course->CommitEdits(0), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"SkyLoop.cog"}));
    EXPECT_EQ(Read(std::string(kRootCourses) + "SkyLoop.cog"), "shipped");
}

TEST_F(CourseCommitTest, ANewCourseTakesAUniqueFileAndTheWordsOfItsName) {
    Write(std::string(kUserCourses) + "NewCourse.cog", "another");
    const Ref<WobbleCourse> course = MakeCourse("New Course", "");
    course->fileName = String();
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"NewCourse.cog", "NewCourse1.cog"}));
    EXPECT_EQ(Read(std::string(kUserCourses) + "NewCourse.cog"), "another");
    EXPECT_TRUE(course->fileName.EqualsText("NewCourse1"));
    EXPECT_TRUE(course->name.EqualsText("New Course 1"));
    // Its unique name is its own from now on, and stays while the plain
    // name is taken, whatever the course is called after it.
    EXPECT_EQ(course->CommitEdits(1), 1);
    course->name = String::Wrap("New Course");
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"NewCourse.cog", "NewCourse1.cog"}));
    EXPECT_TRUE(course->fileName.EqualsText("NewCourse1"));
    // Once the plain name is free again, a commit takes it.
    std::filesystem::remove(folder + kUserCourses + "NewCourse.cog");
    EXPECT_EQ(course->CommitEdits(1), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"NewCourse.cog"}));
    EXPECT_TRUE(course->fileName.EqualsText("NewCourse"));
    EXPECT_TRUE(course->name.EqualsText("New Course"));
}

// A course of the player's own named by its file, whose name is no
// identifier (a file put in the folder by hand): a commit moves the file to
// the identifier, and the name, the old file's words, becomes the new file's,
// which the file then leaves out as it leaves out every name its own words
// give.
TEST_F(CourseCommitTest, ACourseNamedByAFileNameOfOtherCharactersTakesTheMovedFilesWords) {
    const struct {
        const char* file;
        const char* name;
        const char* moved;
    } cases[] = {
        {"sky_blue", "sky_blue", "skyblue"},
        {"2Sky", "2 Sky", "Sky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(folder + kUserCourses);
        Write(std::string(kUserCourses) + c.file + ".cog", "old");
        const Ref<WobbleCourse> course = MakeCourse(nullptr, c.file);
        ASSERT_EQ(Text(course->name), c.name);
        EXPECT_EQ(course->CommitEdits(1), 1);
        EXPECT_EQ(UserCourses(), (std::set<std::string>{std::string(c.moved) + ".cog"}));
        EXPECT_EQ(Text(course->fileName), c.moved);
        EXPECT_EQ(Text(course->name), c.moved);
        const std::string text = Read(std::string(kUserCourses) + c.moved + ".cog");
        EXPECT_EQ(text.find("<Name>"), std::string::npos) << text;
    }
}

TEST_F(CourseCommitTest, NamesWithoutLettersGiveFilesOfTheirOwn) {
    const Ref<WobbleCourse> first = MakeCourse("???", "");
    first->fileName = String();
    const Ref<WobbleCourse> second = MakeCourse("!!", "");
    second->fileName = String();
    EXPECT_EQ(first->CommitEdits(0), 1);
    EXPECT_EQ(second->CommitEdits(0), 1);
    EXPECT_EQ(UserCourses(), (std::set<std::string>{"Course.cog", "Course1.cog"}));
    EXPECT_TRUE(first->fileName.EqualsText("Course"));
    EXPECT_TRUE(second->fileName.EqualsText("Course1"));
    // A name typed away entirely is the file's words, as a new course's is.
    const Ref<WobbleCourse> nameless = MakeCourse("", "SkyLoop");
    nameless->name = String();
    EXPECT_EQ(nameless->CommitEdits(1), 1);
    EXPECT_TRUE(nameless->fileName.EqualsText("Course2"));
    EXPECT_TRUE(nameless->name.EqualsText("Course 2"));
}

TEST_F(CourseCommitTest, AHoleNamedLikeItsFileKeepsTheFile) {
    Write(std::string(kUserHoles) + "LoopHole3.cog", "hole");
    Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
    StandInHost host;
    host.course = MakeCourse("Sky Loop", "SkyLoop");
    HoleInfo* hole = NewHole("LoopHole3", "Loop Hole");
    host.course->holes.Append(hole);
    EXPECT_EQ(hole->CommitEdits(0), 1);
    EXPECT_TRUE(hole->map.EqualsText("LoopHole3"));
    EXPECT_TRUE(Exists(std::string(kUserHoles) + "LoopHole3.cog"));
    EXPECT_EQ(host.holesCommitted, 1);
    EXPECT_EQ(host.coursesCommitted, 1);
}

TEST_F(CourseCommitTest, ARenamedHoleMovesItsFileAndTheCourseNamesIt) {
    Write(std::string(kUserHoles) + "Cave.cog", "hole");
    Write(std::string(kUserHoles) + "SeaCave.cog", "another");
    Write(std::string(kUserCourses) + "SkyLoop.cog", "old");
    StandInHost host;
    host.course = MakeCourse("Sky Loop", "SkyLoop");
    HoleInfo* hole = host.course->holes[0];
    hole->name = String::Wrap("Sea Cave");
    EXPECT_EQ(hole->CommitEdits(0), 1);
    EXPECT_TRUE(hole->map.EqualsText("SeaCave1"));
    EXPECT_EQ(UserHoles(), (std::set<std::string>{"SeaCave.cog", "SeaCave1.cog"}));
    EXPECT_EQ(Read(std::string(kUserHoles) + "SeaCave1.cog"), "hole");
    EXPECT_NE(Read(std::string(kUserCourses) + "SkyLoop.cog").find("<Map>SeaCave1</Map>"), std::string::npos);
}

TEST_F(CourseCommitTest, AHoleFileOutsideTheWritableModuleKeepsItsMap) {
    Write(std::string(kRootHoles) + "Cave.cog", "hole");
    StandInHost host;
    host.course = MakeCourse("Sky Loop", "SkyLoop");
    HoleInfo* hole = host.course->holes[0];
    hole->name = String::Wrap("Sea Cave");
    LogCapture log;
    hole->CommitEdits(0);
    EXPECT_EQ(log.Count("**ERR** HoleInfo::CommitEdits unable to rename Cave"), 1);
    EXPECT_TRUE(hole->map.EqualsText("Cave"));
    EXPECT_TRUE(Exists(std::string(kRootHoles) + "Cave.cog"));
    EXPECT_TRUE(UserHoles().empty());
}

// A course whose file cannot be written.
class UnwritableCourse : public WobbleCourse {
public:
    int32_t CommitEdits(int32_t) override { return 0; }
};

TEST_F(CourseCommitTest, AHoleFileGoesBackWhenItsCourseCannotBeWritten) {
    Write(std::string(kUserHoles) + "Cave.cog", "hole");
    StandInHost host;
    host.course = new UnwritableCourse();
    HoleInfo* hole = NewHole("Cave", "Sea Cave");
    host.course->holes.Append(hole);
    EXPECT_EQ(hole->CommitEdits(0), 0);
    EXPECT_TRUE(hole->map.EqualsText("Cave"));
    EXPECT_EQ(UserHoles(), (std::set<std::string>{"Cave.cog"}));
}

// A hole renamed whose saved game cannot be written goes back: its file
// takes its old name again and the course file its bytes, since the save
// holds the hole's progress under the old name. Where the file cannot take
// its old name back, the rename stands, and the course file is written again
// naming the file the hole has: no course names a file that is gone.
TEST_F(CourseCommitTest, ARenamedHoleWhoseSaveFailsGoesBackOrKeepsTheFileItHas) {
    for (const bool nameBack : {true, false}) {
        SCOPED_TRACE(nameBack ? "the file takes its name back" : "the old name cannot be taken back");
        std::filesystem::remove_all(folder + kUserHoles);
        std::filesystem::remove_all(folder + kUserCourses);
        Write(std::string(kUserHoles) + "Cave.cog", "hole");
        SavingHost host;
        host.folder = folder + kUserCourses;
        host.course = MakeCourse("Sky Loop", "SkyLoop");
        ASSERT_EQ(host.course->CommitEdits(0), 1);
        const std::string courseFile = std::string(kUserCourses) + "SkyLoop.cog";
        const std::string listed = Read(courseFile);
        ASSERT_NE(listed.find("<Map>Cave</Map>"), std::string::npos);
        host.saves = false;
        const RefusingServices refused({}, nameBack ? std::set<std::string>{} : std::set<std::string>{"Cave"});
        HoleInfo* hole = host.course->holes[0];
        hole->name = String::Wrap("Sea Cave");
        const LogCapture log;
        const std::string undoing = "**ERR** HoleInfo::CommitEdits undoing the rename of Cave to Sea Cave: the saved "
                                    "game could not be written under the new name; ";
        EXPECT_EQ(hole->CommitEdits(1), nameBack ? 0 : 1);
        EXPECT_EQ(hole->commitTrouble, EditTrouble::kGamesFolder);
        if (nameBack) {
            EXPECT_EQ(Text(hole->map), "Cave");
            EXPECT_EQ(UserHoles(), (std::set<std::string>{"Cave.cog"}));
            EXPECT_EQ(Read(courseFile), listed);
            EXPECT_EQ(log.Count(undoing + "its file Cave and the course file SkyLoop.cog hold the hole as it was"), 1);
        } else {
            EXPECT_EQ(Text(hole->map), "SeaCave");
            EXPECT_EQ(UserHoles(), (std::set<std::string>{"SeaCave.cog"}));
            EXPECT_NE(Read(courseFile).find("<Map>SeaCave</Map>"), std::string::npos);
            EXPECT_EQ(log.Count(undoing + "SeaCave cannot take back its name, and the hole keeps it"), 1);
        }
    }
}

TEST_F(CourseCommitTest, ADeepCopyGivesEveryHoleAFileOfItsOwn) {
    Write(std::string(kRootHoles) + "Cave.cog", "cave");
    Write(std::string(kRootHoles) + "Ridge.cog", "ridge");
    const Ref<WobbleCourse> course = MakeCourse("Sky Loop", "SkyLoop");
    course->holes.Append(NewHole("Cave", "Cave Again"));
    const Ref<Object> made = course->Clone(CopyFlag::kReal);
    WobbleCourse* copy = ObjectCast<WobbleCourse>(made.Get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->holes.Count(), 3);
    EXPECT_TRUE(course->holes[0]->map.EqualsText("Cave"));
    std::set<std::string> maps;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(copy->holes[i], course->holes[i]);
        maps.insert(copy->holes[i]->map.Text());
    }
    EXPECT_EQ(maps.size(), 3u);
    std::set<std::string> files;
    for (const std::string& map : maps) {
        files.insert(map + ".cog");
    }
    EXPECT_EQ(UserHoles(), files);
    EXPECT_EQ(Read(std::string(kUserHoles) + copy->holes[1]->map.Text() + ".cog"), "ridge");
    // The copy's holes are new records.
    EXPECT_EQ(copy->holes[0]->playCount, -1);
    EXPECT_TRUE(copy->fileName.IsEmpty());
}

TEST_F(CourseCommitTest, AFailingDeepCopyLeavesNoFilesAndNoCopy) {
    Write(std::string(kRootHoles) + "Cave.cog", "cave");
    const Ref<WobbleCourse> course = new WobbleCourse();
    course->holes.Append(NewHole("Gone"));
    course->holes.Append(NewHole("Cave"));
    LogCapture log;
    EXPECT_EQ(course->Clone(CopyFlag::kReal), nullptr);
    EXPECT_EQ(log.Count("**ERR** WobbleCourse::Copy unable to copy the map Gone"), 1);
    EXPECT_TRUE(UserHoles().empty());
    EXPECT_TRUE(course->holes[1]->map.EqualsText("Cave"));
    // A shared copy copies no files.
    EXPECT_EQ(course->Clone(0), course.Get());
}

}  // namespace
