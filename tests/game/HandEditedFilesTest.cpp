#include <filesystem>
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"
#include "ProgressTesting.h"

namespace {

// What a hand edit or another program leaves in a player's file: white
// space or a word before the root, which XML allows, a "<" that opens no
// tag among the records, or a comment or CDATA section, which the format
// has not. Each was read silently as the end of the records, or refused the
// whole file.
struct Slip {
    const char* what;
    // Where the text goes: before the whole text, before the line of the
    // second record, right before the second record's "<", right after the
    // root's start tag, before the line of the first record's end tag,
    // before the line of the root's end tag, or right before the first end
    // tag, after the first value.
    enum Where {
        kBeforeRoot,
        kBeforeSecondLine,
        kBeforeSecondTag,
        kAfterRootTag,
        kBeforeRecordEnd,
        kBeforeRootEnd,
        kAfterFirstValue
    } where;
    const char* text;
    const char* shown;  // the stray text as its line quotes it; empty: white space, no line
};

const Slip kSlips[] = {
    {"a line end before the root", Slip::kBeforeRoot, "\n", ""},
    {"a space before the root", Slip::kBeforeRoot, " ", ""},
    {"a tab before the root", Slip::kBeforeRoot, "\t", ""},
    {"a carriage return and line end before the root", Slip::kBeforeRoot, "\r\n", ""},
    {"a blank line after a first line", Slip::kBeforeRoot, "<?xml version=\"1.0\"?>\n\n", ""},
    {"a byte order mark and a line end", Slip::kBeforeRoot, "\xEF\xBB\xBF\n", ""},
    {"a \"<\" on a line of its own", Slip::kBeforeSecondLine, "<\n", "<"},
    {"\"< x\"", Slip::kBeforeSecondLine, "< x\n", "< x"},
    {"\"<=\"", Slip::kBeforeSecondLine, "<=\n", "<="},
    {"a \"<\" before the record's own", Slip::kBeforeSecondTag, "<", "<"},
    {"a \"<\" right after the root's start tag", Slip::kAfterRootTag, "<", "<"},
    {"a word before the root", Slip::kBeforeRoot, "words\n", "words"},
    // Right before an end tag the tag count no longer balances, if the "<"
    // is taken for a tag's.
    {"a \"<\" on a line before a record's end", Slip::kBeforeRecordEnd, "<\n", "<"},
    {"\"x < y\" before a record's end", Slip::kBeforeRecordEnd, "x < y\n", "x < y"},
    {"a \"<\" last before the root's end", Slip::kBeforeRootEnd, "<\n", "<"},
    // A tag inside a comment or CDATA section is no tag: each reads as the
    // same without one.
    {"a comment among the records", Slip::kBeforeSecondLine, "<!-- x -->\n", "<!-- x -->"},
    {"a comment holding a record among the records", Slip::kBeforeSecondLine,
     "<!-- <HoleInfo id=\"9\"><Map>Old</Map> -->\n", "<!-- <HoleInfo id=\"9\"><Map>Old</..."},
    {"a CDATA section after a value", Slip::kAfterFirstValue, "<![CDATA[a < b]]>", "<![CDATA[a < b]]>"},
    {"a CDATA section holding an end tag after a value", Slip::kAfterFirstValue, "<![CDATA[</x>]]>",
     "<![CDATA[</x>]]>"},
    {"a comment on a line above the root", Slip::kBeforeRoot, "<!-- x -->\n", "<!-- x -->"},
    {"a comment holding a root's start tag on a line above the root", Slip::kBeforeRoot,
     "<!-- <Tumblequince id=\"0\"> -->\n", "<!-- <Tumblequince id=\"0\"> -->"},
};

// The bytes with the slip's text put in, and where its stray text begins;
// the second record's tag is the record's second "<HoleInfo", or the tag,
// and the first record's end tag "</HoleInfo", or the tag's.
std::string WithSlip(const std::string& bytes, const Slip& slip, size_t& offset, const std::string& tag = "") {
    const size_t second = tag.empty() ? bytes.find("<HoleInfo", bytes.find("<HoleInfo") + 1) : bytes.find(tag);
    switch (slip.where) {
        case Slip::kBeforeRecordEnd:
            offset = bytes.rfind('\n', bytes.find("</" + (tag.empty() ? std::string("HoleInfo") : tag.substr(1)))) + 1;
            break;
        case Slip::kBeforeRootEnd:
            offset = bytes.rfind('\n', bytes.rfind("</")) + 1;
            break;
        case Slip::kBeforeRoot:
            offset = 0;
            break;
        case Slip::kBeforeSecondLine:
            offset = bytes.rfind('\n', second) + 1;
            break;
        case Slip::kBeforeSecondTag:
            offset = second;
            break;
        case Slip::kAfterRootTag:
            offset = bytes.find('>') + 1;
            break;
        case Slip::kAfterFirstValue:
            offset = bytes.find("</");
            break;
    }
    std::string changed = bytes;
    changed.insert(offset, slip.text);
    return changed;
}

// Two courses, the first of three holes, every hole played and the star
// found, saved by the game.
class HandEditedFilesTest : public CourseListTest {
protected:
    void SetUp() override {
        CourseListTest::SetUp();
        WriteCourse(kRootCourses, "First", CourseText(0, {{"Drop", 0}, {"Two", 0}, {"Three", 0}}));
        WriteCourse(kRootCourses, "Star", CourseText(0, {{"Hop", 1}}));
        for (const char* hole : {"Drop", "Two", "Three"}) {
            WriteHole(hole);
        }
        WriteHole("Hop", {"Token1"});
        LoadRootAndUser();
        game->ScanArchive();
        int32_t shots = 1;
        for (const Ref<WobbleCourse>& course : game->courses) {
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                course->holes[i]->AddResult(shots++, 4000, 120.0f, true);
            }
        }
        game->courses[1]->holes[0]->tokens.Set(0);
        game->saveNeeded = 1;
        game->SaveState();
        saved = Read(kSavePath);
    }

