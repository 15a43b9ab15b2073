/*
 * Plays out the end of a hole and checks what FinishHole writes to the records, the course and the
 * result sheet, and how tokens are saved to and restored from a hole record. Most tests set up
 * courses, settle progress with UpdateProgress(nullptr), then call Play to put a launched
 * character and a running attempt into the shared game object. They adjust the run or the token
 * states before calling FinishHole with 1 for a completion or 0 for an abandoned play. The token
 * tests work on a Hole and a HoleInfo directly, without the run.
 */
#include <string>
#include <utility>
#include <vector>

#include "CourseTesting.h"
#include "HoleTesting.h"
#include "LogCapture.h"
#include "ProgressTesting.h"
#include "game/Hole.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"

namespace {

// The game playing a hole scene with the tokens given by name: the hole
// record is the first of the course's first hole, the character is out of
// its tee (launched) and the run is at its third attempt, 12.345 s in.
class ResultsTest : public ProgressTest {
protected:
    // Call it after SetCourses and the first UpdateProgress, so that the sheet reports against
    // settled progress. Values such as the shot or a token state must be changed after it, since
    // it sets the run and builds a new scene. Without token names the hole is a plain one with no
    // stars.
    void Play(const Ref<WobbleCourse>& course, HoleInfo* record, const std::vector<std::string>& tokenNames = {}) {
        WriteCharacters({});
        game->FindCharacters();
        scene = tokenNames.empty() ? Ref<Hole>(new Hole()) : ReadText<Hole>(TemplateText(tokenNames));
        game->hole = scene.Get();
        game->course = course;
        game->holeRecord = record;
        game->CurrentRun().holeRecord = record;
        game->CurrentRun().shot = 3;
        game->CurrentRun().holeTimer = 12345;
    }

    ResultSheet& Sheet() { return game->results; }

    // Keeps the hole alive while the test runs and gives access to its tokens; the game gets the
    // pointer from here.
    Ref<Hole> scene;
};

std::vector<int> TokenStates(const Hole& hole) {
    std::vector<int> states;
    for (const Ref<Token>& token : hole.Tokens()) {
        states.push_back(token->state);
    }
    return states;
}

std::vector<bool> TokensShown(const Hole& hole) {
    std::vector<bool> shown;
    for (const Ref<Token>& token : hole.Tokens()) {
        const bool visible = token->HasFlags(ComponentFlag::kVisible);
        // A token must be visible and solid together: one that could be hit unseen, or seen but
        // passed through, fails here in whichever test asks.
        EXPECT_EQ(visible, token->HasFlags(ComponentFlag::kSolid));
        shown.push_back(visible);
    }
    return shown;
}

}  // namespace

TEST_F(ResultsTest, ACompletedCourseOfOneHoleGivesTheWholeSheet) {
    HoleInfo* record = HoleRecord("Only");
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    Play(course, record);
    game->FinishHole(1);
    // No "Stars Unlocked!" follows the first line because the hole has no tokens. 12345 ms is cut,
    // not rounded, to 12.34, and "1 of 3" sets the completions against the plays, where each of
    // the three shots counts as one.
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"", "Course Complete!"},
                                          {"Time: ", "12.34 seconds"},
                                          {"Number of attempts: ", "3"},
                                          {"Completed ", "1 of 3 times"},
                                          {"Total time: ", "12.34 seconds"}}));
    EXPECT_EQ(Sheet().celebrate, 1);
    EXPECT_EQ(Sheet().courseUnlocked, 0);
    EXPECT_EQ(record->playCount, 3);
    EXPECT_EQ(record->completeCount, 1);
    EXPECT_EQ(course->playCount, 3);
    EXPECT_EQ(course->totalTime, 12345);
    EXPECT_EQ(game->CurrentRun().time, 12345);
    // FinishHole has already brought progress up to date for a completion; the "Course Complete!"
    // line depends on that.
    EXPECT_EQ(game->progressDirty, 0);
}

TEST_F(ResultsTest, ACompletedDistanceHoleTellsHowFarTheShotWent) {
    HoleInfo* record = HoleRecord("Far");
    record->type = HoleType::kDistance;
    // The second hole stays uncompleted, which keeps the course from being complete and its line
    // off the sheet.
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record, HoleRecord("Two")});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    Play(course, record);
    ASSERT_TRUE(game->GetTee() && game->Character());
    game->GetTee()->PlaceLocal(nullptr, {5.0f, 0.0f, 0.0f});
    // The distance along x is 5 + 30.257 = 35.257, cut to 35.25. The height of 1 must not count:
    // with it the result would be about 35.27.
    game->Character()->PlaceLocal(nullptr, {-30.257f, 1.0f, 0.0f});
    game->FinishHole(1);
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"Distance: ", "35.25m"},
                                          {"Time: ", "12.34 seconds"},
                                          {"Number of attempts: ", "3"},
                                          {"Completed ", "1 of 3 times"},
                                          {"Total time: ", "12.34 seconds"}}));
}

