// A player's own copy of a shipped course file, under a Name of its own,
// standing in for the shipped course: played on both, then deleted with the
// course editor, over the content module as the build made it.
#include "ContentTesting.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FileTrouble.h"
#include "ProgressTesting.h"
#include "RefusingServices.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleIcon.h"

namespace {

constexpr const char* kShipped = "app/native/Resources/Courses/FirstFlight.cog";
constexpr const char* kStandIn = "data/User/Courses/FirstFlight.cog";
constexpr const char* kSave = "data/User/Games/Tumblequince.cog";

class StandInCourse : public PlayerCoursesContentTest {
protected:
    // The progress saved as a finished hole saves it.
    void Save() {
        game->progressDirty = 1;
        game->SaveState();
    }

    // Another start over the files as they are now, as after a kill.
    void Restart() { StartUpContentTest::Restart(false); }

    static HoleInfo* HoleOf(const WobbleCourse* course, const char* map) {
        for (int32_t h = 0; course && h < course->holes.Count(); ++h) {
            if (Text(course->holes[h]->map) == map) {
                return course->holes[h];
            }
        }
        ADD_FAILURE() << "no hole " << map;
        return nullptr;
    }

    // The hole's plays, completions, time and found stars.
    std::string Progress(const char* map) const {
        const HoleInfo* hole = HoleOf(Listed("First Flight"), map);
        if (!hole) {
            return "<none>";
        }
        return std::to_string(hole->playCount) + "/" + std::to_string(hole->completeCount) + "/" +
               std::to_string(hole->totalTime) + "/" + Bits(hole->tokens);
    }

    // Delete Course in the course editor, on the course's icon.
    void DeleteCourse(const WobbleCourse* course) {
        Command(WobbleUI::kCourseEditor, -1);
        Frames(40);
        Command(WobbleUI::kDeleteCourse, -1);
        Frames(40);
        RowMenu& list = ui->CourseMenu();
        for (int32_t i = 0; i < list.ItemCount(); ++i) {
            const WobbleIcon* icon = ObjectCast<WobbleIcon>(list.At(i));
            if (icon && icon->Record() == course) {
                Command(icon->Action().id, icon->Action().value);
                return;
            }
        }
        ADD_FAILURE() << "no icon of the course in the list";
    }

    // The shipped First Flight played (FirstHop completed on its second
    // play, its star and Long Bounce's found), then the player's copy of it,
    // named apart, standing in for it from the next start on and played too
    // (FirstHop once and left, Barrel Roll's star found, Long Bounce's record
    // marking the second of two stars, as a hand edit may leave it), saved,
    // and the game started again. The stand-in.
    WobbleCourse* PlayedOnBoth() {
        WobbleCourse* shipped = Listed("First Flight");
        HoleInfo* hop = HoleOf(shipped, "FirstHop");
        HoleInfo* longBounce = HoleOf(shipped, "LongBounce");
        if (!hop || !longBounce) {
            return nullptr;
        }
        hop->AddResult(2, 3000, 0.0f, false);
        hop->AddResult(1, 2008, 1.5f, true);
        hop->tokens.Set(0);
        longBounce->tokens.Set(0);
        Save();

        std::string copy = Read(kShipped);
        copy.insert(copy.find('\n') + 1, "\t<Name>My Flight</Name>\n");
        Write(kStandIn, copy);
        Restart();
        EXPECT_FALSE(Listed("First Flight"));
        WobbleCourse* standIn = Listed("My Flight");
        if (!standIn) {
            return nullptr;
        }
        HoleInfo* firstHop = HoleOf(standIn, "FirstHop");
        HoleInfo* barrelRoll = HoleOf(standIn, "BarrelRoll");
        HoleInfo* bounce = HoleOf(standIn, "LongBounce");
        if (!firstHop || !barrelRoll || !bounce) {
            return nullptr;
        }
        EXPECT_EQ(Bits(firstHop->tokens), "0");
        firstHop->AddResult(1, 2000, 0.0f, false);
        barrelRoll->tokens.Set(0);
        bounce->tokens.SetSize(2);
        bounce->tokens.ClearAll();
        bounce->tokens.Set(1);
        Save();
        Restart();
        return Listed("My Flight");
    }

