#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "animation/MeshAnimator.h"
#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "object/Clock.h"

namespace {

constexpr int32_t kVertices = 10000;
constexpr int32_t kStep = 16;
constexpr uint32_t kFormat = Format::kPosition | Format::kNormal;
// Floats of one vertex record: a position and a normal.
constexpr int32_t kFloats = 6;

// Key k of vertex v, float j.
float KeyValue(int32_t k, int32_t v, int32_t j) {
    return static_cast<float>(k) + 0.001f * static_cast<float>(v) + 0.1f * static_cast<float>(j);
}

// One tick of a mesh animator driving the positions and normals of ten
// thousand vertices through three looping keys.
void BM_MeshAnimatorTick(benchmark::State& state) {
    Ref<Mesh> mesh = new SingleIndexMesh();
    mesh->SetVertexFormat(kFormat, kVertices);
    Ref<MeshAnimator> animator = new MeshAnimator();
    MeshAnimation* animation = animator->FindOrAddAnimation(Signal("Idle"), 1, 1, -1, false);
    MeshAnimationCurve* curve = animation->GetMeshCurve(0);
    curve->format = kFormat;
    curve->vertexCount = kVertices;
    for (int32_t v = 0; v < kVertices; ++v) {
        curve->vertices.Append(v);
    }
    curve->Resize(3, kFloats * 4 * kVertices);
    for (int32_t k = 0; k < 3; ++k) {
        curve->SetDuration(k, 100);
        float* values = reinterpret_cast<float*>(curve->Key(k) + 4);
        for (int32_t v = 0; v < kVertices; ++v) {
            for (int32_t j = 0; j < kFloats; ++j) {
                values[v * kFloats + j] = KeyValue(k, v, j);
            }
        }
    }
    curve->loop = 3;
    mesh->AddComponent(animator.Get(), true);
    for (auto _ : state) {
        EngineClock()->Time += kStep;
        animator->ModifyMesh(mesh.Get());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_MeshAnimatorTick);

// The peer: the same key walk and blend of the same key arrays into an
// interleaved vertex array, through the same vertex list.
void BM_PlainVertexBlend(benchmark::State& state) {
    std::vector<float> keys(3 * kVertices * kFloats);
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t v = 0; v < kVertices; ++v) {
            for (int32_t j = 0; j < kFloats; ++j) {
                keys[(k * kVertices + v) * kFloats + j] = KeyValue(k, v, j);
            }
        }
    }
    std::vector<int32_t> indices(kVertices);
    for (int32_t v = 0; v < kVertices; ++v) {
        indices[v] = v;
    }
    std::vector<float> vertices(kVertices * kFloats, 0.0f);
    int32_t time = 0;
    for (auto _ : state) {
        time = (time + kStep) % 300;
        const int32_t from = time / 100;
        const int32_t to = (from + 1) % 3;
        const float t = static_cast<float>(time % 100) / 100.0f;
        const float* a = &keys[from * kVertices * kFloats];
        const float* b = &keys[to * kVertices * kFloats];
        for (int32_t v = 0; v < kVertices; ++v) {
            float* out = &vertices[indices[v] * kFloats];
            for (int32_t j = 0; j < kFloats; ++j) {
                out[j] = t * b[v * kFloats + j] + (1.0f - t) * a[v * kFloats + j];
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainVertexBlend);

}  // namespace
