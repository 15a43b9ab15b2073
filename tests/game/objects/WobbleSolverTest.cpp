// The game's solver: the hole's body list, its step and its collision pass.
#include <limits>

#include "WobbleWorldTesting.h"
#include "physics/L2dSolver.h"

namespace {

class WobbleSolverTest : public WobbleWorldTest {
protected:
    // A body in the world with those physics flags added.
    Physics* AddLocked(uint32_t locks) {
        // The mass must be above 0, as AddNode gives a node a body only then; with 0 the physics
        // pointer would be null on the next line.
        Physics* body = AddNode(ZeroVector, 1.0f)->physics;
        body->physicsFlags |= locks;
        return body;
    }
    // The body made one of the coming step's active bodies.
    void Enrol(Physics* body) {
        L2dRigidBody* solverBody = static_cast<L2dRigidBody*>(body);
        // The index is read before the append, so it names the place the body is about to take:
        // with two bodies enrolled it is 2. Nothing here looks for an earlier entry, so a body
        // must be enrolled once at most.
        solverBody->solverIndex = solver->activeBodies.Count();
        solver->activeBodies.Append(solverBody);
    }
};

}  // namespace

TEST_F(WobbleSolverTest, TheHoleListTakesEveryBodyButThosePinnedInXAndY) {
    Physics* free = AddLocked(0);
    AddLocked(PhysicsFlag::kLockX | PhysicsFlag::kLockY);
    // Locked in X alone, it can still move in Y, so it belongs on the list; one flag of the pair
    // is not enough to leave a body out.
    Physics* sliding = AddLocked(PhysicsFlag::kLockX);
    solver->CollectPhysics();
    ASSERT_EQ(solver->HoleBodies().Count(), 2);
    EXPECT_GE(solver->HoleBodies().Find(free), 0);
    EXPECT_GE(solver->HoleBodies().Find(sliding), 0);

    // Refilled, not appended to.
    solver->CollectPhysics();
    EXPECT_EQ(solver->HoleBodies().Count(), 2);
    // Without a current world there is nothing to gather, and the list must come out empty rather
    // than keep the two bodies of the call before.
    CurrentWorld() = nullptr;
    solver->CollectPhysics();
    EXPECT_TRUE(solver->HoleBodies().IsEmpty());
}

TEST_F(WobbleSolverTest, RemovingABodyKeepsTheHoleListAndTheActiveListRight) {
    Physics* first = AddLocked(0);
    Physics* middle = AddLocked(0);
    Physics* last = AddLocked(0);
    solver->CollectPhysics();
    ASSERT_EQ(solver->HoleBodies().Count(), 3);
    // The order in which the world lists its bodies is not assumed. The entries are noted before
    // any removal, and the checks below go by listed place, not by order of creation.
    const Physics* listed[3] = {solver->HoleBodies()[0], solver->HoleBodies()[1], solver->HoleBodies()[2]};
    for (Physics* body : {first, middle, last}) {
        Enrol(body);
    }

    // A middle entry gives its place to the last one, in both lists.
    solver->RemoveBody(const_cast<Physics*>(listed[1]));
    ASSERT_EQ(solver->HoleBodies().Count(), 2);
    EXPECT_EQ(solver->HoleBodies()[0], listed[0]);
    EXPECT_EQ(solver->HoleBodies()[1], listed[2]);
    ASSERT_EQ(solver->activeBodies.Count(), 2);
    // The body moved into the gap must have its index rewritten. The active list may be in another
    // order than the hole list, so its entries are checked against their own places only.
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(solver->activeBodies[i]->solverIndex, i);
    }
    // An index of -1 marks a body that is on no active list.
    EXPECT_EQ(static_cast<const L2dRigidBody*>(listed[1])->solverIndex, -1);

    // The last entry is simply dropped; the empty list lets its storage go.
    solver->RemoveBody(const_cast<Physics*>(listed[2]));
    EXPECT_EQ(solver->HoleBodies().Count(), 1);
    EXPECT_EQ(solver->HoleBodies()[0], listed[0]);
    solver->RemoveBody(const_cast<Physics*>(listed[0]));
    EXPECT_TRUE(solver->HoleBodies().IsEmpty());
    EXPECT_EQ(solver->HoleBodies().Capacity(), 0);
    EXPECT_TRUE(solver->activeBodies.IsEmpty());
}