TEST_F(ResultsTest, AStarFoundTellsTheStarsAndTheNextGoalInsteadOfTheTime) {
    HoleInfo* record = HoleRecord("Starry", "00");
    const Ref<WobbleCourse> a = CourseOf("A", 0, {record, HoleRecord("Other")});
    HoleInfo* dear = HoleRecord("Dear");
    dear->starsNeeded = 3;
    const Ref<WobbleCourse> b = CourseOf("Bee", -2, {HoleRecord("B1"), dear});
    SetCourses({a, b});
    game->UpdateProgress(nullptr);
    Play(a, record, {"Token1", "Token2"});
    // Only the second token is collected, so the saved bits must become "01", in token order.
    scene->Tokens()[1]->state = Token::kCollected;
    game->CurrentRun().shot = 2;
    game->FinishHole(1);
    // The course needing two stars is nearer than its hole needing three.
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"You've found ", "1 of 2 stars!"},
                                          {"Find 1 more stars to unlock ", "Bee"},
                                          {"Number of attempts: ", "2"}}));
    EXPECT_EQ(Bits(record->tokens), "01");
    EXPECT_EQ(record->completeCount, 1);
    EXPECT_EQ(b->locked, 1);

    // Every goal reached: no "Find " line; one shot, no attempts.
    game->CurrentRun().shot = 1;
    scene->Tokens()[0]->state = Token::kCollected;
    dear->starsNeeded = 0;
    // Abandoned this time, yet the sheet is filled, because a new star was found. It brings the
    // total to the two Bee needs, and the unlock line goes above the star line.
    game->FinishHole(0);
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"You've unlocked ", "Bee!"}, {"You've found ", "2 of 2 stars!"}}));
    EXPECT_EQ(Sheet().courseUnlocked, 1);
}

TEST_F(ResultsTest, APlayTestRecordsNoStarCountTimeOrCompletion) {
    HoleInfo* record = HoleRecord("Starry", "00");
    record->playCount = 6;
    record->totalTime = 5000;
    const Ref<WobbleCourse> a = CourseOf("A", 0, {record, HoleRecord("Other")});
    HoleInfo* dear = HoleRecord("Dear");
    // Bee and Dear each need a single star, so one star leaking out of the play test would open
    // them and show in the locks.
    dear->starsNeeded = 1;
    const Ref<WobbleCourse> b = CourseOf("Bee", -1, {HoleRecord("B1"), dear});
    SetCourses({a, b});
    game->UpdateProgress(nullptr);
    Play(a, record, {"Token1", "Token2"});
    game->playMode = Tumblequince::kPlayTest;
    scene->Tokens()[1]->state = Token::kCollected;
    for (const int32_t completed : {1, 0}) {
        SCOPED_TRACE(completed);
        game->FinishHole(completed);
        EXPECT_EQ(Bits(record->tokens), "00");
        EXPECT_EQ(record->starsFound, 0);
        EXPECT_EQ(record->playCount, 6);
        EXPECT_EQ(record->completeCount, 0);
        EXPECT_EQ(record->totalTime, 5000);
        EXPECT_EQ(record->score.y, 0.0f);
        // The other hole was never played and its marker value is not added in, so the course has
        // exactly the 6 plays of this record.
        EXPECT_EQ(a->playCount, 6);
        EXPECT_EQ(a->starsFound, 0);
        EXPECT_EQ(game->progressDirty, 0);
        // Forces a recomputation from the records, which would bring out a star left in the tokens
        // even if the stored counts looked right.
        game->progressDirty = 1;
        game->UpdateProgress(nullptr);
        EXPECT_EQ(game->totals.starsFound, 0);
        EXPECT_EQ(b->locked, 1);
        EXPECT_EQ(dear->locked, 1);
    }
    // The loop ended with an abandoned play, so the hole is completed once more to get a sheet.
    // Its two lines come from the run alone; the statistics of the record are left out.
    game->FinishHole(1);
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"Time: ", "12.34 seconds"}, {"Number of attempts: ", "3"}}));
    game->playMode = Tumblequince::kNormalPlay;
}

