#pragma once

#include <cstdint>

#include "core/Map.h"
#include "core/String.h"

class WobbleData;

// The lines of the result pop-up, label and value in display order, and the
// two flags by which the interface picks the pop-up's presentation: a course
// just unlocked first, then a course just completed, else the plain one.
class ResultSheet {
public:
    // Every line gone, both flags clear.
    void Clear();
    // Appends a line.
    void Add(const String& label, const String& value);
    // Puts a line before the first.
    void AddAtFront(const String& label, const String& value);

    // "You've unlocked " with the course's name and "!" at the front; the
    // course-unlocked flag.
    void AddCourseUnlocked(const WobbleData& course);
    // "You've unlocked " with the hole's name and "!", appended.
    void AddHoleUnlocked(const WobbleData& hole);
    // Celebrates: "Course Complete!" at the front, and below it "Stars
    // Unlocked!" when the course has stars.
    void AddCourseComplete(const WobbleData& course);
    // Only for a record played more than once: how often it was completed
    // and the time spent on it.
    void AddStats(const WobbleData& record);

    // Milliseconds as the sheet shows them: seconds with two truncated
    // decimals and " seconds" below 59.99 s, else minutes and seconds.
    static String TimeText(int32_t milliseconds);

    Map<String, String> lines;
    int32_t celebrate = 0;
    int32_t courseUnlocked = 0;
};
