#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CourseListTesting.h"
#include "LogCapture.h"
#include "ProgressTesting.h"
#include "PropertyTesting.h"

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
    // root's start tag, before the line of the first record's end tag, or
    // before the line of the root's end tag.
    enum Where {
        kBeforeRoot,
        kBeforeSecondLine,
        kBeforeSecondTag,
        kAfterRootTag,
        kBeforeRecordEnd,
        kBeforeRootEnd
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
    {"a CDATA section among the records", Slip::kBeforeSecondLine, "<![CDATA[a < b]]>\n", "<![CDATA[a < b]]>"},
    {"a CDATA section holding an end tag among the records", Slip::kBeforeSecondLine, "<![CDATA[</x>]]>\n",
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
    // are now; the game saves on the way out when asked to.
    std::vector<std::string> ProgressAfterAStart(bool saving = false) {
        return ProgressOf(*StartAgain(saving), false);
    }

    // A line of each hole record's progress, and with scores one more of its
    // Score after it.
    static std::vector<std::string> ProgressOf(const Tumblequince& run, bool scores) {
        std::vector<std::string> lines;
        for (const Ref<WobbleCourse>& course : run.courses) {
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                const HoleInfo* hole = course->holes[i];
                const std::string name = Text(course->name) + " " + Text(hole->map) + " ";
                lines.push_back(name + std::to_string(hole->playCount) + "/" + std::to_string(hole->completeCount) +
                                "/" + std::to_string(hole->totalTime) + "/" + Bits(hole->tokens));
                if (scores) {
                    std::ostringstream score;
                    score << name << "score " << hole->score.x << "," << hole->score.y << "," << hole->score.z;
                    lines.push_back(score.str());
                }
            }
        }
        return lines;
    }

    // A start over the files as they are now.
    Ref<Tumblequince> StartAgain(bool saving) {
        UnloadAll();
        LoadRootAndUser();
        Ref<Tumblequince> again = static_cast<Tumblequince*>(Tumblequince::Create());
        again->ScanArchive();
        platform->LoadObject(String::Wrap("Tumblequince"), again.Get());
        if (saving) {
            again->saveNeeded = 1;
            again->SaveState();
        }
        return again;
    }

    // Loads a hole from a file of the player's holding the bytes, under a
    // name of its own so that each is read afresh, and checks that every
    // node of it was read; the lines the load logged. The file's path.
    std::vector<std::string> HoleReadFrom(const std::string& bytes, std::string& file) {
        const std::string map = "Hop" + std::to_string(holeFiles++);
        file = std::string(kRootHoles) + map + ".cog";
        Write(file, bytes);
        Ref<HoleInfo> record = new HoleInfo();
        record->map = String::Copy(map.c_str());
        const LogCapture log;
        game->LoadHole(record);
        Hole* scene = ObjectCast<Hole>(game->hole.Get());
        EXPECT_NE(scene, nullptr);
        if (scene) {
            EXPECT_EQ(KidNames(scene), (std::vector<std::string>{"Rock", "Token1"}));
            EXPECT_EQ(TokenNames(scene), std::vector<std::string>{"Token1"});
        }
        game->holeRecord = nullptr;
        return log.Errors();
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

    // The save with the first place it holds the value edited, written over
    // the saved game with no copy of a damaged save beside it; its bytes.
    // Empty when the save does not hold the value.
    std::string WriteSaveEdited(const std::string& value, const std::string& edited) {
        const size_t at = saved.find(value);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the save holds no " << value;
            return std::string();
        }
        std::string damaged = saved;
        damaged.replace(at, value.size(), edited);
        Write(kSavePath, damaged);
        std::filesystem::remove_all(folder + "data/User/Games/Damaged");
        return damaged;
    }

    std::string saved;
    int32_t holeFiles = 0;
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
    for (const Slip& slip : kSlips) {
        SCOPED_TRACE(slip.what);
        size_t offset = 0;
        std::string file;
        const std::vector<std::string> lines = HoleReadFrom(WithSlip(original, slip, offset, "<Token"), file);
        EXPECT_EQ(lines, LinesOf(slip, offset, file, "**ERR** ObjectStream::ReadObject read "));
    }
}