TEST_F(WobbleSolverTest, AStepAdvancesTheClockByWholeMillisecondsAndABadOneDoesNothing) {
    Node* ball = AddBall({0.0f, 5.0f, 0.0f}, 0.5f, 1.0f);
    const int32_t start = solver->clock;
    // The clock takes 0.0167 x 1000 = 16.7 cut to 16, while the inverse step keeps the uncut
    // seconds, about 59.88.
    Tick(0.0167f);
    EXPECT_EQ(solver->clock, start + 16);
    EXPECT_FLOAT_EQ(solver->inverseTimeStep, 1.0f / 0.0167f);
    const float falling = ball->physics->velocity.y;
    EXPECT_LT(falling, 0.0f);

    const float bad[] = {0.0f, -0.016f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (const float seconds : bad) {
        SCOPED_TRACE(seconds);
        // The time is moved by hand, not by Tick, because Tick converts the seconds to int32_t,
        // which is undefined for NaN and infinity.
        EngineClock()->Time += 1;
        ball->physics->Update();
        // Shows that the body did enrol; without this the check for an empty list after the step
        // could pass for nothing.
        EXPECT_FALSE(solver->activeBodies.IsEmpty());
        solver->Step(seconds);
        EXPECT_EQ(solver->clock, start + 16);
        EXPECT_FLOAT_EQ(solver->inverseTimeStep, 1.0f / 0.0167f);
        EXPECT_FLOAT_EQ(ball->physics->velocity.y, falling);
        // The enrolled bodies are let go, to enrol afresh.
        EXPECT_TRUE(solver->activeBodies.IsEmpty());
        EXPECT_EQ(static_cast<L2dRigidBody*>(ball->physics)->solverIndex, -1);
    }
}

TEST_F(WobbleSolverTest, AFastBodyPassesAThinWallThatTheEnginesSolverStopsItAt) {
    struct Case {
        bool game;
        bool passes;
    };
    // The game's case comes first because SetUp has already made its solver the current one.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.game);
        if (!c.game) {
            PhysicsWorld::ReleaseCurrent();
            // The pointer is not kept: Tick steps whatever CurrentPhysicsWorld returns, so the new
            // solver has to be the current one for this case to test it.
            new L2dSolver();
        }
        AddBlock({2.0f, 0.0f, 0.0f}, {0.1f, 4.0f, 1.0f}, 0.0f);
        Node* ball = AddBall({0.0f, 0.0f, 0.0f}, 0.25f, 1.0f);
        ball->physics->physicsFlags |= PhysicsFlag::kWeightless;
        // At 250 units a second a tick of 0.016 s covers 4 units. The wall reaches from x 1.95 to
        // 2.05, so a ball moved straight on goes from 0 to 4 and is at no tick's end inside it.
        ball->physics->velocity = {250.0f, 0.0f, 0.0f};
        Tick(0.016f);
        Tick(0.016f);
        EXPECT_EQ(ball->WorldPosition().x > 2.0f, c.passes) << ball->WorldPosition().x;
        // Without this the next case's Tick would update this case's ball and wall again.
        nodes.SetCount(0);
    }
}

TEST_F(WobbleSolverTest, ABallOnABouncyFloorDoesNotReboundAndNoStackForms) {
    const Ref<Substance> bouncy = new Substance();
    bouncy->bounciness = 1.0f;
    // The floor's centre is at -0.5 and its height is 1, so its top is at y 0; a ball of radius
    // 0.5 lies still with its centre at 0.5, the value expected at the end.
    AddBlock({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 1.0f}, 0.0f, bouncy.Get());
    Node* ball = AddBall({0.0f, 3.0f, 0.0f}, 0.5f, 1.0f, bouncy.Get());
    Node* box = AddBlock({3.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, bouncy.Get());
    Node* upper = AddBlock({3.0f, 1.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f, bouncy.Get());
    box->physics->physicsFlags |= PhysicsFlag::kBlock;
    upper->physics->physicsFlags |= PhysicsFlag::kBlock;
    float fastestUp = 0.0f;
    bool touched = false;
    for (int i = 0; i < 120; ++i) {
        Tick(0.016f);
        const L2dContact* contact = ContactOf(ball);
        // Once set it stays set, so the upward speed is also watched in ticks where the ball has
        // left the floor again, which is when a rebound would show.
        touched = touched || contact;
        if (touched) {
            fastestUp = std::fmax(fastestUp, ball->physics->velocity.y);
        }
        if (contact) {
            EXPECT_EQ(contact->state & ~ContactState::kReportBits, ContactState::kTouching);
        }
        // Asked after each tick, so that a stack which formed and broke up again before the last
        // tick would be noticed too.
        for (const Node* block : {box, upper}) {
            EXPECT_EQ(block->physics->FindConstraint(ConstraintType::kStack, nullptr), nullptr);
        }
    }
    EXPECT_TRUE(touched);
    EXPECT_LT(fastestUp, 1.0f);
    EXPECT_NEAR(ball->WorldPosition().y, 0.5f, 0.05f);
}

TEST_F(WobbleSolverTest, TheClassCopiesEverySettingAndSharesTheHoleList) {
    const Class* record = WobbleSolver::StaticClass();
    EXPECT_EQ(record->GetParent(), L2dSolver::StaticClass());
    ASSERT_NE(record->GetCopy(), nullptr);
    AddLocked(0);
    solver->CollectPhysics();
    solver->clock = 1234;
    solver->iterationLimit = 7;
    const Ref<WobbleSolver> copy = static_cast<WobbleSolver*>(record->GetCopy()(solver.Get()));
    EXPECT_EQ(copy->clock, 1234);
    EXPECT_EQ(copy->iterationLimit, 7);
    // The buffers' addresses are compared, since a list copied entry by entry would also have a
    // count of 1.
    EXPECT_EQ(copy->HoleBodies().GetBuffer(), solver->HoleBodies().GetBuffer());
    EXPECT_EQ(copy->HoleBodies().Count(), 1);
}
