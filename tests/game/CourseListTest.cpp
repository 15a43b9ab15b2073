/*
 * Covers two things the game does with its courses: ScanArchive builds the list from the course
 * files of both modules and the archived holes, and PickRandomHole draws holes from that list. The
 * draws go through holeBag, a set with one bit for each hole, counted from the last course
 * backwards. A drawn bit is cleared, and the bag is filled again once it is empty, so the result
 * of a draw depends on those before it. The drawing tests append courses directly and need no
 * files.
 */
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"
#include "core/Random.h"
#include "persist/ResourceKind.h"

namespace {

// The kind names registered now.
std::vector<std::string> KindNames() {
    // Taken before and after a scan, these lists show whether the scan left the registered kinds
    // as it found them.
    std::vector<std::string> names;
    for (int32_t i = 0; i < ResourceKind::Count(); ++i) {
        names.push_back(Text(ResourceKind::At(i)->GetName()));
    }
    return names;
}

// A course of the name holding that many plain, unlocked hole records.
Ref<WobbleCourse> Holes(const char* name, int count) {
    // The maps are numbered from 0, so Holes("First", 3) holds First0, First1 and First2.
    Ref<WobbleCourse> course = new WobbleCourse();
    course->name = String::Copy(name);
    for (int i = 0; i < count; ++i) {
        HoleInfo* hole = new HoleInfo();
        hole->map = String::Copy((std::string(name) + std::to_string(i)).c_str());
        hole->locked = 0;
        course->holes.Append(hole);
    }
    return course;
}

}  // namespace

TEST_F(CourseListTest, CoursesOfBothModulesAreSortedByLevelThenNameWhicheverModuleListsThemFirst) {
    // Which module holds "Alpha" and which "Beta" decides the listed order.
    for (const bool alphaInRoot : {true, false}) {
        SCOPED_TRACE(alphaInRoot);
        std::filesystem::remove_all(folder + kRootCourses);
        std::filesystem::remove_all(folder + kUserCourses);
        WriteCourse(alphaInRoot ? kRootCourses : kUserCourses, "Alpha", CourseText(1, {{"A1", 0}}));
        WriteCourse(alphaInRoot ? kUserCourses : kRootCourses, "Beta", CourseText(1, {{"B1", 0}, {"B2", 0}}));
        WriteCourse(kRootCourses, "Zed", CourseText(0, {{"Z1", 0}}));
        WriteCourse(kUserCourses, "Gamma", CourseText(-2, {{"G1", 0}}));
        WriteCourse(kRootCourses, "Apple", CourseText(2, {}));
        // Without unloading, the second round could still find the resources of the first, where
        // Alpha and Beta lay in the opposite modules.
        UnloadAll();
        LoadRootAndUser();
        game->courses.Clear();
        game->ScanArchive();

        // The levels in this order are 1, 1, 2, -2 and 0: those above 0 come first and rise, the
        // others follow. Alpha and Beta share level 1, so their names decide, whichever module
        // holds them.
        EXPECT_EQ(CourseNames(), (std::vector<std::string>{"Alpha", "Beta", "Apple", "Gamma", "Zed"}));
        // A course from the read-only module is read-only, holes and all.
        for (const Ref<WobbleCourse>& course : game->courses) {
            // Zed and Apple are written to the root module in both rounds and Gamma to the user
            // module, while Alpha and Beta change sides.
            const bool inRoot = Text(course->fileName) == (alphaInRoot ? "Alpha" : "Beta") ||
                                Text(course->fileName) == "Zed" || Text(course->fileName) == "Apple";
            EXPECT_EQ(course->readOnly, inRoot ? 1 : 0) << Text(course->fileName);
            for (int32_t h = 0; h < course->holes.Count(); ++h) {
                EXPECT_EQ(course->holes[h]->readOnly, course->readOnly);
            }
        }
    }
}

