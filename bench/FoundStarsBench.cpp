// The found stars' ties of a stunt editor's Save that leaves the stars as
// they were: the record's found marks tied to the hole's stars as the editor
// opens the hole, then made those of the stars as the hole is written, at
// 200 and 2,000 stars, every other one found. Each star is found among the
// others by its address, so the ties grow in step with the stars: 2,000 cost
// about 10 times 200, not 100 times. No library does this: the peer is the
// same work at the other size, in the same run. The "per_star" counter is
// the time per star: flat across the sizes when every step is linear.
#include <benchmark/benchmark.h>

#include "SmokeRun.h"
#include "core/Ref.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/editor/FoundStars.h"
#include "game/objects/Token.h"
#include "object/ClassOrder.h"

namespace {

// The hole of the stars and its record, every other star found.
struct StarredHole {
    explicit StarredHole(int32_t stars) : hole(new Hole()), record(new HoleInfo()) {
        for (int32_t i = 0; i < stars; ++i) {
            const Ref<Token> star = new Token();
            star->PlaceLocal(nullptr, {static_cast<float>(i % 50), static_cast<float>(i / 50), 0.0f});
            hole->AddKid(star.Get(), ParentMode::kKeepLocal, nullptr, true);
        }
        record->tokens.SetSize(stars);
        record->tokens.ClearAll();
        for (int32_t i = 0; i < stars; i += 2) {
            record->tokens.Set(i);
        }
    }

    Ref<Hole> hole;
    Ref<HoleInfo> record;
};

void FoundStarsTie(benchmark::State& state) {
    ClassOrder::Ensure();
    const int32_t stars = static_cast<int32_t>(SmokeCap(state.range(0), 20));
    StarredHole made(stars);
    FoundStars ties;
    for (auto _ : state) {
        ties.Tie(*made.hole, *made.record);
        benchmark::DoNotOptimize(ties.Record(*made.hole, *made.record));
    }
    if (made.record->tokens.Count() != (stars + 1) / 2) {
        state.SkipWithError("the found marks moved");
    }
    state.counters["per_star"] = benchmark::Counter(
        static_cast<double>(stars), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FoundStarsTie)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
