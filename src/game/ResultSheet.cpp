/*
 * Builds the pop-up's label and value lines in a map read by position, where of two lines put at
 * the front the later stands above the earlier, so the order of calls decides the order shown.
 */
#include "game/ResultSheet.h"

#include "game/WobbleData.h"

void ResultSheet::Clear() {
    lines.Clear();
    celebrate = 0;
    courseUnlocked = 0;
}

void ResultSheet::Add(const String& label, const String& value) {
    lines.Add(label, value);
}

void ResultSheet::AddAtFront(const String& label, const String& value) {
    Map<String, String> reordered;
    reordered.Add(label, value);
    for (int32_t i = 0; i < lines.Count(); ++i) {
        reordered.Add(lines[i].key, lines[i].value);
    }
    lines = reordered;
}

void ResultSheet::AddCourseUnlocked(const WobbleData& course) {
    AddAtFront(String::Wrap("You've unlocked "), course.name + "!");
    courseUnlocked = 1;
}

void ResultSheet::AddHoleUnlocked(const WobbleData& hole) {
    Add(String::Wrap("You've unlocked "), hole.name + "!");
}

void ResultSheet::AddCourseComplete(const WobbleData& course) {
    celebrate = 1;
    if (course.starsTotal != 0) {
        // Goes in before the title, which then pushes it down to second place.
        AddAtFront(String(), String::Wrap("Stars Unlocked!"));
    }
    AddAtFront(String(), String::Wrap("Course Complete!"));
}

void ResultSheet::AddStats(const WobbleData& record) {
    if (record.playCount <= 1) {
        return;
    }
    Add(String::Wrap("Completed "), String::FromDecimal(record.completeCount) + " of " +
                                        String::FromDecimal(record.playCount) + " times");
    Add(String::Wrap("Total time: "), TimeText(record.totalTime));
}

String ResultSheet::TimeText(int32_t milliseconds) {
    const float seconds = static_cast<float>(milliseconds) * 0.001f;
    // 12345 ms is 12.345 s and takes this branch; 75000 ms is 75 s and goes on to FromTime as
    // milliseconds again.
    if (seconds < 59.99f) {
        return String::FromReal(seconds, 2) + " seconds";
    }
    // Single precision may round the longest times past the counter's range.
    const float whole = seconds * 1000.0f;
    // 2147483520 is the largest single-precision value below 2^31. From there on the cast is
    // skipped, because converting a float outside the int32_t range is undefined.
    return String::FromTime(whole < 2147483520.0f ? static_cast<int32_t>(whole) : 2147483647);
}