    // Every hole record's progress, after a start over the files as they
    // are now.
    std::vector<std::string> ProgressAfterAStart() {
        UnloadAll();
        LoadRootAndUser();
        Ref<Tumblequince> again = static_cast<Tumblequince*>(Tumblequince::Create());
        again->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), again.Get());
        std::vector<std::string> lines;
        for (const Ref<WobbleCourse>& course : again->courses) {
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                const HoleInfo* hole = course->holes[i];
                lines.push_back(Text(course->name) + " " + Text(hole->map) + " " + std::to_string(hole->playCount) +
                                "/" + std::to_string(hole->completeCount) + "/" + std::to_string(hole->totalTime) +
                                "/" + Bits(hole->tokens));
            }
        }
        return lines;
    }

    // The lines a slip's read gives: the stray text's, naming the file,
    // and then the one naming the file as read in part.
    std::vector<std::string> LinesOf(const Slip& slip, size_t offset, const std::string& file,
                                     const std::string& inPart) const {
        if (!*slip.shown) {
            return {};
        }
        const std::string path = folder + file;
        return {"**ERR** XMLObjectStream::NextElement passing the text \"" + std::string(slip.shown) +
                    "\" where an element belongs, at offset " + std::to_string(offset) + " of " + path,
                inPart + path + " only in part (1 error line while reading it)" +
                    (inPart.find("System") != std::string::npos ? "; a copy of it is kept as " : "")};
    }

    std::string saved;
};

}  // namespace

TEST_F(HandEditedFilesTest, TheSavedGameKeepsEveryRecordAndAStrayLessThanIsToldAndKept) {
    const std::vector<std::string> before = ProgressAfterAStart();
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(before[3], "Star Hop 4/1/4000/1");
    const std::string copy = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    for (const Slip& slip : kSlips) {
        SCOPED_TRACE(slip.what);
        size_t offset = 0;
        const std::string damaged = WithSlip(saved, slip, offset);
        Write(kSavePath, damaged);
        std::filesystem::remove_all(folder + "data/User/Games/Damaged");
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), before);
        const std::vector<std::string> expected =
            LinesOf(slip, offset, kSavePath, "**ERR** System::LoadObject read ");
        std::vector<std::string> errors = log.Errors();
        // The copy's name closes the line.
        if (!errors.empty() && errors.back().find("a copy of it is kept as ") != std::string::npos) {
            errors.back().erase(errors.back().find("a copy of it is kept as ") + 24);
        }
        EXPECT_EQ(errors, expected);
        // Its bytes are kept aside before a save writes over them; none is
        // needed for white space.
        EXPECT_EQ(Exists(copy), !expected.empty());
        if (!expected.empty()) {
            EXPECT_EQ(Read(copy), damaged);
        }
    }
    // Nor does a second root pass unread without a word.
    Write(kSavePath, saved + "<Tumblequince id=\"0\">\n</Tumblequince>\n");
    std::filesystem::remove_all(folder + "data/User/Games/Damaged");
    const LogCapture log;
    EXPECT_EQ(ProgressAfterAStart(), before);
    EXPECT_EQ(log.Count("**ERR** XMLObjectStream::ReadInto passing what follows the root element, at offset " +
                        std::to_string(saved.size()) + " of " + folder + kSavePath),
              1);
    EXPECT_EQ(Read(copy), Read(kSavePath));
}

TEST_F(HandEditedFilesTest, ACourseFileKeepsEveryHoleAndItsProgress) {
    const std::vector<std::string> before = ProgressAfterAStart();
    const std::string file = std::string(kRootCourses) + "First.cog";
    const std::string original = Read(file);
    for (const Slip& slip : kSlips) {
        SCOPED_TRACE(slip.what);
        size_t offset = 0;
        Write(file, WithSlip(original, slip, offset));
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), before);
        EXPECT_EQ(log.Errors(), LinesOf(slip, offset, file, "**ERR** ObjectStream::ReadObject read "));
    }
}

TEST_F(HandEditedFilesTest, AHoleFileKeepsEveryNode) {
    ReadyToPlay();
    const std::string original = Read(std::string(kRootHoles) + "Hop.cog");
    int32_t n = 0;
    for (const Slip& slip : kSlips) {
        SCOPED_TRACE(slip.what);
        // A name of its own: each file is read afresh.
        const std::string map = "Hop" + std::to_string(n++);
        const std::string file = std::string(kRootHoles) + map + ".cog";
        size_t offset = 0;
        Write(file, WithSlip(original, slip, offset, "<Token"));
        Ref<HoleInfo> record = new HoleInfo();
        record->map = String::Copy(map.c_str());
        const LogCapture log;
        game->LoadHole(record);
        Hole* scene = ObjectCast<Hole>(game->hole.Get());
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(KidNames(scene), (std::vector<std::string>{"Rock", "Token1"}));
        EXPECT_EQ(TokenNames(scene), std::vector<std::string>{"Token1"});
        EXPECT_EQ(log.Errors(), LinesOf(slip, offset, file, "**ERR** ObjectStream::ReadObject read "));
        game->holeRecord = nullptr;
    }
}
