// The editor's tools on every pointer move of a drag.
//
// Neighbour snapping: SnapToNeighbours in a voxel room of 1,000 and of
// 10,000 boxes (1 x 1 x 1, two units apart in a square of the xy plane),
// against a loop over every node of the room with the same snap test (the
// visitor's own, sphere test included). Each iteration snaps one moved box
// at the next of 64 points spread over the room.
//
// Moving: one step of a move-tool drag over 100 selected nodes, records
// updated in place, against writing the same world matrices straight into
// the nodes (with the local matrix and the notice each node needs). The
// heap allocations after the drag's first step are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AllocationCount.h"
#include "SmokeRun.h"
#include "core/CosineTable.h"
#include "editor/Editor.h"
#include "editor/NodePlacement.h"
#include "editor/ScootTool.h"
#include "editor/Snapping.h"
#include "geometry/Box.h"
#include "object/ClassOrder.h"
#include "scene/Camera.h"
#include "scene/ListContainer.h"
#include "scene/VoxelContainer.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

namespace {

class BenchEditor : public Editor {
public:
    void Setup() override {}
};

Node* MakeBox(Node* parent, const Vector& position) {
    Node* node = new Node();
    node->AddComponent(new Box(1.0f, 1.0f, 1.0f, false), true);
    node->local.SetRow(3, position);
    node->RecomputeWorld();
    node->radius = 0.9f;
    if (parent) {
        parent->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    }
    return node;
}

// Snapping looks for neighbours in the current camera's room: the scene
// makes a camera of its own current for its life, whatever an earlier
// benchmark left current (none, say), and puts that one back after.
struct SnapScene {
    explicit SnapScene(int32_t count)
        : editor(new BenchEditor()), room(new VoxelContainer()), camera(new Camera()), former(CurrentCamera()) {
        ClassOrder::Ensure();
        InitCosineTable();
        const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
        for (int32_t i = 0; i < count; ++i) {
            MakeBox(room, {2.0f * static_cast<float>(i % side), 2.0f * static_cast<float>(i / side), 0.0f});
        }
        room->BuildGrid();
        kids = room->GetKids();
        moved = MakeBox(nullptr, ZeroVector);
        // Points 0.3 off a box's edge, spread over the room.
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t i = (k * 7919) % count;
            points.push_back({2.0f * static_cast<float>(i % side) + 1.3f, 2.0f * static_cast<float>(i / side) + 0.1f, 0.0f});
        }
        camera->SetRoom(room);
        CurrentCamera() = camera;
    }
    ~SnapScene() { CurrentCamera() = former; }

    Ref<BenchEditor> editor;
    Ref<VoxelContainer> room;
    Ref<Camera> camera;
    Ref<Camera> former;
    Array<Ref<Node>> kids;
    Ref<Node> moved;
    std::vector<Vector> points;
};

// The peer: SnapToNeighbours with the room's walk replaced by a loop over
// every node.
bool SnapByLoop(ToolContext& context, Node* node, Vector& point, const Array<Ref<Node>>& kids) {
    PlaceWorldAt(node, point);
    SnapVisitor visitor;
    Vector local = ZeroVector;
    Vector centre = ZeroVector;
    MeasureNode(node, visitor.movedHalfExtents, local, true);
    node->WorldMatrix().Transform(local, centre);
    visitor.radius = node->radius + 0.5f;
    visitor.centre = centre;
    visitor.worldCentre = centre;
    visitor.moved = node;
    visitor.excluded = context.Selection();
    for (int32_t i = 0; i < kids.Count(); ++i) {
        visitor.VisitNode(kids[i].Get());
    }
    point = point + visitor.bestOffset;
    return visitor.found != 0;
}

void SnapNeighbours(benchmark::State& state) {
    SnapScene scene(static_cast<int32_t>(SmokeCap(state.range(0), 1000)));
    size_t k = 0;
    int64_t found = 0;
    for (auto _ : state) {
        Vector point = scene.points[k++ % scene.points.size()];
        found += SnapToNeighbours(*scene.editor, scene.moved, point) ? 1 : 0;
        benchmark::DoNotOptimize(point);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void SnapNeighboursByLoop(benchmark::State& state) {
    SnapScene scene(static_cast<int32_t>(SmokeCap(state.range(0), 1000)));
    size_t k = 0;
    int64_t found = 0;
    for (auto _ : state) {
        Vector point = scene.points[k++ % scene.points.size()];
        found += SnapByLoop(*scene.editor, scene.moved, point, scene.kids) ? 1 : 0;
        benchmark::DoNotOptimize(point);
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

struct DragScene {
    static constexpr int32_t kNodes = 100;

    DragScene() : editor(new BenchEditor()), room(new ListContainer()), pointer(new Mouse()) {
        ClassOrder::Ensure();
        InitCosineTable();
        Editor::SetCurrent(editor);
        CurrentPointerDevice() = pointer.Get();
        editor->flags = 0;
        for (int32_t i = 0; i < kNodes; ++i) {
            Node* node = MakeBox(room, {static_cast<float>(i % 10), static_cast<float>(i / 10), 0.0f});
            nodes.push_back(node);
            editor->Select(node, Editor::kAdd);
        }
        editor->SetCurrentNode(nodes.back());
        editor->SetTool(&tool);
    }
    ~DragScene() {
        editor->SetTool(nullptr);
        CurrentPointerDevice() = nullptr;
        Editor::SetCurrent(nullptr);
    }

    Ref<BenchEditor> editor;
    Ref<ListContainer> room;
    Ref<Mouse> pointer;
    ScootTool tool{editor.Get()};
    std::vector<Node*> nodes;
};

void MoveToolDragStep(benchmark::State& state) {
    DragScene scene;
    Vector target = scene.editor->referencePosition;
    // The drag's first step makes the records.
    target.x += 0.01f;
    scene.tool.MoveTo(target);
    const int64_t before = AllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        target.x += 0.01f;
        scene.tool.MoveTo(target);
        ++steps;
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.counters["records"] = scene.tool.DragRecordCount();
    state.SetItemsProcessed(steps * DragScene::kNodes);
}

void WriteWorldMatrices(benchmark::State& state) {
    DragScene scene;
    std::vector<Vector> start;
    for (Node* node : scene.nodes) {
        start.push_back(node->WorldPosition());
    }
    float offset = 0.0f;
    const int64_t before = AllocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        offset += 0.01f;
        for (size_t i = 0; i < scene.nodes.size(); ++i) {
            Node* node = scene.nodes[i];
            Matrix world = node->WorldMatrix();
            world.SetRow(3, start[i] + Vector{offset, 0.0f, 0.0f});
            node->local = LocalFor(node, world);
            node->RecomputeWorld();
            node->TransformChanged(node, 0);
        }
        ++steps;
    }
    state.counters["allocs_after_first"] = static_cast<double>(AllocationCount() - before);
    state.SetItemsProcessed(steps * DragScene::kNodes);
}

}  // namespace

BENCHMARK(SnapNeighbours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapNeighboursByLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveToolDragStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteWorldMatrices)->Unit(benchmark::kMicrosecond);
