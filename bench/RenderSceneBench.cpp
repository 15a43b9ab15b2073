// One frame of the scene pass: 10,000 opaque items over 50 shaders and 200
// transparent ones, submitted and flushed, with shaders that draw nothing.
// Its peer queues the same items in a std::vector, sorts it by shader and
// depth with std::sort and walks it, a draw per shader run and per
// transparent item. Both count the heap allocations of a frame after the
// first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "AllocationCount.h"
#include "render/Material.h"
#include "render/RenderScene.h"
#include "scene/Shape.h"

namespace {

// Both benchmarks build the same Frame, run one pass of submitAndFlush outside the timing, then
// time further passes and report through CountAllocations. BM_SceneFrame hands each item to
// RenderScene and lets Flush do the ordering and drawing. The peer fills its own Entry vectors and
// calls the shaders' Draw directly, using its RenderScene only as an argument to those calls and
// for DepthOf. The random seed is fixed, so both see identical matrices.
constexpr int kOpaque = 10000;
constexpr int kShaders = 50;
constexpr int kTransparent = 200;

class Plain : public Shape {
public:
    Plain() : Shape(0) { flags = 0x2; }
    void Render(DrawRecord&) override {}
};

struct Frame {
    Frame() {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
        for (int i = 0; i < kShaders; ++i) {
            opaque.push_back(new Material());
        }
        glass = new Material();
        glass->renderFlags = Shader::kTransparent;
        matrices.resize(kOpaque + kTransparent, IdentityMatrix);
        for (Matrix& m : matrices) {
            m.m[12] = spread(random);
            m.m[13] = spread(random);
            m.m[14] = spread(random);
        }
    }
    // Since 7 and 50 share no factor, neighbouring items never have the same shader (items 0, 1, 2
    // take 0, 7, 14; item 8 takes 56 % 50 = 6) and each opaque shader gets 200 items. Indices from
    // 10,000 up take the glass.
    Material* ShaderOf(int i) const { return i < kOpaque ? opaque[(i * 7) % kShaders].Get() : glass.Get(); }

    Plain shape;
    std::vector<Ref<Material>> opaque;
    Ref<Material> glass;
    std::vector<Matrix> matrices;
};

void CountAllocations(benchmark::State& state, int64_t before) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_SceneFrame(benchmark::State& state) {
    Frame frame;
    RenderScene pass;
    auto submitAndFlush = [&] {
        for (int i = 0; i < kOpaque + kTransparent; ++i) {
            pass.Submit(&frame.shape, frame.ShaderOf(i), frame.matrices[static_cast<size_t>(i)], 0);
        }
        pass.Flush();
    };
    // This pass lets storage grow before the count is taken, so first-use allocations stay out of
    // the average.
    submitAndFlush();
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        submitAndFlush();
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * (kOpaque + kTransparent));
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

struct Entry {
    RenderItem item;
    Shader* shader;
    float depth;
};

void BM_SceneFrameSortedVector(benchmark::State& state) {
    Frame frame;
    RenderScene pass;
    std::vector<Entry> opaque;
    std::vector<Entry> sorted;
    auto submitAndFlush = [&] {
        // Clearing keeps the vectors' capacity, so later frames refill them without allocating.
        opaque.clear();
        sorted.clear();
        for (int i = 0; i < kOpaque + kTransparent; ++i) {
            Material* shader = frame.ShaderOf(i);
            const Matrix& world = frame.matrices[static_cast<size_t>(i)];
            const uint32_t components = frame.shape.VertexFormat() & shader->VertexFormat(Shader::kAllButPositions);
            // The item holds the matrix's address, so the frame's matrices must not be resized
            // before the draws.
            const Entry entry{{&world, nullptr, 0, components, &frame.shape}, shader, RenderScene::DepthOf(world)};
            (shader->IsTransparent() ? sorted : opaque).push_back(entry);
        }
        std::sort(opaque.begin(), opaque.end(), [](const Entry& a, const Entry& b) {
            // Comparing addresses gives no meaningful shader order, but it makes equal shaders
            // adjacent, which the run search below relies on.
            return a.shader < b.shader || (a.shader == b.shader && a.depth < b.depth);
        });
        // Transparent items go by descending depth alone, whatever their shader.
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
        for (size_t i = 0; i < opaque.size();) {
            size_t end = i + 1;
            // With 200 items a shader, the first run ends at 200 and the next search starts there.
            while (end < opaque.size() && opaque[end].shader == opaque[i].shader) {
                ++end;
            }
            opaque[i].shader->Draw(pass, &opaque[i].item, static_cast<int32_t>(end - i), nullptr);
            i = end;
        }
        // The first transparent draw has no predecessor and passes null; later ones pass the
        // shader just drawn.
        Shader* previous = nullptr;
        for (Entry& entry : sorted) {
            entry.shader->Draw(pass, &entry.item, 1, previous);
            previous = entry.shader;
        }
    };
    submitAndFlush();
    const int64_t before = AllocationCount();
    for (auto _ : state) {
        submitAndFlush();
    }
    CountAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * (kOpaque + kTransparent));
}
BENCHMARK(BM_SceneFrameSortedVector)->Unit(benchmark::kMicrosecond);

}  // namespace
