#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"

namespace {

// Texts the plain forms cannot hold as they are: a value read back ends at a
// "<" and loses the white space at its start, an item of a text list also
// ends at a ","; and others that must stay plain.
const std::vector<std::string> kAwkwardTexts = {
    "Hi,There", "<b>Hi", "a & b &amp;", "a]]>b", " lead", "trail ", "\tTab", "<!-- x -->",
    "]]>,<",    ",",     "<",           "two  spaces", "plain", "\xC3\x9C" "ber"};

class SavedTextsTest : public CourseListTest {
protected:
    // A game made afresh, its course list scanned, the saved game read.
    Ref<Tumblequince> Reloaded() {
        Ref<Tumblequince> again = static_cast<Tumblequince*>(Tumblequince::Create());
        again->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), again.Get());
        return again;
    }
};

// Every text of a copied course as the save and its course file hold them:
// its name and description, and each hole's name, Map, tutorial and plays.
std::vector<std::string> Texts(const WobbleCourse& course) {
    std::vector<std::string> texts = {"name " + Text(course.name), "description " + Text(course.description)};
    for (int32_t i = 0; i < course.holes.Count(); ++i) {
        const HoleInfo& hole = *course.holes[i];
        texts.push_back("hole " + Text(hole.name) + "|" + Text(hole.map) + "|" + Text(hole.tutorial) + "|" +
                        std::to_string(hole.playCount));
    }
    return texts;
}

}  // namespace

// The game wrote a text as it was, so that the next start read another: a
// tutorial named "<b>Hi" put into the list of those seen made a save its
// next start refused whole, and "Hi,There" read back as two names, the
// element after them lost. Every text the save holds (course and hole
// names, descriptions, Maps, tutorials seen, the controls' name), written
// by the game, reads back as it was, through three starts with no line.
TEST_F(SavedTextsTest, EveryTextTheGameSavesReadsBackAsItWasThroughThreeStarts) {
    WriteCourse(kRootCourses, "Beach", CourseText(0, {{"Dunes", 0}, {"Cliff", 0}}));
    WriteHole("Dunes");
    WriteHole("Cliff");
    LoadRootAndUser();
    std::vector<std::vector<std::string>> courses;
    {
        const Ref<Tumblequince> run = Reloaded();
        ASSERT_EQ(run->courses.Count(), 1);
        // A course of the player's own for each text, copied from the
        // shipped one as Copy Course does, and played in both holes.
        for (size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            const std::string& text = kAwkwardTexts[i];
            const std::string& other = kAwkwardTexts[(i + 1) % kAwkwardTexts.size()];
            const Ref<Object> made = run->courses[0]->Clone(CopyFlag::kReal);
            Ref<WobbleCourse> course = ObjectCast<WobbleCourse>(made.Get());
            ASSERT_TRUE(course);
            course->SetReadOnly(0);
            course->fileName = String();
            run->courses.Append(course);
            // Named in Edit Info once it has a file, as the course menu
            // names a copy.
            ASSERT_EQ(course->CommitEdits(1), 1) << text;
            course->name = String::Copy(text.c_str());
            course->description = String::Copy(other.c_str());
            const std::string maps[] = {text, "Map " + other};
            for (int32_t h = 0; h < 2; ++h) {
                HoleInfo& hole = *course->holes[h];
                hole.name = String::Copy((h ? other : text).c_str());
                hole.map = String::Copy(maps[h].c_str());
                hole.tutorial = String::Copy((h ? text : other).c_str());
                hole.AddResult(h + 2, 4000, 120.0f, true);
            }
            ASSERT_EQ(course->CommitEdits(1), 1) << text;
            // A course's name goes without blanks around it.
            const size_t first = text.find_first_not_of(" \t");
            EXPECT_EQ(Text(course->name), text.substr(first, text.find_last_not_of(" \t") + 1 - first));
            courses.push_back(Texts(*course));
        }
        for (const std::string& text : kAwkwardTexts) {
            run->tutorials.Append(String::Copy(text.c_str()));
        }
        run->tutorials.Append(String());
        run->controlScheme = Tumblequince::kPro;
        run->saveNeeded = 1;
        run->SaveState();
    }
    for (int32_t start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const LogCapture log;
        const Ref<Tumblequince> run = Reloaded();
        ASSERT_EQ(run->courses.Count(), static_cast<int32_t>(kAwkwardTexts.size()) + 1);
        for (const std::vector<std::string>& expected : courses) {
            const WobbleCourse* found = nullptr;
            for (const Ref<WobbleCourse>& course : run->courses) {
                found = "name " + Text(course->name) == expected[0] ? course.Get() : found;
            }
            ASSERT_NE(found, nullptr) << expected[0];
            EXPECT_EQ(Texts(*found), expected);
        }
        std::vector<std::string> tutorials;
        for (int32_t i = 0; i < run->tutorials.Count(); ++i) {
            tutorials.push_back(Text(run->tutorials[i]));
        }
        std::vector<std::string> expected = kAwkwardTexts;
        expected.push_back("");
        EXPECT_EQ(tutorials, expected);
        EXPECT_EQ(run->controlScheme, Tumblequince::kPro);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        run->saveNeeded = 1;
        run->SaveState();
    }
}
