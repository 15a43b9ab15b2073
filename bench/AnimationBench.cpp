/*
 * Times one clock step for a thousand animated nodes in two ways. BM_NodeAnimatorTick drives scene
 * nodes through NodeAnimator from the shared engine clock, while BM_PlainTransformTick does the
 * same arithmetic by hand on an array whose entries carry their own time. Both use the same three
 * keys and step, and count each node as one item, so their item rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "animation/NodeAnimator.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "object/Clock.h"
#include "scene/Node.h"

namespace {

constexpr int32_t kNodes = 1000;
constexpr int32_t kStep = 16;

// Three keys 100 ms apart, looping: a position and a turn about z.
void Keys(NodeAnimation* a) {
    a->id = Signal("Idle");
    a->channels = 1;
    a->type = AnimationType::kAbsolute;
    a->SetChannels(3, NodeAnimation::kPosition | NodeAnimation::kRotation, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        const float k = static_cast<float>(i);
        a->keys.SetDuration(i, 100);
        a->SetPosition(i, {k, 0.5f * k, 0.0f});
        // A quaternion holds the sine and cosine of half the angle, so the keys turn the node by
        // 0, 0.6 and 1.2 radians.
        a->SetRotation(i, {0.0f, 0.0f, std::sin(0.3f * k), std::cos(0.3f * k)});
    }
    a->keys.loop = 3;
}

// One tick of a thousand nodes, each moved by its node animator.
void BM_NodeAnimatorTick(benchmark::State& state) {
    InitCosineTable();
    std::vector<Ref<Node>> nodes;
    std::vector<Ref<NodeAnimator>> animators;
    for (int32_t i = 0; i < kNodes; ++i) {
        Ref<Node> node = new Node();
        Ref<NodeAnimator> animator = new NodeAnimator();
        Keys(animator->AddAnimation());
        node->AddComponent(animator.Get(), true);
        nodes.push_back(node);
        animators.push_back(animator);
    }
    for (auto _ : state) {
        // The clock moves once, before the inner loop, so all the nodes of a tick are animated to
        // the same time.
        EngineClock()->Time += kStep;
        for (int32_t i = 0; i < kNodes; ++i) {
            animators[i]->ModifyNode(nodes[i].Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_NodeAnimatorTick);

// The peer: the same key walk, lerp, slerp and matrix update over a plain
// array of transforms.
struct Transform {
    Vector position;
    Quaternion rotation;
    Matrix matrix;
    int32_t time;
};

void BM_PlainTransformTick(benchmark::State& state) {
    Vector positions[3];
    Quaternion rotations[3];
    for (int32_t i = 0; i < 3; ++i) {
        const float k = static_cast<float>(i);
        positions[i] = {k, 0.5f * k, 0.0f};
        rotations[i] = {0.0f, 0.0f, std::sin(0.3f * k), std::cos(0.3f * k)};
    }
    std::vector<Transform> transforms(kNodes, Transform{ZeroVector, IdentityQuaternion, IdentityMatrix, 0});
    for (auto _ : state) {
        for (Transform& t : transforms) {
            // The remainder keeps time within the 300 ms loop: 288 + 16 = 304 wraps to 4. At 208,
            // from is 2, to wraps to key 0 and f is 0.08, so the last stretch blends back to the
            // first key.
            t.time = (t.time + kStep) % 300;
            const int32_t from = t.time / 100;
            const int32_t to = (from + 1) % 3;
            const float f = static_cast<float>(t.time % 100) / 100.0f;
            t.position = positions[from] + (positions[to] - positions[from]) * f;
            rotations[from].Slerp(rotations[to], f, t.rotation);
            t.rotation.ToMatrix(t.matrix);
            // Row 3 is the translation.
            t.matrix.SetRow(3, t.position);
        }
        benchmark::DoNotOptimize(transforms.data());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainTransformTick);

}  // namespace
