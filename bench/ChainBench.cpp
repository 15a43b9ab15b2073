// A hanging chain of 100 bodies, pinned at one end and let go level, swung
// for 600 steps of 16 ms. The engine's island solver joins the links with
// ball joints; its peer, Box2D 2.4, the same links with revolute joints, 20
// velocity and 3 position iterations at the same time step. The links are
// alike on both sides: mass 1 with the moment of a ball of radius 0.5 (the
// engine's own for a body without shapes), and no shapes, so neither side
// spends anything on collision. Each benchmark iteration builds the chain
// afresh (not timed) and times the 600 steps. The counters give the joint
// gaps the swing ends with, in metres on the 1 m links: the largest and the
// mean distance between the two points each joint pins together.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <cmath>
#include <memory>

#include "core/CosineTable.h"
#include "core/Random.h"
#include "object/Clock.h"
#include "object/Property.h"
#include "physics/L2dJoints.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "scene/Node.h"

namespace {

constexpr int kLinks = 100;
constexpr int kSteps = 600;
constexpr float kStep = 0.016f;
// The engine's solver reshuffles its sweeps by the shared generator: every
// run starts it from the same state, so each one swings the same chain.
constexpr uint32_t kSeed = 12345u;
// The moment of a ball of mass 1 and radius 0.5 (2/5 m r^2).
constexpr float kMoment = 0.1f;

// Largest and total joint gap of one finished run.
struct Gaps {
    double largest = 0.0;
    double total = 0.0;

    void Add(float dx, float dy) {
        const double gap = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        largest = gap > largest ? gap : largest;
        total += gap;
    }
    void Report(benchmark::State& state) const {
        state.counters["gap_max_m"] = largest;
        state.counters["gap_mean_m"] = total / kLinks;
    }
};

// Where the engine's joint pins A's point and B's (B's a world point
// without a node), as its rows measure them.
void AddEngineGap(Gaps& gaps, const L2dBallJoint& joint) {
    Vector pA = ZeroVector;
    joint.a->WorldMatrix().Transform(joint.anchor[0], pA);
    Vector pB = joint.anchor[1];
    if (joint.b) {
        joint.b->WorldMatrix().Transform(joint.anchor[1], pB);
    }
    gaps.Add(pA.x - pB.x, pA.y - pB.y);
}

void EngineChain(benchmark::State& state) {
    InitCosineTable();
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        RandomSeed = kSeed;
        Ref<L2dSolver> solver = new L2dSolver();
        Array<Ref<Node>> nodes;
        Array<L2dRigidBody*> bodies;
        Array<Ref<L2dBallJoint>> joints;
        Node* previous = nullptr;
        for (int i = 0; i < kLinks; ++i) {
            Ref<Node> node = new Node();
            node->world.matrix.SetRow(3, {static_cast<float>(i + 1), 0.0f, 0.0f});
            L2dRigidBody* body = new L2dRigidBody();
            Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(1.0f);
            node->AddComponent(body, true);
            Ref<L2dBallJoint> joint = new L2dBallJoint();
            joint->SetAnchor(node, previous, {static_cast<float>(i) + 0.5f, 0.0f, 0.0f});
            nodes.Append(node);
            bodies.Append(body);
            joints.Append(joint);
            previous = node;
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            EngineClock()->Time += 16;
            for (L2dRigidBody* body : bodies) {
                body->Update();
            }
            solver->Step(kStep);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(nodes[kLinks - 1]->WorldPosition().y);
        gaps = Gaps();
        for (const Ref<L2dBallJoint>& joint : joints) {
            AddEngineGap(gaps, *joint);
        }
        joints.SetCount(0);
        nodes.SetCount(0);
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        state.ResumeTiming();
    }
    gaps.Report(state);
}
BENCHMARK(EngineChain)->Unit(benchmark::kMillisecond);

void Box2dChain(benchmark::State& state) {
    Gaps gaps;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -7.5f)));
        b2BodyDef anchorDef;
        b2Body* previous = world->CreateBody(&anchorDef);
        b2MassData link;
        link.mass = 1.0f;
        link.center.SetZero();
        link.I = kMoment;
        for (int i = 0; i < kLinks; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(static_cast<float>(i + 1), 0.0f);
            b2Body* body = world->CreateBody(&def);
            body->SetMassData(&link);
            b2RevoluteJointDef joint;
            joint.Initialize(previous, body, b2Vec2(static_cast<float>(i) + 0.5f, 0.0f));
            world->CreateJoint(&joint);
            previous = body;
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            world->Step(kStep, 20, 3);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(previous->GetPosition().y);
        gaps = Gaps();
        for (const b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext()) {
            const b2Vec2 d = joint->GetAnchorA() - joint->GetAnchorB();
            gaps.Add(d.x, d.y);
        }
        world.reset();
        state.ResumeTiming();
    }
    gaps.Report(state);
}
BENCHMARK(Box2dChain)->Unit(benchmark::kMillisecond);

}  // namespace
