// Holes built in the course editor from the content module's tiles, as the
// build made it: edited, saved, reopened and play-tested.
#include "ContentTesting.h"

#include <functional>

#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "scene/Container.h"
#include "ui/Icon3d.h"

namespace {

class EditorRoundTrip : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        platform->SetScreenSize(1024, 768, 0);
        platform->QueueFrames(60, 16);
        game->Run(ProgramArguments());
        ASSERT_GT(game->courses.Count(), 0);
    }

    WobbleEd& Editor() { return game->CourseEditor(); }

    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            platform->Frame(16);
        }
    }

    // One copy of every tile of the palette placed in the hole, in a row.
    void PlaceEveryTile() {
        WobbleEd& ed = Editor();
        float x = -8.0f;
        for (int32_t i = 0; i < ed.PlainRow().Count(); ++i) {
            Widget* item = ed.PlainRow().At(i);
            if (!ObjectCast<Icon3d>(item)) {
                continue;
            }
            ASSERT_EQ(ed.PlaceTile(item), 1);
            ASSERT_TRUE(ed.draggedNode);
            ed.draggedNode->PlaceLocal(nullptr, {x, 4.0f, 0.0f});
            ed.draggedNode = nullptr;
            x += 2.0f;
        }
    }

    // The lines a step logged that are dumps or errors: every line but the
    // prefixed traces and notes, and every trace of an element that could
    // not be read.
    static std::vector<std::string> Faults(const LogCapture& log) {
        std::vector<std::string> faults;
        for (const std::string& line : log.Lines()) {
            const bool traced = line.rfind("--DBG-- ", 0) == 0 || line.rfind("++LOG++ ", 0) == 0;
            if (!traced || line.find("Unable to resolve") != std::string::npos) {
                faults.push_back(line);
            }
        }
        return faults;
    }

    // The hole opened in the editor with every tile added, saved, played,
    // saved again, reopened from its file and played again: no step logs a dump or an
    // error.
    void ExpectQuietRoundTrip(HoleInfo* record, const char* which) {
        WobbleEd& ed = Editor();
        const auto step = [&](const char* what, const std::function<void()>& act) {
            LogCapture log;
            act();
            EXPECT_EQ(Faults(log), std::vector<std::string>()) << which << ": " << what;
        };
        step("opening", [&] {
            ed.EditHole(record, WidgetAction(), false);
            Frames(5);
        });
        step("placing", [&] {
            PlaceEveryTile();
            Frames(5);
        });
        // Saved first, as a course maker saves before trying the hole: the
        // hole started again for editing has its tiles' animations under way.
        step("saving", [&] {
            EXPECT_TRUE(ed.Save());
            Frames(5);
        });
        const auto playTest = [&] {
            ed.StartPlayTest();
            Frames(30);
            ed.StopPlayTest();
            Frames(5);
        };
        step("play test", playTest);
        step("saving again", [&] {
            EXPECT_TRUE(ed.Save());
            Frames(5);
        });
        step("reopening", [&] {
            ed.EditHole(record, WidgetAction(), false);
            Frames(5);
        });
        step("play test after reopening", playTest);
    }
};

TEST_F(EditorRoundTrip, ANewAShippedAndACopiedHoleLogNoDumpNorErrorThroughEditingSavingAndPlayTests) {
    WobbleCourse* shipped = game->courses[0];
    ASSERT_GT(shipped->holes.Count(), 1);
    ExpectQuietRoundTrip(shipped->holes[1], "shipped hole");

    ui->CopyCourse(shipped);
    WobbleCourse* own = game->course.Get();
    ASSERT_TRUE(own);
    ASSERT_NE(own, shipped);
    ui->CopyStunt(own->holes[0]);
    ExpectQuietRoundTrip(own->holes[own->holes.Count() - 1], "copied hole");
    ui->NewStunt();
    ExpectQuietRoundTrip(own->holes[own->holes.Count() - 1], "new hole");
}

}  // namespace
