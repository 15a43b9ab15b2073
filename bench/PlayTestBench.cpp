// The course editor's play test: starting and stopping one on a hole of 500
// nodes (a third bodies with a box, a third plain boxes, a third bumpers,
// under the hole's solver), each iteration a whole start and stop as the
// editor's menu and the game's overlay run them. The peer writes the same
// hole through the ".cog" stream into memory and reads it back, which is the
// copy alone. The content's largest hole ("CannonCove", read from the
// source tree's content folder) is started and stopped too: it should take
// less than a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/CosineTable.h"
#include "game/GameKinds.h"
#include "game/Hole.h"
#include "game/HoleInfo.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/editor/WorldBuffer.h"
#include "game/objects/Bumper.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Box.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "persist/ByteStreamBuffer.h"
#include "persist/ObjectGraph.h"
#include "persist/XMLObjectStream.h"
#include "physics/L2dRigidBody.h"
#include "physics/PhysicsWorld.h"
#include "runtime/HeadlessSystem.h"
#include "scene/Camera.h"

namespace {

constexpr int kNodes = 500;

Ref<Node> Placed(Node* node, int i, Container* hole) {
    Ref<Node> held = node;
    held->PlaceLocal(nullptr, {static_cast<float>(i % 25) * 2.0f, static_cast<float>(i / 25) * 2.0f, 0.0f});
    held->SetParent(hole, ParentMode::kKeepLocal, nullptr);
    return held;
}

Ref<Hole> MadeHole() {
    Ref<Hole> hole = new Hole();
    hole->AddComponent(new WobbleSolver(), true);
    Box* volume = new Box(100.0f, 100.0f, 2.0f, false);
    hole->Volume = volume;
    for (int i = 0; i < kNodes; ++i) {
        Node* node = i % 3 == 2 ? new Bumper() : new Node();
        node->SetName(String::Wrap(i % 3 == 0 ? "Crate" : i % 3 == 1 ? "Wall" : "Bumper"));
        node->AddComponent(new Box(1.0f, 1.0f, 1.0f, false), true);
        if (i % 3 == 0) {
            L2dRigidBody* body = new L2dRigidBody();
            node->AddComponent(body, true);
            Property::ForObject(body).Resolve(String::Wrap("Mass")).SetReal(1.0f);
        }
        Placed(node, i, hole.Get());
    }
    return hole;
}

Ref<Hole> ReadHole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.empty()) {
        return nullptr;
    }
    Ref<ByteBuffer> bytes = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::copy(text.begin(), text.end(), bytes->Data());
    bytes->SetLength(static_cast<int32_t>(text.size()));
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    if (!stream->OpenBuffer(bytes, ObjectStream::kRead)) {
        return nullptr;
    }
    ++LoadingDepth;
    const Ref<Object> read = stream->ReadObject(Property::Empty());
    --LoadingDepth;
    return Ref<Hole>(ObjectCast<Hole>(read.Get()));
}

// The headless game with its characters and the editor open on the hole.
struct EditedHole {
    explicit EditedHole(Hole* hole) {
        ClassOrder::Ensure();
        InitCosineTable();
        GameKinds::RegisterAll();
        platform = new HeadlessSystem();
        platform->SetScreenSize(1024, 768, 0);
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        CurrentCamera() = game->camera;
        game->FindCharacters();
        record = new HoleInfo();
        game->holeRecord = record.Get();
        game->hole = hole;
        CurrentWorld() = hole;
        game->StartHole(false);
        game->SetPaused(true);
        game->GetTee()->Unload();
        game->Character()->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
        // Without a record the editor takes the hole as it stands, unread.
        game->CourseEditor().EditHole(nullptr, WidgetAction(), false);
    }
    ~EditedHole() {
        game->CourseEditor().HideEditor();
        game->Unload();
        game->holeRecord = nullptr;
        PhysicsWorld::ReleaseCurrent();
        CurrentCamera() = formerCamera;
        game = nullptr;
        CurrentWorld() = nullptr;
        platform = nullptr;
        CurrentSystem() = nullptr;
    }

    // The camera current before, put back for the benchmarks that follow.
    Ref<Camera> formerCamera = CurrentCamera();
    Ref<HeadlessSystem> platform;
    Ref<Tumblequince> game;
    Ref<HoleInfo> record;
};

void StartAndStop(benchmark::State& state, Hole* hole) {
    EditedHole edited(hole);
    WobbleEd& editor = edited.game->CourseEditor();
    for (auto _ : state) {
        editor.StartPlayTest();
        if (!editor.playTest) {
            state.SkipWithError("the play test did not start");
            break;
        }
        editor.StopPlayTest();
    }
}

void PlayTestStartStop(benchmark::State& state) {
    const Ref<Hole> hole = MadeHole();
    StartAndStop(state, hole.Get());
}

// The peer: the hole written as ".cog" into memory and read back, dropped.
void CogWriteRead(benchmark::State& state) {
    const Ref<Hole> hole = MadeHole();
    ByteStreamBuffer buffer;
    for (auto _ : state) {
        WriteObjectToBuffer(buffer, hole.Get());
        const Ref<XMLObjectStream> stream = new XMLObjectStream();
        stream->OpenBuffer(buffer.Data(), ObjectStream::kRead);
        ++LoadingDepth;
        Ref<Object> copy = stream->ReadObject(Property::Empty());
        --LoadingDepth;
        benchmark::DoNotOptimize(copy.Get());
        copy = nullptr;
        PhysicsWorld::ReleaseCurrent();
    }
    state.counters["bytes"] = buffer.Length();
}

void PlayTestContentHole(benchmark::State& state) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string path = program.parent_path().parent_path().parent_path().parent_path().string() +
                             "/content/Holes/CannonCove.cog";
    const Ref<Hole> hole = ReadHole(path);
    if (!hole) {
        state.SkipWithError("content/Holes/CannonCove.cog not found beside the build folder");
        return;
    }
    StartAndStop(state, hole.Get());
}

}  // namespace

BENCHMARK(PlayTestStartStop)->Unit(benchmark::kMillisecond);
BENCHMARK(CogWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PlayTestContentHole)->Unit(benchmark::kMillisecond);
