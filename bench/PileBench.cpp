// Piles of unit boxes dropped into a bin (a floor and two walls), as the
// game's holes pile crates: 100, 500 and 2,000 boxes, upright or turned by
// up to 0.5 radian either way, stepped 600 times by 1/60 s with 20
// iterations under gravity (0, -10). The engine's island solver with its
// collider, in a list container and in the voxel container the holes use,
// against Box2D 2.4 with the same bodies (density 1, friction 0.6, 3
// position iterations). Each benchmark iteration builds the pile afresh
// (not timed) and times the 600 steps.
//
// Counters: ms_per_step, the thread's processor time per step (the machine
// is shared, so wall time says less); asleep_step, the first step after which every box
// sleeps (0 when some box is still awake at the end); top_speed, the
// largest box speed after the last step (m/s); nonfinite, the boxes whose
// position or velocity is not a number; awake_box_steps, the boxes awake
// after each step, summed over the steps; us_per_awake_box_step, the
// processor time per awake box and step. A pile that falls asleep early
// makes its steps cheap on average, so growth with the pile's size is
// compared fairly only per awake box-step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SmokeRun.h"
#include "SolidBoxes.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "geometry/Box.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "physics/Substance.h"
#include "scene/ListContainer.h"
#include "scene/Message.h"
#include "scene/VoxelContainer.h"

namespace {

constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = -10.0f;
constexpr float kFriction = 0.6f;
// Far enough apart that two neighbours turned by 0.5 never overlap.
constexpr float kSpacing = 1.4f;
constexpr float kMostTurn = 0.5f;
constexpr float kWallHeight = 80.0f;

struct Placed {
    float x;
    float y;
    float angle;
};

// The columns of a pile: 10 for 100 boxes, 25 for 500, 50 for 2,000.
int Columns(int boxes) {
    return boxes <= 100 ? 10 : boxes <= 500 ? 25 : 50;
}

float BinHalfWidth(int boxes) {
    return 0.5f * kSpacing * static_cast<float>(Columns(boxes)) + 0.5f * kSpacing;
}

// Row by row from the floor up, the rows staggered; the turns from a fixed
// sequence.
std::vector<Placed> Pile(int boxes, bool turned) {
    std::vector<Placed> out;
    const int columns = Columns(boxes);
    uint32_t seed = 2024u;
    for (int i = 0; i < boxes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float unit = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        const int row = i / columns;
        const int column = i % columns;
        // Odd rows half a place over, so no box lands squarely on another.
        const float shift = row % 2 ? 0.5f : 0.0f;
        const float x = (static_cast<float>(column) + shift - 0.5f * static_cast<float>(columns - 1)) * kSpacing;
        out.push_back({x, 0.7f + kSpacing * static_cast<float>(row), turned ? kMostTurn * (2.0f * unit - 1.0f) : 0.0f});
    }
    return out;
}

// A static box of the bin: centre and half sizes.
struct Wall {
    float x;
    float y;
    float halfWidth;
    float halfHeight;
};

std::vector<Wall> Bin(int boxes) {
    const float half = BinHalfWidth(boxes);
    return {{0.0f, -0.5f, half + 1.0f, 0.5f},
            {-half - 0.5f, 0.5f * kWallHeight, 0.5f, 0.5f * kWallHeight},
            {half + 0.5f, 0.5f * kWallHeight, 0.5f, 0.5f * kWallHeight}};
}

// What a run ends with.
struct Outcome {
    int asleepStep = 0;
    int64_t awakeBoxSteps = 0;
    float topSpeed = 0.0f;
    int nonFinite = 0;
};

void Report(benchmark::State& state, const Outcome& outcome, double seconds, int64_t runs, int steps) {
    state.counters["ms_per_step"] = runs ? 1000.0 * seconds / static_cast<double>(runs * steps) : 0.0;
    state.counters["asleep_step"] = outcome.asleepStep;
    state.counters["top_speed"] = outcome.topSpeed;
    state.counters["nonfinite"] = outcome.nonFinite;
    state.counters["awake_box_steps"] = static_cast<double>(outcome.awakeBoxSteps);
    state.counters["us_per_awake_box_step"] =
        outcome.awakeBoxSteps && runs ? 1e6 * seconds / static_cast<double>(runs * outcome.awakeBoxSteps) : 0.0;
}

double ThreadSeconds() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The pile's size and its steps: a smoke run's piles are small and short.
int Boxes(const benchmark::State& state) {
    return static_cast<int>(SmokeCap(state.range(0), 100));
}

int Steps() {
    return static_cast<int>(SmokeCap(kSteps, 60));
}

void RunEngine(benchmark::State& state) {
    const int boxes = Boxes(state);
    const int steps = Steps();
    const bool turned = state.range(1) != 0;
    const bool voxels = state.range(2) != 0;
    InitCosineTable();
    Outcome outcome;
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The solver's shuffles draw from the shared generator: each run the same.
        RandomSeed = 12345u;
        Ref<L2dSolver> solver = new L2dSolver();
        solver->SetGravity({0.0f, kGravity, 0.0f});
        solver->iterationLimit = L2dSolver::kDefaultIterationLimit;
        // Contacts multiply the two substances' frictions.
        Ref<Substance> material = new Substance();
        material->friction = std::sqrt(kFriction);
        Ref<ListContainer> world = voxels ? new VoxelContainer() : new ListContainer();
        for (const Wall& wall : Bin(boxes)) {
            AddSolidBox(world, material, wall.x, wall.y, 0.0f, wall.halfWidth, wall.halfHeight);
        }
        std::vector<L2dRigidBody*> bodies;
        for (const Placed& p : Pile(boxes, turned)) {
            Node* node = AddSolidBox(world, material, p.x, p.y, p.angle, 0.5f, 0.5f);
            L2dRigidBody* body = new L2dRigidBody();
            Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(1.0f);
            node->AddComponent(body, true);
            bodies.push_back(body);
        }
        Message start(MessageIds::kStart, nullptr, nullptr);
        world->Receive(&start);
        outcome = Outcome();
        const double began = ThreadSeconds();
        state.ResumeTiming();
        for (int step = 0; step < steps; ++step) {
            EngineClock()->Time += 16;
            for (L2dRigidBody* body : bodies) {
                body->Update();
            }
            solver->Step(kStep);
            if (!outcome.asleepStep) {
                int64_t awake = 0;
                for (const L2dRigidBody* body : bodies) {
                    awake += body->HasPhysicsFlags(PhysicsFlag::kAwake) ? 1 : 0;
                }
                outcome.awakeBoxSteps += awake;
                outcome.asleepStep = awake == 0 ? step + 1 : 0;
            }
        }
        state.PauseTiming();
        seconds += ThreadSeconds() - began;
        ++runs;
        for (const L2dRigidBody* body : bodies) {
            const bool finite = Finite(body->velocity) && Finite(body->owner->WorldPosition());
            outcome.nonFinite += finite ? 0 : 1;
            if (finite) {
                outcome.topSpeed = std::fmax(outcome.topSpeed, std::sqrt(body->velocity.LengthSquared()));
            }
        }
        bodies.clear();
        world = nullptr;
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        state.ResumeTiming();
    }
    Report(state, outcome, seconds, runs, steps);
}

