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
// must at least do.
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

std::string HoleRecord(const std::string& map, int32_t id, int32_t plays) {
    return "\t\t\t\t<HoleInfo id=\"" + std::to_string(id) + "\">\n\t\t\t\t\t<PlayCount>" + std::to_string(plays) +
           "</PlayCount>\n\t\t\t\t\t<CompleteCount>1</CompleteCount>\n\t\t\t\t\t<TotalTime>4000</TotalTime>\n"
           "\t\t\t\t\t<Map>" +
           map + "</Map>\n\t\t\t\t\t<Score>3,9,6</Score>\n\t\t\t\t</HoleInfo>\n";
}

// The save as the game writes it: the listed holes' records, then the kept.
std::string SaveText(int32_t kept) {
    std::string text = "<Tumblequince id=\"0\">\n\t<Courses length=\"1\">\n\t\t<Course id=\"1\">\n"
                       "\t\t\t<Name>First Flight</Name>\n\t\t\t<Holes length=\"" +
                       std::to_string(kListed + kept) + "\">\n";
    int32_t id = 2;
    for (int32_t i = 0; i < kListed; ++i) {
        text += HoleRecord("Hole" + std::to_string(i), id++, 3);
    }
    for (int32_t i = 0; i < kept; ++i) {
        text += HoleRecord("Gone" + std::to_string(i), id++, 2);
    }
    return text + "\t\t\t</Holes>\n\t\t</Course>\n\t</Courses>\n\t<Controls>Zoomy</Controls>\n"
                  "\t<Volume>0.75</Volume>\n</Tumblequince>\n";
}

// The game with the course list the scan makes of the one course file.
class ScannedGame {
public:
    ScannedGame() : game(static_cast<Tumblequince*>(Tumblequince::Create())), course(new WobbleCourse()) {
        for (int32_t i = 0; i < kListed; ++i) {
            HoleInfo* hole = new HoleInfo();
            hole->map = String::Copy(("Hole" + std::to_string(i)).c_str());
            hole->DefaultName();
            course->holes.Append(hole);
        }
        course->SetFileName(String::Wrap("FirstFlight"));
        game->courses.Append(course);
    }

    // The kept records of the run before go, as a new start has none.
    void Forget() { course->unmatchedHoles.Clear(); }

    Ref<Tumblequince> game;
    Ref<WobbleCourse> course;
};

void SavedGameRead_Engine(benchmark::State& state) {
    const int32_t kept = static_cast<int32_t>(SmokeCap(state.range(0), 200));
    const std::string text = SaveText(kept);
    ScannedGame scanned;
    for (auto _ : state) {
        state.PauseTiming();
        scanned.Forget();
        const Ref<ByteBuffer> buffer = FileInBuffer(text);
        const Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer.Get(), ObjectStream::kRead);
        state.ResumeTiming();
        stream->ReadInto(scanned.game.Get());
    }
    if (scanned.course->unmatchedHoles.Count() != kept) {
        state.SkipWithError("the kept records were not all kept");
    }
    state.counters["kept"] = kept;
}
BENCHMARK(SavedGameRead_Engine)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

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
