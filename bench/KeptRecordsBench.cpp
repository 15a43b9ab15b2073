// A start's read of the saved game when it keeps many hole records: the save
// holds one course of 10 listed holes and, after them, records of holes its
// course file no longer lists (each played, so each is kept), read into the
// game over the course list the scan made, as start-up reads it (the text
// in memory: the file's read from disk is left out), with the log line
// each kept record gets. Every saved record is looked up by its Map among
// the listed holes and the kept records, so the read grows in step with
// the records: 16,000 cost about 8 times 2,000, not 64 times.
// The peer is pugixml parsing the same text in place and filing every hole
// record's Map and PlayCount in a hash table, what any reader of the save
// must at least do. Beside them the same read of other saves: one of 400
// courses of 25 holes, and the save of 2,000 kept records plain, with a
// comment in every value and with every value in a CDATA section.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

#include "ObjectFiles.h"
#include "SmokeRun.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "persist/XMLObjectStream.h"

namespace {

constexpr int32_t kListed = 10;

// How the values of the hole records stand in a save: what comes before
// each value's text and after it inside its element.
struct ValueForm {
    const char* before;
    const char* after;
};
constexpr ValueForm kPlainValues{"", ""};
// As a hand edit leaves them, each led by a comment.
constexpr ValueForm kCommentedValues{"<!-- c -->", ""};
// Each in a CDATA section, a number as much as a text.
constexpr ValueForm kSectionValues{"<![CDATA[", "]]>"};

// One hole record as the game writes it into the save, its values in the
// form given.
std::string HoleRecord(const std::string& map, int32_t id, int32_t plays, const ValueForm& form) {
    const auto value = [&form](const std::string& name, const std::string& text) {
        return "\t\t\t\t\t<" + name + ">" + form.before + text + form.after + "</" + name + ">\n";
    };
    return "\t\t\t\t<HoleInfo id=\"" + std::to_string(id) + "\">\n" + value("PlayCount", std::to_string(plays)) +
           value("CompleteCount", "1") + value("TotalTime", "4000") + value("Map", map) + value("Score", "3,9,6") +
           "\t\t\t\t</HoleInfo>\n";
}

// The courses of the saves: "First Flight" (FirstFlight.cog) listing the
// holes Hole0, Hole1 ..., then "Course 1" (Course1.cog) listing Course1Hole0
// and on, and so on.
std::string CourseName(int32_t course) {
    return course == 0 ? "First Flight" : "Course " + std::to_string(course);
}

std::string HoleMap(int32_t course, int32_t hole) {
    return (course == 0 ? "Hole" : "Course" + std::to_string(course) + "Hole") + std::to_string(hole);
}

// The save as the game writes it: every course's listed holes, played, and
// after the first course's the records of holes no course file lists.
std::string SaveText(int32_t kept, int32_t courses = 1, int32_t listed = kListed,
                     const ValueForm& form = kPlainValues) {
    std::string text = "<Tumblequince id=\"0\">\n\t<Courses length=\"" + std::to_string(courses) + "\">\n";
    int32_t id = 1;
    for (int32_t c = 0; c < courses; ++c) {
        const int32_t holes = listed + (c == 0 ? kept : 0);
        text += "\t\t<Course id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>" + CourseName(c) +
                "</Name>\n\t\t\t<Holes length=\"" + std::to_string(holes) + "\">\n";
        for (int32_t h = 0; h < listed; ++h) {
            text += HoleRecord(HoleMap(c, h), id++, 3, form);
        }
        for (int32_t k = 0; c == 0 && k < kept; ++k) {
            text += HoleRecord("Gone" + std::to_string(k), id++, 2, form);
        }
        text += "\t\t\t</Holes>\n\t\t</Course>\n";
    }
    return text + "\t</Courses>\n\t<Controls>Zoomy</Controls>\n\t<Volume>0.75</Volume>\n</Tumblequince>\n";
}

// The game with the course list the scan makes of the course files.
class ScannedGame {
public:
    explicit ScannedGame(int32_t courses = 1, int32_t listed = kListed)
        : game(static_cast<Tumblequince*>(Tumblequince::Create())) {
        for (int32_t c = 0; c < courses; ++c) {
            const Ref<WobbleCourse> course = new WobbleCourse();
            for (int32_t h = 0; h < listed; ++h) {
                HoleInfo* hole = new HoleInfo();
                hole->map = String::Copy(HoleMap(c, h).c_str());
                hole->DefaultName();
                course->holes.Append(hole);
            }
            const std::string fileName = c == 0 ? std::string("FirstFlight") : "Course" + std::to_string(c);
            course->SetFileName(String::Copy(fileName.c_str()));
            game->courses.Append(course);
        }
    }

