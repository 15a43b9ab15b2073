// The game's solver against the engine's island solver it is built on: 150
// boxes and 50 balls dropped on static ground between two walls, with a
// 12-bone rope and the character, stepped 600 times by 16 ms under gravity
// (0, -10). Both solvers get the same bodies and substances; the rope's and
// the character's rules run only in the game's solver, which also skips the
// sweep ahead of fast bodies. Each benchmark iteration builds the scene afresh
// (not timed) and times the 600 steps.
//
// Counters: ms_per_step, the thread's processor time per step; allocs_per_step,
// heap allocations per step over the whole run; warm_allocs_per_step, the same
// over the last 300 steps, once the contact pool has grown to the scene;
// late_allocs, the allocations of the last 100 steps of a run; awake_at_end,
// the bodies still awake after the last step; moving_at_end, those of them
// still faster than the solver's rest speed; rows_per_step, the solver rows
// the islands wrote per step; row_sweeps_per_step, the rows times the sweeps
// that visited them, the iteration's work. The solver's work follows the
// rows: its sweeps stop at the iteration limit on the pile's island in
// both solvers.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <vector>

#include "AllocationCount.h"
#include "SmokeRun.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "game/objects/Rope.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "physics/Substance.h"
#include "scene/Constraint.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"

namespace {

constexpr int kSteps = 600;
constexpr int kWarmFrom = 300;
constexpr int kLateFrom = 500;
constexpr float kStep = 0.016f;
constexpr int kBoxes = 150;
constexpr int kBalls = 50;
constexpr int kColumns = 20;
constexpr float kSpacing = 1.3f;
// The solver's rest speed, squared: a body slower in both motion and spin is
// at rest.
constexpr float kRestSpeed = 0.01f;

// The solver, counting the rows and the sweeps of every island it solves.
template <class Base>
class Counting : public Base {
public:
    void SolveIsland(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) override {
        int32_t written = 0;
        for (Constraint* constraint : constraints) {
            constraint->RowCount(&written);
        }
        Base::SolveIsland(bodies, constraints, seconds);
        rows += written;
        rowSweeps += static_cast<double>(written) * this->sweeps;
    }
    double rows = 0.0;
    double rowSweeps = 0.0;
};

double ThreadSeconds() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

Node* AddSolid(Container* world, Shape* shape, Substance* material, const Vector& at, float radius) {
    const Ref<Node> node = new Node();
    node->local.SetRow(3, at);
    world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    shape->flags |= ComponentFlag::kSolid;
    shape->SetMaterial(material, 0);
    node->AddComponent(shape, true);
    node->flags |= ComponentFlag::kSolid;
    node->radius = radius;
    return node.Get();
}

void AddBody(Node* node) {
    L2dRigidBody* body = new L2dRigidBody();
    Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(1.0f);
    node->AddComponent(body, true);
}

// The scene in the current solver; the bodies to enrol each step.
void BuildScene(ListContainer* world, Substance* material, Array<Physics*>& bodies) {
    const float half = 0.5f * kSpacing * kColumns + 1.0f;
    AddSolid(world, new Box(2.0f * half + 2.0f, 1.0f, 1.0f, false), material, {0.0f, -0.5f, 0.0f}, half + 1.0f);
    for (const float x : {-half - 0.5f, half + 0.5f}) {
        AddSolid(world, new Box(1.0f, 40.0f, 1.0f, false), material, {x, 20.0f, 0.0f}, 20.0f);
    }
    for (int i = 0; i < kBoxes + kBalls; ++i) {
        const int row = i / kColumns;
        const int column = i % kColumns;
        const float shift = row % 2 ? 0.5f : 0.0f;
        const Vector at = {(static_cast<float>(column) + shift - 0.5f * (kColumns - 1)) * kSpacing,
                           0.7f + kSpacing * static_cast<float>(row), 0.0f};
        Node* node = i % 4 == 3 && i / 4 < kBalls ? AddSolid(world, new Sphere(0.45f, false), material, at, 0.45f)
                                                  : AddSolid(world, new Box(1.0f, 1.0f, 1.0f, false), material, at,
                                                             0.87f);
        AddBody(node);
    }
    const Ref<Rope> rope = new Rope();
    rope->length = 5.0f;
    rope->width = 0.3f;
    rope->mass = 1.0f;
    rope->friction = 0.5f;
    rope->local.SetRow(3, {-4.0f, 24.0f, 0.0f});
    world->AddKid(rope, ParentMode::kKeepLocal, nullptr, true);
    rope->Build();
    const Ref<Node> content = new Node();
    const Ref<WobbleTot> character = new WobbleTot(nullptr, content.Get());
    character->local.SetRow(3, {4.0f, 24.0f, 0.0f});
    world->AddKid(character, ParentMode::kKeepLocal, nullptr, true);
    character->AddComponent(new Sphere(0.5f, false), true);
    if (Shape* shape = ObjectCast<Shape>(character->FindComponent(Sphere::StaticClass()))) {
        shape->flags |= ComponentFlag::kSolid;
        shape->SetMaterial(material, 0);
    }
    character->flags |= ComponentFlag::kSolid;
    character->radius = 0.5f;
    Array<Component*> found;
    world->FindComponents(Physics::StaticClass(), found);
    for (Component* component : found) {
        bodies.Append(static_cast<Physics*>(component));
    }
}

void RunSolver(benchmark::State& state, bool game, bool paired = true) {
    InitCosineTable();
    // A smoke run's scene falls for a moment only.
    const int stepCount = static_cast<int>(SmokeCap(kSteps, 60));
    double seconds = 0.0;
    int64_t runs = 0;
    int64_t allocations = 0;
    int64_t warmAllocations = 0;
    int64_t lateAllocations = 0;
    int awake = 0;
    int moving = 0;
    double rows = 0.0;
    double rowSweeps = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        RandomSeed = 12345u;
        Counting<WobbleSolver>* gameSolver = game ? new Counting<WobbleSolver>() : nullptr;
        if (gameSolver) {
            gameSolver->pairedRows = paired;
        }
        Counting<L2dSolver>* engineSolver = game ? nullptr : new Counting<L2dSolver>();
        Ref<L2dSolver> solver = gameSolver ? static_cast<L2dSolver*>(gameSolver) : engineSolver;
        solver->SetGravity({0.0f, -10.0f, 0.0f});
        Ref<Substance> material = new Substance();
        material->friction = 0.7f;
        Ref<ListContainer> world = new ListContainer();
        CurrentWorld() = world.Get();
        Array<Physics*> bodies;
        BuildScene(world.Get(), material.Get(), bodies);
        Message start(MessageIds::kStart, nullptr, nullptr);
        world->Receive(&start);
        const double began = ThreadSeconds();
        const int64_t allocatedBefore = AllocationCount();
        int64_t allocatedWarm = 0;
        int64_t allocatedLate = 0;
        state.ResumeTiming();
        for (int step = 0; step < stepCount; ++step) {
            if (step == kWarmFrom) {
                allocatedWarm = AllocationCount();
            }
            if (step == kLateFrom) {
                allocatedLate = AllocationCount();
            }
            EngineClock()->Time += 16;
            for (Physics* body : bodies) {
                body->Update();
            }
            solver->Step(kStep);
        }
        state.PauseTiming();
        seconds += ThreadSeconds() - began;
        allocations += AllocationCount() - allocatedBefore;
        warmAllocations += AllocationCount() - allocatedWarm;
        lateAllocations += AllocationCount() - allocatedLate;
        awake = 0;
        moving = 0;
        for (const Physics* body : bodies) {
            awake += body->HasPhysicsFlags(PhysicsFlag::kAwake) ? 1 : 0;
            moving += body->velocity.LengthSquared() < kRestSpeed && body->spin.LengthSquared() < kRestSpeed ? 0 : 1;
        }
        rows += gameSolver ? gameSolver->rows : engineSolver->rows;
        rowSweeps += gameSolver ? gameSolver->rowSweeps : engineSolver->rowSweeps;
        ++runs;
        bodies.Clear();
        CurrentWorld() = nullptr;
        world = nullptr;
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        state.ResumeTiming();
    }
    const double steps = static_cast<double>(runs * stepCount);
    state.counters["ms_per_step"] = runs ? 1000.0 * seconds / steps : 0.0;
    state.counters["allocs_per_step"] = runs ? static_cast<double>(allocations) / steps : 0.0;
    state.counters["warm_allocs_per_step"] =
        runs ? static_cast<double>(warmAllocations) / static_cast<double>(runs * (kSteps - kWarmFrom)) : 0.0;
    state.counters["late_allocs"] = runs ? static_cast<double>(lateAllocations) / static_cast<double>(runs) : 0.0;
    state.counters["awake_at_end"] = awake;
    state.counters["moving_at_end"] = moving;
    state.counters["rows_per_step"] = runs ? rows / steps : 0.0;
    state.counters["row_sweeps_per_step"] = runs ? rowSweeps / steps : 0.0;
}

void BM_WobbleSolverScene(benchmark::State& state) {
    RunSolver(state, true);
}

void BM_WobbleSolverSceneRowByRow(benchmark::State& state) {
    RunSolver(state, true, false);
}

void BM_L2dSolverScene(benchmark::State& state) {
    RunSolver(state, false);
}

}  // namespace

BENCHMARK(BM_WobbleSolverScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WobbleSolverSceneRowByRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_L2dSolverScene)->Unit(benchmark::kMillisecond)->Iterations(3);
