// A hanging chain of 100 bodies, pinned at one end and let go level, swung
// for 600 steps of 16 ms. The engine's island solver joins the links with
// ball joints; its peer, Box2D 2.4, the same links (mass 1, radius 0.5, no
// collisions between them) with revolute joints, 20 velocity and 3 position
// iterations at the same time step. Each benchmark iteration builds the
// chain afresh (not timed) and times the 600 steps.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <memory>

#include "core/CosineTable.h"
#include "object/Clock.h"
#include "physics/L2dJoints.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "object/Property.h"
#include "scene/Node.h"

namespace {

constexpr int kLinks = 100;
constexpr int kSteps = 600;
constexpr float kStep = 0.016f;

void EngineChain(benchmark::State& state) {
    InitCosineTable();
    for (auto _ : state) {
        state.PauseTiming();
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
        joints.SetCount(0);
        nodes.SetCount(0);
        PhysicsWorld::ReleaseCurrent();
        solver = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(EngineChain)->Unit(benchmark::kMillisecond);

void Box2dChain(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -7.5f)));
        b2BodyDef anchorDef;
        b2Body* previous = world->CreateBody(&anchorDef);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        // Mass 1 for radius 0.5.
        fixture.density = 1.0f / (b2_pi * 0.25f);
        fixture.filter.groupIndex = -1;
        for (int i = 0; i < kLinks; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(static_cast<float>(i + 1), 0.0f);
            b2Body* body = world->CreateBody(&def);
            body->CreateFixture(&fixture);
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
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(Box2dChain)->Unit(benchmark::kMillisecond);

}  // namespace