    // The kept records of the run before go, as a new start has none.
    void Forget() { game->courses[0]->unmatchedHoles.Clear(); }
    const WobbleCourse& Course(int32_t i) const { return *game->courses[i]; }

    Ref<Tumblequince> game;
};

// The reads of the passes: the set-up of each (the text copied into a
// buffer, the stream opened) is not timed.
void TimedReads(benchmark::State& state, ScannedGame& scanned, const std::string& text) {
    for (auto _ : state) {
        state.PauseTiming();
        scanned.Forget();
        const Ref<ByteBuffer> buffer = FileInBuffer(text);
        const Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer.Get(), ObjectStream::kRead);
        state.ResumeTiming();
        stream->ReadInto(scanned.game.Get());
    }
}

void SavedGameRead_Engine(benchmark::State& state) {
    const int32_t kept = static_cast<int32_t>(SmokeCap(state.range(0), 200));
    const std::string text = SaveText(kept);
    ScannedGame scanned;
    TimedReads(state, scanned, text);
    if (scanned.Course(0).unmatchedHoles.Count() != kept) {
        state.SkipWithError("the kept records were not all kept");
    }
    state.counters["kept"] = kept;
}
BENCHMARK(SavedGameRead_Engine)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A save of many courses, every hole played, whose records all merge into
// the courses the scan listed.
void SavedGameRead_Courses(benchmark::State& state) {
    const int32_t courses = static_cast<int32_t>(SmokeCap(state.range(0), 8));
    const int32_t listed = static_cast<int32_t>(state.range(1));
    const std::string text = SaveText(0, courses, listed);
    ScannedGame scanned(courses, listed);
    TimedReads(state, scanned, text);
    if (scanned.Course(courses - 1).holes[listed - 1]->playCount != 3) {
        state.SkipWithError("the last course's records took no progress");
    }
    state.counters["records"] = courses * listed;
}
BENCHMARK(SavedGameRead_Courses)->Args({400, 25})->Unit(benchmark::kMillisecond);

// The save of 2,000 kept records with its values in the form given.
void ReadKeptRecords(benchmark::State& state, const ValueForm& form) {
    const int32_t kept = static_cast<int32_t>(SmokeCap(2000, 200));
    const std::string text = SaveText(kept, 1, kListed, form);
    ScannedGame scanned;
    TimedReads(state, scanned, text);
    const WobbleCourse& course = scanned.Course(0);
    if (course.unmatchedHoles.Count() != kept || course.holes[kListed - 1]->playCount != 3) {
        state.SkipWithError("the records were not all read");
    }
    state.counters["kept"] = kept;
}

// The save of 2,000 kept records, plain (0) and with a comment leading every
// value of its records (1, a hand edit's), which the read leaves out, each
// with a logged line: the two in the same run tell what the comments cost.
void SavedGameRead_Comments(benchmark::State& state) {
    ReadKeptRecords(state, state.range(0) ? kCommentedValues : kPlainValues);
}
BENCHMARK(SavedGameRead_Comments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same save with every value of its records in a CDATA section, which
// the read takes as the text it holds, with no line: beside the plain save
// it tells what the sections cost.
void SavedGameRead_Sections(benchmark::State& state) {
    ReadKeptRecords(state, kSectionValues);
}
BENCHMARK(SavedGameRead_Sections)->Unit(benchmark::kMillisecond);

void SavedGameRead_Pugixml(benchmark::State& state) {
    const int32_t kept = static_cast<int32_t>(SmokeCap(state.range(0), 200));
    const std::string text = SaveText(kept);
    for (auto _ : state) {
        state.PauseTiming();
        const Ref<ByteBuffer> buffer = FileInBuffer(text);
        state.ResumeTiming();
        pugi::xml_document document;
        document.load_buffer_inplace(buffer->Data(), text.size());
        std::unordered_map<std::string, int32_t> plays;
        const pugi::xml_node holes = document.child("Tumblequince").child("Courses").child("Course").child("Holes");
        for (pugi::xml_node hole = holes.first_child(); hole; hole = hole.next_sibling()) {
            plays[hole.child_value("Map")] = std::atoi(hole.child_value("PlayCount"));
        }
        benchmark::DoNotOptimize(plays.size());
    }
    state.counters["kept"] = kept;
}
BENCHMARK(SavedGameRead_Pugixml)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