namespace {

// A value as a hand edit may leave it, a comment or CDATA section at its
// start, inside it or after it: the value as the text stands, and as edited.
struct ValueEdit {
    const char* value;
    const char* edited;
};

// Of the save: counts, a time, a found star, a course's name and a hole's
// Map.
const ValueEdit kSavedValues[] = {
    {"<CompleteCount>1</CompleteCount>", "<CompleteCount><!-- x -->1</CompleteCount>"},
    {"<CompleteCount>1</CompleteCount>", "<CompleteCount><![CDATA[1]]></CompleteCount>"},
    {"<CompleteCount>1</CompleteCount>", "<CompleteCount>1<!-- x --></CompleteCount>"},
    {"<TotalTime>4000</TotalTime>", "<TotalTime>40<!-- x -->00</TotalTime>"},
    {"<TotalTime>4000</TotalTime>", "<TotalTime>4<![CDATA[00]]>0</TotalTime>"},
    {"<Tokens length=\"1\">1</Tokens>", "<Tokens length=\"1\"><!-- x -->1</Tokens>"},
    {"<Tokens length=\"1\">1</Tokens>", "<Tokens length=\"1\"><![CDATA[1]]></Tokens>"},
    {"<Name>First</Name>", "<Name>Fi<!-- x -->rst</Name>"},
    {"<Name>First</Name>", "<Name><![CDATA[First]]></Name>"},
    {"<Name>First</Name>", "<Name><!-- x --><![CDATA[Fi]]>rst<!-- y --></Name>"},
    {"<Map>Hop</Map>", "<Map><![CDATA[Hop]]></Map>"},
};

// Of a course file: the hole's Map, which names its saved progress.
const ValueEdit kCourseValues[] = {
    {"<Map>Two</Map>", "<Map><!-- x -->Two</Map>"},
    {"<Map>Two</Map>", "<Map><![CDATA[Two]]></Map>"},
    {"<Map>Two</Map>", "<Map>T<![CDATA[w]]>o<!-- x --></Map>"},
};

// Of a hole file: a star's name.
const ValueEdit kHoleValues[] = {
    {"<Name>Token1</Name>", "<Name><!-- x -->Token1</Name>"},
    {"<Name>Token1</Name>", "<Name><![CDATA[Token1]]></Name>"},
    {"<Name>Token1</Name>", "<Name>Tok<![CDATA[en]]>1</Name>"},
};

// The bytes with the value edited, and the offsets of the comments the
// edit puts in.
std::string Edited(const std::string& bytes, const ValueEdit& edit, std::vector<size_t>& comments) {
    const size_t at = bytes.find(edit.value);
    EXPECT_NE(at, std::string::npos) << edit.value;
    comments.clear();
    const std::string edited = edit.edited;
    for (size_t c = edited.find("<!--"); c != std::string::npos; c = edited.find("<!--", c + 1)) {
        comments.push_back(at + c);
    }
    std::string changed = bytes;
    changed.replace(at, std::strlen(edit.value), edited);
    return changed;
}

// The lines a read of the bytes gives, which has the comments at the
// offsets: each comment's, quoting it, then the one that names the file as
// read in part (inPart is its beginning); none without comments.
std::vector<std::string> CommentLines(const std::string& bytes, const std::vector<size_t>& comments,
                                      const std::string& path, const std::string& inPart) {
    std::vector<std::string> lines;
    for (const size_t c : comments) {
        lines.push_back("**ERR** XMLObjectStream::NextElement passing the comment \"" +
                        bytes.substr(c, bytes.find("-->", c) + 3 - c) + "\" in a value, at offset " +
                        std::to_string(c) + " of " + path);
    }
    if (!comments.empty()) {
        const bool save = inPart.find("System") != std::string::npos;
        lines.push_back(inPart + path + " only in part (" + std::to_string(comments.size()) +
                        (comments.size() == 1 ? " error line" : " error lines") + " while reading it)" +
                        (save ? "; a copy of it is kept as " : ""));
    }
    return lines;
}

// A line that a save was read in part ends with the name of its copy.
std::vector<std::string> WithoutCopyName(std::vector<std::string> errors) {
    const std::string kept = "a copy of it is kept as ";
    if (!errors.empty() && errors.back().find(kept) != std::string::npos) {
        errors.back().erase(errors.back().find(kept) + kept.size());
    }
    return errors;
}

}  // namespace

// A comment or CDATA section in a value cost the value: a count read as 0,
// a found star as not found, a name as what came before the comment, or as
// no name at all, which the next start refused with every field of its
// record. Each reads as its text, in the save and after the game saved over
// it; a comment is told, and the save kept as it was.
TEST_F(HandEditedFilesTest, TheSavedGamesValuesReadAsTheirTextWhateverCommentsOrSectionsTheyHold) {
    const std::vector<std::string> before = ProgressAfterAStart();
    const std::string copy = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    for (const ValueEdit& edit : kSavedValues) {
        SCOPED_TRACE(edit.edited);
        std::vector<size_t> comments;
        const std::string damaged = Edited(saved, edit, comments);
        Write(kSavePath, damaged);
        std::filesystem::remove_all(folder + "data/User/Games/Damaged");
        {
            const LogCapture log;
            EXPECT_EQ(ProgressAfterAStart(true), before);
            EXPECT_EQ(WithoutCopyName(log.Errors()),
                      CommentLines(damaged, comments, folder + kSavePath, "**ERR** System::LoadObject read "));
            EXPECT_EQ(Exists(copy), !comments.empty());
            if (!comments.empty()) {
                EXPECT_EQ(Read(copy), damaged);
            }
        }
        // The game's own save reads back whole.
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), before);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

TEST_F(HandEditedFilesTest, ACourseFilesMapReadsAsItsTextWithItsProgress) {
    const std::vector<std::string> before = ProgressAfterAStart();
    const std::string file = std::string(kRootCourses) + "First.cog";
    const std::string original = Read(file);
    for (const ValueEdit& edit : kCourseValues) {
        SCOPED_TRACE(edit.edited);
        std::vector<size_t> comments;
        const std::string edited = Edited(original, edit, comments);
        Write(file, edited);
        for (const bool again : {false, true}) {
            SCOPED_TRACE(again ? "the second start" : "the first start");
            const LogCapture log;
            EXPECT_EQ(ProgressAfterAStart(true), before);
            EXPECT_EQ(log.Errors(),
                      CommentLines(edited, comments, folder + file, "**ERR** ObjectStream::ReadObject read "));
        }
    }
}

