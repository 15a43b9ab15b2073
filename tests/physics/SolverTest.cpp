#include "SolverTesting.h"
#include "physics/Field.h"
#include "scene/ListContainer.h"

namespace {

// A field that removes a body from the world while the body's own island is
// solved.
class RemovingField : public Field {
public:
    void Apply(const Array<Physics*>& bodies, float) override {
        ++applied;
        if (victim && bodies.Find(victim) >= 0) {
            PhysicsWorld::Current()->RemoveBody(victim);
            victim = nullptr;
        }
    }
    Physics* victim = nullptr;
    int applied = 0;
};

TEST_F(SolverTest, GravityMovesABodyOnceItIsEnrolled) {
    L2dRigidBody* body = AddBody(ZeroVector, 2.0f);
    EXPECT_FLOAT_EQ(body->mass.inverseMass, 0.5f);
    EXPECT_FLOAT_EQ(body->mass.inertia(0, 0), 0.2f);
    Tick(0.1f);
    EXPECT_FLOAT_EQ(body->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(body->velocity.y, -0.75f);
    EXPECT_NEAR(body->owner->WorldPosition().y, -0.075f, 1e-6f);
    EXPECT_EQ(solver->clock, 100);
    EXPECT_EQ(body->force.x, 0.0f);
    EXPECT_EQ(body->force.y, 0.0f);
    EXPECT_EQ(body->solverIndex, -1);
    EXPECT_TRUE(solver->activeBodies.IsEmpty());

    L2dRigidBody* still = AddBody({5.0f, 0.0f, 0.0f}, 0.0f);
    Tick(0.1f);
    EXPECT_EQ(still->velocity.y, 0.0f);
    EXPECT_EQ(still->owner->WorldPosition().y, 0.0f);
}

TEST_F(SolverTest, RigidBodiesByNameAreSolverBodies) {
    Ref<Object> made = Class::CreateByName(String::Wrap("RigidBody"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClass(), L2dRigidBody::StaticClass());
    EXPECT_EQ(PhysicsWorld::Current(), solver.Get());
    Ref<Object> joint = Class::CreateByName(String::Wrap("BallJoint"));
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->GetClass(), L2dBallJoint::StaticClass());
    EXPECT_EQ(static_cast<Constraint*>(joint.Get())->flags, 0x401u);
    EXPECT_EQ(static_cast<L2dBallJoint*>(joint.Get())->limit, 1e20f);
    Ref<Object> world = Class::CreateByName(String::Wrap("L2dSolver"));
    ASSERT_TRUE(world);
    EXPECT_EQ(PhysicsWorld::Current(), world.Get());
}

TEST_F(SolverTest, AnIslandAtRestSleepsAndAForceWakesIt) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    body->physicsFlags |= PhysicsFlag::kAntiGrav;
    for (int step = 1; step <= 4; ++step) {
        EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake)) << step;
        Tick(0.25f);
    }
    EXPECT_FALSE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_EQ(body->restTime, 1.0f);
    body->Update();
    EXPECT_TRUE(solver->activeBodies.IsEmpty());

    body->AddForce({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_FLOAT_EQ(body->restTime, 0.75f);
    body->spin = {0.0f, 0.0f, 2.0f};
    Tick(0.25f);
    EXPECT_FLOAT_EQ(body->velocity.x, 0.25f);
    EXPECT_EQ(body->spin.z, 0.0f);
    EXPECT_FLOAT_EQ(body->restTime, 0.5f);
    EXPECT_TRUE(body->HasPhysicsFlags(PhysicsFlag::kAwake));
}

TEST_F(SolverTest, AJointWakesASleepingBodyAndSolvesItInTheSameStep) {
    L2dRigidBody* awake = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* asleep = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(awake->owner, asleep->owner, {0.5f, 0.0f, 0.0f});
    asleep->physicsFlags &= ~PhysicsFlag::kAwake;
    EngineClock()->Time += 1;
    awake->Update();
    asleep->Update();
    ASSERT_EQ(solver->activeBodies.Count(), 1);
    solver->Step(0.1f);
    EXPECT_TRUE(asleep->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_LT(asleep->velocity.y, 0.0f);
    EXPECT_LT(asleep->owner->WorldPosition().y, 0.0f);
    EXPECT_EQ(asleep->solverIndex, -1);
    EXPECT_FALSE(asleep->HasPhysicsFlags(PhysicsFlag::kGathered));
}

TEST_F(SolverTest, OneFastBodyKeepsItsIslandAwake) {
    L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* b = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    a->physicsFlags |= PhysicsFlag::kAntiGrav;
    b->physicsFlags |= PhysicsFlag::kAntiGrav;
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(a->owner, b->owner, {0.5f, 0.0f, 0.0f});
    a->restTime = 1.0f;
    b->restTime = 0.5f;
    b->velocity = {0.2f, 0.0f, 0.0f};
    a->velocity = {0.2f, 0.0f, 0.0f};
    Tick(0.25f);
    EXPECT_TRUE(a->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_TRUE(b->HasPhysicsFlags(PhysicsFlag::kAwake));
    EXPECT_FLOAT_EQ(b->restTime, 0.25f);
    EXPECT_FLOAT_EQ(a->restTime, 0.75f);
}

TEST_F(SolverTest, ABodyUpdatedTwiceInATickMovesOnceWhileTheClockAdvancesTwice) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    EngineClock()->Time += 1;
    body->Update();
    solver->Step(0.1f);
    body->Update();
    EXPECT_TRUE(solver->activeBodies.IsEmpty());
    solver->Step(0.1f);
    EXPECT_EQ(solver->clock, 200);
    EXPECT_FLOAT_EQ(body->velocity.y, -0.75f);
}

TEST_F(SolverTest, AFullyLockedBodyEndsEveryStepStill) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    Prop(body, "AxisLock").SetText(String::Wrap("xyzijk"));
    body->velocity = {3.0f, 1.0f, 0.0f};
    body->spin = {0.0f, 0.0f, 1.0f};
    Tick(0.1f);
    EXPECT_EQ(body->velocity.LengthSquared(), 0.0f);
    EXPECT_EQ(body->spin.LengthSquared(), 0.0f);
    EXPECT_EQ(body->owner->WorldPosition().LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(body->restTime, 0.1f);
}

TEST_F(SolverTest, AStepWithoutTimeChangesNothingAndTheNextStepsNormally) {
    L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
    for (float seconds : {0.0f, -0.1f, NAN, INFINITY}) {
        Tick(seconds);
        EXPECT_EQ(solver->clock, 0);
        EXPECT_EQ(body->velocity.y, 0.0f);
        EXPECT_EQ(body->solverIndex, -1);
        EXPECT_TRUE(solver->activeBodies.IsEmpty());
    }
    Tick(0.1f);
    EXPECT_EQ(solver->clock, 100);
    EXPECT_FLOAT_EQ(body->velocity.y, -0.75f);
}

TEST_F(SolverTest, AFieldRemovingABodyMidSolveLeavesTheRestOfTheStepWhole) {
    // Three islands; the first solved (the last enrolled) loses its body,
    // whose place in the island is 0 while the first body's place in the
    // active list is 0 too.
    L2dRigidBody* first = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* second = AddBody({5.0f, 0.0f, 0.0f}, 1.0f);
    L2dRigidBody* third = AddBody({10.0f, 0.0f, 0.0f}, 1.0f);
    Ref<RemovingField> field = new RemovingField();
    solver->AddField(field);
    field->victim = third;
    Tick(0.1f);
    EXPECT_EQ(field->applied, 3);
    EXPECT_EQ(third->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(second->velocity.y, -0.75f);
    EXPECT_FLOAT_EQ(first->velocity.y, -0.75f);
    EXPECT_TRUE(solver->activeBodies.IsEmpty());

    // Removing a body of the island being solved leaves a gap the solver
    // steps over.
    field->victim = second;
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(first->owner, second->owner, {2.5f, 0.0f, 0.0f});
    const float before = second->velocity.y;
    Tick(0.1f);
    EXPECT_EQ(second->velocity.y, before);
    EXPECT_LT(first->velocity.y, -1.0f);
    // The force gathered before its removal was kept for its next solve.
    EXPECT_FLOAT_EQ(third->velocity.y, -1.5f);
    solver->RemoveField(field);
}

TEST_F(SolverTest, RemovingAnActiveBodyMovesTheLastIntoItsPlace) {
    L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* b = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* c = AddBody(ZeroVector, 1.0f);
    EngineClock()->Time += 1;
    a->Update();
    b->Update();
    c->Update();
    IslandBasedPhysics::Cursor cursor;
    cursor.index = 1;
    solver->RegisterCursor(cursor);
    solver->RemoveBody(a);
    solver->UnregisterCursor(cursor);
    EXPECT_EQ(cursor.index, 0);
    ASSERT_EQ(solver->activeBodies.Count(), 2);
    EXPECT_EQ(solver->activeBodies[0], c);
    EXPECT_EQ(c->solverIndex, 0);
    EXPECT_EQ(a->solverIndex, -1);
    solver->Reset();
    EXPECT_TRUE(solver->activeBodies.IsEmpty());
}

// Two bodies held apart by two joints that disagree: the iteration never
// settles.
TEST_F(SolverTest, TheIterationStopsAfterItsLimitAndShufflesEveryFourthSweep) {
    struct Case {
        int joints;
        uint32_t draws;
    };
    for (const Case& c : {Case{2, 5 * 3}, Case{0, 0}}) {
        L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
        a->physicsFlags |= PhysicsFlag::kAntiGrav;
        Array<Ref<Constraint>> held;
        for (int j = 0; j < c.joints; ++j) {
            Ref<L2dBallJoint> joint = new L2dBallJoint();
            joint->SetAnchor(a->owner, nullptr, {j * 3.0f, 1.0f, 0.0f});
            joint->forces[0] = 5.0f;
            held.Append(Ref<Constraint>(joint.Get()));
        }
        solver->convergenceLimit = -1.0f;
        uint32_t expected = RandomSeed;
        for (uint32_t k = 0; k < c.draws; ++k) {
            expected = expected * 13u + 300017u;
        }
        Tick(0.1f);
        EXPECT_EQ(RandomSeed, expected);
        EXPECT_EQ(solver->sweeps, c.joints ? 20 : 0);
        if (c.joints) {
            EXPECT_NE(static_cast<L2dBallJoint*>(held[0].Get())->forces[0], 5.0f);
        }
        nodes.SetCount(0);
    }
}

TEST_F(SolverTest, EveryRowForceStartsAtZero) {
    L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(a->owner, nullptr, ZeroVector);
    joint->forces[0] = 5.0f;
    joint->forces[1] = -5.0f;
    solver->iterationLimit = 0;
    Tick(0.1f);
    EXPECT_EQ(solver->sweeps, 0);
    EXPECT_EQ(joint->forces[0], 0.0f);
    EXPECT_EQ(joint->forces[1], 0.0f);
    // Without sweeps the joint holds nothing: the body falls freely.
    EXPECT_FLOAT_EQ(a->velocity.y, -0.75f);
}

TEST_F(SolverTest, ASingleRowDrawsNoShuffle) {
    L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
    Ref<L2dPlaneConstraint> plane = new L2dPlaneConstraint();
    plane->SetNode(a->owner);
    plane->SetPlane({0.0f, 1.0f, 0.0f}, 1.0f);
    solver->convergenceLimit = -1.0f;
    const uint32_t seed = RandomSeed;
    Tick(0.1f);
    EXPECT_EQ(solver->sweeps, 20);
    EXPECT_EQ(RandomSeed, seed);
}

}  // namespace

namespace {

// A temporary constraint on one body that counts its updates and may take
// a body out of the world from its update, as a message handler might.
class CountingConstraint : public TemporalConstraint {
public:
    CountingConstraint() : TemporalConstraint(ConstraintType::kContact) {}
    bool Update() override {
        ++updates;
        if (victim) {
            PhysicsWorld::Current()->RemoveBody(victim);
            MarkConstraintListsChanged();
            victim = nullptr;
        }
        return true;
    }
    void Recycle() override { recycled = true; }
    Physics* victim = nullptr;
    int updates = 0;
    bool recycled = false;
};

TEST_F(SolverTest, TemporaryConstraintsAreUpdatedUntilTheClockPassesTheirStamp) {
    L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
    L2dRigidBody* b = AddBody({5.0f, 0.0f, 0.0f}, 1.0f);
    L2dRigidBody* c = AddBody({9.0f, 0.0f, 0.0f}, 1.0f);
    Ref<CountingConstraint> onA = new CountingConstraint();
    onA->LinkEnds(a->owner, nullptr);
    onA->stamp = 150;
    Ref<CountingConstraint> onC = new CountingConstraint();
    onC->LinkEnds(c->owner, nullptr);
    onC->stamp = 1000;
    // Walked first (the last enrolled): takes out the body below it.
    onC->victim = b;
    Tick(0.1f);
    EXPECT_EQ(onC->updates, 1);
    EXPECT_EQ(onA->updates, 1);
    EXPECT_FALSE(ConstraintListsChanged());
    EXPECT_EQ(b->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(a->velocity.y, -0.75f);
    EXPECT_FLOAT_EQ(c->velocity.y, -0.75f);

    // At 200 the clock has passed the stamp of 150: the constraint goes.
    Tick(0.1f);
    EXPECT_EQ(onA->updates, 1);
    EXPECT_TRUE(onA->recycled);
    EXPECT_EQ(a->constraints.Count(), 0);
    EXPECT_EQ(onC->updates, 2);
    onC->Expire(false);
}

TEST_F(SolverTest, ASpringLoadedJointTurnsItsBodyBackByItsStiffness) {
    struct Case {
        float stiffness;
        bool returns;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}}) {
        L2dRigidBody* body = AddBody(ZeroVector, 1.0f);
        body->physicsFlags |= PhysicsFlag::kAntiGrav;
        Ref<L2dSpringLoadedBallJoint> joint = new L2dSpringLoadedBallJoint();
        joint->SetAnchor(body->owner, nullptr, ZeroVector);
        Prop(joint, "Stiffness").SetReal(c.stiffness);
        body->spin = {0.0f, 0.0f, 2.0f};
        for (int i = 0; i < 60; ++i) {
            Tick(0.016f);
        }
        if (c.returns) {
            EXPECT_LT(std::fabs(body->orientation.z), 0.05f);
        } else {
            EXPECT_FLOAT_EQ(body->spin.z, 2.0f);
        }
        nodes.SetCount(0);
    }
}

}  // namespace

TEST_F(SolverTest, AContainersFrameUpdateEnrolsTheBodiesBelowIt) {
    // The room adopts the current world: its frame update enrols the bodies
    // registered with it, then steps the world by the clock's step.
    Ref<ListContainer> room = new ListContainer();
    Ref<Node> node = new Node();
    room->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
    L2dRigidBody* body = new L2dRigidBody();
    Prop(body, "Mass").SetReal(2.0f);
    node->AddComponent(body, true);
    const float savedStep = EngineClock()->stepSeconds;
    EngineClock()->stepSeconds = 0.1f;
    EngineClock()->Time += 1;
    room->Update();
    EngineClock()->stepSeconds = savedStep;
    EXPECT_FLOAT_EQ(body->velocity.y, -0.75f);
    EXPECT_NEAR(node->WorldPosition().y, -0.075f, 1e-6f);
    room->RemoveAllKids();
}

namespace {

// Writes the given rows between two bodies (B may be none), the sides'
// places filled in as it writes them; each row's force lands in forces.
class RowWriter : public TemporalConstraint {
public:
    RowWriter() : TemporalConstraint(ConstraintType::kContact) {}
    int32_t RowCount(int32_t* counter) override {
        if (counter) {
            *counter += written.Count();
        }
        return written.Count();
    }
    void BuildRows(SolverRows& cursor) override {
        for (int32_t i = 0; i < written.Count(); ++i) {
            SolverRow* row = cursor.Take();
            if (!row) {
                return;
            }
            *row = written[i];
            row->bodyA = bodyA ? bodyA->solverIndex : -1;
            row->bodyB = bodyB ? bodyB->solverIndex : -1;
            if (placeA != kNoPlace) {
                row->bodyA = placeA;
            }
            if (placeB != kNoPlace) {
                row->bodyB = placeB;
            }
            row->force = &forces[i];
        }
    }
    void Recycle() override {}
    L2dRigidBody* bodyA = nullptr;
    L2dRigidBody* bodyB = nullptr;
    // Places written for the sides in place of the bodies' own, when set.
    static constexpr int32_t kNoPlace = -2;
    int32_t placeA = kNoPlace;
    int32_t placeB = kNoPlace;
    Array<SolverRow> written;
    float forces[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

SolverRow Row(float ax, float ay, float bx, float target, float lower, float upper, int32_t link, float mu) {
    SolverRow row = SolverRow();
    row.scaleA = 1.0f;
    row.scaleB = bx != 0.0f ? 1.0f : 0.0f;
    row.jacobianA[0] = ax;
    row.jacobianA[1] = ay;
    row.jacobianB[0] = bx;
    row.target = target;
    row.lower = lower;
    row.upper = upper;
    row.link = link;
    row.mu = mu;
    return row;
}

// Rows as constraints write them, on A (mass 1) and B (mass 1) without
// gravity, one step of 0.1 s: what each body's x and y speed ends at.
TEST_F(SolverTest, RowsMoveTheSidesTheyScaleWithinTheirBoundsOrTheLinkedForce) {
    struct Case {
        const char* what = "";
        Array<SolverRow> rows;
        bool fixedB = false;
        float ax = 0.0f;
        float ay = 0.0f;
        float bx = 0.0f;
    };
    Case cases[5];
    // Pulls A and B together at 1: each moves half.
    cases[0].what = "both sides";
    cases[0].rows.Append(Row(1.0f, 0.0f, -1.0f, 1.0f, -kUnbounded, kUnbounded, 0, 0.0f));
    cases[0].ax = 0.5f;
    cases[0].bx = -0.5f;
    // The same row with B's scale 0: B is read, not moved.
    cases[1].what = "B fixed";
    cases[1].rows.Append(Row(1.0f, 0.0f, -1.0f, 1.0f, -kUnbounded, kUnbounded, 0, 0.0f));
    cases[1].fixedB = true;
    cases[1].ax = 1.0f;
    // A row bounded by half the force of the row before it: that row pushes
    // A up at 2 (a force of 20), so the second may push at most 10 (1 m/s).
    cases[2].what = "linked";
    cases[2].rows.Append(Row(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, kUnbounded, 0, 0.0f));
    cases[2].rows.Append(Row(1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, -1, 0.5f));
    cases[2].ax = 1.0f;
    cases[2].ay = 2.0f;
    // A link past the last row written: the row keeps its own bounds (-5).
    cases[3].what = "linked past the end";
    cases[3].rows.Append(Row(1.0f, 0.0f, 0.0f, -10.0f, -5.0f, 5.0f, 1, 0.5f));
    cases[3].ax = -0.5f;
    // The linked row written first: its bound follows the later row's force
    // as the sweeps go, its own bounds (none here) play no part.
    cases[4].what = "linked forward";
    cases[4].rows.Append(Row(1.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 1, 0.5f));
    cases[4].rows.Append(Row(0.0f, 1.0f, 0.0f, 2.0f, 0.0f, kUnbounded, 0, 0.0f));
    cases[4].ax = 1.0f;
    cases[4].ay = 2.0f;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
        L2dRigidBody* b = AddBody({5.0f, 0.0f, 0.0f}, 1.0f);
        a->physicsFlags |= PhysicsFlag::kAntiGrav;
        b->physicsFlags |= PhysicsFlag::kAntiGrav;
        Ref<RowWriter> writer = new RowWriter();
        writer->LinkEnds(a->owner, b->owner);
        writer->stamp = solver->clock + 1000;
        writer->bodyA = a;
        writer->bodyB = b;
        for (SolverRow& row : c.rows) {
            row.scaleB = c.fixedB ? 0.0f : row.scaleB;
            writer->written.Append(row);
        }
        Tick(0.1f);
        EXPECT_NEAR(a->velocity.x, c.ax, 2e-3f);
        EXPECT_NEAR(a->velocity.y, c.ay, 2e-3f);
        EXPECT_NEAR(b->velocity.x, c.bx, 2e-3f);
        writer->Expire(false);
        nodes.SetCount(0);
    }
}

// A side naming the place one past the island's bodies acts as the world:
// the row moves its other body just as the same row with no body on that
// side does, whatever the solver's lists still hold past the island from a
// larger one. All three bodies move, so whichever of them was last solved
// in that place left a speed there that a side read from it would feel.
TEST_F(SolverTest, ASideOnePastTheIslandsBodiesActsAsTheWorld) {
    struct Speeds {
        float a;
        float b;
    };
    // A and B's x speeds after the row pulls them together at 1, side A or
    // side B naming the place given.
    auto pull = [this](bool sideA, int32_t place) {
        L2dRigidBody* a = AddBody(ZeroVector, 1.0f);
        L2dRigidBody* b = AddBody({5.0f, 0.0f, 0.0f}, 1.0f);
        L2dRigidBody* c = AddBody({10.0f, 0.0f, 0.0f}, 1.0f);
        const float speeds[] = {2.0f, 1.0f, 3.0f};
        int32_t k = 0;
        for (L2dRigidBody* body : {a, b, c}) {
            body->physicsFlags |= PhysicsFlag::kAntiGrav;
            body->velocity = {speeds[k++], 0.0f, 0.0f};
        }
        // One step with the three in one island, by rows that pull nothing.
        Ref<RowWriter> ab = new RowWriter();
        Ref<RowWriter> bc = new RowWriter();
        for (RowWriter* writer : {ab.Get(), bc.Get()}) {
            writer->stamp = solver->clock + 1000;
            writer->written.Append(Row(0.0f, 0.0f, 0.0f, 0.0f, -kUnbounded, kUnbounded, 0, 0.0f));
        }
        ab->LinkEnds(a->owner, b->owner);
        ab->bodyA = a;
        ab->bodyB = b;
        bc->LinkEnds(b->owner, c->owner);
        bc->bodyA = b;
        bc->bodyB = c;
        Tick(0.1f);
        EXPECT_EQ(a->velocity.x, 2.0f);
        bc->Expire(false);
        // A and B alone.
        ab->written[0] = Row(1.0f, 0.0f, -1.0f, 1.0f, -kUnbounded, kUnbounded, 0, 0.0f);
        (sideA ? ab->placeA : ab->placeB) = place;
        Tick(0.1f);
        const Speeds after = {a->velocity.x, b->velocity.x};
        ab->Expire(false);
        nodes.SetCount(0);
        return after;
    };
    for (const bool sideA : {true, false}) {
        SCOPED_TRACE(sideA ? "side A" : "side B");
        const Speeds world = pull(sideA, -1);
        // The island's count.
        const Speeds past = pull(sideA, 2);
        EXPECT_EQ(past.a, world.a);
        EXPECT_EQ(past.b, world.b);
        // Against the world the other body alone makes up the speed.
        EXPECT_NEAR(sideA ? world.b : world.a, sideA ? -1.0f : 1.0f, 2e-3f);
        EXPECT_EQ(sideA ? world.a : world.b, sideA ? 2.0f : 1.0f);
    }
}

}  // namespace
