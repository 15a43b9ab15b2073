/*
 * Works out from course and hole records what is locked, how many stars and completions count, and
 * which lines a result sheet gets, and checks the outcome. Each test builds records, hands them
 * over with SetCourses, which also sets progressDirty, and lets a first UpdateProgress settle the
 * starting state. It then changes a record and calls Recompute, because UpdateProgress does
 * nothing while progressDirty is 0. A sheet passed to that later pass gets lines about what the
 * change brought, measured against the state the first pass left in the records.
 */
#include "ProgressTesting.h"

TEST_F(ProgressTest, StarsFoundInEarlierCoursesUnlockACourse) {
    HoleInfo* first = HoleRecord("A1", "11");
    const Ref<WobbleCourse> a = CourseOf("A", 1, {first, HoleRecord("A2", "1")});
    // A negative level is the number of stars a course needs: B at -3 opens with the two of A1 and
    // the one of A2. Its own three unfound bits still count in starsTotal, 3 + 3 = 6.
    const Ref<WobbleCourse> b = CourseOf("B", -3, {HoleRecord("B1", "000")});
    SetCourses({a, b});
    game->UpdateProgress(nullptr);
    EXPECT_EQ(game->progressDirty, 0);
    EXPECT_EQ(a->locked, 0);
    EXPECT_EQ(b->locked, 0);
    EXPECT_EQ(a->starsFound, 3);
    EXPECT_EQ(game->Totals().starsFound, 3);
    EXPECT_EQ(game->Totals().starsTotal, 6);
    EXPECT_EQ(b->holes[0]->locked, 0);

    first->tokens.Clear(1);
    Recompute();
    EXPECT_EQ(b->locked, 1);
    EXPECT_EQ(b->holes[0]->locked, 1);
    // The course's own stars open only the courses after it.
    for (int32_t i = 0; i < 3; ++i) {
        b->holes[0]->tokens.Set(i);
    }
    Recompute();
    EXPECT_EQ(b->locked, 1);
    // Stars in a locked course still count in the totals: A's 2 and B's 3 make 5.
    EXPECT_EQ(game->Totals().starsFound, 5);

    game->cheat = 1;
    Recompute();
    EXPECT_EQ(b->locked, 0);
    EXPECT_EQ(b->holes[0]->locked, 0);
}

TEST_F(ProgressTest, NothingChangesWhileProgressIsCleanOrThereAreNoCourses) {
    const Ref<WobbleCourse> a = CourseOf("A", 1, {HoleRecord("A1", "1")});
    SetCourses({a});
    game->progressDirty = 0;
    game->UpdateProgress(nullptr);
    // A new course starts out locked, and with progressDirty at 0 the call leaves even that
    // untouched.
    EXPECT_EQ(a->locked, 1);
    SetCourses({});
    game->UpdateProgress(nullptr);
    // Without courses the flag stays set, so the recomputation is still due once there are some.
    EXPECT_EQ(game->progressDirty, 1);
}

TEST_F(ProgressTest, ALevelCourseOpensOnceAtMostFiveHolesBeforeItAreLeft) {
    const Ref<WobbleCourse> a = CourseOfHoles("A", 1, 6, 0);
    const Ref<WobbleCourse> b = CourseOfHoles("B", 2, 1, 0);
    SetCourses({a, b});
    game->UpdateProgress(nullptr);
    // The first course is never locked by the level rule.
    EXPECT_EQ(a->locked, 0);
    EXPECT_EQ(b->locked, 1);
    // One of the six holes done leaves five before B, just few enough to open it.
    a->holes[3]->completeCount = 1;
    Recompute();
    EXPECT_EQ(b->locked, 0);
    EXPECT_EQ(a->completedCount, 1);
    EXPECT_EQ(a->incomplete, 1);
    EXPECT_EQ(a->holes[0]->incomplete, 1);

    // Under the star rule a first course is locked only when it needs stars.
    const Ref<WobbleCourse> starry = CourseOfHoles("S", -2, 1, 0);
    SetCourses({starry, a});
    game->UpdateProgress(nullptr);
    // Being first, it has no stars before it, and 0 is short of the 2 it needs.
    EXPECT_EQ(starry->locked, 1);
}

TEST_F(ProgressTest, AnUnplayedUncompletedHoleLocksTheHolesAfterIt) {
    HoleInfo* second = HoleRecord("H2");
    const Ref<WobbleCourse> course =
        CourseOf("A", 1, {HoleRecord("H1", "", 1), second, HoleRecord("H3"), HoleRecord("H4")});
    SetCourses({course});
    game->UpdateProgress(nullptr);
    // H2 is neither played nor completed, so it stays open itself but closes H3 and H4.
    EXPECT_EQ(HoleLocks(*course), "0011");
    // Played once, it lets the next one open.
    second->playCount = 2;
    Recompute();
    EXPECT_EQ(HoleLocks(*course), "0001");
    game->courseEditor = 1;
    Recompute();
    EXPECT_EQ(HoleLocks(*course), "0000");
    game->courseEditor = 0;
    game->cheat = 1;
    Recompute();
    EXPECT_EQ(HoleLocks(*course), "0000");
}