TEST_F(HandEditedFilesTest, AHoleFilesValueReadsAsItsText) {
    ReadyToPlay();
    const std::string original = Read(std::string(kRootHoles) + "Hop.cog");
    for (const ValueEdit& edit : kHoleValues) {
        SCOPED_TRACE(edit.edited);
        std::vector<size_t> comments;
        const std::string edited = Edited(original, edit, comments);
        std::string file;
        const std::vector<std::string> lines = HoleReadFrom(edited, file);
        EXPECT_EQ(lines, CommentLines(edited, comments, folder + file, "**ERR** ObjectStream::ReadObject read "));
    }
}

// A field inside a saved record that the game does not know (a hand edit's,
// another version's), or a tag a hand edit broke, was dropped without a
// word and gone with the next save; a blank in a tag cost the whole record
// and every field up to the next "=". Each is passed with a line that names
// it and the save, which is kept as it was; every other field of the record
// and the records after it are read.
TEST_F(HandEditedFilesTest, AFieldOfASavedRecordTheGameDoesNotKnowIsToldAndKept) {
    std::vector<std::string> before = ProgressAfterAStart();
    ASSERT_EQ(before[1], "First Two 2/1/4000/");
    const struct {
        const char* value;
        const char* edited;
        const char* named;
        const char* among;
    } cases[] = {
        {"<PlayCount>2</PlayCount>", "<PlayCountX>2</PlayCountX>", "PlayCountX", "HoleInfo"},
        {"<PlayCount>2</PlayCount>", "<Play]Count>2</PlayCount>", "Play]Count", "HoleInfo"},
        {"<PlayCount>2</PlayCount>", "<Play]]>Count>2</PlayCount>", "Play]]", "HoleInfo"},
        {"<PlayCount>2</PlayCount>", "<Play Count>2</PlayCount>", "Play", "HoleInfo"},
        // Of the course record: the course's holes are read after it.
        {"<Name>First</Name>", "<Name>First</Name><Colour>red</Colour>", "Colour", "Course"},
    };
    const std::string copy = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        const std::string damaged = WriteSaveEdited(c.value, c.edited);
        ASSERT_FALSE(damaged.empty());
        // The plays of the field are gone; nothing else is.
        std::vector<std::string> expected = before;
        if (std::string(c.among) == "HoleInfo") {
            expected[1] = "First Two -1/1/4000/";
        }
        {
            const LogCapture log;
            EXPECT_EQ(ProgressAfterAStart(true), expected);
            EXPECT_EQ(WithoutCopyName(log.Errors()),
                      (std::vector<std::string>{"**ERR** WobbleData::Read passing the element " + std::string(c.named) +
                                                    " among the fields of a " + c.among + " record in " + folder +
                                                    kSavePath,
                                                "**ERR** System::LoadObject read " + folder + kSavePath +
                                                    " only in part (1 error line while reading it); a copy of it "
                                                    "is kept as "}));
            EXPECT_EQ(Read(copy), damaged);
        }
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), expected);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}

TEST_F(HandEditedFilesTest, AWordInAFieldsStartTagIsToldAndKeptAndTheRecordsRead) {
    const std::vector<std::string> before = ProgressAfterAStart();
    const std::string damaged = WriteSaveEdited("<PlayCount>2</PlayCount>", "<PlayCount x>2</PlayCount>");
    ASSERT_FALSE(damaged.empty());
    {
        // The field is read, and every record after it: nothing is lost.
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(true), before);
        const std::vector<std::string> errors = WithoutCopyName(log.Errors());
        ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].rfind("**ERR** XMLObjectStream::ReadInteger passing the word \"x\" without a value in a "
                                  "start tag, at offset ",
                                  0),
                  0u)
            << errors[0];
        EXPECT_NE(errors[0].find(folder + kSavePath), std::string::npos) << errors[0];
        EXPECT_EQ(Read("data/User/Games/Damaged/Tumblequince.damaged.cog"), damaged);
    }
    const LogCapture log;
    EXPECT_EQ(ProgressAfterAStart(), before);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

