#pragma once

#include <cmath>

#include "PhysicsTesting.h"
#include "core/Random.h"
#include "object/Clock.h"
#include "physics/L2dJoints.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "scene/Constraint.h"

// A solver made current before anything else, as a level builds it; the
// engine clock and the random seed are given back as they were.
class SolverTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        savedTime = EngineClock()->Time;
        savedSeed = RandomSeed;
        solver = new L2dSolver();
    }
    void TearDown() override {
        nodes.SetCount(0);
        solver = nullptr;
        EngineClock()->Time = savedTime;
        RandomSeed = savedSeed;
        PhysicsTest::TearDown();
    }

    // A node at the point with a solver body of the mass; the scene holds
    // it through the node.
    L2dRigidBody* AddBody(const Vector& at, float mass) {
        Ref<Node> node = MakeNode("body");
        node->world.matrix.SetRow(3, at);
        nodes.Append(node);
        L2dRigidBody* body = new L2dRigidBody();
        Prop(body, "Mass").SetReal(mass);
        node->AddComponent(body, true);
        return body;
    }

    // A new game-time tick: the bodies enrol (as their containers' updates
    // would enrol them), then the world steps.
    void Tick(float seconds) {
        EngineClock()->Time += 1;
        for (Ref<Node>& node : nodes) {
            if (node->physics) {
                node->physics->Update();
            }
        }
        solver->Step(seconds);
    }

    static float Distance(const Vector& a, const Vector& b) { return std::sqrt((a - b).LengthSquared()); }

    Ref<L2dSolver> solver;
    Array<Ref<Node>> nodes;
    int32_t savedTime = 0;
    uint32_t savedSeed = 0;
};
