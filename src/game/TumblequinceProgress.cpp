// The game's progress: the totals, stars and locks recomputed from the
// course list, the end of a play and the result sheet it fills.
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "game/objects/Tee.h"

namespace {

// A level-rule course opens once the course before it has at most this many
// holes left to complete.
constexpr int32_t kHolesLeftToOpen = 5;
// "Complete n more" lines wait until a course has this many completed holes.
constexpr int32_t kCompletedBeforeHints = 6;
// Inside a course, a played but uncompleted hole opens the next at most this
// often.
constexpr int32_t kPlayedOpenings = 100;

// A course that needs no stars but has a Level opens by the holes completed
// in the course before it.
bool FollowsLevelRule(const WobbleCourse& course) {
    return course.StarsToUnlock() == 0 && course.level != 0;
}

}  // namespace

void Tumblequince::UpdateProgress(ResultSheet* sheet) {
    if (!progressDirty) {
        return;
    }
    const bool sequentialHoles = courseEditor == 0 && !cheat;
    if (courses.IsEmpty()) {
        return;
    }
    totals.ClearTotals();
    // The stars found in the courses before the current one.
    int32_t starsBefore = 0;
    bool nextLocked = false;
    const int32_t courseCount = courses.Count();
    for (int32_t i = 0; i < courseCount; ++i) {
        WobbleCourse* course = courses[i].Get();
        if (!course) {
            continue;
        }
        const int32_t completedBefore = course->completedCount;
        const int32_t countBefore = course->holeCount;
        const int32_t wasLocked = course->locked;
        const bool levelRule = FollowsLevelRule(*course);
        const bool locked = levelRule ? nextLocked : starsBefore < course->StarsToUnlock() && !cheat;
        const bool justUnlocked = wasLocked && !locked;
        course->locked = locked ? 1 : 0;
        if (sheet && justUnlocked) {
            sheet->AddCourseUnlocked(*course);
        }

        course->ClearTotals();
        bool holeLocked = locked;
        int32_t openings = kPlayedOpenings;
        bool previousPlayed = false;
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            HoleInfo* hole = course->holes[h];
            hole->completedCount = hole->completeCount > 0 ? 1 : 0;
            if (hole->StarsToUnlock() >= 1) {
                const int32_t holeWasLocked = hole->locked;
                hole->locked = starsBefore < hole->StarsToUnlock() && !cheat ? 1 : 0;
                if (sheet && holeWasLocked && !hole->locked && !justUnlocked) {
                    sheet->AddHoleUnlocked(*hole);
                }
            } else if (levelRule) {
                if (openings > 0 && holeLocked && previousPlayed) {
                    holeLocked = false;
                    --openings;
                }
                hole->locked = holeLocked ? 1 : 0;
                if (sequentialHoles && hole->completeCount == 0) {
                    holeLocked = true;
                }
            } else {
                hole->locked = course->locked;
            }
            hole->starsTotal = hole->tokens.Size();
            hole->starsFound = hole->tokens.Count();
            previousPlayed = hole->playCount != WobbleData::kNeverPlayed;
            course->Accumulate(*hole);
        }
        course->incomplete = course->completedCount != course->holeCount ? 1 : 0;
        for (int32_t h = 0; h < course->holes.Count(); ++h) {
            course->holes[h]->incomplete = course->incomplete;
        }
        if (sheet && completedBefore != countBefore && course->completedCount == course->holeCount) {
            sheet->AddCourseComplete(*course);
        }
        totals.Accumulate(*course);

        const int32_t holesLeft = course->holeCount - course->completedCount;
        nextLocked = holesLeft > kHolesLeftToOpen && !cheat;
        if (sheet && course->completedCount > completedBefore && course->completedCount >= kCompletedBeforeHints) {
            const WobbleCourse* next = i + 1 < courseCount ? courses[i + 1].Get() : nullptr;
            if (nextLocked && !course->locked && next && FollowsLevelRule(*next)) {
                sheet->Add(String::Wrap("Complete ") + String::FromDecimal(holesLeft - kHolesLeftToOpen) +
                               " more to unlock ",
                           next->GetName());
            } else if (holesLeft > 0 && course->starsTotal > 0) {
                sheet->Add(String::Wrap("Complete ") + String::FromDecimal(holesLeft) + " more to ",
                           String::Wrap("unlock stars"));
            }
        }
        starsBefore = WobbleData::SaturatedSum(starsBefore, course->starsFound);
    }
    progressDirty = 0;
}