namespace {

// A line a read tells: its words after "**ERR** XMLObjectStream::" and
// before ", at offset", and the text of the edit right before the place the
// line names.
struct Told {
    std::string words;
    const char* after;
};

// A number as a hand edit or an indenting tool may leave it: white space
// around it, inside a CDATA section, before a comment, a letter in it or in
// its place, a sign or mark alone, a form the game does not write ("+3",
// "0X1F", "1.5E2"), a number past what its field holds, or more than its
// value's form takes. The number reads as written, and only what it cannot
// hold is told, in a line that names it, where it stands and the file.
struct NumberEdit {
    enum File { kSave, kCourse, kHole } file;
    ValueEdit edit;
    std::vector<Told> told;
    // What the start reads that differs from the file as the game wrote it:
    // lines of the state, each known by all but its last word.
    std::vector<std::string> differs;
    // Of the save: what the game's own save holds in the edit's place, when
    // it is looked for.
    const char* written;
};

// The number past what 32 bits hold, as its line tells it.
std::string PastBits(const std::string& number, const char* read = "2147483647") {
    return "ReadNumber the number \"" + number + "\" is past what 32 bits hold; read as " + read;
}

const NumberEdit kNumberEdits[] = {
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount>2 </PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount> 2</PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount>\t2\t</PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>\n\t\t\t\t\t2\n\t\t\t\t</PlayCount>"},
     {},
     {},
     "<PlayCount>2</PlayCount>"},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount><![CDATA[ 2]]></PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount><![CDATA[2 ]]></PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount>0x2\n</PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<PlayCount>2</PlayCount>", "<PlayCount>2 <!-- was 1 --></PlayCount>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<TotalTime>4000</TotalTime>", "<TotalTime>4000 <!-- ms --></TotalTime>"}, {}, {}, nullptr},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>two</PlayCount>"},
     {{"ReadNumber passing the text \"two\" in a number", "<PlayCount>"}},
     {"First Two 0/1/4000/"},
     nullptr},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>2x</PlayCount>"},
     {{"ReadNumber passing the text \"x\" in a number", "<PlayCount>2"}},
     {},
     nullptr},
    {NumberEdit::kSave, {"<Tokens length=\"1\">", "<Tokens length=\" 1 \">"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<Score>120,120,120</Score>", "<Score> 120 ,120,\n120 </Score>"}, {}, {}, nullptr},
    {NumberEdit::kSave,
     {"<Score>120,120,120</Score>", "<Score>120,12O,120</Score>"},
     {{"ReadRealValue passing the text \"O\" in a number", "<Score>120,12"}},
     {"First Drop score 120,12,120"},
     nullptr},
    {NumberEdit::kSave, {"<WorldRecord>120</WorldRecord>", "<WorldRecord>1.2e2 </WorldRecord>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<Volume>0.75</Volume>", "<Volume>\t0.75\n</Volume>"}, {}, {}, nullptr},
    {NumberEdit::kSave, {"<Volume>0.75</Volume>", "<Volume>0.75 <!-- loud --></Volume>"}, {}, {}, nullptr},
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Volume>0.7S</Volume>"},
     {{"ReadRealValue passing the text \"S\" in a number", "<Volume>0.7"}},
     {"Volume 0.7"},
     nullptr},
    // Past what 32 bits hold: the nearest value they do, so that a play
    // count stays played, and a count the body holds the bits of.
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>99999999999999999999</PlayCount>"},
     {{PastBits("99999999999999999999"), "<PlayCount>"}},
     {"First Two 2147483647/1/4000/"},
     "<PlayCount>2147483647</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>4294967299</PlayCount>"},
     {{PastBits("4294967299"), "<PlayCount>"}},
     {"First Two 2147483647/1/4000/"},
     "<PlayCount>2147483647</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>2147483648</PlayCount>"},
     {{PastBits("2147483648"), "<PlayCount>"}},
     {"First Two 2147483647/1/4000/"},
     "<PlayCount>2147483647</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>-2147483649</PlayCount>"},
     {{PastBits("-2147483649", "-2147483648"), "<PlayCount>"}},
     {"First Two -2147483648/1/4000/"},
     "<PlayCount>-2147483648</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>0x100000000</PlayCount>"},
     {{PastBits("0x100000000"), "<PlayCount>"}},
     {"First Two 2147483647/1/4000/"},
     "<PlayCount>2147483647</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>0x1FFFFFFFF</PlayCount>"},
     {{PastBits("0x1FFFFFFFF"), "<PlayCount>"}},
     {"First Two 2147483647/1/4000/"},
     "<PlayCount>2147483647</PlayCount>"},
    {NumberEdit::kSave,
     {"<Tokens length=\"1\">", "<Tokens length=\"99999999999999999999\">"},
     {{PastBits("99999999999999999999"), "<Tokens length=\""},
      {"Read bit set length \"99999999999999999999\" is more than the 1 bits its body holds", "<Tokens length=\""}},
     {},
     "<Tokens length=\"1\">1</Tokens>"},
    {NumberEdit::kSave,
     {"<Tokens length=\"1\">", "<Tokens length=\"4294967297\">"},
     {{PastBits("4294967297"), "<Tokens length=\""},
      {"Read bit set length \"4294967297\" is more than the 1 bits its body holds", "<Tokens length=\""}},
     {},
     "<Tokens length=\"1\">1</Tokens>"},
    // A sign or mark alone: the number as far as it goes, 0 where there is
    // none.
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>-</PlayCount>"},
     {{"ReadNumber passing the text \"-\" in a number", "<PlayCount>"}},
     {"First Two 0/1/4000/"},
     "<PlayCount>0</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>0x</PlayCount>"},
     {{"ReadNumber passing the text \"x\" in a number", "<PlayCount>0"}},
     {"First Two 0/1/4000/"},
     "<PlayCount>0</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>e</PlayCount>"},
     {{"ReadNumber passing the text \"e\" in a number", "<PlayCount>"}},
     {"First Two 0/1/4000/"},
     "<PlayCount>0</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>.</PlayCount>"},
     {{"ReadNumber passing the text \".\" in a number", "<PlayCount>"}},
     {"First Two 0/1/4000/"},
     "<PlayCount>0</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>1e</PlayCount>"},
     {{"ReadNumber passing the text \"e\" in a number", "<PlayCount>1"}},
     {"First Two 1/1/4000/"},
     "<PlayCount>1</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>1e+</PlayCount>"},
     {{"ReadNumber passing the text \"e+\" in a number", "<PlayCount>1"}},
     {"First Two 1/1/4000/"},
     "<PlayCount>1</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>.e5</PlayCount>"},
     {{"ReadNumber passing the text \".e5\" in a number", "<PlayCount>"}},
     {"First Two 0/1/4000/"},
     "<PlayCount>0</PlayCount>"},
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Volume>-</Volume>"},
     {{"ReadRealValue passing the text \"-\" in a number", "<Volume>"}},
     {"Volume 0"},
     "<Volume>0</Volume>"},
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Volume>eight</Volume>"},
     {{"ReadRealValue passing the text \"eight\" in a number", "<Volume>"}},
     {"Volume 0"},
     "<Volume>0</Volume>"},
    // A found star written with a blank before it, in a CDATA section.
    {NumberEdit::kSave,
     {"<Tokens length=\"1\">1</Tokens>", "<Tokens length=\"1\"><![CDATA[ 1]]></Tokens>"},
     {},
     {},
     "<Tokens length=\"1\">1</Tokens>"},
    // A Real summed digit by digit drifted in its sixth digit at every
    // start: written back byte for byte, lone or a part of a vector.
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Volume>7.00001e-36</Volume>"},
     {},
     {"Volume 7.00001e-36"},
     "<Volume>7.00001e-36</Volume>"},
    {NumberEdit::kSave,
     {"<Score>120,120,120</Score>", "<Score>120,120,7.00001e-36</Score>"},
     {},
     {"First Drop score 120,120,7.00001e-36"},
     "<Score>120,120,7.00001e-36</Score>"},
    // The forms a hand writes that the game does not.
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>+3</PlayCount>"},
     {},
     {"First Two 3/1/4000/"},
     "<PlayCount>3</PlayCount>"},
    {NumberEdit::kSave,
     {"<PlayCount>2</PlayCount>", "<PlayCount>0X1F</PlayCount>"},
     {},
     {"First Two 31/1/4000/"},
     "<PlayCount>31</PlayCount>"},
    {NumberEdit::kSave,
     {"<Score>120,120,120</Score>", "<Score>1.5E2,120,120</Score>"},
     {},
     {"First Drop score 150,120,120"},
     "<Score>150,120,120</Score>"},
    {NumberEdit::kSave, {"<Volume>0.75</Volume>", "<Volume>7.5E-1</Volume>"}, {}, {}, "<Volume>0.75</Volume>"},
    // More than the form takes: the rest is told, and what follows is read.
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Tutorials length=\"1\">Aim,Spin</Tutorials><Build>1</Build><Volume>0.5</Volume>"},
     {{"ReadStringArray passing \"Spin\" after the 1 values it takes", "<Tutorials length=\"1\">Aim,"}},
     {"Tutorials [Aim]", "Build 1", "Volume 0.5"},
     "<Tutorials length=\"1\">Aim</Tutorials>"},
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Tutorials length=\"2\"/><Build>1</Build><Volume>0.5</Volume>"},
     {{"ReadStringArray list length \"2\" is more than the 1 values its body holds", "<Tutorials length=\""}},
     {"Tutorials []", "Build 1", "Volume 0.5"},
     "<Tutorials length=\"1\"><![CDATA[]]></Tutorials>"},
    {NumberEdit::kSave,
     {"<Volume>0.75</Volume>", "<Tutorials length=\"2\"></Tutorials><Build>1</Build><Volume>0.5</Volume>"},
     {{"ReadStringArray list length \"2\" is more than the 1 values its body holds", "<Tutorials length=\""}},
     {"Tutorials []", "Build 1", "Volume 0.5"},
     "<Tutorials length=\"1\"><![CDATA[]]></Tutorials>"},
    // Of the hole with the found star: its completions, its star and the
    // settings after the courses are read.
    {NumberEdit::kSave,
     {"<PlayCount>4</PlayCount>", "<PlayCount>4,6</PlayCount>"},
     {{"ReadInteger passing \"6\" after the 1 values it takes", "<PlayCount>4,"}},
     {},
     "<PlayCount>4</PlayCount>"},
    {NumberEdit::kCourse, {"<Level>0</Level>", "<Level> 0x0 </Level>"}, {}, {}, nullptr},
    {NumberEdit::kCourse, {"<Level>0</Level>", "<Level>0 <!-- first --></Level>"}, {}, {}, nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>0th</Level>"},
     {{"ReadNumber passing the text \"th\" in a number", "<Level>0"}},
     {},
     nullptr},
    {NumberEdit::kCourse, {"<Holes length=\"3\">", "<Holes length=\"3 \">"}, {}, {}, nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>99999999999999999999</Level>"},
     {{PastBits("99999999999999999999"), "<Level>"}},
     {"First level 2147483647"},
     nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>0x1FFFFFFFF</Level>"},
     {{PastBits("0x1FFFFFFFF"), "<Level>"}},
     {"First level 2147483647"},
     nullptr},
    // A list of records reads every record its body holds, whatever its
    // length says: none dropped, none made blank from the length alone.
    {NumberEdit::kCourse,
     {"<Holes length=\"3\">", "<Holes length=\"4\">"},
     {{"ReadObject list length \"4\" is more than the 3 records its body holds", "<Holes length=\""}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Holes length=\"3\">", "<Holes length=\"1\">"},
     {{"ReadObject list length \"1\" is less than the 3 records its body holds", "<Holes length=\""}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Holes length=\"3\">", "<Holes length=\"-1\">"},
     {{"ReadObject list length \"-1\" is out of range; its 3 records are read", "<Holes length=\""}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Holes length=\"3\">", "<Holes length=\"99999999999999999999\">"},
     {{PastBits("99999999999999999999"), "<Holes length=\""},
      {"ReadObject list length \"99999999999999999999\" is more than the 3 records its body holds", "<Holes length=\""}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Holes length=\"3\">", "<Holes length=\"4294967297\">"},
     {{PastBits("4294967297"), "<Holes length=\""},
      {"ReadObject list length \"4294967297\" is more than the 3 records its body holds", "<Holes length=\""}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>-</Level>"},
     {{"ReadNumber passing the text \"-\" in a number", "<Level>"}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>0x</Level>"},
     {{"ReadNumber passing the text \"x\" in a number", "<Level>0"}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>1e+</Level>"},
     {{"ReadNumber passing the text \"e+\" in a number", "<Level>1"}},
     {"First level 1"},
     nullptr},
    {NumberEdit::kCourse, {"<Level>0</Level>", "<Level>+3</Level>"}, {}, {"First level 3"}, nullptr},
    {NumberEdit::kCourse, {"<Level>0</Level>", "<Level>0X1F</Level>"}, {}, {"First level 31"}, nullptr},
    {NumberEdit::kCourse,
     {"<Map>Two</Map>", "<Map>Two</Map><Zoom>7.00001e-36</Zoom>"},
     {},
     {"First Two zoom 7.00001e-36"},
     nullptr},
    {NumberEdit::kCourse, {"<Map>Two</Map>", "<Map>Two</Map><Zoom>1.5E2</Zoom>"}, {}, {"First Two zoom 150"}, nullptr},
    {NumberEdit::kCourse,
     {"<Map>Two</Map>", "<Map>Two</Map><Zoom>7.5E-1</Zoom>"},
     {},
     {"First Two zoom 0.75"},
     nullptr},
    {NumberEdit::kCourse,
     {"<Map>Two</Map>", "<Map>Two</Map><Zoom>-</Zoom>"},
     {{"ReadRealValue passing the text \"-\" in a number", "<Zoom>"}},
     {},
     nullptr},
    {NumberEdit::kCourse,
     {"<Map>Two</Map>", "<Map>Two</Map><Zoom>eight</Zoom>"},
     {{"ReadRealValue passing the text \"eight\" in a number", "<Zoom>"}},
     {},
     nullptr},
    // The holes after the Level, and the records after the Mode, are read.
    {NumberEdit::kCourse,
     {"<Level>0</Level>", "<Level>5,6</Level>"},
     {{"ReadInteger passing \"6\" after the 1 values it takes", "<Level>5,"}},
     {"First level 5"},
     nullptr},
    {NumberEdit::kCourse,
     {"<Map>Two</Map>", "<Map>Two</Map><Mode>5,6</Mode>"},
     {{"ReadInteger passing \"6\" after the 1 values it takes", "<Mode>5,"}},
     {"First Two mode 5"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position> 1.5 ,\n2,-3 </Position>"},
     {},
     {"Rock 1.5,2,-3"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>1.5,2<!-- up -->,-3</Position>"},
     {},
     {"Rock 1.5,2,-3"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>1.5,2a,-3</Position>"},
     {{"ReadRealValue passing the text \"a\" in a number", "<Position>1.5,2"}},
     {"Rock 1.5,2,-3"},
     nullptr},
    {NumberEdit::kHole, {"<Kids length=\"2\">", "<Kids length=\"\t2\n\">"}, {}, {}, nullptr},
    {NumberEdit::kHole,
     {"<Kids length=\"2\">", "<Kids length=\"3\">"},
     {{"Read list length \"3\" is more than the 2 records its body holds", "<Kids length=\""}},
     {},
     nullptr},
    {NumberEdit::kHole,
     {"<Kids length=\"2\">", "<Kids length=\"1\">"},
     {{"Read list length \"1\" is less than the 2 records its body holds", "<Kids length=\""}},
     {},
     nullptr},
    {NumberEdit::kHole,
     {"<Kids length=\"2\">", "<Kids length=\"99999999999999999999\">"},
     {{PastBits("99999999999999999999"), "<Kids length=\""},
      {"Read list length \"99999999999999999999\" is more than the 2 records its body holds", "<Kids length=\""}},
     {},
     nullptr},
    {NumberEdit::kHole,
     {"<Kids length=\"2\">", "<Kids length=\"4294967297\">"},
     {{PastBits("4294967297"), "<Kids length=\""},
      {"Read list length \"4294967297\" is more than the 2 records its body holds", "<Kids length=\""}},
     {},
     nullptr},
    {NumberEdit::kHole,
     {"<Hole id=\"0\">", "<Hole id=\"0\">\n\t<WideShot>99999999999999999999</WideShot>"},
     {{PastBits("99999999999999999999"), "<WideShot>"}},
     {"WideShot 1"},
     nullptr},
    {NumberEdit::kHole,
     {"<Hole id=\"0\">", "<Hole id=\"0\">\n\t<WideShot>0x1FFFFFFFF</WideShot>"},
     {{PastBits("0x1FFFFFFFF"), "<WideShot>"}},
     {"WideShot 1"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>-,e,.</Position>"},
     {{"ReadRealValue passing the text \"-\" in a number", "<Position>"},
      {"ReadRealValue passing the text \"e\" in a number", "<Position>-,"},
      {"ReadRealValue passing the text \".\" in a number", "<Position>-,e,"}},
     {},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>1e,1e+,.e5</Position>"},
     {{"ReadRealValue passing the text \"e\" in a number", "<Position>1"},
      {"ReadRealValue passing the text \"e+\" in a number", "<Position>1e,1"},
      {"ReadRealValue passing the text \".e5\" in a number", "<Position>1e,1e+,"}},
     {"Rock 1,1,0"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>1.5E2,7.5E-1,+3</Position>"},
     {},
     {"Rock 150,0.75,3"},
     nullptr},
    {NumberEdit::kHole,
     {"<Name>Rock</Name>", "<Name>Rock</Name><Position>7.00001e-36,eight,0</Position>"},
     {{"ReadRealValue passing the text \"eight\" in a number", "<Position>7.00001e-36,"}},
     {"Rock 7.00001e-36,0,0"},
     nullptr},
    {NumberEdit::kHole,
     {"<Hole id=\"0\">", "<Hole id=\"0\">\n\t<Zoom>7.00001e-36</Zoom>"},
     {},
     {"Zoom 7.00001e-36"},
     nullptr},
    {NumberEdit::kHole,
     {"<Hole id=\"0\">", "<Hole id=\"0\">\n\t<Zoom>-</Zoom>"},
     {{"ReadRealValue passing the text \"-\" in a number", "<Zoom>"}},
     {},
     nullptr},
    // The kids after the value are read.
    {NumberEdit::kHole,
     {"<Hole id=\"0\">", "<Hole id=\"0\">\n\t<WideShot>1,6</WideShot>"},
     {{"ReadInteger passing \"6\" after the 1 values it takes", "<WideShot>1,"}},
     {"WideShot 1"},
     nullptr},
};

// The lines with each that differs in place of the line it is known by.
std::vector<std::string> WithDiffering(std::vector<std::string> lines, const std::vector<std::string>& differs) {
    const auto known = [](const std::string& line) { return line.substr(0, line.rfind(' ')); };
    for (const std::string& line : differs) {
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& other) { return known(other) == known(line); });
        EXPECT_NE(at, lines.end()) << line;
        if (at != lines.end()) {
            *at = line;
        }
    }
    return lines;
}

// The lines a read of the edited bytes gives: each told, each comment's,
// then the one that names the file as read in part (inPart, its words up to
// the path). at is where the edit stands in the file.
void ExpectNumberLines(const NumberEdit& number, size_t at, const std::vector<size_t>& comments,
                       std::vector<std::string> errors, const std::string& path, const std::string& inPart) {
    errors = WithoutCopyName(errors);
    const size_t told = number.told.size() + comments.size();
    ASSERT_EQ(errors.size(), told ? told + 1 : 0) << ::testing::PrintToString(errors);
    const std::string edited = number.edit.edited;
    for (const Told& line : number.told) {
        const size_t before = edited.find(line.after);
        ASSERT_NE(before, std::string::npos) << line.after;
        const std::string expected = "**ERR** XMLObjectStream::" + line.words + ", at offset " +
                                     std::to_string(at + before + std::strlen(line.after)) + " of " + path;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), expected), 1) << expected;
    }
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("passing the comment") != std::string::npos; }),
              static_cast<int64_t>(comments.size()));
    if (told) {
        const bool save = inPart.find("System") != std::string::npos;
        EXPECT_EQ(errors.back(), inPart + path + " only in part (" + std::to_string(told) +
                                     (told == 1 ? " error line" : " error lines") + " while reading it)" +
                                     (save ? "; a copy of it is kept as " : ""));
    }
}

}  // namespace

