// A start's read of the saved game as KeptRecordsBench reads it (the text in
// memory, read into the game over the course list the scan made), for two
// other saves: one of 400 courses of 25 holes each, every hole played, whose
// records all merge into the courses the scan listed; and the save of one
// course of 10 listed holes and 2,000 kept records, plain and with a comment
// leading every value of every hole record (a hand edit's), which the read
// leaves out, each with a logged line: the two in the same run tell what
// the comments cost.
#include <benchmark/benchmark.h>

#include <string>

#include "ObjectFiles.h"
#include "SmokeRun.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/WobbleCourse.h"
#include "persist/XMLObjectStream.h"

namespace {

// One hole record as the game writes it into the save, each value led by
// the comment (none when empty).
std::string HoleRecord(const std::string& map, int32_t id, int32_t plays, const std::string& comment) {
    const auto value = [&comment](const std::string& name, const std::string& text) {
        return "\t\t\t\t\t<" + name + ">" + comment + text + "</" + name + ">\n";
    };
    return "\t\t\t\t<HoleInfo id=\"" + std::to_string(id) + "\">\n" + value("PlayCount", std::to_string(plays)) +
           value("CompleteCount", "1") + value("TotalTime", "4000") + value("Map", map) + value("Score", "3,9,6") +
           "\t\t\t\t</HoleInfo>\n";
}

std::string HoleMap(int32_t course, int32_t hole) {
    return "Course" + std::to_string(course) + "Hole" + std::to_string(hole);
}

// The save as the game writes it: every course's listed holes, played, and
// after the first course's the records of holes no course file lists.
std::string SaveText(int32_t courses, int32_t listed, int32_t kept, const std::string& comment) {
    std::string text = "<Tumblequince id=\"0\">\n\t<Courses length=\"" + std::to_string(courses) + "\">\n";
    int32_t id = 1;
    for (int32_t c = 0; c < courses; ++c) {
        const int32_t holes = listed + (c == 0 ? kept : 0);
        text += "\t\t<Course id=\"" + std::to_string(id++) + "\">\n\t\t\t<Name>Course " + std::to_string(c) +
                "</Name>\n\t\t\t<Holes length=\"" + std::to_string(holes) + "\">\n";
        for (int32_t h = 0; h < listed; ++h) {
            text += HoleRecord(HoleMap(c, h), id++, 3, comment);
        }
        for (int32_t k = 0; c == 0 && k < kept; ++k) {
            text += HoleRecord("Gone" + std::to_string(k), id++, 2, comment);
        }
        text += "\t\t\t</Holes>\n\t\t</Course>\n";
    }
    return text + "\t</Courses>\n\t<Controls>Zoomy</Controls>\n\t<Volume>0.75</Volume>\n</Tumblequince>\n";
}

// The game with the course list the scan makes of the course files
// Course0, Course1 ... (named "Course 0", "Course 1" ...), each listing its
// holes.
class ScannedGame {
public:
    ScannedGame(int32_t courses, int32_t listed) : game(static_cast<Tumblequince*>(Tumblequince::Create())) {
        for (int32_t c = 0; c < courses; ++c) {
            const Ref<WobbleCourse> course = new WobbleCourse();
            for (int32_t h = 0; h < listed; ++h) {
                HoleInfo* hole = new HoleInfo();
                hole->map = String::Copy(HoleMap(c, h).c_str());
                hole->DefaultName();
                course->holes.Append(hole);
            }
            course->SetFileName(String::Copy(("Course" + std::to_string(c)).c_str()));
            game->courses.Append(course);
        }
    }

    // The kept records of the run before go, as a new start has none.
    void Forget() { game->courses[0]->unmatchedHoles.Clear(); }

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

void SavedGameRead_Courses(benchmark::State& state) {
    const int32_t courses = static_cast<int32_t>(SmokeCap(state.range(0), 8));
    const int32_t listed = static_cast<int32_t>(state.range(1));
    const std::string text = SaveText(courses, listed, 0, "");
    ScannedGame scanned(courses, listed);
    TimedReads(state, scanned, text);
    const Ref<WobbleCourse>& last = scanned.game->courses[courses - 1];
    if (last->holes[listed - 1]->playCount != 3) {
        state.SkipWithError("the last course's records took no progress");
    }
    state.counters["records"] = courses * listed;
}
BENCHMARK(SavedGameRead_Courses)->Args({400, 25})->Unit(benchmark::kMillisecond);

// Arg 0: the plain save; 1: a comment leads every value of the records.
void SavedGameRead_Comments(benchmark::State& state) {
    constexpr int32_t kListed = 10;
    const int32_t kept = static_cast<int32_t>(SmokeCap(2000, 200));
    const std::string text = SaveText(1, kListed, kept, state.range(0) ? "<!-- c -->" : "");
    ScannedGame scanned(1, kListed);
    TimedReads(state, scanned, text);
    const WobbleCourse& course = *scanned.game->courses[0];
    if (course.unmatchedHoles.Count() != kept || course.holes[kListed - 1]->playCount != 3) {
        state.SkipWithError("the records were not all read");
    }
    state.counters["kept"] = kept;
}
BENCHMARK(SavedGameRead_Comments)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