TEST_F(ResultsTest, AStarFoundIsToldWhateverTheRecordsCountSaidBefore) {
    // A record whose tokens were cleared for a hole of another size still
    // counts the star it had: only the tokens say what this play found.
    HoleInfo* record = HoleRecord("Starry", "00");
    const Ref<WobbleCourse> course = CourseOf("A", 0, {record, HoleRecord("Other")});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    // The play below brings the count to 1 as well, so comparing counts, 1 before and 1 after,
    // would miss the star. The bits go from "00" to "10" and show it.
    record->starsFound = 1;
    Play(course, record, {"Token1", "Token2"});
    scene->Tokens()[0]->state = Token::kCollected;
    game->CurrentRun().shot = 1;
    game->FinishHole(1);
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"You've found ", "1 of 2 stars!"}}));
    EXPECT_EQ(record->starsFound, 1);
}

TEST_F(ResultsTest, NothingLaunchedRecordsNothing) {
    HoleInfo* record = HoleRecord("Only");
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record, HoleRecord("Two")});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    Play(course, record);
    Sheet().Add(String::Wrap("Old"), String::Wrap("line"));
    Sheet().celebrate = 1;
    // Play leaves the character launched on the third shot; loading the tee and going back to shot
    // 1 makes a run in which nothing has been launched.
    game->GetTee()->Load(game->Character());
    game->CurrentRun().shot = 1;
    game->FinishHole(1);
    // The old line and the celebration are cleared even though nothing is recorded, so a previous
    // result does not linger.
    EXPECT_TRUE(SheetLines(Sheet()).empty());
    EXPECT_EQ(Sheet().celebrate, 0);
    EXPECT_EQ(record->playCount, WobbleData::kNeverPlayed);
    EXPECT_EQ(game->progressDirty, 0);
    // Without a hole nothing is recorded either, whatever the run.
    game->CurrentRun().shot = 4;
    game->hole = nullptr;
    game->FinishHole(1);
    EXPECT_EQ(record->playCount, WobbleData::kNeverPlayed);
}

TEST_F(ResultsTest, AnAbandonedPlayWithoutAStarIsRecordedSilently) {
    HoleInfo* record = HoleRecord("Only");
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    Play(course, record, {"Token1"});
    game->FinishHole(0);
    // Abandoning writes plays and time to the record but no completion, and the sheet stays empty
    // because Token1 was not collected.
    EXPECT_TRUE(SheetLines(Sheet()).empty());
    EXPECT_EQ(record->playCount, 3);
    EXPECT_EQ(record->totalTime, 12345);
    EXPECT_EQ(record->completeCount, 0);
    EXPECT_EQ(course->playCount, 3);
    // The course's play count is already up to date here, but the flag is left set, so locks and
    // totals wait for the next UpdateProgress.
    EXPECT_EQ(game->progressDirty, 1);
    // Unlike the record's total time, the run's time grows only with a completed hole.
    EXPECT_EQ(game->CurrentRun().time, 0);
}

TEST_F(ResultsTest, AFirstShotCompletionHasNoAttemptsAndNoStatistics) {
    HoleInfo* record = HoleRecord("Only");
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record, HoleRecord("Two")});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    Play(course, record);
    game->CurrentRun().shot = 1;
    game->CurrentRun().holeTimer = 75250;
    game->FinishHole(1);
    // 75250 ms is 1 minute and 15.25 seconds, and from a minute on one decimal is kept, again cut.
    // With a single shot there is no line of attempts.
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"Time: ", "1:15.2"}}));
    EXPECT_EQ(record->playCount, 1);
}

// 59989 and 59990 lie on either side of the change of form: the first still reads "59.98 seconds",
// the second already has the short form that String::FromTime gives.
TEST(ResultSheetTimes, TimesHaveTwoTruncatedDecimalsBelowAMinuteAndMinutesFrom5999) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0.00 seconds"},
        {12345, "12.34 seconds"},
        {59989, "59.98 seconds"},
        {59990, "59.99s"},
        {60000, "1:00.0"},
        {125400, "2:05.4"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(Text(ResultSheet::TimeText(ms)), text) << ms;
    }
    // The longest counter still gives a time, not a negative one.
    const std::string longest = Text(ResultSheet::TimeText(2147483647));
    EXPECT_EQ(longest, Text(String::FromTime(2147483647)));
    EXPECT_NE(longest[0], '-');
}

TEST_F(ResultsTest, RecordingTokensOnlySetsBitsWithinTheRecord) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Token1", "Token2", "Token3", "Token4"}));
    // No course takes this record, so the Ref here has to own it.
    const Ref<HoleInfo> record = HoleRecord("Three", "010");
    hole->Tokens()[0]->state = Token::kCollected;
    hole->Tokens()[1]->state = Token::kToCollect;
    hole->Tokens()[2]->state = Token::kToCollect;
    // Past the record's bits: not written.
    hole->Tokens()[3]->state = Token::kFoundBefore;
    EXPECT_EQ(hole->RecordTokens(*record), 2);
    // Bit 0 is new from the collected token. Bit 1 stays although its token is still to collect:
    // recording never clears a bit, so a star from an earlier play is not lost.
    EXPECT_EQ(Bits(record->tokens), "110");
    EXPECT_EQ(record->starsFound, 2);
}