// A blank after a number made another number of it (2 of "2 " read as 4,
// of a line of its own as a number of ten digits), a number past 32 bits
// wrapped, a sign alone read 0, a Real drifted in its sixth digit at every
// start, and what a value held past its form was taken for stray text, its
// end tag for the object's end, all with no line and no copy, and the next
// save wrote it for good. Each form reads as the number written; what no
// number holds is told and the save kept as it was, and the game's own save
// after it reads back whole at the next start, which writes it again byte
// for byte. Course and hole files, which the game does not write over at a
// start, read the same way at each.
TEST_F(HandEditedFilesTest, ANumberReadsAsWrittenAndTheRestIsToldAndKept) {
    const auto state = [this](bool saving) {
        const Ref<Tumblequince> again = StartAgain(saving);
        std::vector<std::string> lines = ProgressOf(*again, true);
        for (const Ref<WobbleCourse>& course : again->courses) {
            const std::string name = Text(course->name);
            lines.push_back(name + " level " + std::to_string(course->level));
            for (int32_t i = 0; i < course->holes.Count(); ++i) {
                const HoleInfo* hole = course->holes[i];
                std::ostringstream zoom;
                zoom << name << " " << Text(hole->map) << " zoom " << hole->zoom;
                lines.push_back(zoom.str());
                lines.push_back(name + " " + Text(hole->map) + " mode " + std::to_string(hole->mode));
            }
        }
        std::ostringstream volume;
        volume << "Volume " << again->volume;
        lines.push_back(volume.str());
        std::string tutorials = "Tutorials ";
        for (int32_t i = 0; i < again->tutorials.Count(); ++i) {
            tutorials += "[" + Text(again->tutorials[i]) + "]";
        }
        lines.push_back(tutorials);
        lines.push_back("Build " + std::to_string(again->build));
        return lines;
    };
    // The hole read last: where each node stands, and its own values.
    const auto holeState = [this] {
        std::vector<std::string> lines;
        Hole* scene = ObjectCast<Hole>(game->hole.Get());
        if (!scene) {
            ADD_FAILURE() << "no hole";
            return lines;
        }
        for (const Ref<Node>& kid : scene->GetKids()) {
            const Vector at = At(kid.Get(), "Position").GetVector();
            std::ostringstream position;
            position << Text(kid->GetName()) << " " << at.x << "," << at.y << "," << at.z;
            lines.push_back(position.str());
        }
        std::ostringstream zoom;
        zoom << "Zoom " << scene->Zoom;
        lines.push_back(zoom.str());
        lines.push_back("WideShot " + std::to_string(scene->WideShot));
        return lines;
    };
    const std::vector<std::string> before = state(false);
    const std::string course = std::string(kRootCourses) + "First.cog";
    const std::string courseText = Read(course);
    ReadyToPlay();
    const std::string holeText = Read(std::string(kRootHoles) + "Hop.cog");
    std::string file;
    ASSERT_TRUE(HoleReadFrom(holeText, file).empty());
    const std::vector<std::string> holeBefore = holeState();
    const std::string copy = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    for (const NumberEdit& number : kNumberEdits) {
        SCOPED_TRACE(number.edit.edited);
        const std::string& original =
            number.file == NumberEdit::kSave ? saved : number.file == NumberEdit::kCourse ? courseText : holeText;
        std::vector<size_t> comments;
        const std::string edited = Edited(original, number.edit, comments);
        const size_t at = original.find(number.edit.value);
        if (number.file == NumberEdit::kSave) {
            ASSERT_EQ(WriteSaveEdited(number.edit.value, number.edit.edited), edited);
            const std::vector<std::string> expected = WithDiffering(before, number.differs);
            const bool told = !number.told.empty() || !comments.empty();
            std::string resaved;
            {
                const LogCapture log;
                EXPECT_EQ(state(true), expected);
                ExpectNumberLines(number, at, comments, log.Errors(), folder + kSavePath,
                                  "**ERR** System::LoadObject read ");
                EXPECT_EQ(Exists(copy), told);
                if (told) {
                    EXPECT_EQ(Read(copy), edited);
                }
                resaved = Read(kSavePath);
                if (number.written) {
                    EXPECT_NE(resaved.find(number.written), std::string::npos) << resaved;
                }
            }
            // The game's own save reads back whole, as it was read, and is
            // written again byte for byte; nothing more is kept aside.
            const LogCapture log;
            EXPECT_EQ(state(true), expected);
            EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(Read(kSavePath), resaved);
            const std::string damaged = folder + "data/User/Games/Damaged";
            EXPECT_EQ(std::filesystem::exists(damaged) ? std::distance(std::filesystem::directory_iterator(damaged),
                                                                       std::filesystem::directory_iterator())
                                                       : 0,
                      told ? 1 : 0);
        } else if (number.file == NumberEdit::kCourse) {
            Write(course, edited);
            for (const bool again : {false, true}) {
                SCOPED_TRACE(again ? "the second start" : "the first start");
                const LogCapture log;
                EXPECT_EQ(state(true), WithDiffering(before, number.differs));
                ExpectNumberLines(number, at, comments, log.Errors(), folder + course,
                                  "**ERR** ObjectStream::ReadObject read ");
            }
            Write(course, courseText);
        } else {
            for (const bool again : {false, true}) {
                SCOPED_TRACE(again ? "the second read" : "the first read");
                const std::vector<std::string> lines = HoleReadFrom(edited, file);
                ExpectNumberLines(number, at, comments, lines, folder + file,
                                  "**ERR** ObjectStream::ReadObject read ");
                EXPECT_EQ(holeState(), WithDiffering(holeBefore, number.differs));
            }
        }
        // The save as the game wrote it, for the next edit.
        Write(kSavePath, saved);
        std::filesystem::remove_all(folder + "data/User/Games/Damaged");
    }
}

