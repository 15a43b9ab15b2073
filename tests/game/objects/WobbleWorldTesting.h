#pragma once

#include <cmath>

#include "../TumblequinceTesting.h"
#include "core/CosineTable.h"
#include "game/objects/WobbleCollider.h"
#include "game/objects/WobbleSolver.h"
#include "game/objects/WobbleTot.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "object/Clock.h"
#include "physics/L2dContact.h"
#include "physics/L2dRigidBody.h"
#include "physics/PhysicsWorld.h"
#include "physics/Substance.h"
#include "scene/Constraint.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"

// The active game over a current WobbleSolver and a list world; the bodies
// made here enrol themselves at each tick as a container's update would
// enrol them.
class WobbleWorldTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        InitCosineTable();
        game->Activate(String());
        PhysicsWorld::ReleaseCurrent();
        ClearConstraintListsChanged();
        solver = new WobbleSolver();
        world = new ListContainer();
        CurrentWorld() = world.Get();
    }
    void TearDown() override {
        nodes.SetCount(0);
        if (tot) {
            tot->SetParent(nullptr, ParentMode::kKeepWorld, nullptr);
        }
        tot = nullptr;
        CurrentWorld() = nullptr;
        world = nullptr;
        solver = nullptr;
        PhysicsWorld::ReleaseCurrent();
        ClearConstraintListsChanged();
        TumblequinceTest::TearDown();
    }

    // A node in the world at the point; with a solver body of that mass
    // unless the mass is 0.
    Node* AddNode(const Vector& at, float mass) {
        const Ref<Node> node = new Node();
        node->local.SetRow(3, at);
        world->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
        node->flags |= ComponentFlag::kSolid;
        if (mass > 0.0f) {
            L2dRigidBody* body = new L2dRigidBody();
            Property::ForObject(body).Find(String::Wrap("Mass")).SetReal(mass);
            node->AddComponent(body, true);
        }
        nodes.Append(node);
        return node.Get();
    }
    static void AddShape(Node* node, Shape* shape, Object* material, float radius) {
        shape->flags |= ComponentFlag::kSolid;
        shape->SetMaterial(material, 0);
        node->AddComponent(shape, true);
        node->radius = radius;
    }
    Node* AddBall(const Vector& at, float radius, float mass, Object* material = nullptr) {
        Node* node = AddNode(at, mass);
        AddShape(node, new Sphere(radius, false), material, radius);
        return node;
    }
    Node* AddBlock(const Vector& at, const Vector& size, float mass, Object* material = nullptr) {
        Node* node = AddNode(at, mass);
        AddShape(node, new Box(size.x, size.y, size.z, false), material,
                 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z));
        return node;
    }

    // The game's character in the world at the point, built on an empty
    // content node.
    WobbleTot* AddCharacter(const Vector& at) {
        const Ref<Node> content = new Node();
        tot = new WobbleTot(game.Get(), content.Get());
        tot->local.SetRow(3, at);
        world->AddKid(tot, ParentMode::kKeepLocal, nullptr, true);
        return tot.Get();
    }

    // One game-time tick of the step: the bodies enrol, the world steps.
    void Tick(float seconds) {
        EngineClock()->Time += static_cast<int32_t>(seconds * 1000.0f);
        for (Ref<Node>& node : nodes) {
            if (node->physics) {
                node->physics->Update();
            }
        }
        PhysicsWorld* current = CurrentPhysicsWorld();
        current->Step(seconds);
    }

    // One report of the game's collider, in the solver's coming step.
    void Report(Node* a, Node* b, const Vector& point, const Vector& normal, const Substance* sa = nullptr,
                const Substance* sb = nullptr) {
        WobbleCollider collider(*solver);
        collider.AddContact(a, b, point, normal, 0.1f, sa, sb);
    }
    static L2dContact* ContactOf(const Node* node) {
        return node->physics
                   ? static_cast<L2dContact*>(node->physics->FindConstraint(ConstraintType::kContact, nullptr))
                   : nullptr;
    }

    Ref<WobbleSolver> solver;
    Ref<ListContainer> world;
    Ref<WobbleTot> tot;
    Array<Ref<Node>> nodes;
};
