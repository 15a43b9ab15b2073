// Resting stacks, stepped 600 times by 16 ms: a pyramid of 20 rows of unit
// boxes (210 bodies) on a static ground, and a column of 20 circles of
// radius 0.5 in a well of static walls. The engine's island solver with its
// collider against Box2D 2.4 with the same bodies (density 1, friction 1, no
// restitution, gravity (0, -7.5)), 20 velocity and 3 position iterations at
// the same time step. Each benchmark iteration builds the scene afresh (not
// timed) and times the 600 steps; the engine reports its mean sweeps per
// island solved.
//
// Counters on both sides: ms_per_step, the thread's processor time per
// step; awake_body_steps, the bodies awake after each step, summed over the
// steps; us_per_awake_body_step, the processor time per awake body and step.
// A scene that falls asleep sooner makes its average step cheap, so the
// solvers' work is compared fairly only per awake body-step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CosineTable.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "physics/Substance.h"
#include "scene/ListContainer.h"

namespace {

constexpr int kRows = 20;
constexpr float kSpacing = 1.125f;
constexpr int kCircles = 20;
constexpr float kRadius = 0.5f;
// The well's inside is a little wider than a circle.
constexpr float kWellHalfWidth = 0.6f;
constexpr int kSteps = 600;
constexpr float kStep = 0.016f;
constexpr float kPi = 3.14159265f;

// The solver, counting the sweeps of every island it solves.
class CountingSolver : public L2dSolver {
public:
    void SolveIsland(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) override {
        L2dSolver::SolveIsland(bodies, constraints, seconds);
        totalSweeps += sweeps;
        ++islands;
    }
    double totalSweeps = 0.0;
    double islands = 0.0;
};

// Where a scene's shape stands: its centre, its half size (x, y; a circle
// has its radius in both) and whether it moves.
struct Piece {
    float x;
    float y;
    float halfWidth;
    float halfHeight;
    bool circle;
    bool moves;
};

using Scene = std::vector<Piece>;

double ThreadSeconds() {
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The processor time and the awake bodies of every timed run.
struct Tally {
    double seconds = 0.0;
    int64_t runs = 0;
    int64_t awakeBodySteps = 0;

    void Report(benchmark::State& state) const {
        state.counters["ms_per_step"] = runs ? 1000.0 * seconds / static_cast<double>(runs * kSteps) : 0.0;
        state.counters["awake_body_steps"] = runs ? static_cast<double>(awakeBodySteps / runs) : 0.0;
        state.counters["us_per_awake_body_step"] =
            awakeBodySteps ? 1e6 * seconds / static_cast<double>(awakeBodySteps) : 0.0;
    }
};

Scene Pyramid() {
    Scene scene;
    scene.push_back({0.0f, -0.5f, 30.0f, 0.5f, false, false});
    for (int row = 0; row < kRows; ++row) {
        const int count = kRows - row;
        for (int i = 0; i < count; ++i) {
            const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1)) * kSpacing;
            scene.push_back({x, 0.5f + static_cast<float>(row), 0.5f, 0.5f, false, true});
        }
    }
    return scene;
}

Scene Column() {
    Scene scene;
    const float wallHeight = 2.0f * kRadius * kCircles;
    scene.push_back({0.0f, -0.5f, 3.0f, 0.5f, false, false});
    scene.push_back({-kWellHalfWidth - 0.5f, 0.5f * wallHeight, 0.5f, 0.5f * wallHeight, false, false});
    scene.push_back({kWellHalfWidth + 0.5f, 0.5f * wallHeight, 0.5f, 0.5f * wallHeight, false, false});
    for (int i = 0; i < kCircles; ++i) {
        scene.push_back({0.0f, kRadius + 2.0f * kRadius * static_cast<float>(i), kRadius, kRadius, true, true});
    }
    return scene;
}