    // Each listed course's name and its holes' plays, completions, time and
    // found stars.
    std::vector<std::string> Shown() const {
        std::vector<std::string> lines;
        for (const Ref<WobbleCourse>& course : game->courses) {
            std::string line = Text(course->name) + ":";
            for (int32_t h = 0; h < course->holes.Count(); ++h) {
                const HoleInfo* hole = course->holes[h];
                line += " " + std::to_string(hole->playCount) + "/" + std::to_string(hole->completeCount) + "/" +
                        std::to_string(hole->totalTime) + "/" + Bits(hole->tokens);
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The shipped course's holes as the merge of both gives them, its
    // stars those of the holes' own counts.
    void ExpectTheMerge() {
        EXPECT_EQ(Progress("FirstHop"), "4/1/7008/1");
        EXPECT_EQ(Progress("BarrelRoll"), "-1/0/0/1");
        EXPECT_EQ(Progress("LongBounce"), "-1/0/0/1");
        EXPECT_FALSE(Listed("My Flight"));
        const std::vector<std::string> lines = Shown();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.rfind("First Flight:", 0) == 0; }),
                  1);
    }
};

// Its plays, completions and time add to the shipped course's and no star
// found on either is lost; a hole whose copy marks stars for another count
// keeps the shipped course's own, with a line. The saved game holds that at
// once: a program killed right after the delete finds it at its next start,
// and the save holds nothing under the stand-in's name, which no course
// would read.
TEST_F(StandInCourse, DeletedItsProgressIsAddedToTheShippedCoursesAndNoStarFoundIsLost) {
    WobbleCourse* standIn = PlayedOnBoth();
    ASSERT_TRUE(standIn);

    const LogCapture deleting;
    DeleteCourse(standIn);
    EXPECT_FALSE(Exists(kStandIn));
    EXPECT_EQ(deleting.Errors(), std::vector<std::string>{});
    EXPECT_EQ(deleting.Count("++LOG++ WobbleCourse::TakeProgressOf keeps the stars of hole Long Bounce of course First "
                         "Flight as they are: its record in course My Flight marks 1 of 2 stars found, and this "
                         "one counts 1"),
              1);
    EXPECT_EQ(Read(kSave).find("My Flight"), std::string::npos);
    const auto expectTheMerge = [this](const char* when) {
        SCOPED_TRACE(when);
        ExpectTheMerge();
        const WobbleCourse* flight = Listed("First Flight");
        ASSERT_TRUE(flight);
        const HoleInfo* hop = HoleOf(flight, "FirstHop");
        ASSERT_TRUE(hop);
        EXPECT_FLOAT_EQ(hop->score.y, 1.5f);
    };
    expectTheMerge("after the delete");
    // Killed: nothing saved at the exit.
    Restart();
    expectTheMerge("after a kill right after the delete");
    EXPECT_EQ(game->unmatchedCourses.Count(), 0);
    Save();
    Restart();
    expectTheMerge("after the exit's save");
    EXPECT_EQ(game->unmatchedCourses.Count(), 0);
}

// Killed as the stand-in's file goes, the program leaves a save that holds
// the shipped course with the progress of both.
TEST_F(StandInCourse, KilledAsItsFileGoesTheSaveHoldsTheMerge) {
    WobbleCourse* standIn = PlayedOnBoth();
    ASSERT_TRUE(standIn);
    std::string saveAtTheKill;
    {
        RefusingServices watched({});
        watched.afterDelete = [&] {
            if (saveAtTheKill.empty() && !Exists(kStandIn)) {
                saveAtTheKill = Read(kSave);
            }
        };
        DeleteCourse(standIn);
    }
    ASSERT_FALSE(saveAtTheKill.empty());
    Write(kSave, saveAtTheKill);
    Restart();
    ExpectTheMerge();
}

class StandInDeleteRefused;

// What keeps the saved game from being written while the stand-in is
// deleted, or the stand-in's file from going, and what the screen says.
struct StandInTrouble {
    const char* name;
    const char* sentence;
    // The line that tells the log what stays.
    const char* line;
    // Made before the delete, lifted after it.
    std::function<void(StandInDeleteRefused&)> make;
    std::function<void(StandInDeleteRefused&)> lift;
};

void PrintTo(const StandInTrouble& trouble, std::ostream* out) {
    *out << trouble.name;
}

class StandInDeleteRefused : public StandInCourse, public ::testing::WithParamInterface<StandInTrouble> {
public:
    // The folder of "data/User/" (Games, Courses) made one the game may not
    // write, until Unlock.
    void Lock(const char* kind) {
        chmod((folder + "data/User/" + kind).c_str(), 0555);
        asAnyone = std::make_unique<WithoutOverride>();
    }
    void Unlock(const char* kind) {
        asAnyone = nullptr;
        chmod((folder + "data/User/" + kind).c_str(), 0755);
    }
    // A folder in the save's place, which a new save cannot be renamed
    // over, until Unblock.
    void BlockTheSave() {
        std::filesystem::rename(folder + kSave, folder + "Tumblequince.aside");
        std::filesystem::create_directories(folder + kSave);
        std::ofstream(folder + kSave + "/in the way") << "x";
    }
    void UnblockTheSave() {
        std::filesystem::remove_all(folder + kSave);
        std::filesystem::rename(folder + "Tumblequince.aside", folder + kSave);
    }

