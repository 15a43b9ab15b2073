// One game tick while a shot flies, against the engine's own tick on the
// same world: a hole of 200 boxes (a settled pile of 20 columns, 10 high, on
// a floor) on the game's island solver, with the character in flight above
// it. The game's tick in play (mode 5) follows the shot (rest test, contact
// refresh, damping test, speed cap, bounds), directs the play camera and
// places the listener (when a sound system is current) before the engine's
// tick; the peer is the engine's tick alone. Both frames keep the character
// flying at the same speed. Counters: allocations per tick after the first
// ten, and the ticks measured.
#include <benchmark/benchmark.h>

#include "AllocationCount.h"
#include "SolidBoxes.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "core/Ref.h"
#include "game/Hole.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"
#include "physics/PhysicsWorld.h"
#include "physics/Substance.h"
#include "scene/Camera.h"
#include "scene/Context.h"
#include "scene/Message.h"

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int32_t kFrame = 16;
constexpr int kSettleTicks = 300;
constexpr int kWarmTicks = 10;

// The game with a hole of boxes, settled, the character flying above it.
struct FlyingShot {
    FlyingShot() {
        InitCosineTable();
        RandomSeed = 12345u;
        PhysicsWorld::ReleaseCurrent();
        game = static_cast<Tumblequince*>(Tumblequince::Create());
        game->camera = new Camera();
        CurrentCamera() = game->camera;
        solver = new WobbleSolver();
        solver->SetGravity({0.0f, -7.5f, 0.0f});
        material = new Substance();
        material->friction = 0.7f;
        hole = new Hole();
        CurrentWorld() = hole.Get();
        game->hole = hole.Get();
        game->world = hole.Get();
        AddSolidBox(hole, material, 0.0f, -0.5f, 0.0f, 30.0f, 0.5f);
        for (int column = 0; column < kColumns; ++column) {
            for (int row = 0; row < kRows; ++row) {
                Node* node = AddSolidBox(hole, material, -19.0f + 2.0f * static_cast<float>(column),
                                         0.5f + static_cast<float>(row), 0.0f, 0.5f, 0.5f);
                L2dRigidBody* body = new L2dRigidBody();
                Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(1.0f);
                node->AddComponent(body, true);
            }
        }
        game->tee = new Tee(game.Get());
        game->tee->SetParent(hole, ParentMode::kKeepLocal, nullptr);
        game->character = new WobbleTot(game.Get(), nullptr);
        game->character->local.SetRow(3, {-20.0f, 30.0f, 0.0f});
        game->character->SetParent(hole, ParentMode::kKeepLocal, nullptr);
        Message start(MessageIds::kStart, nullptr, nullptr);
        hole->Receive(&start);
        solver->CollectPhysics();
        context = new Context();
        Context::Stack().Append(context);
        context->Enter(hole);
        game->Interface().SetMode(WobbleUI::kPlaying);
        game->shotState = Tumblequince::kLaunched;
        for (int i = 0; i < kSettleTicks; ++i) {
            Fly();
            game->Game::Tick(kFrame);
        }
    }
    ~FlyingShot() {
        // A character built from content blinks, and a playing request
        // holds it: let go unretired, it would outlive the benchmark.
        game->character->Retire();
        game->Interface().SetMode(0);
        game->Unload();
        Context::ReleaseAll();
        context = nullptr;
        hole = nullptr;
        CurrentWorld() = nullptr;
        CurrentCamera() = formerCamera;
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        game = nullptr;
    }

    // The character keeps flying the same way, whatever gravity did.
    void Fly() {
        if (Physics* body = game->character->physics) {
            body->velocity = {2.0f, 0.5f, 0.0f};
        }
    }

    // The camera current before, put back for the benchmarks that follow.
    Ref<Camera> formerCamera = CurrentCamera();
    Ref<Tumblequince> game;
    Ref<WobbleSolver> solver;
    Ref<Substance> material;
    Ref<Hole> hole;
    Ref<Context> context;
};

void Run(benchmark::State& state, bool play) {
    FlyingShot shot;
    Tumblequince& game = *shot.game;
    Camera* camera = game.camera.Get();
    int64_t ticks = 0;
    int64_t counted = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        shot.Fly();
        const int64_t before = AllocationCount();
        if (play) {
            game.PlayCamera().Direct(camera, false);
            game.Tick(kFrame);
        } else {
            game.Game::Tick(kFrame);
        }
        if (++ticks > kWarmTicks) {
            allocations += AllocationCount() - before;
            ++counted;
        }
    }
    state.counters["allocs_per_tick"] = counted ? static_cast<double>(allocations) / static_cast<double>(counted) : 0.0;
    state.counters["allocs_after_10"] = static_cast<double>(allocations);
    // The shot is followed only for a character with a body, in the hole.
    state.counters["in_flight"] =
        game.character->physics && game.character->GetParent() == shot.hole.Get() ? 1.0 : 0.0;
}

void ShotTickPlaying(benchmark::State& state) {
    Run(state, true);
}

void ShotTickEngineOnly(benchmark::State& state) {
    Run(state, false);
}

}  // namespace

BENCHMARK(ShotTickPlaying)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShotTickEngineOnly)->Unit(benchmark::kMicrosecond);
