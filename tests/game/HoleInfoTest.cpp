/*
 * Exercises HoleInfo, the record of plays on a hole. AddResult feeds plays in one at a time,
 * Accumulate and TakeProgress fold one record into another, and the text helpers write a record
 * out or read one in so that its elements can be checked. The tests rely on one convention:
 * playCount sums shots and holds -1 until a play arrives. The last tests cover copies and the list
 * of records, whose addresses must hold still while the list changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CourseTesting.h"
#include "LogCapture.h"
#include "ProgressTesting.h"

namespace {

bool Has(const std::string& text, const char* element) {
    return text.find(element) != std::string::npos;
}

TEST(HoleInfoTest, CompletedPlaysKeepLowestHighestAndMean) {
    // The expected score holds the lowest in x, the highest in y and the mean in z. For 10, 20 and
    // 15 that is 10, 20 and 45 / 3 = 15.
    struct Case {
        std::vector<float> scores;
        float worldRecord;
        Vector score;
    };
    const Case cases[] = {
        {{12.5f}, 12.5f, {12.5f, 12.5f, 12.5f}},
        {{10.0f, 20.0f, 15.0f}, 10.0f, {10.0f, 20.0f, 15.0f}},
        // 0 counts as unset: the next play takes its place, but 0 is in the mean.
        {{0.0f, 7.0f}, 7.0f, {7.0f, 7.0f, 3.5f}},
    };
    for (const Case& c : cases) {
        HoleInfo hole;
        for (float s : c.scores) {
            hole.AddResult(2, 1000, s, true);
        }
        EXPECT_FLOAT_EQ(hole.worldRecord, c.worldRecord);
        EXPECT_FLOAT_EQ(hole.score.x, c.score.x);
        EXPECT_FLOAT_EQ(hole.score.y, c.score.y);
        EXPECT_FLOAT_EQ(hole.score.z, c.score.z);
        EXPECT_EQ(hole.completeCount, static_cast<int32_t>(c.scores.size()));
        // Each play adds its 2 shots, and the starting -1 must not leak into the sum: three plays
        // give 6, not 5.
        EXPECT_EQ(hole.playCount, 2 * static_cast<int32_t>(c.scores.size()));
    }
}

TEST(HoleInfoTest, NeverPlayedWritesNoPlayCountAndAnAbandonedPlayCountsItsShots) {
    const Ref<HoleInfo> hole = NewHole("Drop");
    EXPECT_FALSE(Has(WrittenText(hole.Get()), "<PlayCount>"));
    // The arguments are shots, time, score and whether the play was completed. An abandoned play
    // adds its shots and time but no completion, and worldRecord stays at its unset 0.
    hole->AddResult(3, 4000, 0.0f, false);
    const std::string text = WrittenText(hole.Get());
    EXPECT_TRUE(Has(text, "<PlayCount>3</PlayCount>")) << text;
    EXPECT_FALSE(Has(text, "<CompleteCount>"));
    EXPECT_TRUE(Has(text, "<TotalTime>4000</TotalTime>"));
    EXPECT_FLOAT_EQ(hole->worldRecord, 0.0f);
}

TEST(HoleInfoTest, AccumulatingANeverPlayedHoleKeepsTheCount) {
    WobbleData total;
    HoleInfo never;
    // The -1 of an unplayed hole is skipped rather than added, or the total would read -2 here and
    // the last pass would take one off the 4 shots played. The hole itself still counts each time.
    total.Accumulate(never);
    EXPECT_EQ(total.playCount, -1);
    EXPECT_EQ(total.holeCount, 1);
    HoleInfo played;
    played.AddResult(4, 100, 1.0f, true);
    total.Accumulate(played);
    total.Accumulate(never);
    EXPECT_EQ(total.playCount, 4);
    EXPECT_EQ(total.completeCount, 1);
    EXPECT_EQ(total.holeCount, 3);
}

// A record that takes another's progress holds what one record holds that
// had every play of both: the counts and time added, the lowest and highest
// score of either, the mean over both.
TEST(HoleInfoTest, TakingAnothersProgressHoldsThePlaysOfBoth) {
    struct Play {
        int32_t shots;
        int32_t time;
        float score;
        bool completed;
    };
    const struct {
        const char* what;
        std::vector<Play> own;
        std::vector<Play> other;
    } cases[] = {
        {"neither played", {}, {}},
        {"only this one", {{2, 100, 4.0f, true}}, {}},
        {"only the other", {}, {{2, 100, 4.0f, true}, {1, 50, 6.0f, true}}},
        {"this one completed, the other not", {{3, 5008, 12.0f, true}}, {{1, 2000, 0.0f, false}}},
        {"the other completed, this one not", {{1, 2000, 0.0f, false}}, {{3, 5008, 12.0f, true}}},
        {"the lowest here, the highest there", {{1, 10, 10.0f, true}, {1, 10, 30.0f, true}},
         {{1, 10, 40.0f, true}, {2, 10, 15.0f, true}, {1, 10, 20.0f, false}}},
        {"the lowest there, the highest here", {{1, 10, 50.0f, true}}, {{1, 10, 5.0f, true}, {1, 10, 7.0f, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HoleInfo own;
        HoleInfo other;
        // Receives the plays of both lists and so supplies the expected values. For "only the
        // other" that is 3 shots, 150 of time, lowest 4, highest 6 and mean 5.
        HoleInfo both;
        for (const Play& p : c.own) {
            own.AddResult(p.shots, p.time, p.score, p.completed);
            both.AddResult(p.shots, p.time, p.score, p.completed);
        }
        for (const Play& p : c.other) {
            other.AddResult(p.shots, p.time, p.score, p.completed);
            both.AddResult(p.shots, p.time, p.score, p.completed);
        }
        EXPECT_TRUE(own.TakeProgress(other));
        EXPECT_EQ(own.playCount, both.playCount);
        EXPECT_EQ(own.completeCount, both.completeCount);
        EXPECT_EQ(own.totalTime, both.totalTime);
        EXPECT_FLOAT_EQ(own.worldRecord, both.worldRecord);
        EXPECT_FLOAT_EQ(own.score.x, both.score.x);
        EXPECT_FLOAT_EQ(own.score.y, both.score.y);
        EXPECT_NEAR(own.score.z, both.score.z, 1e-4f);
    }
}

// A star found on either record stays found where both count the same
// stars; marks for another count of stars fit none of this one's, which
// stay as they are.
TEST(HoleInfoTest, TakingAnothersProgressKeepsAStarFoundOnEither) {
    // Each character is one star's mark, 1 for found, and the string's length is the count of
    // stars. The last two fields are the marks expected on own and the value TakeProgress returns.
    const struct {
        const char* what;
        const char* own;
        const char* other;
        const char* after;
        bool taken;
    } cases[] = {
        {"found on either", "100", "001", "101", true},
        {"found on both", "1", "1", "1", true},
        {"found on neither", "00", "00", "00", true},
        {"this one counting none yet", "", "01", "01", true},
        {"the other counting none", "1", "", "1", true},
        {"another count, none found there", "1", "000", "1", true},
        {"another count, one found there", "10", "001", "10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<HoleInfo> own = HoleRecord("Hop", c.own);
        const Ref<HoleInfo> other = HoleRecord("Hop", c.other);
        // Among these cases false comes back only where a found star has no place to go: 001
        // against 10 would lose one, while 000 against 1 loses nothing and gives true.
        EXPECT_EQ(own->TakeProgress(*other), c.taken);
        EXPECT_EQ(Bits(own->tokens), c.after);
        // Both counters must follow the merged marks. 100 joined with 001 gives 2 found of 3, and
        // an empty record that takes 01 gives 1 of 2.
        EXPECT_EQ(own->starsFound, own->tokens.Count());
        EXPECT_EQ(own->starsTotal, own->tokens.Size());
    }
}

TEST(HoleInfoTest, NameIsWrittenOnlyWhenItIsNoDefaultAndNeverUnderTheCopyFlag) {
    const Ref<HoleInfo> hole = NewHole("LoopHole3", "Big Drop");
    hole->tutorial = String::Wrap("Intro");
    const std::string plain = WrittenText(hole.Get());
    EXPECT_TRUE(Has(plain, "<Name>Big Drop</Name>")) << plain;
    EXPECT_TRUE(Has(plain, "<Tutorial>Intro</Tutorial>"));
    // Under this flag name and tutorial are left out even though both are set, and Map still tells
    // which hole the record belongs to.
    const std::string saved = WrittenText(hole.Get(), ObjectStream::kLibraryCopies);
    EXPECT_FALSE(Has(saved, "<Name>")) << saved;
    EXPECT_FALSE(Has(saved, "<Tutorial>"));
    EXPECT_TRUE(Has(saved, "<Map>LoopHole3</Map>"));

    // The map LoopHole3 yields this text by itself, so writing it would add nothing. The field
    // keeps its value; only the element is dropped.
    hole->name = String::Wrap("Loop Hole 3");
    EXPECT_FALSE(Has(WrittenText(hole.Get()), "<Name>"));
    EXPECT_TRUE(hole->name.EqualsText("Loop Hole 3"));
}

TEST(HoleInfoTest, ARecordWithoutANameTakesTheWordsOfItsMap) {
    // With no Name element the name comes from the map, split before a capital letter and before a
    // digit.
    const Ref<HoleInfo> hole = ReadText<HoleInfo>("<HoleInfo id=\"0\"><Map>MyHole2</Map></HoleInfo>");
    ASSERT_TRUE(hole);
    EXPECT_TRUE(hole->name.EqualsText("My Hole 2"));
}

TEST(HoleInfoTest, WorldRecordIsNeverReadOrSet) {
    const Ref<HoleInfo> hole =
        ReadText<HoleInfo>("<HoleInfo id=\"0\"><Map>A</Map><WorldRecord>3.5</WorldRecord></HoleInfo>");
    ASSERT_TRUE(hole);
    EXPECT_FLOAT_EQ(hole->worldRecord, 0.0f);
    hole->AddResult(1, 1, 9.0f, true);
    // A write by property name must have no effect: the 9 earned through AddResult stays.
    Property::ForObject(hole.Get()).Resolve(String::Wrap("WorldRecord")).SetReal(2.0f);
    EXPECT_FLOAT_EQ(hole->worldRecord, 9.0f);
}

TEST(HoleInfoTest, ACopyTakesTheHoleAndItsScoresWithTheCountersOfANewRecord) {
    const Ref<HoleInfo> source = NewHole("Ridge", "High Ridge");
    source->type = HoleType::kDemolition;
    source->tutorial = String::Wrap("Bombs");
    source->zoom = 1.5f;
    source->mode = 2;
    source->tokens = BitField(40);
    source->tokens.ClearAll();
    source->tokens.Set(3);
    source->tokens.Set(39);
    source->AddResult(5, 2000, 8.0f, true);
    // These four get values that a new record does not have, so a copy that carried them over
    // would fail the checks below.
    source->starsNeeded = 6;
    source->locked = 0;
    source->readOnly = 1;
    source->starsFound = 2;

    const Ref<Object> made = source->Clone(CopyFlag::kReal);
    HoleInfo* copy = ObjectCast<HoleInfo>(made.Get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->name.EqualsText("High Ridge"));
    EXPECT_TRUE(copy->map.EqualsText("Ridge"));
    EXPECT_EQ(copy->type, HoleType::kDemolition);
    EXPECT_TRUE(copy->tutorial.EqualsText("Bombs"));
    EXPECT_FLOAT_EQ(copy->zoom, 1.5f);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_FLOAT_EQ(copy->worldRecord, 8.0f);
    EXPECT_FLOAT_EQ(copy->score.y, 8.0f);
    EXPECT_TRUE(copy->tokens == source->tokens);
    EXPECT_EQ(copy->playCount, -1);
    EXPECT_EQ(copy->completeCount, 0);
    EXPECT_EQ(copy->totalTime, 0);
    EXPECT_EQ(copy->starsFound, 0);
    EXPECT_EQ(copy->starsNeeded, 0);
    EXPECT_EQ(copy->locked, 1);
    EXPECT_EQ(copy->readOnly, 0);
    EXPECT_EQ(copy->incomplete, 1);
    EXPECT_EQ(copy->holeCount, 1);
    // More than 32 bits: the copy's are its own.
    source->tokens.Set(20);
    EXPECT_FALSE(copy->tokens.Get(20));
}

TEST(HoleInfoTest, ARecordKeepsItsAddressWhileItsListGrowsAndShrinks) {
    WobbleCourse course;
    course.holes.Append(NewHole("First"));
    course.holes.Append(NewHole("Played"));
    // A plain pointer to a listed record. It stays valid only if growing the list moves its
    // references and not the records themselves; after the removal the same address is found at
    // index 0.
    HoleInfo* played = course.holes[1];
    for (int i = 0; i < 20; ++i) {
        course.holes.Append(NewHole("More"));
    }
    course.holes.RemoveAt(0);
    ASSERT_EQ(course.holes.Count(), 21);
    EXPECT_EQ(course.holes[0], played);
    // Read through the record the game holds, after the moves.
    EXPECT_TRUE(played->map.EqualsText("Played"));
    // Reading a longer list into the course grows it in place too.
    const Property holes = Property::ForObject(&course).Resolve(String::Wrap("Holes"));
    holes.Resize(40);
    EXPECT_EQ(course.holes[0], played);
}

TEST(HoleInfoTest, ReleasingTheListLetsItsRecordsGo) {
    HoleInfoArray list;
    // Resize fills the new places with records, so list[1] is there to hold. A count of 1 after
    // Release is the reference in held, which shows that the list kept none.
    list.Resize(3);
    const Ref<HoleInfo> held = list[1];
    list.Release();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(held->GetRefCount(), 1);
}

}  // namespace
