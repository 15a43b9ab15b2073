/*
 * Reads a course and its holes from XML text or binary, merges saved progress into it, writes it
 * back and checks the result at each stage. The merge tests feed a saved text to MergeText, mainly
 * over a course read from kCourseFile, then look at the holes, the kept unmatched records and the
 * captured log. A saved record finds its hole by its Map, while names, types and the unlock rule
 * stay as the course file set them. Writing with kLibraryCopies gives the form for the saved game,
 * writing with 0 the full course. Other tests check sorting, stars, limits, naming and totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CourseTesting.h"
#include "LogCapture.h"

namespace {

// A course file as the content ships it: every property, the holes before
// "Unlockable".
const char* const kCourseFile = R"(<Course id="0">
	<Name>Beach Run</Name>
	<Description>Sand and sea</Description>
	<Level>-3</Level>
	<Holes length="3">
		<HoleInfo id="1">
			<Map>Dunes</Map>
			<Type>Distance</Type>
			<Score>4,6,5</Score>
			<Tutorial>Intro</Tutorial>
			<Tokens length="3">000</Tokens>
			<Zoom>1.25</Zoom>
		</HoleInfo>
		<HoleInfo id="2">
			<Name>The Cliff</Name>
			<Map>Cliff</Map>
			<Type>Demolition</Type>
		</HoleInfo>
		<HoleInfo id="3">
			<Map>TidePool2</Map>
		</HoleInfo>
	</Holes>
	<Unlockable>4,2,1</Unlockable>
	<Focus>1</Focus>
</Course>
)";

// Saved progress of the first hole with the Map first, and as the writer
// puts it, the progress first.
const char* const kMapFirst = R"(<Course id="0">
	<Name>Beach Run</Name>
	<Holes length="1">
		<HoleInfo id="1">
			<Map>Dunes</Map>
			<Score>3,9,6</Score>
			<Tokens length="3">101</Tokens>
			<PlayCount>2</PlayCount>
			<CompleteCount>1</CompleteCount>
			<TotalTime>5000</TotalTime>
		</HoleInfo>
	</Holes>
	<Focus>2</Focus>
</Course>
)";

// The three progress values come before the Map here, so the reader meets them before it can tell
// which hole they belong to. This text also carries a WorldRecord, which kMapFirst does not.
const char* const kWrittenOrder = R"(<Course id="0">
	<Name>Beach Run</Name>
	<Holes length="1">
		<HoleInfo id="1">
			<PlayCount>2</PlayCount>
			<CompleteCount>1</CompleteCount>
			<TotalTime>5000</TotalTime>
			<Map>Dunes</Map>
			<Score>3,9,6</Score>
			<WorldRecord>1</WorldRecord>
			<Tokens length="3">101</Tokens>
		</HoleInfo>
	</Holes>
	<Focus>2</Focus>
</Course>
)";

TEST(WobbleCourseTest, ACourseFileReadsItsHolesAndTheirUnlockRule) {
    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
    ASSERT_TRUE(course);
    EXPECT_TRUE(course->name.EqualsText("Beach Run"));
    EXPECT_EQ(course->level, -3);
    EXPECT_EQ(course->focus, 1);
    ASSERT_EQ(course->holes.Count(), 3);
    const HoleInfo* dunes = course->holes[0];
    EXPECT_EQ(dunes->type, HoleType::kDistance);
    EXPECT_EQ(dunes->tokens.Size(), 3);
    EXPECT_FLOAT_EQ(dunes->zoom, 1.25f);
    EXPECT_EQ(dunes->playCount, -1);
    EXPECT_EQ(course->holes[1]->type, HoleType::kDemolition);
    EXPECT_TRUE(course->holes[1]->name.EqualsText("The Cliff"));
    // The third hole has no Name in the file, so its name is made from its Map: "TidePool2" is
    // split before the capital and before the digit.
    EXPECT_TRUE(course->holes[2]->name.EqualsText("Tide Pool 2"));
    // (4, 2, 1) over three holes.
    EXPECT_EQ(course->holes[0]->starsNeeded, 4);
    // The second hole needs 4 + 2 = 6 and the third 6 + 2 = 8, because the rule's last value, 1,
    // raises the need after every single hole.
    EXPECT_EQ(course->holes[1]->starsNeeded, 6);
    EXPECT_EQ(course->holes[2]->starsNeeded, 8);
    // The negative level decides here: -3 asks for 3 stars, although the first hole needs 4.
    EXPECT_EQ(course->StarsToUnlock(), 3);
}

// A rule holds the stars of the first hole, the step, and how many holes share one step. With {10,
// 5, 3}, holes 0 to 2 need 10, holes 3 to 5 need 15 and hole 6 needs 20. A group size of zero or
// less applies no step, so all holes keep the first value. A sum that would leave the int32_t
// range stays at its end.
TEST(WobbleCourseTest, UnlockableFillsTheStarsEachHoleNeeds) {
    struct Case {
        int32_t rule[3];
        std::vector<int32_t> needed;
    };
    const Case cases[] = {
        {{10, 5, 3}, {10, 10, 10, 15, 15, 15, 20}},
        {{4, 2, 1}, {4, 6, 8}},
        {{7, 9, 0}, {7, 7, 7, 7}},
        {{7, 9, -2}, {7, 7}},
        // Rules from damaged files never wrap.
        {{2147483647, 5, 1}, {2147483647, 2147483647}},
        {{-2147483647 - 1, -5, 1}, {-2147483647 - 1, -2147483647 - 1}},
    };
    for (const Case& c : cases) {
        WobbleCourse course;
        course.holes.Resize(static_cast<int32_t>(c.needed.size()));
        // The rule is stored through the property, as 12 bytes for three int32_t values, so the
        // course spreads it over its holes itself. The list is sized first to give it records to
        // fill.
        Property::ForObject(&course).Resolve(String::Wrap("Unlockable")).Store(c.rule, 12);
        for (size_t i = 0; i < c.needed.size(); ++i) {
            EXPECT_EQ(course.holes[static_cast<int32_t>(i)]->starsNeeded, c.needed[i]) << c.rule[0] << " hole " << i;
        }
    }
}

// Positive levels come first in rising order, then negative ones by rising magnitude, and level 0
// comes last. Courses of equal level go by name.
TEST(WobbleCourseTest, CoursesSortByLevelThenName) {
    std::vector<Ref<WobbleCourse>> courses;
    for (int32_t level : {3, -2, 0, 1, -1}) {
        courses.push_back(new WobbleCourse());
        courses.back()->level = level;
        courses.back()->name = String::Wrap("Same");
    }
    // CompareOrder returns a positive number when its first argument belongs earlier, the reverse
    // of the usual sign, hence the test for > 0. Equal courses give 0 and so false, as the sort
    // requires of its comparison.
    std::stable_sort(courses.begin(), courses.end(), [](const Ref<WobbleCourse>& a, const Ref<WobbleCourse>& b) {
        return WobbleCourse::CompareOrder(a.Get(), b.Get()) > 0;
    });
    std::vector<int32_t> levels;
    for (const Ref<WobbleCourse>& c : courses) {
        levels.push_back(c->level);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{1, 3, -1, -2, 0}));

    WobbleCourse beach;
    beach.name = String::Wrap("Beach");
    WobbleCourse beachTwo;
    beachTwo.name = String::Wrap("Beach Two");
    // The levels are equal, so the names decide: "Beach" is the start of "Beach Two" and goes
    // before it.
    EXPECT_EQ(WobbleCourse::CompareOrder(&beach, &beachTwo), 1);
    EXPECT_EQ(WobbleCourse::CompareOrder(&beachTwo, &beach), -1);
    EXPECT_EQ(WobbleCourse::CompareOrder(&beach, &beach), 0);
}

// A negative level gives its magnitude, as -12 gives 12. Otherwise the first hole's need counts,
// and a course without holes needs 0 stars.
TEST(WobbleCourseTest, StarsToUnlockComeFromTheLevelOrTheFirstHole) {
    WobbleCourse course;
    EXPECT_EQ(course.StarsToUnlock(), 0);
    course.holes.Resize(2);
    course.holes[0]->starsNeeded = 5;
    EXPECT_EQ(course.StarsToUnlock(), 5);
    course.level = 2;
    EXPECT_EQ(course.StarsToUnlock(), 5);
    course.level = -12;
    EXPECT_EQ(course.StarsToUnlock(), 12);
    // The lowest int32_t has no positive counterpart, so its magnitude is cut to 2147483647. It is
    // spelled as a subtraction because 2147483648 does not fit an int.
    course.level = -2147483647 - 1;
    EXPECT_EQ(course.StarsToUnlock(), 2147483647);
}

TEST(WobbleCourseTest, AWrittenHoleRecordKeepsItsChildOrder) {
    const Ref<WobbleCourse> course = new WobbleCourse();
    // The name differs from what the Map alone would give, so the written Name is one of the
    // hole's own.
    HoleInfo* hole = NewHole("Dunes", "Big Dunes");
    hole->type = HoleType::kCannons;
    hole->tutorial = String::Wrap("Intro");
    hole->tokens = BitField(2);
    hole->tokens.ClearAll();
    hole->tokens.Set(1);
    hole->zoom = 2.0f;
    hole->mode = 1;
    // One result supplies the plays, the completion, the time and the score, which puts their
    // elements into the written record.
    hole->AddResult(2, 500, 3.0f, true);
    course->holes.Append(hole);
    const std::string text = WrittenText(course.Get());
    const char* const order[] = {"<Name>Big Dunes", "<PlayCount>", "<CompleteCount>", "<TotalTime>", "<Map>",
                                 "<Type>Cannons",   "<Score>",     "<WorldRecord>",   "<Tutorial>",  "<Tokens",
                                 "<Zoom>",          "<Mode>"};
    size_t at = text.find("<HoleInfo");
    // Each search starts where the last one matched, so an element that was written earlier than
    // its place in the list is not found and fails the test.
    for (const char* element : order) {
        const size_t next = text.find(element, at);
        ASSERT_NE(next, std::string::npos) << element << " in " << text;
        at = next;
    }
}

TEST(WobbleCourseTest, SavedProgressComesBackInEitherElementOrder) {
    for (const char* saved : {kMapFirst, kWrittenOrder}) {
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        ASSERT_TRUE(course);
        // The pointer is taken before the merge, to show afterwards that the merge filled this
        // same record and did not put a new one in its place.
        HoleInfo* dunes = course->holes[0];
        MergeText(course.Get(), saved);
        // The saved list holds one record, yet the course keeps its three holes: the saved length
        // does not resize the list.
        ASSERT_EQ(course->holes.Count(), 3);
        EXPECT_EQ(course->holes[0], dunes);
        EXPECT_EQ(dunes->playCount, 2);
        EXPECT_EQ(dunes->completeCount, 1);
        EXPECT_EQ(dunes->totalTime, 5000);
        ASSERT_EQ(dunes->tokens.Size(), 3);
        // The first character of the body is bit 0, so "101" sets bits 0 and 2.
        EXPECT_TRUE(dunes->tokens.Get(0));
        EXPECT_FALSE(dunes->tokens.Get(1));
        EXPECT_TRUE(dunes->tokens.Get(2));
        EXPECT_FLOAT_EQ(dunes->score.x, 3.0f);
        EXPECT_FLOAT_EQ(dunes->score.y, 9.0f);
        EXPECT_FLOAT_EQ(dunes->score.z, 6.0f);
        // This holds for both texts, though kWrittenOrder has a WorldRecord of 1: the merge does
        // not take that value from the save.
        EXPECT_FLOAT_EQ(dunes->worldRecord, 0.0f);
        // What the save leaves out stays as the course file made it.
        EXPECT_TRUE(dunes->name.EqualsText("Dunes"));
        EXPECT_TRUE(dunes->tutorial.EqualsText("Intro"));
        EXPECT_EQ(dunes->type, HoleType::kDistance);
        EXPECT_EQ(course->holes[1]->playCount, -1);
        EXPECT_EQ(course->level, -3);
        // What follows the list is read as before.
        EXPECT_EQ(course->focus, 2);
    }
}

// A damaged count or value in a saved record costs that element at most:
// the stars were lost to a refused "Tokens", and a value short in the
// record's last element took the next record with it. A length past what
// the body holds reads the stars the body holds; a body shorter than its
// length is no damage: the stars it leaves out are not found yet.
TEST(WobbleCourseTest, ADamagedSavedElementCostsThatElementAlone) {
    // Tokens is the expected bit string after the merge. A negative length leaves the course
    // file's "000", and a length of 5 over a body of 3 gives "10100", with the last two stars
    // unset. For the short Score, x takes the 3 that is there and y stays 0.
    const struct {
        const char* elements;
        const char* logged;  // null: nothing
        const char* tokens;
        float scoreY;
    } cases[] = {
        {"<Score>3,9,6</Score><Tokens length=\"2147483647\">101</Tokens>",
         "**ERR** XMLObjectStream::Read bit set length \"2147483647\" is more than the 3 bits its body holds, at "
         "offset 148",
         "101", 9.0f},
        {"<Score>3,9,6</Score><Tokens length=\"-5\">101</Tokens>",
         "**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range, at offset 148", "000", 9.0f},
        {"<Score>3,9,6</Score><Tokens length=\"5\">101</Tokens>", nullptr, "10100", 9.0f},
        {"<Tokens length=\"3\">101</Tokens><Score>3</Score>",
         "**ERR** XMLObjectStream::Read the body ends 2 values short of the 3 it takes", "101", 0.0f},
    };
    for (const auto& c : cases) {
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        LogCapture log;
        // The text has no line breaks or indents, because the logged offsets count its characters.
        // In the first two cases 132 characters precede the Tokens element and 16 more lead to its
        // length value, which gives 148.
        MergeText(course.Get(), std::string("<Course id=\"0\"><Name>Beach Run</Name><Holes length=\"2\">"
                                            "<HoleInfo id=\"1\"><PlayCount>2</PlayCount><Map>Dunes</Map>") +
                                    c.elements +
                                    "</HoleInfo><HoleInfo id=\"2\"><Map>Cliff</Map><PlayCount>6</PlayCount>"
                                    "</HoleInfo></Holes><Focus>2</Focus></Course>");
        // The whole list of lines is compared, so a second message fails the test just as a
        // missing one does.
        EXPECT_EQ(log.Lines(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>())
            << c.elements;
        const HoleInfo* dunes = course->holes[0];
        EXPECT_EQ(dunes->playCount, 2) << c.elements;
        EXPECT_FLOAT_EQ(dunes->score.x, 3.0f) << c.elements;
        EXPECT_FLOAT_EQ(dunes->score.y, c.scoreY) << c.elements;
        std::string bits;
        // The loop runs to the set's own size, so the comparison below checks the length as well
        // as the bits.
        for (int32_t i = 0; i < dunes->tokens.Size(); ++i) {
            bits += dunes->tokens.Get(i) ? '1' : '0';
        }
        EXPECT_EQ(bits, c.tokens) << c.elements;
        // The second record and the Focus after the list must still arrive, which shows that
        // reading went on at the right place after the damage.
        EXPECT_EQ(course->holes[1]->playCount, 6) << c.elements;
        EXPECT_EQ(course->focus, 2) << c.elements;
    }
}

TEST(WobbleCourseTest, ListsThatHoldNoSavedHolesMergeNothing) {
    // The first list is empty. In the second, the only record has no Map and holds a list of its
    // own, whose record must not be taken for one of the course's holes.
    const char* const saved[] = {
        "<Course id=\"0\"><Holes length=\"0\"/><Focus>2</Focus></Course>",
        "<Course id=\"0\"><Holes length=\"1\"><HoleInfo id=\"1\"><Holes length=\"1\"><HoleInfo id=\"2\"/></Holes>"
        "</HoleInfo></Holes><Focus>2</Focus></Course>",
    };
    for (const char* text : saved) {
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        MergeText(course.Get(), text);
        ASSERT_EQ(course->holes.Count(), 3) << text;
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(course->holes[i]->playCount, -1) << text;
        }
        EXPECT_EQ(course->focus, 2) << text;
    }
}

// An element among the saved hole records that is no hole record (a hand
// edit's, another version's) is passed with one line, and the records after
// it still merge: ending the merge there cost every one of them, silently.
TEST(WobbleCourseTest, AForeignElementAmongTheSavedHolesIsPassedWithOneLine) {
    const struct {
        const char* before;   // before the first record
        const char* between;  // between the two
        const char* element;  // the element the line names
    } cases[] = {
        {"", "<Note>x</Note>", "Note"},
        {"<Note>x</Note>", "", "Note"},
        {"", "<Null/>", "Null"},
        // A record inside it is its content, not a record of the list.
        {"", "<Notes><HoleInfo id=\"7\"><Map>TidePool2</Map><PlayCount>9</PlayCount></HoleInfo></Notes>", "Notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + c.between);
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        const LogCapture log;
        // The length of 3 counts the two records and the one foreign element, so a reader that
        // stops by count must count the passed element too.
        MergeText(course.Get(), std::string("<Course id=\"0\"><Name>Beach Run</Name><Holes length=\"3\">") + c.before +
                                    "<HoleInfo id=\"1\"><PlayCount>2</PlayCount><Map>Dunes</Map></HoleInfo>" + c.between +
                                    "<HoleInfo id=\"2\"><Map>Cliff</Map><PlayCount>6</PlayCount></HoleInfo></Holes>"
                                    "<Focus>2</Focus></Course>");
        // The message names the course, which the text gives before its holes. Comparing the full
        // list proves that the element costs exactly one line.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("**ERR** WobbleCourse::Read passing the element ") +
                                                        c.element +
                                                        " among the saved hole records of course Beach Run"});
        EXPECT_EQ(course->holes[0]->playCount, 2);
        EXPECT_EQ(course->holes[1]->playCount, 6);
        // The record inside Notes names this hole's Map with 9 plays, so -1 shows that the content
        // of a passed element is not merged.
        EXPECT_EQ(course->holes[2]->playCount, -1);
        // A passed element is not kept as an unmatched hole either, so it will not come back with
        // the next save.
        EXPECT_TRUE(course->unmatchedHoles.IsEmpty());
        EXPECT_EQ(course->focus, 2);
    }
}

// Of two holes that one Map names, the later takes the saved record.
TEST(WobbleCourseTest, ASavedHoleOfAMapListedTwiceGoesToTheLaterHole) {
    std::string twice = kCourseFile;
    // The 16 characters replaced are the whole Map element of the second hole, which now names the
    // same Map as the first.
    twice.replace(twice.find("<Map>Cliff</Map>"), 16, "<Map>Dunes</Map>");
    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(twice);
    ASSERT_TRUE(course);
    MergeText(course.Get(), kWrittenOrder);
    ASSERT_EQ(course->holes.Count(), 3);
    EXPECT_EQ(course->holes[0]->playCount, -1);
    EXPECT_EQ(course->holes[1]->playCount, 2);
    EXPECT_EQ(course->holes[1]->totalTime, 5000);
    EXPECT_TRUE(course->unmatchedHoles.IsEmpty());
}

TEST(WobbleCourseTest, ProgressWrittenUnderTheCopyFlagMergesBack) {
    const Ref<WobbleCourse> played = ReadText<WobbleCourse>(kCourseFile);
    // The hole stands at -1 plays before this. The result must count from zero, so that 4 plays
    // are saved and not 3.
    played->holes[2]->AddResult(4, 700, 2.0f, true);
    played->holes[2]->tokens = BitField(1);
    played->holes[2]->tokens.Set(0);
    // Under this flag the Unlockable and the Level stay out of the text, as they belong to the
    // course file.
    const std::string saved = WrittenText(played.Get(), ObjectStream::kLibraryCopies);
    EXPECT_EQ(saved.find("<Unlockable>"), std::string::npos);
    EXPECT_EQ(saved.find("<Level>"), std::string::npos);

    // A freshly read course takes the save, so whatever progress it shows afterwards can only have
    // come from the saved text.
    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
    MergeText(course.Get(), saved);
    const HoleInfo* tide = course->holes[2];
    EXPECT_EQ(tide->playCount, 4);
    EXPECT_EQ(tide->totalTime, 700);
    EXPECT_FLOAT_EQ(tide->score.x, 2.0f);
    EXPECT_TRUE(tide->tokens.Get(0));
    EXPECT_TRUE(tide->name.EqualsText("Tide Pool 2"));
    // The need of 8 stars comes from this course's own file, since the save carries no rule, and
    // the merge must not reset it.
    EXPECT_EQ(tide->starsNeeded, 8);
}

TEST(WobbleCourseTest, TheBinaryFormReadsAndMergesAsTheTextFormDoes) {
    const Ref<WobbleCourse> played = ReadText<WobbleCourse>(kCourseFile);
    played->holes[1]->AddResult(6, 300, 4.0f, true);
    // With flag 0 the binary form carries the whole course, so reading it back yields the types
    // and the stars each hole needs without the text file.
    const Ref<WobbleCourse> file = ReadBinary<WobbleCourse>(WrittenBinary(played.Get(), 0));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->holes.Count(), 3);
    EXPECT_EQ(file->holes[1]->type, HoleType::kDemolition);
    EXPECT_EQ(file->holes[2]->starsNeeded, 8);

    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
    // ReadInto fills the course that already exists instead of making a new one, which is how the
    // binary form merges.
    const Ref<BinaryObjectStream> saved = ReadingBinary(WrittenBinary(played.Get(), ObjectStream::kLibraryCopies));
    saved->ReadInto(course.Get());
    EXPECT_EQ(course->holes[1]->playCount, 6);
    EXPECT_FLOAT_EQ(course->holes[1]->score.x, 4.0f);
    EXPECT_TRUE(course->holes[1]->name.EqualsText("The Cliff"));
    EXPECT_EQ(course->holes[0]->playCount, -1);
}

// The course's own records stay as they were; the saved one is kept for the
// saved game alone, never for the course file or a copy of the course.
TEST(WobbleCourseTest, ASavedHoleTheCourseNoLongerHasChangesNothingAndIsKeptForTheSave) {
    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
    std::string saved = kWrittenOrder;
    // Only the case of the first letter differs from the course's "Dunes", which is enough to make
    // it another Map.
    saved.replace(saved.find("Dunes"), 5, "dunes");
    const LogCapture log;
    MergeText(course.Get(), saved);
    // Read again: the later one counts, over the same kept record.
    saved.replace(saved.find("<TotalTime>5000"), 15, "<TotalTime>7000");
    MergeText(course.Get(), saved);
    ASSERT_EQ(course->holes.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(course->holes[i]->playCount, -1);
        EXPECT_EQ(course->holes[i]->totalTime, 0);
    }
    EXPECT_TRUE(course->holes[0]->map.EqualsText("Dunes"));
    EXPECT_EQ(course->holes[0]->tokens.Size(), 3);
    EXPECT_FALSE(course->holes[0]->tokens.Get(0));
    // Both merges together log one line: the second finds the record already kept and updates it
    // without a new message.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"++LOG++ WobbleCourse::Read keeps the saved record of hole dunes "
                                                    "of course Beach Run, which the course does not list"});
    ASSERT_EQ(course->unmatchedHoles.Count(), 1);
    const HoleInfo* kept = static_cast<const HoleInfo*>(course->unmatchedHoles[0]);
    EXPECT_EQ(kept->playCount, 2);
    EXPECT_EQ(kept->totalTime, 7000);

    const std::string save = WrittenText(course.Get(), ObjectStream::kLibraryCopies);
    // The written length is the three holes of the course plus the one kept record.
    EXPECT_NE(save.find("<Holes length=\"4\">"), std::string::npos) << save;
    // The kept record is written behind the course's own holes.
    EXPECT_GT(save.find("<Map>dunes</Map>"), save.find("<Map>TidePool2</Map>")) << save;
    EXPECT_NE(save.find("<TotalTime>7000</TotalTime>"), std::string::npos) << save;
    // Writing must not move the kept record into the course's own list, or later writes of the
    // course file would contain it.
    EXPECT_EQ(course->holes.Count(), 3);
    const Ref<WobbleCourse> copy = static_cast<WobbleCourse*>(WobbleCourse::CreateCopy(course.Get()));
    // Neither the course nor its copy may show the kept record when written with flag 0.
    for (WobbleCourse* written : {course.Get(), copy.Get()}) {
        const std::string file = WrittenText(written, 0);
        EXPECT_EQ(file.find("dunes"), std::string::npos) << file;
    }
}

// A saved hole the course does not list is kept for the save only when it
// holds something the player did; one without (its definition alone, the
// stars of a hole never found) would be written back with every save for
// nothing, and such records grew without end.
TEST(WobbleCourseTest, OnlyAnUnlistedSavedHoleWithProgressIsKept) {
    // A type, a world record, a zoom, a mode or stars that are all unset do not count as progress.
    // A PlayCount of 0 does, because an unplayed hole has -1. One set star or one score value
    // other than zero is enough.
    const struct {
        const char* elements;
        bool kept;
    } cases[] = {
        {"", false},
        {"<Type>Distance</Type><WorldRecord>4</WorldRecord><Tokens length=\"3\">000</Tokens><Zoom>2</Zoom>"
         "<Mode>1</Mode>",
         false},
        {"<PlayCount>0</PlayCount>", true},
        {"<CompleteCount>1</CompleteCount>", true},
        {"<TotalTime>5</TotalTime>", true},
        {"<Tokens length=\"3\">010</Tokens>", true},
        {"<Score>0,0,3</Score>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        const LogCapture log;
        MergeText(course.Get(), std::string("<Course id=\"0\"><Name>Beach Run</Name><Holes length=\"1\">"
                                            "<HoleInfo id=\"1\"><Map>Gone</Map>") +
                                    c.elements + "</HoleInfo></Holes></Course>");
        EXPECT_EQ(course->unmatchedHoles.Count(), c.kept ? 1 : 0);
        EXPECT_EQ(log.Count("++LOG++ WobbleCourse::Read keeps the saved record of hole Gone"), c.kept ? 1 : 0);
        // An unlisted hole is an expected case, so it must not be logged as an error whether it is
        // kept or not.
        EXPECT_EQ(log.Count("**ERR** "), 0);
        const std::string save = WrittenText(course.Get(), ObjectStream::kLibraryCopies);
        EXPECT_EQ(save.find("<Map>Gone</Map>") != std::string::npos, c.kept) << save;
    }
}

// Once the course lists a kept record's Map again (the editor named a hole
// so), its own record holds the progress: the save writes the Map once,
// wherever in the list it stands.
TEST(WobbleCourseTest, AKeptHoleTheCourseListsAgainIsWrittenOnce) {
    for (const int32_t at : {0, 1, 2}) {
        SCOPED_TRACE(at);
        const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
        std::string saved = kWrittenOrder;
        saved.replace(saved.find("Dunes"), 5, "Gone");
        MergeText(course.Get(), saved);
        ASSERT_EQ(course->unmatchedHoles.Count(), 1);
        // The Map is changed directly after the merge, so the kept record is still there and the
        // match has to be noticed when the save is written.
        course->holes[at]->map = String::Wrap("Gone");
        const std::string save = WrittenText(course.Get(), ObjectStream::kLibraryCopies);
        // The length must leave out the skipped record too: with one kept record and three holes
        // it says 3, not 4.
        EXPECT_NE(save.find("<Holes length=\"3\">"), std::string::npos) << save;
        const size_t first = save.find("<Map>Gone</Map>");
        ASSERT_NE(first, std::string::npos) << save;
        EXPECT_EQ(save.find("<Map>Gone</Map>", first + 1), std::string::npos) << save;
    }
}

// With no holes of its own to match, the course takes the saved records as its list. The record
// has no Name, so the hole gets one from its Map.
TEST(WobbleCourseTest, ACourseWithoutHolesBuildsThemFromTheSave) {
    const Ref<WobbleCourse> course = new WobbleCourse();
    MergeText(course.Get(), kWrittenOrder);
    ASSERT_EQ(course->holes.Count(), 1);
    EXPECT_TRUE(course->holes[0]->map.EqualsText("Dunes"));
    EXPECT_EQ(course->holes[0]->playCount, 2);
    EXPECT_TRUE(course->holes[0]->name.EqualsText("Dunes"));
}

TEST(WobbleCourseTest, HoleCountsPastTheLimitAreRefused) {
    const Ref<WobbleCourse> course = ReadText<WobbleCourse>(kCourseFile);
    HoleInfo* first = course->holes[0];
    const Property holes = Property::ForObject(course.Get()).Resolve(String::Wrap("Holes"));
    {
        LogCapture log;
        // The refusal is logged with the size asked for, 65537, so the largest list allowed has
        // 65536 holes.
        holes.Resize(WobbleCourse::kMaxHoles + 1);
        EXPECT_EQ(log.Count("**ERR** WobbleCourse::SetProperty refusing 65537"), 1);
    }
    // Each refusal is asserted before the next, larger ask: a limit that
    // let one through would go on to make records without end.
    ASSERT_EQ(course->holes.Count(), 3);
    EXPECT_EQ(course->holes[0], first);
    // An index past the end makes records only while a stream is read, and
    // never past the limit.
    EXPECT_EQ(holes.Child(5).GetObject(), nullptr);
    ASSERT_EQ(course->holes.Count(), 3);
    // Records are made only while a stream is read: as if one were.
    struct Reading {
        // LoadingDepth is raised for the life of this object, so it is lowered again even when a
        // failed ASSERT leaves the test early.
        Reading() { ++LoadingDepth; }
        ~Reading() { --LoadingDepth; }
    };
    // Held by pointer so that the loading state can be ended in the middle of the test, before the
    // last checks.
    std::unique_ptr<Reading> reading(new Reading());
    // Indexes start at 0, so kMaxHoles itself is the first index past the limit.
    EXPECT_EQ(holes.Child(WobbleCourse::kMaxHoles).GetObject(), nullptr);
    ASSERT_EQ(course->holes.Count(), 3) << "a record made at the limit";
    // The count needed for this index, INT32_MAX + 1, does not fit an int32_t, so the limit has to
    // hold without that sum wrapping.
    EXPECT_EQ(holes.Child(INT32_MAX).GetObject(), nullptr);
    // Index 4 is within the limit: the list grows from 3 to 5 records, and the ones already there
    // stay in place.
    EXPECT_NE(holes.Child(4).GetObject(), nullptr);
    reading.reset();
    EXPECT_EQ(course->holes.Count(), 5);
    EXPECT_EQ(course->holes[0], first);
}

// The name follows the file name as long as it is still the one made from the previous file name.
// "Mine" was set by hand, so the next file name leaves it alone.
TEST(WobbleCourseTest, FileNameKeepsADefaultNameInStep) {
    WobbleCourse course;
    course.SetFileName(String::Wrap("SkyLoop"));
    EXPECT_TRUE(course.name.EqualsText("Sky Loop"));
    course.SetFileName(String::Wrap("SeaCave"));
    EXPECT_TRUE(course.name.EqualsText("Sea Cave"));
    course.name = String::Wrap("Mine");
    course.SetFileName(String::Wrap("Other"));
    EXPECT_TRUE(course.name.EqualsText("Mine"));
}

TEST(WobbleCourseTest, TotalsAddUpTheHoles) {
    WobbleCourse course;
    course.holes.Resize(3);
    course.holes[0]->AddResult(3, 100, 1.0f, true);
    course.holes[2]->AddResult(2, 50, 0.0f, false);
    course.UpdateTotals();
    EXPECT_EQ(course.holeCount, 3);
    // The plays are 3 + 2 = 5 and the time 100 + 50 = 150. The hole without a result adds nothing,
    // and just one of the two results was a completed one.
    EXPECT_EQ(course.playCount, 5);
    EXPECT_EQ(course.completeCount, 1);
    EXPECT_EQ(course.totalTime, 150);
    // The course hands the flag on to its holes, seen here on the one that was never played.
    course.SetReadOnly(1);
    EXPECT_EQ(course.holes[1]->readOnly, 1);
}

}  // namespace
