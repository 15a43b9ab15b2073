#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "TumblequinceTesting.h"
#include "core/BitField.h"
#include "game/HoleInfo.h"
#include "game/ResultSheet.h"
#include "game/WobbleCourse.h"

// A hole record of the name: its found-star bits as '1' and '0' characters,
// how often it was completed and how many shots it took (-1: never played).
inline HoleInfo* HoleRecord(const char* name, const std::string& bits = "", int32_t completed = 0,
                            int32_t plays = WobbleData::kNeverPlayed) {
    HoleInfo* hole = new HoleInfo();
    hole->name = String::Copy(name);
    hole->map = String::Copy(name);
    hole->tokens.SetSize(static_cast<int32_t>(bits.size()));
    hole->tokens.ClearAll();
    for (size_t i = 0; i < bits.size(); ++i) {
        hole->tokens.Put(static_cast<int32_t>(i), bits[i] == '1');
    }
    hole->completeCount = completed;
    hole->playCount = completed > 0 && plays == WobbleData::kNeverPlayed ? completed : plays;
    return hole;
}

// A course of the name and Level holding the hole records.
inline Ref<WobbleCourse> CourseOf(const char* name, int32_t level, std::initializer_list<HoleInfo*> holes) {
    Ref<WobbleCourse> course = new WobbleCourse();
    course->name = String::Copy(name);
    course->level = level;
    for (HoleInfo* hole : holes) {
        course->holes.Append(hole);
    }
    return course;
}

// count plain hole records of the prefix, the first completed ones done.
inline Ref<WobbleCourse> CourseOfHoles(const char* name, int32_t level, int32_t count, int32_t completed) {
    Ref<WobbleCourse> course = CourseOf(name, level, {});
    for (int32_t i = 0; i < count; ++i) {
        course->holes.Append(HoleRecord((std::string(name) + std::to_string(i)).c_str(), "", i < completed ? 1 : 0));
    }
    return course;
}

// A bit field as a row of 0s and 1s, first bit first.
inline std::string Bits(const BitField& bits) {
    std::string text;
    for (int32_t i = 0; i < bits.Size(); ++i) {
        text += bits.Get(i) ? '1' : '0';
    }
    return text;
}

using Lines = std::vector<std::pair<std::string, std::string>>;

inline Lines SheetLines(const ResultSheet& sheet) {
    Lines lines;
    for (int32_t i = 0; i < sheet.lines.Count(); ++i) {
        lines.emplace_back(Text(sheet.lines[i].key), Text(sheet.lines[i].value));
    }
    return lines;
}

// The game's test fixture with a course list.
class ProgressTest : public TumblequinceTest {
protected:
    void SetCourses(std::initializer_list<Ref<WobbleCourse>> list) {
        game->courses.SetCount(0);
        for (const Ref<WobbleCourse>& course : list) {
            game->courses.Append(course);
        }
        game->progressDirty = 1;
    }

    // Marks the progress dirty and recomputes it, into the sheet when given.
    void Recompute(ResultSheet* sheet = nullptr) {
        game->progressDirty = 1;
        game->UpdateProgress(sheet);
    }

    // The Locked flags of the course's holes, as '1' and '0'.
    static std::string HoleLocks(const WobbleCourse& course) {
        std::string locks;
        for (int32_t i = 0; i < course.holes.Count(); ++i) {
            locks += course.holes[i]->locked ? '1' : '0';
        }
        return locks;
    }
};