void RunBox2d(benchmark::State& state) {
    const int boxes = Boxes(state);
    const int steps = Steps();
    const bool turned = state.range(1) != 0;
    Outcome outcome;
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, kGravity)));
        b2FixtureDef fixture;
        fixture.density = 1.0f;
        fixture.friction = kFriction;
        fixture.restitution = 0.0f;
        for (const Wall& wall : Bin(boxes)) {
            b2BodyDef def;
            def.position.Set(wall.x, wall.y);
            b2PolygonShape shape;
            shape.SetAsBox(wall.halfWidth, wall.halfHeight);
            fixture.shape = &shape;
            world->CreateBody(&def)->CreateFixture(&fixture);
        }
        std::vector<b2Body*> bodies;
        for (const Placed& p : Pile(boxes, turned)) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            // A turn about z by the engine's quaternion runs clockwise (y up), by
            // Box2D's angle anticlockwise: the same pile takes the angle negated.
            def.angle = -p.angle;
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            fixture.shape = &shape;
            b2Body* body = world->CreateBody(&def);
            body->CreateFixture(&fixture);
            bodies.push_back(body);
        }
        outcome = Outcome();
        const double began = ThreadSeconds();
        state.ResumeTiming();
        for (int step = 0; step < steps; ++step) {
            world->Step(kStep, 20, 3);
            if (!outcome.asleepStep) {
                int64_t awake = 0;
                for (const b2Body* body : bodies) {
                    awake += body->IsAwake() ? 1 : 0;
                }
                outcome.awakeBoxSteps += awake;
                outcome.asleepStep = awake == 0 ? step + 1 : 0;
            }
        }
        state.PauseTiming();
        seconds += ThreadSeconds() - began;
        ++runs;
        for (const b2Body* body : bodies) {
            const b2Vec2 v = body->GetLinearVelocity();
            const b2Vec2 p = body->GetPosition();
            const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(p.x) && std::isfinite(p.y);
            outcome.nonFinite += finite ? 0 : 1;
            if (finite) {
                outcome.topSpeed = std::fmax(outcome.topSpeed, v.Length());
            }
        }
        world.reset();
        state.ResumeTiming();
    }
    Report(state, outcome, seconds, runs, steps);
}

// Boxes, turned, voxel container.
void EnginePile(benchmark::State& state) {
    RunEngine(state);
}
// Boxes, turned.
void Box2dPile(benchmark::State& state) {
    RunBox2d(state);
}

BENCHMARK(EnginePile)
    ->ArgsProduct({{100, 500, 2000}, {0, 1}, {0, 1}})
    ->ArgNames({"boxes", "turned", "voxels"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Box2dPile)
    ->ArgsProduct({{100, 500, 2000}, {0, 1}})
    ->ArgNames({"boxes", "turned"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
