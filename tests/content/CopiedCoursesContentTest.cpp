// Copies of the finished First Flight made with the course editor's "Copy
// Course" stand in no order of unlocking: the game's courses open after a
// restart as they did before the copies. Over the content module as the
// build made it.
#include "ContentTesting.h"

#include <filesystem>
#include <string>

#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleDataEditor.h"

namespace {

class CopiedCourses : public PlayerCoursesContentTest {
protected:
    int32_t PlaceOf(const char* name) const {
        for (int32_t i = 0; i < game->courses.Count(); ++i) {
            if (Text(game->courses[i]->name) == name) {
                return i;
            }
        }
        return -1;
    }

    // First Flight's every hole completed, the star of its first found, and
    // the game saved as a finished hole saves it.
    void FinishFirstFlight() {
        WobbleCourse* flight = Listed("First Flight");
        ASSERT_TRUE(flight);
        for (int32_t h = 0; h < flight->holes.Count(); ++h) {
            flight->holes[h]->AddResult(1, 2000, 1.0f, true);
        }
        flight->holes[0]->tokens.Set(0);
        game->progressDirty = 1;
        game->SaveState();
        game->UpdateProgress(nullptr);
    }

    // "Copy Course" in the course editor on First Flight, the name typed and
    // Enter.
    void CopyFirstFlight(const std::string& name) {
        Command(WobbleUI::kCourseEditor, -1);
        Frames(40);
        Command(WobbleUI::kCopyCourse, -1);
        Frames(40);
        Command(WobbleUI::kCopyCourse, PlaceOf("First Flight"));
        ASSERT_TRUE(ui->RecordEditor().Record());
        for (const char c : name) {
            ui->RecordEditor().KeyDown(static_cast<unsigned char>(c), 0);
        }
        ui->RecordEditor().KeyDown(KeyCode::kEnter, 0);
        Frames(40);
    }

    // The exit's save, then another start.
    void Restart() { StartUpContentTest::Restart(true); }
};

}  // namespace

// A copy named to sort before First Flight, its holes not completed, no
// longer locks First Flight; the copy is open too.
TEST_F(CopiedCourses, ACopySortingFirstLocksNeitherItsSourceNorItself) {
    FinishFirstFlight();
    CopyFirstFlight("Copy Walk");
    WobbleCourse* copy = Listed("Copy Walk");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->level, 0);
    EXPECT_NE(Read("data/User/Courses/CopyWalk.cog").find("<Course"), std::string::npos);
    Restart();
    WobbleCourse* flight = Listed("First Flight");
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->locked, 0);
    EXPECT_EQ(flight->completedCount, 10);
    EXPECT_EQ(flight->starsFound, 1);
    copy = Listed("Copy Walk");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->locked, 0);
    EXPECT_EQ(copy->completedCount, 0);
    // After the game's courses.
    EXPECT_GT(PlaceOf("Copy Walk"), PlaceOf("Star Trail"));
    // The shipped course keeps its Level, as every course file does.
    EXPECT_EQ(flight->level, 1);
}

// Two copies of First Flight, each holding the star found in it, count it
// towards no course before them: Star Trail still needs three stars.
TEST_F(CopiedCourses, CopiesCountTheirSourcesStarsTowardsNoCourseBeforeThem) {
    FinishFirstFlight();
    CopyFirstFlight("Again");
    CopyFirstFlight("Beyond");
    Restart();
    WobbleCourse* trail = Listed("Star Trail");
    ASSERT_TRUE(trail);
    const WobbleCourse* again = Listed("Again");
    const WobbleCourse* beyond = Listed("Beyond");
    const WobbleCourse* flight = Listed("First Flight");
    ASSERT_TRUE(again && beyond && flight);
    EXPECT_EQ(again->starsFound, 1);
    EXPECT_EQ(beyond->starsFound, 1);
    EXPECT_EQ(trail->locked, 1);
    EXPECT_EQ(trail->StarsToUnlock(), 3);
    EXPECT_EQ(flight->locked, 0);
}