void Tumblequince::FinishHole(int32_t completed) {
    results.Clear();
    if (!hole || !holeRecord) {
        return;
    }
    const bool launched = tee && tee->State() == Tee::kEmpty;
    if (run.shot <= 1 && !launched) {
        return;
    }
    // Once recorded, the play is only ended again by the way out of its
    // pop-up: a star collected since is all it can still add.
    const bool firstEnd = !run.recorded;
    if (firstEnd) {
        run.Finish(completed != 0);
    }
    if (playMode == kPlayTest) {
        // A play test is the course maker's, not a play of the player's: no
        // star, count, time, score or completion goes into any record, and
        // nothing is saved. The sheet shows how the test went.
        if (completed) {
            results.Add(String::Wrap("Time: "), ResultSheet::TimeText(run.holeTimer));
            if (run.shot > 1) {
                results.Add(String::Wrap("Number of attempts: "), String::FromDecimal(run.shot));
            }
        }
        return;
    }
    // The record's own count may be stale (it is recomputed with the
    // progress); its token bits say what this play adds.
    const int32_t starsBefore = holeRecord->tokens.Count();
    if (const Hole* played = ObjectCast<Hole>(hole.Get())) {
        played->RecordTokens(*holeRecord);
    }
    const int32_t starsAfter = holeRecord->starsFound;
    if (firstEnd) {
        // A shot loaded into the tee again after a miss was never taken.
        const int32_t shotsTaken = launched ? run.shot : run.shot - 1;
        holeRecord->AddResult(shotsTaken, run.holeTimer, run.score, completed != 0);
        run.recorded = true;
    } else if (starsAfter == starsBefore) {
        return;
    }
    if (course) {
        course->UpdateTotals();
    }
    progressDirty = 1;

    if (starsAfter != starsBefore) {
        UpdateProgress(&results);
        results.Add(String::Wrap("You've found "), String::FromDecimal(totals.starsFound) + " of " +
                                                       String::FromDecimal(totals.starsTotal) + " stars!");
        // The next goal: whatever needs the fewest stars beyond those found,
        // each course before its holes.
        const WobbleData* goal = nullptr;
        int32_t fewest = 0;
        auto consider = [&](const WobbleData& record) {
            const int32_t needed = record.StarsToUnlock();
            if (needed > totals.starsFound && (!goal || needed < fewest)) {
                goal = &record;
                fewest = needed;
            }
        };
        for (const Ref<WobbleCourse>& listed : courses) {
            if (!listed) {
                continue;
            }
            consider(*listed);
            for (int32_t h = 0; h < listed->holes.Count(); ++h) {
                consider(*listed->holes[h]);
            }
        }
        if (goal) {
            results.Add(String::Wrap("Find ") + String::FromDecimal(fewest - totals.starsFound) +
                            " more stars to unlock ",
                        goal->GetName());
        }
        if (run.shot > 1) {
            results.Add(String::Wrap("Number of attempts: "), String::FromDecimal(run.shot));
        }
    } else if (completed) {
        UpdateProgress(&results);
        // A distance hole is scored by the flight, written as its best
        // score is on the hole's opening.
        if (holeRecord->type == HoleType::kDistance) {
            results.Add(String::Wrap("Distance: "), String::FromReal(run.score, 2) + "m");
        }
        results.Add(String::Wrap("Time: "), ResultSheet::TimeText(run.holeTimer));
        if (run.shot > 1) {
            results.Add(String::Wrap("Number of attempts: "), String::FromDecimal(run.shot));
        }
        results.AddStats(*holeRecord);
    } else {
        return;
    }
    // A play that ends in the result pop-up is kept at once, not only at
    // shut-down: a program killed later loses nothing it recorded. The
    // progress is up to date with the sheet's lines by now.
    SaveState();
}

void Tumblequince::ResetResults() {
    results.Clear();
    if (course) {
        results.AddStats(*course);
    }
}

void Tumblequince::ClearStars() {
    for (const Ref<WobbleCourse>& listed : courses) {
        if (!listed) {
            continue;
        }
        listed->starsFound = 0;
        for (int32_t h = 0; h < listed->holes.Count(); ++h) {
            listed->holes[h]->starsFound = 0;
            listed->holes[h]->tokens.ClearAll();
        }
    }
    totals.starsFound = 0;
    progressDirty = 1;
}