void RunEngine(benchmark::State& state, const Scene& scene) {
    InitCosineTable();
    double sweeps = 0.0;
    double islands = 0.0;
    Tally tally;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<CountingSolver> solver = new CountingSolver();
        solver->SetGravity({0.0f, -7.5f, 0.0f});
        solver->iterationLimit = L2dSolver::kDefaultIterationLimit;
        Ref<Substance> grip = new Substance();
        grip->friction = 1.0f;
        Ref<ListContainer> world = new ListContainer();
        Array<L2dRigidBody*> bodies;
        for (const Piece& piece : scene) {
            Ref<Node> node = new Node();
            node->local.SetRow(3, {piece.x, piece.y, 0.0f});
            world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
            Shape* shape = nullptr;
            if (piece.circle) {
                shape = new Sphere(piece.halfWidth, false);
                node->radius = piece.halfWidth;
            } else {
                shape = new Box(2.0f * piece.halfWidth, 2.0f * piece.halfHeight, 1.0f, false);
                node->radius = std::sqrt(piece.halfWidth * piece.halfWidth + piece.halfHeight * piece.halfHeight +
                                         0.25f);
            }
            shape->flags |= ComponentFlag::kSolid;
            shape->SetMaterial(grip, 0);
            node->AddComponent(shape, true);
            node->flags |= ComponentFlag::kSolid;
            if (piece.moves) {
                L2dRigidBody* body = new L2dRigidBody();
                // Density 1 over the shape's face, as the peer weighs it.
                const float area = piece.circle ? kPi * piece.halfWidth * piece.halfWidth
                                                : 4.0f * piece.halfWidth * piece.halfHeight;
                Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(area);
                node->AddComponent(body, true);
                bodies.Append(body);
            }
        }
        const double began = ThreadSeconds();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            EngineClock()->Time += 16;
            for (L2dRigidBody* body : bodies) {
                body->Update();
            }
            solver->Step(kStep);
            for (const L2dRigidBody* body : bodies) {
                tally.awakeBodySteps += body->HasPhysicsFlags(PhysicsFlag::kAwake) ? 1 : 0;
            }
        }
        state.PauseTiming();
        tally.seconds += ThreadSeconds() - began;
        ++tally.runs;
        benchmark::DoNotOptimize(bodies[bodies.Count() - 1]->velocity.y);
        sweeps += solver->totalSweeps;
        islands += solver->islands;
        bodies.SetCount(0);
        world = nullptr;
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        state.ResumeTiming();
    }
    state.counters["sweeps_per_island"] = islands > 0.0 ? sweeps / islands : 0.0;
    tally.Report(state);
}

void RunBox2d(benchmark::State& state, const Scene& scene) {
    Tally tally;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -7.5f)));
        b2Body* lastBody = nullptr;
        std::vector<const b2Body*> moving;
        for (const Piece& piece : scene) {
            b2BodyDef def;
            def.type = piece.moves ? b2_dynamicBody : b2_staticBody;
            def.position.Set(piece.x, piece.y);
            b2Body* body = world->CreateBody(&def);
            b2PolygonShape box;
            b2CircleShape circle;
            b2FixtureDef fixture;
            if (piece.circle) {
                circle.m_radius = piece.halfWidth;
                fixture.shape = &circle;
            } else {
                box.SetAsBox(piece.halfWidth, piece.halfHeight);
                fixture.shape = &box;
            }
            fixture.density = 1.0f;
            fixture.friction = 1.0f;
            fixture.restitution = 0.0f;
            body->CreateFixture(&fixture);
            lastBody = body;
            if (piece.moves) {
                moving.push_back(body);
            }
        }
        const double began = ThreadSeconds();
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            world->Step(kStep, 20, 3);
            for (const b2Body* body : moving) {
                tally.awakeBodySteps += body->IsAwake() ? 1 : 0;
            }
        }
        state.PauseTiming();
        tally.seconds += ThreadSeconds() - began;
        ++tally.runs;
        benchmark::DoNotOptimize(lastBody->GetLinearVelocity().y);
        world.reset();
        state.ResumeTiming();
    }
    tally.Report(state);
}

void EnginePyramid(benchmark::State& state) {
    RunEngine(state, Pyramid());
}
void Box2dPyramid(benchmark::State& state) {
    RunBox2d(state, Pyramid());
}
void EngineCircleColumn(benchmark::State& state) {
    RunEngine(state, Column());
}
void Box2dCircleColumn(benchmark::State& state) {
    RunBox2d(state, Column());
}

BENCHMARK(EnginePyramid)->Unit(benchmark::kMillisecond);
BENCHMARK(Box2dPyramid)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineCircleColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(Box2dCircleColumn)->Unit(benchmark::kMillisecond);

}  // namespace
