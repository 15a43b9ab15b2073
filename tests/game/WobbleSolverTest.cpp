/*
 * Checks which physics bodies a solver gathers from the current world and when they leave its
 * list. The fixture puts a fresh world behind CurrentWorld(), AddBody hangs bodies with chosen
 * locks in it, and CollectPhysics fills the list that HoleBodies returns.
 */
#include "game/objects/WobbleSolver.h"

#include <gtest/gtest.h>

#include "core/CosineTable.h"
#include "physics/L2dRigidBody.h"
#include "physics/PhysicsWorld.h"
#include "scene/ListContainer.h"

namespace {

class WobbleSolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        PhysicsWorld::ReleaseCurrent();
        solver = new WobbleSolver();
        world = new ListContainer();
        CurrentWorld() = world.Get();
    }
    void TearDown() override {
        // The global world is cleared before the fixture gives up its own reference, so that it
        // does not go on naming a world that is done with.
        CurrentWorld() = nullptr;
        world = nullptr;
        solver = nullptr;
        PhysicsWorld::ReleaseCurrent();
    }

    // A body in the world with those physics flags added.
    Physics* AddBody(uint32_t locks) {
        const Ref<Node> node = new Node();
        node->SetParent(world, ParentMode::kKeepLocal, nullptr);
        L2dRigidBody* body = new L2dRigidBody();
        node->AddComponent(body, true);
        body->physicsFlags |= locks;
        return body;
    }

    Ref<WobbleSolver> solver;
    Ref<ListContainer> world;
};

}  // namespace

// A body is left out only when both X and Y are locked; one locked in X and Z can still move in Y.
TEST_F(WobbleSolverTest, TheHoleListTakesEveryBodyButThosePinnedInXAndY) {
    Physics* free = AddBody(0);
    AddBody(PhysicsFlag::kLockX | PhysicsFlag::kLockY);
    Physics* sliding = AddBody(PhysicsFlag::kLockX | PhysicsFlag::kLockZ);
    solver->CollectPhysics();
    ASSERT_EQ(solver->HoleBodies().Count(), 2);
    EXPECT_GE(solver->HoleBodies().Find(free), 0);
    EXPECT_GE(solver->HoleBodies().Find(sliding), 0);

    // A body that leaves the world leaves the list: no pointer outlives it.
    Ref<Node> leaving = free->owner;
    leaving->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    solver->RemoveBody(free);
    EXPECT_EQ(solver->HoleBodies().Find(free), -1);
    EXPECT_EQ(solver->HoleBodies().Count(), 1);

    // Refilled, not appended to.
    solver->CollectPhysics();
    // Only the sliding body is left in the world; appending would have given 2.
    EXPECT_EQ(solver->HoleBodies().Count(), 1);
    CurrentWorld() = nullptr;
    solver->CollectPhysics();
    EXPECT_TRUE(solver->HoleBodies().IsEmpty());
}