TEST_F(CourseListTest, TheArchiveCourseHoldsTheArchivedHoleFilesUnlessACourseIsCalledArchive) {
    const std::vector<std::string> kindsBefore = KindNames();
    struct Case {
        const char* what;
        bool archivedHole;
        bool archiveCourse;
    };
    for (const Case& c : {Case{"nothing archived", false, false}, Case{"one archived hole", true, false},
                          Case{"a course called Archive", true, true}}) {
        SCOPED_TRACE(c.what);
        // The archive folder is emptied too, so an archived hole is present just in the cases that
        // write one.
        std::filesystem::remove_all(folder + "data/User/Archive");
        std::filesystem::remove_all(folder + kRootCourses);
        WriteCourse(kRootCourses, "First", CourseText(0, {{"F1", 0}}));
        if (c.archiveCourse) {
            WriteCourse(kRootCourses, "Archive", CourseText(0, {{"Kept", 0}}));
        }
        if (c.archivedHole) {
            Write(std::string(kUserArchive) + "MyHole.cog", TemplateText({"Rock"}));
        }
        UnloadAll();
        LoadRootAndUser();
        game->courses.Clear();
        // Reset before the scan, because the check below is whether this scan marks the progress
        // as changed.
        game->progressDirty = 0;
        const LogCapture log;
        game->ScanArchive();

        WobbleCourse* archive = Course("Archive");
        if (!c.archivedHole) {
            EXPECT_EQ(archive, nullptr);
            EXPECT_EQ(CourseNames(), (std::vector<std::string>{"First"}));
        } else if (c.archiveCourse) {
            // The course of its own stands: nothing is listed, nothing marked.
            ASSERT_NE(archive, nullptr);
            EXPECT_EQ(Text(archive->holes[0]->map), "Kept");
            EXPECT_EQ(log.Count("Found archived hole"), 0);
            EXPECT_EQ(game->progressDirty, 0);
            continue;
        } else {
            ASSERT_EQ(CourseNames(), (std::vector<std::string>{"First", "Archive"}));
            ASSERT_EQ(archive->holes.Count(), 1);
            const HoleInfo* hole = archive->holes[0];
            const std::string path = folder + kUserArchive + "MyHole.cog";
            // The name is the file's name without folder and extension, while the map keeps the
            // full path, so the hole can be told from one in the normal folder.
            EXPECT_EQ(Text(hole->name), "MyHole");
            EXPECT_EQ(Text(hole->map), path);
            EXPECT_EQ(hole->locked, 0);
            EXPECT_EQ(archive->locked, 0);
            EXPECT_EQ(Text(archive->fileName), "Archive");
            EXPECT_EQ(log.Count("++LOG++ Found archived hole " + path), 1);
        }
        EXPECT_EQ(KindNames(), kindsBefore);
        // Reached by the cases without a course called Archive: the scan marks the progress there
        // even if it found no archived hole.
        EXPECT_EQ(game->progressDirty, 1);
    }
}

TEST_F(CourseListTest, WithOneHoleUnlockedEveryDrawGivesItAndClearsTheLockedOnesMet) {
    // Two courses are needed to show the backward count. Second's holes take bits 0 and 1 and
    // First's take 2, 3 and 4, so the hole unlocked below, First's at index 1, has bit 3.
    const Ref<WobbleCourse> first = Holes("First", 3);
    const Ref<WobbleCourse> second = Holes("Second", 2);
    for (const Ref<WobbleCourse>& course : {first, second}) {
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            course->holes[h]->locked = 1;
        }
    }
    first->holes[1]->locked = 0;
    game->courses.Append(first);
    game->courses.Append(second);
    game->progressDirty = 0;
    // A fixed seed makes the draws the same in each run. The checks themselves hold for any order
    // of drawing.
    RandomSeed = 12345;
    // Counted from the last course backwards: Second's two, then First's.
    constexpr int32_t kUnlockedBit = 3;
    for (int draw = 0; draw < 12; ++draw) {
        int32_t c = -1;
        int32_t h = -1;
        // Passing false makes the draw skip locked holes. A locked one that comes up loses its bit
        // and the draw goes on, through a refill if the bag runs empty, until bit 3 comes up.
        ASSERT_EQ(game->PickRandomHole(false, &c, &h), 1);
        EXPECT_EQ(std::make_pair(c, h), std::make_pair(0, 1));
        // The bag has a bit for locked holes as well, hence 5 and not 1.
        ASSERT_EQ(game->holeBag.Size(), 5);
        EXPECT_FALSE(game->holeBag.Get(kUnlockedBit));
        // holeBagCount repeats the number of set bits, so it has to go down with each cleared bit,
        // those of locked holes included.
        EXPECT_EQ(game->holeBagCount, game->holeBag.Count());
    }
    EXPECT_EQ(game->RandomUnlockedHole(), first->holes[1]);
}