TEST_F(ProgressTest, CompletingLinesComeOnlyWithACompletionThatLeavesSixOrMore) {
    const Ref<WobbleCourse> a = CourseOfHoles("A", 1, 12, 4);
    const Ref<WobbleCourse> b = CourseOfHoles("Bee", 2, 1, 0);
    b->name = String::Wrap("Bee Course");
    SetCourses({a, b});
    game->UpdateProgress(nullptr);
    ResultSheet sheet;
    a->holes[4]->completeCount = 1;
    Recompute(&sheet);
    EXPECT_TRUE(SheetLines(sheet).empty());
    a->holes[5]->completeCount = 1;
    Recompute(&sheet);
    // Six of twelve done leave six, one above the five at which B opens, hence "1 more". The fifth
    // completion, with seven left, gave no line.
    EXPECT_EQ(SheetLines(sheet), (Lines{{"Complete 1 more to unlock ", "Bee Course"}}));
    EXPECT_EQ(b->locked, 1);
    // A recomputation without a new completion tells nothing.
    sheet.Clear();
    Recompute(&sheet);
    EXPECT_TRUE(SheetLines(sheet).empty());
}

TEST_F(ProgressTest, WithCheatOnlyTheLineAboutStarsRemains) {
    const Ref<WobbleCourse> a = CourseOfHoles("A", 1, 12, 5);
    // Two star bits on one hole give the course stars to speak of in the line.
    a->holes[11]->tokens.Resize(2, false);
    const Ref<WobbleCourse> b = CourseOfHoles("B", 2, 1, 0);
    SetCourses({a, b});
    game->cheat = 1;
    game->UpdateProgress(nullptr);
    ResultSheet sheet;
    a->holes[5]->completeCount = 1;
    Recompute(&sheet);
    // The cheat has B open already, so no line offers to unlock it; 12 holes less 6 done gives the
    // 6.
    EXPECT_EQ(SheetLines(sheet), (Lines{{"Complete 6 more to ", "unlock stars"}}));
    EXPECT_EQ(b->locked, 0);
}

TEST_F(ProgressTest, UnlockedCoursesStandAtTheFrontTheLaterFirstAndUnlockedHolesFollow) {
    HoleInfo* found = HoleRecord("A1", "0000");
    HoleInfo* starHole = HoleRecord("D2");
    starHole->starsNeeded = 3;
    const Ref<WobbleCourse> a = CourseOf("A", 0, {found});
    const Ref<WobbleCourse> b = CourseOfHoles("B", -2, 1, 0);
    const Ref<WobbleCourse> c = CourseOfHoles("C", -3, 1, 0);
    const Ref<WobbleCourse> d = CourseOf("D", 0, {HoleRecord("D1"), starHole});
    SetCourses({a, b, c, d});
    game->UpdateProgress(nullptr);
    EXPECT_EQ(b->locked, 1);
    EXPECT_EQ(c->locked, 1);
    EXPECT_EQ(d->locked, 0);
    EXPECT_EQ(starHole->locked, 1);

    ResultSheet sheet;
    sheet.Add(String::Wrap("Earlier"), String::Wrap("line"));
    found->tokens.Resize(4, false);
    for (int32_t i = 0; i < 3; ++i) {
        found->tokens.Set(i);
    }
    Recompute(&sheet);
    // Three stars meet B's 2, C's 3 and D2's 3. Each unlocked course goes in at the front, B and
    // then C, so C ends on top, while the hole is added after the earlier line. D2 opens although
    // D1 before it is unplayed.
    EXPECT_EQ(SheetLines(sheet), (Lines{{"You've unlocked ", "C!"},
                                        {"You've unlocked ", "B!"},
                                        {"Earlier", "line"},
                                        {"You've unlocked ", "D2!"}}));
    EXPECT_EQ(sheet.courseUnlocked, 1);
    EXPECT_EQ(sheet.celebrate, 0);
}

TEST_F(ProgressTest, ACompletedCourseWithStarsCelebratesAboveEverythingElse) {
    HoleInfo* last = HoleRecord("A2", "01");
    const Ref<WobbleCourse> a = CourseOf("A", 0, {HoleRecord("A1", "", 1), last});
    SetCourses({a});
    game->UpdateProgress(nullptr);
    EXPECT_EQ(a->incomplete, 1);
    ResultSheet sheet;
    sheet.Add(String::Wrap("Earlier"), String::Wrap("line"));
    last->completeCount = 1;
    Recompute(&sheet);
    // The second line is there because A2 holds star bits; a course without tokens gets only the
    // first.
    EXPECT_EQ(SheetLines(sheet), (Lines{{"", "Course Complete!"}, {"", "Stars Unlocked!"}, {"Earlier", "line"}}));
    EXPECT_EQ(sheet.celebrate, 1);
    EXPECT_EQ(a->incomplete, 0);
    EXPECT_EQ(last->incomplete, 0);
    // Complete already: no second celebration.
    sheet.Clear();
    Recompute(&sheet);
    EXPECT_TRUE(SheetLines(sheet).empty());
}
