// A player's own copy of a shipped course file, under a Name of its own,
// standing in for the shipped course: played on both, then deleted with the
// course editor, over the content module as the build made it.
#include "ContentTesting.h"

#include <filesystem>
#include <string>

#include "ProgressTesting.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleIcon.h"

namespace {

constexpr const char* kShipped = "app/native/Resources/Courses/FirstFlight.cog";
constexpr const char* kStandIn = "data/User/Courses/FirstFlight.cog";

// The game started as the program starts it, on a 1024 x 768 window.
class StandInCourse : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        // The player's Courses folder is there from the start, as the
        // course editor's first save makes it.
        std::filesystem::create_directories(folder + "data/User/Courses");
        RunOnWindow();
    }

    void TearDown() override {
        ui->CourseMenu().RemoveAll();
        ui->HoleMenu().RemoveAll();
        StartUpContentTest::TearDown();
    }

    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            platform->Frame(16);
        }
    }

    // The progress saved as a finished hole saves it.
    void Save() {
        game->progressDirty = 1;
        game->SaveState();
    }

    // Another start over the files as they are now.
    void Restart() {
        Frames(40);
        Command(WobbleUI::kMainMenu, -1);
        ui->CourseMenu().RemoveAll();
        ui->HoleMenu().RemoveAll();
        ReadCoursesAgain();
        Frames(40);
        Command(WobbleUI::kMainMenu, -1);
        Frames(40);
    }

    WobbleCourse* Listed(const char* name) const {
        for (const Ref<WobbleCourse>& course : game->courses) {
            if (Text(course->name) == name) {
                return course.Get();
            }
        }
        return nullptr;
    }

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
};

}  // namespace

// Its plays, completions and time add to the shipped course's and no star
// found on either is lost; a hole whose copy marks stars for another count
// keeps the shipped course's own, with a line.
TEST_F(StandInCourse, DeletedItsProgressIsAddedToTheShippedCoursesAndNoStarFoundIsLost) {
    // First Flight played: FirstHop completed on its third shot, its star
    // found, and Long Bounce's star found.
    WobbleCourse* shipped = Listed("First Flight");
    ASSERT_TRUE(shipped);
    HoleInfo* hop = HoleOf(shipped, "FirstHop");
    ASSERT_TRUE(hop);
    hop->AddResult(2, 3000, 0.0f, false);
    hop->AddResult(1, 2008, 1.5f, true);
    hop->tokens.Set(0);
    HoleOf(shipped, "LongBounce")->tokens.Set(0);
    Save();

    // The copy, named apart, stands in for it from the next start on.
    std::string copy = Read(kShipped);
    copy.insert(copy.find('\n') + 1, "\t<Name>My Flight</Name>\n");
    Write(kStandIn, copy);
    Restart();
    EXPECT_FALSE(Listed("First Flight"));
    WobbleCourse* standIn = Listed("My Flight");
    ASSERT_TRUE(standIn);
    EXPECT_EQ(Bits(HoleOf(standIn, "FirstHop")->tokens), "0");
    // FirstHop played once and left; Barrel Roll's star found on it alone;
    // Long Bounce's record marks the second of two stars, as a hand edit
    // may leave it.
    HoleOf(standIn, "FirstHop")->AddResult(1, 2000, 0.0f, false);
    HoleOf(standIn, "BarrelRoll")->tokens.Set(0);
    HoleInfo* bounce = HoleOf(standIn, "LongBounce");
    bounce->tokens.SetSize(2);
    bounce->tokens.ClearAll();
    bounce->tokens.Set(1);
    Save();
    Restart();
    standIn = Listed("My Flight");
    ASSERT_TRUE(standIn);

    const LogCapture deleting;
    DeleteCourse(standIn);
    EXPECT_FALSE(Exists(kStandIn));
    EXPECT_FALSE(Listed("My Flight"));
    EXPECT_EQ(deleting.Errors(), std::vector<std::string>{});
    EXPECT_EQ(deleting.Count("++LOG++ WobbleCourse::TakeProgressOf keeps the stars of hole Long Bounce of course First "
                         "Flight as they are: its record in course My Flight marks 1 of 2 stars found, and this "
                         "one counts 1"),
              1);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the delete" : "after a restart");
        EXPECT_EQ(Progress("FirstHop"), "4/1/7008/1");
        EXPECT_EQ(Progress("BarrelRoll"), "-1/0/0/1");
        EXPECT_EQ(Progress("LongBounce"), "-1/0/0/1");
        EXPECT_FLOAT_EQ(HoleOf(Listed("First Flight"), "FirstHop")->score.y, 1.5f);
        Save();
        Restart();
    }
}
