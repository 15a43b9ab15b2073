/*
 * Feeds course and hole files with elements the XML reader refuses through the game's normal
 * loading, then compares the complete list of logged errors. Each refusal logs its own line, and
 * one closing line names the file and counts those before it. The rest of the file must still be
 * read, so the holes and kids are checked as well. The log is captured from just before the call
 * under test, which keeps errors of the setup out of the comparison.
 */
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"

namespace {

// The course file's text with the text put before the first hole record's
// Map element.
std::string WithBeforeFirstMap(const std::string& course, const std::string& text) {
    // The course text must contain a Map element indented by three tabs: without one, find gives
    // npos and insert throws.
    std::string changed = course;
    const size_t map = changed.find("\t\t\t<Map>");
    changed.insert(map, text);
    return changed;
}

}  // namespace

TEST_F(CourseListTest, ACourseFileWithRefusedElementsIsNamedAfterThemOnceTheOtherCoursesNot) {
    const std::string course = CourseText(0, {{"B1", 0}, {"B2", 1}});
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> refusals;
    } cases[] = {
        {"a bit set of a length below 0", WithBeforeFirstMap(course, "\t\t\t<Tokens length=\"-5\">1</Tokens>\n"),
         {"**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range, at offset 93 of "}},
        {"a hole record bound to an id past the text", [&] {
             std::string changed = course;
             // 17 is the length of the tag being replaced, so the record's content and closing tag
             // stay as they were.
             changed.replace(changed.find("<HoleInfo id=\"2\">"), 17, "<HoleInfo id=\"99999999\">");
             return changed;
         }(),
         {"**ERR** XMLObjectStream::Bind Refusing object id 99999999"}},
        {"two of them", [&] {
             std::string changed = WithBeforeFirstMap(course, "\t\t\t<Tokens length=\"-5\">1</Tokens>\n");
             changed.replace(changed.find("<HoleInfo id=\"2\">"), 17, "<HoleInfo id=\"99999999\">");
             return changed;
         }(),
         {"**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range, at offset 93 of ",
          "**ERR** XMLObjectStream::Bind Refusing object id 99999999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied, the resources unloaded and the course list cleared, so that a
        // case sees just its own Good and Bad files and not what an earlier case loaded.
        std::filesystem::remove_all(folder + kRootCourses);
        std::filesystem::remove_all(folder + kUserCourses);
        WriteCourse(kRootCourses, "Good", CourseText(1, {{"G1", 0}}));
        WriteCourse(kUserCourses, "Bad", c.text);
        UnloadAll();
        LoadRootAndUser();
        game->courses.Clear();
        const LogCapture log;
        game->ScanArchive();

        // What the refusals left is read.
        ASSERT_NE(Course("Bad"), nullptr);
        EXPECT_EQ(Course("Bad")->holes.Count(), 2);
        EXPECT_NE(Course("Good"), nullptr);
        std::vector<std::string> expected = c.refusals;
        for (std::string& line : expected) {
            // Messages ending in "of " go on with the file's path, which depends on the test's
            // folder and so can't stand in the table. The Bind message ends in the id and is left
            // as it is.
            if (line.back() == ' ') {
                line += folder + kUserCourses + "Bad.cog";
            }
        }
        // The closing line comes after the refusals it counts: one gives "(1 error line", two give
        // "(2 error lines".
        const size_t n = c.refusals.size();
        expected.push_back("**ERR** ObjectStream::ReadObject read " + folder + kUserCourses + "Bad.cog only in part (" +
                           std::to_string(n) + (n == 1 ? " error line" : " error lines") + " while reading it)");
        EXPECT_EQ(log.Errors(), expected);
        // The intact course is scanned in the same pass, so an error count carried over from one
        // file to the next would show up here.
        EXPECT_EQ(log.Count("Good.cog"), 0);
    }
}

TEST_F(CourseListTest, AHoleFileWithARefusedElementIsNamedAfterItWhenPlayed) {
    std::string text = TemplateText({"Rock", "Ledge"});
    // The bad id replaces that of the first node numbered 2, and the 13 characters are exactly
    // that opening tag. The name inside it stays readable for the check of the kids.
    text.replace(text.find("<Node id=\"2\">"), 13, "<Node id=\"99999999\">");
    Write(std::string(kRootHoles) + "Bad.cog", text);
    ReadyToPlay();
    Ref<HoleInfo> record = new HoleInfo();
    record->map = String::Wrap("Bad");
    const LogCapture log;
    game->LoadHole(record);

    // The kid is read all the same.
    Hole* scene = ObjectCast<Hole>(game->hole.Get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(KidNames(scene), (std::vector<std::string>{"Rock", "Ledge"}));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"**ERR** XMLObjectStream::Bind Refusing object id 99999999",
                                                "**ERR** ObjectStream::ReadObject read " + folder + kRootHoles +
                                                    "Bad.cog only in part (1 error line while reading it)"}));
    game->holeRecord = nullptr;
}
