// Frames of a steady scene: 100 nodes moving every frame in four rooms of
// 50, 250 or 500 kids each. The container keeps its bounds by record; its
// peer is the same container walking every kid on every change, as it did
// before. Each frame also counts the heap allocations made in it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "AllocationCount.h"
#include "scene/ListContainer.h"

namespace {

// A part with a fixed radius, so every kid has a sphere.
class Pebble : public Component {
public:
    Pebble() { flags = ComponentFlag::kVisible; }
    void ComputeVolume() override { radius = 0.5f; }
};

// The container as it was: every change walks the kids.
class Walking : public ListContainer {
public:
    void UpdateVolume(Component*) override { ComputeVolume(); }
};

constexpr int kRooms = 4;
constexpr int kMovers = 100;

struct World {
    World(int kidsPerRoom, bool walking) {
        top = new Node();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-20.0f, 20.0f);
        for (int r = 0; r < kRooms; ++r) {
            ListContainer* room = walking ? new Walking() : new ListContainer();
            top->AddKid(room, ParentMode::kKeepLocal, nullptr, true);
            std::vector<Node*> kids;
            for (int i = 0; i < kidsPerRoom; ++i) {
                Node* kid = new Node();
                kid->AddComponent(new Pebble(), true);
                kid->local.SetRow(3, {place(random), place(random), place(random)});
                room->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
                kids.push_back(kid);
            }
            // Movers spread over the room, whichever kids they are.
            for (int m = 0; m < kMovers / kRooms; ++m) {
                movers.push_back(kids[(m * 7919) % kidsPerRoom]);
            }
        }
    }

    // Every mover steps one way on even frames and back on odd ones.
    void Frame() {
        const float step = (frame & 1) ? -0.05f : 0.05f;
        const float motion[6] = {step, 0.0f, step * 0.5f, 0.0f, 0.0f, 0.0f};
        for (Node* mover : movers) {
            mover->Move(motion, 0.0f, nullptr);
        }
        ++frame;
    }

    Ref<Node> top;
    std::vector<Node*> movers;
    int64_t frame = 0;
};

void Frames(benchmark::State& state, bool walking) {
    const int64_t start = AllocationCount();
    World world(static_cast<int>(state.range(0)), walking);
    // Building the rooms allocates: a count of 0 here would mean that
    // nothing is counted.
    state.counters["allocs_building"] = benchmark::Counter(static_cast<double>(AllocationCount() - start));
    // Warm-up: the first frames may grow what later frames reuse.
    for (int i = 0; i < 4; ++i) {
        world.Frame();
    }
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        world.Frame();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_MoveFrameRecorded(benchmark::State& state) {
    Frames(state, false);
}
BENCHMARK(BM_MoveFrameRecorded)->Arg(50)->Arg(250)->Arg(500);

void BM_MoveFrameWalking(benchmark::State& state) {
    Frames(state, true);
}
BENCHMARK(BM_MoveFrameWalking)->Arg(50)->Arg(250)->Arg(500);

}  // namespace
