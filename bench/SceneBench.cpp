#include <benchmark/benchmark.h>

#include "SmokeRun.h"
#include "core/RayQuery.h"
#include "scene/Renderer.h"
#include "scene/DelayedMessage.h"
#include "scene/Node.h"

namespace {

class Sink : public Object {
public:
    int32_t Receive(Message*) override { return 1; }
};

// Posting a batch of messages with scattered delays and delivering them all.
void BM_PostAndDeliverMessages(benchmark::State& state) {
    Ref<Sink> sink = new Sink();
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        for (int32_t i = 0; i < n; ++i) {
            PostMessage((i * 37) % 500, UberMessage(40, nullptr, sink));
        }
        for (int32_t t = 0; t < 50; ++t) {
            DeliverMessages(10);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PostAndDeliverMessages)->Arg(8)->Arg(64);

// A chain of nodes put together from the bottom up, as a reader builds it:
// each new node takes the whole chain made so far as its kid. Its peer is the
// same chain built from the top down, where every attach moves one node; the
// two grow alike only when an attach costs what it moves, not the subtree.
void BM_AttachDeepChain(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(SmokeCap(state.range(0), 1000));
    for (auto _ : state) {
        Ref<Node> top = new Node();
        for (int32_t i = 1; i < n; ++i) {
            Ref<Node> above = new Node();
            above->AddKid(top, ParentMode::kKeepLocal, nullptr, true);
            top = above;
        }
        benchmark::DoNotOptimize(top.Get());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AttachDeepChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AttachDeepChainTopDown(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(SmokeCap(state.range(0), 1000));
    for (auto _ : state) {
        Ref<Node> top = new Node();
        Node* last = top;
        for (int32_t i = 1; i < n; ++i) {
            Node* kid = new Node();
            last->AddKid(kid, ParentMode::kKeepLocal, nullptr, true);
            last = kid;
        }
        benchmark::DoNotOptimize(top.Get());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_AttachDeepChainTopDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// A tree of nodes, each kid a level deeper, some parts each.
Node* BuildTree(int32_t depth, int32_t breadth) {
    Node* node = new Node();
    if (depth > 0) {
        for (int32_t i = 0; i < breadth; ++i) {
            Node* kid = BuildTree(depth - 1, breadth);
            node->AddKid(kid, 2, nullptr, true);
        }
    }
    return node;
}

// Drawing a tree whose nodes were all drawn in this tick already: the
// modifier pass costs one comparison per node.
void BM_DrawTree(benchmark::State& state) {
    Ref<Node> root = BuildTree(4, 4);
    Renderer renderer;
    for (auto _ : state) {
        root->Draw(renderer, IdentityMatrix);
    }
}
BENCHMARK(BM_DrawTree);

void BM_RayCastTree(benchmark::State& state) {
    Ref<Node> root = BuildTree(4, 4);
    RayQuery query;
    query.direction = {0.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        query.ResetHit();
        benchmark::DoNotOptimize(root->RayCast(query, query));
    }
}
BENCHMARK(BM_RayCastTree);

}  // namespace