// White space a hand edit put before the "=" of a field's attribute is no
// word without a value: the save is read whole, with no line, and no copy of
// it is kept.
TEST_F(HandEditedFilesTest, WhiteSpaceBeforeAnAttributesEqualsSignReadsAsWithoutIt) {
    const std::vector<std::string> before = ProgressAfterAStart();
    ASSERT_EQ(before[3], "Star Hop 4/1/4000/1");
    const std::string copy = "data/User/Games/Damaged/Tumblequince.damaged.cog";
    const struct {
        const char* value;
        const char* edited;
    } cases[] = {
        {"<Tokens length=\"1\">", "<Tokens length =\"1\">"},
        {"<Tokens length=\"1\">", "<Tokens length\t=\"1\">"},
        {"<Holes length=\"3\">", "<Holes length =\"3\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edited);
        ASSERT_FALSE(WriteSaveEdited(c.value, c.edited).empty());
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), before);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
        EXPECT_FALSE(Exists(copy));
    }
}

// A word a hand edit left without a value in the root's own start tag is
// passed: it took the id's value, or the first field after the tag, which
// the next save dropped. Every record is read, and the game's next save is
// the one it writes over the save as it was before the edit.
TEST_F(HandEditedFilesTest, AWordInTheRootsStartTagLeavesEveryRecord) {
    const std::vector<std::string> before = ProgressAfterAStart(true);
    const std::string resaved = Read(kSavePath);
    const std::string root = "<Tumblequince id=\"0\">";
    ASSERT_EQ(saved.rfind(root, 0), 0u) << saved;
    for (const std::string edited : {"<Tumblequince x id=\"0\">", "<Tumblequince id=\"0\" x>"}) {
        SCOPED_TRACE(edited);
        ASSERT_FALSE(WriteSaveEdited(root, edited).empty());
        EXPECT_EQ(ProgressAfterAStart(true), before);
        EXPECT_EQ(Read(kSavePath), resaved);
        const LogCapture log;
        EXPECT_EQ(ProgressAfterAStart(), before);
        EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    }
}