    std::unique_ptr<WithoutOverride> asAnyone;
    std::unique_ptr<FileSizeLimit> full;
};

constexpr const char* kSaveNotWritten =
    "Courses/FirstFlight.cog: the saved game could not be written with its progress added to the course First "
    "Flight of ";

const StandInTrouble kStandInTroubles[] = {
    {"AGamesFolderTheGameMayNotWrite", "Not deleted: the game's folder cannot be written", kSaveNotWritten,
     [](StandInDeleteRefused& t) { t.Lock("Games"); }, [](StandInDeleteRefused& t) { t.Unlock("Games"); }},
    {"AFullDisk", "Not deleted: the game's folder cannot be written", kSaveNotWritten,
     [](StandInDeleteRefused& t) { t.full = std::make_unique<FileSizeLimit>(1024); },
     [](StandInDeleteRefused& t) { t.full = nullptr; }},
    {"ASaveThatCannotBeRenamedIntoPlace", "Not deleted: the game's folder cannot be written", kSaveNotWritten,
     [](StandInDeleteRefused& t) { t.BlockTheSave(); }, [](StandInDeleteRefused& t) { t.UnblockTheSave(); }},
    // The save was written with the shipped course back before the file
    // would not go: it is written again as it was.
    {"ACoursesFolderTheGameMayNotWrite", "Not deleted: the courses folder cannot be written",
     "Courses/FirstFlight.cog: the course My Flight stays",
     [](StandInDeleteRefused& t) { t.Lock("Courses"); }, [](StandInDeleteRefused& t) { t.Unlock("Courses"); }},
};

// Refused: the stand-in, its file, the list and every progress as they were,
// the screen saying why; the same delete once the trouble is gone adds the
// progress of both once, and a program killed after it finds that.
TEST_P(StandInDeleteRefused, TheCourseStaysSaysWhyAndALaterDeleteMergesWhole) {
    const StandInTrouble& trouble = GetParam();
    WobbleCourse* standIn = PlayedOnBoth();
    ASSERT_TRUE(standIn);
    const auto listed = [this] {
        std::vector<const WobbleCourse*> courses;
        for (const Ref<WobbleCourse>& course : game->courses) {
            courses.push_back(course.Get());
        }
        return courses;
    };
    const std::map<std::string, std::string> files = FilesUnder(folder + "data/User");
    const std::vector<const WobbleCourse*> before = listed();
    const std::vector<std::string> shown = Shown();

    const LogCapture log;
    trouble.make(*this);
    DeleteCourse(standIn);
    trouble.lift(*this);
    EXPECT_EQ(NoticeShown(), trouble.sentence);
    EXPECT_EQ(FilesUnder(folder + "data/User"), files);
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(log.Count(trouble.line), 1);
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("brings back"), std::string::npos) << line;
        EXPECT_EQ(line.find("unable to write the saved game back"), std::string::npos) << line;
    }
    DismissNotice();
    EXPECT_EQ(NoticeShown(), "");

    DeleteCourse(standIn);
    EXPECT_EQ(NoticeShown(), "");
    EXPECT_FALSE(Exists(kStandIn));
    ExpectTheMerge();
    // Killed: nothing saved at the exit.
    Restart();
    ExpectTheMerge();
}

INSTANTIATE_TEST_SUITE_P(, StandInDeleteRefused, ::testing::ValuesIn(kStandInTroubles),
                         [](const ::testing::TestParamInfo<StandInTrouble>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