TEST_F(ResultsTest, RestoredTokensShowOnlyTheUnfoundStarsOfACompletedCourse) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Token1", "Token2", "Token3"}));
    hole->SetName(String::Wrap("Field"));
    const Ref<HoleInfo> record = HoleRecord("Field", "101");
    // Both fields are set by hand because no UpdateProgress runs here. Tokens are shown only if
    // the course is complete and the record has a star total above 0, and then just those whose
    // bit is 0.
    record->incomplete = 0;
    record->starsTotal = 3;
    hole->RestoreTokens(*record);
    EXPECT_EQ(TokenStates(*hole), (std::vector<int>{Token::kFoundBefore, Token::kToCollect, Token::kFoundBefore}));
    EXPECT_EQ(TokensShown(*hole), (std::vector<bool>{false, true, false}));

    record->incomplete = 1;
    hole->RestoreTokens(*record);
    // The states still follow the bits "101"; an incomplete course changes only what is shown.
    EXPECT_EQ(TokenStates(*hole), (std::vector<int>{Token::kFoundBefore, Token::kToCollect, Token::kFoundBefore}));
    EXPECT_EQ(TokensShown(*hole), (std::vector<bool>{false, false, false}));

    // Complete, but the record knows of no stars yet: hidden too.
    record->incomplete = 0;
    record->starsTotal = 0;
    hole->RestoreTokens(*record);
    EXPECT_EQ(TokensShown(*hole), (std::vector<bool>{false, false, false}));
}

TEST_F(ResultsTest, SavedBitsThatDoNotFitTheHoleAreLoggedAndForgotten) {
    const Ref<Hole> hole = ReadText<Hole>(TemplateText({"Token1", "Token2", "Token3", "Token4"}));
    hole->SetName(String::Wrap("Field"));
    const Ref<HoleInfo> record = HoleRecord("Field", "111");
    record->incomplete = 0;
    record->starsTotal = 3;
    LogCapture log;
    hole->RestoreTokens(*record);
    EXPECT_EQ(log.Count("**ERR** Invalid Token data for Field: save data has 3, but actual hole has 4"), 1);
    // Three bits cannot be matched to four tokens, so none is kept: the record gets four cleared
    // bits, and every token counts as unfound and is shown.
    EXPECT_EQ(Bits(record->tokens), "0000");
    EXPECT_EQ(TokenStates(*hole), (std::vector<int>(4, Token::kToCollect)));
    EXPECT_EQ(TokensShown(*hole), (std::vector<bool>(4, true)));

    // A hole without tokens takes the bits away.
    const Ref<Hole> empty = new Hole();
    // The record now has four bits, which fit this hole; the empty hole then has no tokens to
    // match them and brings the size down to 0.
    hole->RestoreTokens(*record);
    empty->RestoreTokens(*record);
    EXPECT_EQ(record->tokens.Size(), 0);
}

TEST_F(ResultsTest, ClearingStarsKeepsThePlaysAndResettingShowsTheCourse) {
    HoleInfo* record = HoleRecord("Only", "11", 2, 5);
    record->totalTime = 70000;
    const Ref<WobbleCourse> course = CourseOf("One", 0, {record});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    EXPECT_EQ(game->Totals().starsFound, 2);
    game->ClearStars();
    EXPECT_EQ(game->progressDirty, 1);
    // The bits are cleared but stay two in number, so the record still fits its hole.
    EXPECT_EQ(Bits(record->tokens), "00");
    EXPECT_EQ(record->starsFound, 0);
    EXPECT_EQ(course->starsFound, 0);
    // The counts of record, course and game drop at once, without waiting for the UpdateProgress
    // that the flag asks for.
    EXPECT_EQ(game->Totals().starsFound, 0);
    EXPECT_EQ(record->playCount, 5);
    EXPECT_EQ(record->completeCount, 2);
    EXPECT_EQ(record->totalTime, 70000);

    game->UpdateProgress(nullptr);
    Sheet().Add(String::Wrap("Old"), String::Wrap("line"));
    Sheet().courseUnlocked = 1;
    // No course is set in the game yet, so the sheet is only emptied. With one set, the second
    // call fills in its statistics: 2 completions in 5 plays, and 70000 ms as 1:10.0.
    game->ResetResults();
    EXPECT_TRUE(SheetLines(Sheet()).empty());
    game->course = course;
    game->ResetResults();
    EXPECT_EQ(SheetLines(Sheet()), (Lines{{"Completed ", "2 of 5 times"}, {"Total time: ", "1:10.0"}}));
    EXPECT_EQ(Sheet().courseUnlocked, 0);
}
