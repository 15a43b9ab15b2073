// The hole snapshot against plain code: a hole of 500 free bodies (copies of
// one library block, as hole files place them) is captured; each iteration a
// shot moves, turns and speeds up every body, then the state before the shot
// is put back, either by the snapshot's restore or by writing the captured
// Position, Rotation, Velocity and Spin into the same nodes and bodies in
// code. Only the putting back is timed. The capture is timed on its own.
// Counters: allocations per restore (or per capture).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "AllocationCount.h"
#include "core/Ref.h"
#include "game/Hole.h"
#include "game/HoleSnapshot.h"
#include "geometry/Box.h"
#include "object/History.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBodies = 500;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

Ref<Node> Block(const char* name) {
    Ref<Node> node = new Node();
    node->SetName(String::Wrap(name));
    node->AddComponent(new Box(1.0f, 1.0f, 1.0f, false), true);
    L2dRigidBody* body = new L2dRigidBody();
    node->AddComponent(body, true);
    Property::ForObject(body).Resolve(String::Wrap("Mass")).SetReal(1.0f);
    return node;
}

// The hole, its bodies and what the code side keeps of them.
struct BodyHole {
    BodyHole() : item(Block("Block")), hole(new Hole()) {
        for (int i = 0; i < kBodies; ++i) {
            Ref<Node> node = Block("Block");
            node->SetHistory(new History(item, String::Wrap("Blocks")));
            node->PlaceLocal(nullptr, {static_cast<float>(i % 25) * 2.0f, static_cast<float>(i / 25) * 2.0f, 0.0f});
            node->SetParent(hole, ParentMode::kKeepLocal, nullptr);
            nodes.push_back(node);
        }
        snapshot.Collect(hole);
    }

    void Shoot(float step) {
        const Quaternion turn = {0.0f, 0.0f, std::sin(step), std::cos(step)};
        for (const Ref<Node>& node : nodes) {
            const Vector at = node->WorldPosition();
            node->PlaceLocal(&turn, {at.x + step, at.y - step, 0.0f});
            node->physics->velocity = {step, 2.0f * step, 0.0f};
            node->physics->spin = {0.0f, 0.0f, step};
        }
    }

    Ref<Node> item;
    Ref<Hole> hole;
    std::vector<Ref<Node>> nodes;
    HoleSnapshot snapshot{nullptr};
};

// What the code side captured of one body.
struct Kept {
    Vector position;
    Quaternion rotation;
    Vector velocity;
    Vector spin;
};

void HoleSnapshotRestore(benchmark::State& state) {
    BodyHole scene;
    scene.snapshot.Capture();
    int64_t allocations = 0;
    float step = 0.5f;
    for (auto _ : state) {
        scene.Shoot(step);
        step = -step;
        const int64_t before = AllocationCount();
        const Clock::time_point start = Clock::now();
        scene.snapshot.Restore();
        state.SetIterationTime(Seconds(start, Clock::now()));
        allocations += AllocationCount() - before;
    }
    state.counters["allocs_per_restore"] = static_cast<double>(allocations) / state.iterations();
}

void HoleWrittenInCode(benchmark::State& state) {
    BodyHole scene;
    std::vector<Kept> kept;
    for (const Ref<Node>& node : scene.nodes) {
        kept.push_back({node->WorldPosition(), node->WorldRotation(), node->physics->velocity, node->physics->spin});
    }
    int64_t allocations = 0;
    float step = 0.5f;
    for (auto _ : state) {
        scene.Shoot(step);
        step = -step;
        const int64_t before = AllocationCount();
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < kept.size(); ++i) {
            Node* node = scene.nodes[i];
            node->PlaceLocal(&kept[i].rotation, kept[i].position);
            node->physics->velocity = kept[i].velocity;
            node->physics->spin = kept[i].spin;
        }
        state.SetIterationTime(Seconds(start, Clock::now()));
        allocations += AllocationCount() - before;
    }
    state.counters["allocs_per_restore"] = static_cast<double>(allocations) / state.iterations();
}

void HoleSnapshotCapture(benchmark::State& state) {
    BodyHole scene;
    scene.snapshot.Capture();
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = AllocationCount();
        scene.snapshot.Capture();
        allocations += AllocationCount() - before;
    }
    state.counters["allocs_per_capture"] = static_cast<double>(allocations) / state.iterations();
    state.counters["bytes"] = scene.snapshot.bytes.Length();
}

}  // namespace

BENCHMARK(HoleSnapshotRestore)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HoleWrittenInCode)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(HoleSnapshotCapture)->Unit(benchmark::kMicrosecond);
