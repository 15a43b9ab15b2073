// The outline of a closed mesh of 2,000 triangles (a sphere of 40 segments
// and 26 stacks) seen from outside: SilouetteLineBuilder, which cancels
// shared edges by searching its fixed edge table backwards, against the same
// facing test with the edges cancelled in a std::unordered_map keyed by the
// edge. Both write the outline's vertices. Argument 0 keeps the triangles in
// the order the sphere is built (rings in turn, as meshes come from files);
// 1 shuffles them, so the table holds more open edges at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/Matrix.h"
#include "render/SilouetteBuilders.h"

namespace {

constexpr int kSegments = 40;
constexpr int kStacks = 26;

struct Sphere {
    std::vector<float> positions;
    std::vector<uint16_t> indices;

    explicit Sphere(bool shuffled) {
        const float pi = 3.14159265f;
        Add(0.0f, 1.0f, 0.0f);
        for (int ring = 1; ring < kStacks; ++ring) {
            const float polar = pi * static_cast<float>(ring) / kStacks;
            for (int s = 0; s < kSegments; ++s) {
                const float azimuth = 2.0f * pi * static_cast<float>(s) / kSegments;
                Add(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
            }
        }
        Add(0.0f, -1.0f, 0.0f);
        const int south = static_cast<int>(positions.size() / 3) - 1;
        auto ringVertex = [](int ring, int s) { return 1 + (ring - 1) * kSegments + (s % kSegments); };
        for (int s = 0; s < kSegments; ++s) {
            Triangle(0, ringVertex(1, s + 1), ringVertex(1, s));
        }
        for (int ring = 1; ring < kStacks - 1; ++ring) {
            for (int s = 0; s < kSegments; ++s) {
                const int a = ringVertex(ring, s), b = ringVertex(ring, s + 1);
                const int c = ringVertex(ring + 1, s), d = ringVertex(ring + 1, s + 1);
                Triangle(a, b, d);
                Triangle(a, d, c);
            }
        }
        for (int s = 0; s < kSegments; ++s) {
            Triangle(south, ringVertex(kStacks - 1, s), ringVertex(kStacks - 1, s + 1));
        }
        if (shuffled) {
            std::vector<std::array<uint16_t, 3>> triangles(indices.size() / 3);
            std::memcpy(triangles.data(), indices.data(), indices.size() * sizeof(uint16_t));
            std::shuffle(triangles.begin(), triangles.end(), std::mt19937(7));
            std::memcpy(indices.data(), triangles.data(), indices.size() * sizeof(uint16_t));
        }
    }
    void Add(float x, float y, float z) { positions.insert(positions.end(), {x, y, z}); }
    // Wound so that the counter-clockwise normal points outwards.
    void Triangle(int a, int b, int c) {
        const Vector pa = At(a), pb = At(b), pc = At(c);
        Vector n;
        (pb - pa).Cross(pc - pb, n);
        if (n.Dot(pa + pb + pc) < 0.0f) {
            std::swap(b, c);
        }
        indices.insert(indices.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)});
    }
    Vector At(int i) const { return {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]}; }
    int Triangles() const { return static_cast<int>(indices.size() / 3); }
};

const Vector kEye = {0.3f, 0.5f, 10.0f};

void BM_SilouetteLineBuilder(benchmark::State& state) {
    const Sphere sphere(state.range(0) != 0);
    SilouetteLineBuilder builder(kEye);
    for (auto _ : state) {
        builder.VisitTriangles(reinterpret_cast<const uint8_t*>(sphere.positions.data()), 3 * sizeof(float),
                               sphere.indices.data(), sphere.Triangles(), IdentityMatrix);
        benchmark::DoNotOptimize(SilouetteStore::Shared().vertexCount);
    }
    state.counters["outline_vertices"] = SilouetteStore::Shared().vertexCount;
}

// The same outline with the open edges in a hash map; its buckets are kept
// from run to run, as the builder keeps its store.
void BM_SilouetteUnorderedMap(benchmark::State& state) {
    const Sphere sphere(state.range(0) != 0);
    std::unordered_map<uint32_t, bool> open;
    std::vector<Vector> outline;
    outline.reserve(SilouetteStore::kMaxVertices);
    for (auto _ : state) {
        open.clear();
        outline.clear();
        Vector direction;
        IdentityMatrix.RotateTransposed(IdentityMatrix.Row(3) - kEye, direction);
        for (int t = 0; t < sphere.Triangles(); ++t) {
            const uint16_t* triangle = &sphere.indices[3 * t];
            const Vector p0 = sphere.At(triangle[0]), p1 = sphere.At(triangle[1]), p2 = sphere.At(triangle[2]);
            Vector n;
            (p2 - p1).Cross(p1 - p0, n);
            if (!(n.Dot(direction) > 0.0f)) {
                continue;
            }
            for (int e = 0; e < 3; ++e) {
                const uint32_t a = triangle[e], b = triangle[(e + 1) % 3];
                const auto reversed = open.find(b << 16 | a);
                if (reversed != open.end()) {
                    open.erase(reversed);
                } else {
                    open.emplace(a << 16 | b, true);
                }
            }
        }
        for (const auto& edge : open) {
            outline.push_back(sphere.At(static_cast<int>(edge.first >> 16)));
            outline.push_back(sphere.At(static_cast<int>(edge.first & 0xFFFF)));
        }
        benchmark::DoNotOptimize(outline.data());
    }
    state.counters["outline_vertices"] = static_cast<double>(outline.size());
}

}  // namespace

BENCHMARK(BM_SilouetteLineBuilder)->Arg(0)->Arg(1);
BENCHMARK(BM_SilouetteUnorderedMap)->Arg(0)->Arg(1);