TEST_F(CourseListTest, EveryHoleIsDrawnOncePerCycle) {
    game->courses.Append(Holes("First", 3));
    game->courses.Append(Holes("Second", 2));
    RandomSeed = 777;
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::set<std::pair<int32_t, int32_t>> drawn;
        // Five draws use up the 3 + 2 bits exactly, so each cycle starts with a refill. The set
        // drops repeats, and a size of 5 therefore means that no hole came twice.
        for (int draw = 0; draw < 5; ++draw) {
            int32_t c = -1;
            int32_t h = -1;
            ASSERT_EQ(game->PickRandomHole(true, &c, &h), 1);
            drawn.insert({c, h});
        }
        EXPECT_EQ(drawn.size(), 5u) << "cycle " << cycle;
    }
}

TEST_F(CourseListTest, TheBagKeepsTheSizeOfItsFirstFill) {
    const Ref<WobbleCourse> course = Holes("Only", 3);
    game->courses.Append(course);
    RandomSeed = 99;
    int32_t c = -1;
    int32_t h = -1;
    ASSERT_EQ(game->PickRandomHole(true, &c, &h), 1);

    // Holes gone: their bits are cleared when drawn and give nothing.
    course->holes.Resize(1);
    for (int draw = 0; draw < 6; ++draw) {
        ASSERT_EQ(game->PickRandomHole(true, &c, &h), 1);
        EXPECT_EQ(std::make_pair(c, h), std::make_pair(0, 0));
    }
    // Holes added later lie beyond the bag: never drawn.
    course->holes.Resize(5);
    std::set<int32_t> drawn;
    // At most two bits can be left from before, so twelve draws include several full cycles,
    // enough for each bit of the bag to come up.
    for (int draw = 0; draw < 12; ++draw) {
        ASSERT_EQ(game->PickRandomHole(true, &c, &h), 1);
        drawn.insert(h);
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1, 2}));
    // The refills went back to 3 bits, although the course held 1 hole and then 5 in the meantime.
    EXPECT_EQ(game->holeBag.Size(), 3);
}

TEST_F(CourseListTest, WithoutHolesNothingIsDrawn) {
    int32_t c = -1;
    int32_t h = -1;
    EXPECT_EQ(game->PickRandomHole(true, &c, &h), 0);
    // A course without holes adds no bits, so it must end like having no course at all: the answer
    // is 0 and both outputs keep the -1 they came with.
    game->courses.Append(Holes("Empty", 0));
    EXPECT_EQ(game->PickRandomHole(false, &c, &h), 0);
    EXPECT_EQ(std::make_pair(c, h), std::make_pair(-1, -1));
    // Callers get a record even when there is nothing to draw: the shared empty one, compared here
    // by identity, whose map is empty.
    EXPECT_EQ(game->RandomHole(true), Tumblequince::EmptyHoleRecord());
    EXPECT_TRUE(game->RandomUnlockedHole()->map.IsEmpty());
}
