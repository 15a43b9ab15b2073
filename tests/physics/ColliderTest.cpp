// The solver's collider: contacts made and refreshed from reports, their
// points, classification and rows, stacks and the impact call.
#include <cmath>
#include <cstring>

#include "ContactTesting.h"
#include "geometry/Box.h"

namespace {

const Vector kUp = {0.0f, 1.0f, 0.0f};

class ColliderTest : public ContactTest {
protected:
    // One report from a collider of the solver, in the current step.
    void Report(Node* a, Node* b, const Vector& point, const Vector& normal, float depth = 0.1f,
                const Substance* sa = Substance::Default(), const Substance* sb = Substance::Default()) {
        // A collider is built for each report and dropped again. Reports still gather in one
        // contact, because the contact and solver->clock outlive the collider. Calls without a
        // clock change add to the same step's points, and a test starts a new step by moving the
        // clock on.
        L2dCollider collider(*solver);
        collider.AddContact(a, b, point, normal, depth, sa, sb);
    }
    static L2dContact* ContactOf(Node* node) {
        // A null partner matches a contact with any node. The cast is unchecked and the result is
        // null when the node has no contact, so tests that expect none call FindConstraint
        // directly. A node with several contacts needs the partner named.
        return static_cast<L2dContact*>(node->physics->FindConstraint(ConstraintType::kContact, nullptr));
    }
    // The rows the constraint writes for a step of dt.
    std::vector<SolverRow> RowsOf(Constraint* c, float dt) {
        // This stays set on the solver after the call, so rows built later without RowsOf would
        // still use this dt.
        solver->inverseTimeStep = 1.0f / dt;
        const int32_t count = c->RowCount(nullptr);
        std::vector<SolverRow> rows(static_cast<size_t>(count));
        // Zeroed so that a field the constraint leaves unwritten compares as 0 and not as leftover
        // memory.
        std::memset(static_cast<void*>(rows.data()), 0, sizeof(SolverRow) * rows.size());
        SolverRows cursor(rows.data(), count, *solver);
        c->BuildRows(cursor);
        // RowCount gives the room to reserve and the cursor counts what was written. Trimming to
        // that count makes rows.size() a check on the rows really produced.
        rows.resize(static_cast<size_t>(cursor.Written()));
        return rows;
    }
    // Replaces the fixture's solver and returns the same object under its own type, so that a test
    // can fill reports. Tests that use it call it before they make their bodies.
    ReportingSolver* Reporting() {
        ReportingSolver* made = new ReportingSolver();
        solver = made;
        return made;
    }
};

TEST_F(ColliderTest, AContactRowLiftsARestingBodyOutOfItsFloor) {
    ReportingSolver* reporting = Reporting();
    RecordingNode* body = RecordingBody();
    RecordingNode* floor = Recorder({0.0f, -0.5f, 0.0f});
    reporting->reports.push_back(
        {body, floor, {0.0f, -0.5f, 0.0f}, kUp, 0.1f, Substance::Default(), Substance::Default()});
    Tick(1.0f / 30.0f);
    const L2dRigidBody* solved = BodyOf(body);
    // At 0.498 units/s the body covers about 0.0166 in a step of 1/30 s, a sixth of the 0.1
    // overlap. The row works the depth off over time and does not remove it in one step.
    EXPECT_NEAR(solved->velocity.y, 0.498f, 0.003f);
    EXPECT_FLOAT_EQ(solved->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(solved->spin.z, 0.0f);
    EXPECT_EQ(ContactOf(body)->state, ContactState::kAbove);
    // The comparison covers order as well: the floor hears of the body before the body hears of
    // the floor, although the body is the contact's first end.
    EXPECT_EQ(Log(), (std::vector<Received>{{floor, 10, body}, {body, 9, floor}}));
}

TEST_F(ColliderTest, NearlyTheSamePointIsKeptOnceWithTheLargerDepth) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    // About 10 degrees from kUp, with a dot product of 0.985, which is still close enough to count
    // as the same normal.
    const Vector tilted = {0.17f, 0.985f, 0.0f};
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp, 0.1f);
    Report(a, b, {0.02f, -0.5f, 0.0f}, tilted, 0.2f);
    Report(a, b, {0.01f, -0.51f, 0.0f}, kUp, 0.15f);
    // The far corner of the same face: the same point in the plane.
    Report(a, b, {0.0f, -0.5f, 1.0f}, kUp, 0.1f);
    L2dContact* contact = ContactOf(a);
    ASSERT_EQ(contact->PointCount(), 1);
    // The depths arrive as 0.1, 0.2, 0.15 and 0.1. The second raises the held depth to 0.2 and the
    // later, smaller ones leave it alone, so the result is the maximum and not the latest.
    EXPECT_FLOAT_EQ(contact->GetPoint(0)->depth, 0.2f);
    // A point further off, or with a normal turned away, is another point.
    Report(a, b, {0.04f, -0.5f, 0.0f}, kUp);
    // Same position as the first report, but the normal is turned 30 degrees. Its dot product with
    // kUp is 0.866, against 0.985 for the tilted one that merged, so here the normal alone makes a
    // new point.
    Report(a, b, {0.0f, -0.5f, 0.0f}, {0.5f, 0.866f, 0.0f});
    EXPECT_EQ(contact->PointCount(), 3);
}

TEST_F(ColliderTest, APointThatContinuesOneOfTheLastStepStartsFromItsForces) {
    ReportingSolver* reporting = Reporting();
    RecordingNode* body = RecordingBody();
    RecordingNode* floor = Recorder({0.0f, -0.5f, 0.0f});
    // The report stays queued and is given again in each Tick, which is what lets the later steps
    // continue the contact. With a depth of 0 there is no overlap to push out, so the force only
    // has to hold the body.
    reporting->reports.push_back(
        {body, floor, {0.0f, -0.5f, 0.0f}, kUp, 0.0f, Substance::Default(), Substance::Default()});
    Tick(1.0f / 60.0f);
    const float held = ContactOf(body)->GetPoint(0)->normalForce;
    EXPECT_GT(held, 0.0f);
    // Sweeps counts the latest step only, so it is saved before the next Tick replaces it.
    const int32_t firstSweeps = solver->sweeps;
    // The same point next step: the solve starts at the force that held the
    // body, so it needs fewer sweeps and ends near it.
    Tick(1.0f / 60.0f);
    const int32_t continuedSweeps = solver->sweeps;
    EXPECT_LT(continuedSweeps, firstSweeps);
    EXPECT_NEAR(ContactOf(body)->GetPoint(0)->normalForce, held, 0.05f * held);
    // A point that continues none starts from nothing again.
    reporting->reports[0].point = {0.3f, -0.5f, 0.0f};
    Tick(1.0f / 60.0f);
    // Moved 0.3 along x, the point matches nothing held from the step before, so the warm start is
    // lost and the solve takes more sweeps again.
    EXPECT_GT(solver->sweeps, continuedSweeps);
}

TEST_F(ColliderTest, TheSeventeenthPointIsDropped) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    for (int i = 0; i < 17; ++i) {
        // The points stand 0.1 apart, too far to merge, so each report asks for a place of its
        // own. The depth names the point: index i has 0.1 + 0.01 * i.
        Report(a, b, {0.1f * static_cast<float>(i), -0.5f, 0.0f}, kUp, 0.1f + 0.01f * static_cast<float>(i));
    }
    L2dContact* contact = ContactOf(a);
    ASSERT_EQ(contact->PointCount(), 16);
    // Index 15 has depth 0.1 + 0.15 = 0.25. The dropped seventeenth would have had 0.26, the
    // deepest of them all, so places go by order of arrival and a full manifold does not trade a
    // shallow point for a deeper one.
    EXPECT_FLOAT_EQ(contact->GetPoint(15)->depth, 0.25f);
    // A refresh in the next step starts the manifold afresh.
    solver->clock += 16;
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp);
    EXPECT_EQ(contact->PointCount(), 1);
}

TEST_F(ColliderTest, ABoxOnABoxIsAboveOneWayAndBelowTheOther) {
    RecordingNode* upper = RecordingBody({0.0f, 1.0f, 0.0f});
    RecordingNode* lower = RecordingBody();
    Report(upper, lower, {0.0f, 0.5f, 0.0f}, kUp);
    L2dContact* contact = ContactOf(upper);
    EXPECT_EQ(contact->a, upper);
    EXPECT_EQ(contact->state, ContactState::kAbove);
    // No Tick runs in this test, so the state of the last step is put in by hand. It lets the
    // check below see that turning the pair round turns previous as well as state.
    contact->previous = ContactState::kAbove;
    solver->clock += 16;
    // The normal points toward the first node of the pair, so swapping the nodes means negating
    // it. Both calls describe the same touch.
    Report(lower, upper, {0.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(ContactOf(lower), contact);
    EXPECT_EQ(contact->a, lower);
    EXPECT_EQ(contact->b, upper);
    EXPECT_EQ(contact->state, ContactState::kBelow);
    EXPECT_EQ(contact->previous, ContactState::kBelow);
    // Reported both ways in one step: the latest order wins and the held
    // points turn round with it.
    Report(upper, lower, {0.3f, 0.5f, 0.0f}, kUp);
    EXPECT_EQ(contact->a, upper);
    EXPECT_EQ(contact->state, ContactState::kAbove);
    ASSERT_EQ(contact->PointCount(), 2);
    // Point 0 came from the reversed report with a normal of y = -1. When the pair turned back it
    // was negated to 1, so that all held points agree with the current order of a and b.
    EXPECT_FLOAT_EQ(contact->GetPoint(0)->normal.y, 1.0f);
}

TEST_F(ColliderTest, FrictionAndBouncinessAreProductsAndUprightBodiesScaleFriction) {
    Ref<Substance> half = new Substance();
    half->friction = 0.5f;
    half->bounciness = 0.5f;
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp, 0.1f, half, half);
    const ContactPoint* point = ContactOf(a)->GetPoint(0);
    // Each value is the product of both substances: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(point->friction, 0.25f);
    EXPECT_FLOAT_EQ(point->bounce, 0.25f);
    EXPECT_EQ(point->options, 0x1a80);
    EXPECT_FLOAT_EQ(point->frictionSoftness, 1e-4f);

    BodyOf(a)->physicsFlags |= PhysicsFlag::kLockI | PhysicsFlag::kLockK;
    solver->clock += 16;
    // This report comes after both locks are set and in a new step, so the points are made afresh
    // from the default substances, whose friction product is 1. The floor point below and the wall
    // point after it then differ only by the direction of their normals.
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp);
    Report(a, b, {0.5f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    L2dContact* contact = ContactOf(a);
    ASSERT_EQ(contact->PointCount(), 2);
    EXPECT_FLOAT_EQ(contact->GetPoint(0)->friction, 1e4f);
    // With the body locked upright, the upward normal scales friction by 1e4 and the sideways one
    // by 1e-4. The body grips what it stands on and slides along walls, where the friction row is
    // also softer, 0.01 against 1e-4.
    EXPECT_FLOAT_EQ(contact->GetPoint(1)->friction, 1e-4f);
    EXPECT_FLOAT_EQ(contact->GetPoint(1)->frictionSoftness, 0.01f);
}

// Without the linked option a friction row is bounded by the friction
// itself, both ways: a slide to the right is slowed just as one to the left.
TEST_F(ColliderTest, UnlinkedFrictionSlowsASlideEitherWayAlike) {
    float ends[2] = {0.0f, 0.0f};
    for (int side = 0; side < 2; ++side) {
        ReportingSolver* reporting = Reporting();
        RecordingNode* body = RecordingBody();
        RecordingNode* floor = Recorder({0.0f, -0.5f, 0.0f});
        BodyOf(body)->physicsFlags |= PhysicsFlag::kAntiGrav;
        BodyOf(body)->velocity.x = side == 0 ? 2.0f : -2.0f;
        reporting->reports.push_back(
            {body, floor, {0.0f, -0.5f, 0.0f}, kUp, 0.1f, Substance::Default(), Substance::Default()});
        // The contact does not exist until the step has taken the reports, and the option must be
        // gone before the solve. This callback runs between the two, which makes it the one place
        // to clear it.
        reporting->afterReports = [body] {
            ContactPoint* point = const_cast<ContactPoint*>(ContactOf(body)->GetPoint(0));
            point->options &= ~ContactOption::kLinkedFriction;
        };
        Tick(1.0f / 30.0f);
        // The rows are rebuilt from the contact as the step left it, with the option still
        // cleared. Row 0 is the normal row and row 1 the friction row. Its link of 0 and bounds of
        // -1 and 1 show that the normal force does not scale it.
        const std::vector<SolverRow> rows = RowsOf(ContactOf(body), 1.0f / 30.0f);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].link, 0);
        EXPECT_FLOAT_EQ(rows[1].lower, -1.0f);
        EXPECT_FLOAT_EQ(rows[1].upper, 1.0f);
        ends[side] = BodyOf(body)->velocity.x;
        // The nodes of one side are let go before the next round replaces the solver they were
        // made under.
        nodes.SetCount(0);
    }
    EXPECT_LT(ends[0], 2.0f);
    EXPECT_GT(ends[0], 0.0f);
    // Starting at 2 and -2, the two slides must end as exact mirror images. A bound that worked
    // one way only would slow one of them and leave the other.
    EXPECT_FLOAT_EQ(ends[1], -ends[0]);
}

// A platform moved by a motion gives what stands on it its surface speed as
// the friction target, whichever order the pair is reported in.
TEST_F(ColliderTest, APlatformMovedByAMotionCarriesWhatStandsOnIt) {
    for (const bool platformFirst : {false, true}) {
        SCOPED_TRACE(platformFirst);
        nodes.SetCount(0);
        RecordingNode* platform = RecordingBody();
        RecordingNode* rider = RecordingBody({0.0f, 1.0f, 0.0f});
        // The motion is a distance per step, not a speed: 0.032 along x in a step of 0.016 s is
        // 0.032 * 62.5 = 2 units/s.
        const float motion[6] = {0.032f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        BodyOf(platform)->AddMotion(motion);
        // Equal to 1 / 0.016, the step RowsOf is given below, so the report and the rows work with
        // the same step length.
        solver->inverseTimeStep = 62.5f;
        if (platformFirst) {
            Report(platform, rider, {0.0f, 0.5f, 0.0f}, {0.0f, -1.0f, 0.0f});
        } else {
            Report(rider, platform, {0.0f, 0.5f, 0.0f}, kUp);
        }
        L2dContact* contact = ContactOf(rider);
        const std::vector<SolverRow> rows = RowsOf(contact, 0.016f);
        ASSERT_EQ(rows.size(), 2u);
        // The rider's side of the friction row measures its speed along the
        // tangent; the target is the platform's 2 units/s along it.
        const bool riderIsA = contact->a == rider;
        const float* jacobian = riderIsA ? rows[1].jacobianA : rows[1].jacobianB;
        // Dividing by the rider's own jacobian takes out the sign of the tangent. If the tangent
        // runs along -x, target and jacobian are both negative and the quotient is still 2.
        EXPECT_NEAR(rows[1].target / jacobian[0], 2.0f, 1e-4f);
        contact->Expire(true);
    }
}

TEST_F(ColliderTest, RestingBlocksGetAStackThatOnlyHoldsTheUpperOneFromSlidingOff) {
    RecordingNode* upper = RecordingBody({0.2f, 1.0f, 0.0f});
    RecordingNode* lower = RecordingBody();
    // Both blocks are flagged before the report, because the stack is made while the contact is
    // reported.
    BodyOf(upper)->physicsFlags |= PhysicsFlag::kBlock;
    BodyOf(lower)->physicsFlags |= PhysicsFlag::kBlock;
    Report(upper, lower, {0.0f, 0.5f, 0.0f}, kUp);
    L2dStack* stack = static_cast<L2dStack*>(BodyOf(upper)->FindConstraint(ConstraintType::kStack, lower));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->a, upper);
    EXPECT_EQ(stack->b, lower);
    // A constraint is live while the clock has not passed its stamp. With clock + 1 the stack
    // outlasts a step of 1 ms but not one of 16 ms, unless it is reported again.
    EXPECT_EQ(stack->stamp, solver->clock + 1);
    struct Case {
        float speed;
        float jacobian;
    };
    // Back toward the centre: inactive; away from it: held along x.
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{1.0f, 1.0f}}) {
        BodyOf(upper)->velocity = {c.speed, 0.0f, 0.0f};
        const std::vector<SolverRow> rows = RowsOf(stack, 0.016f);
        // An inactive direction still writes its row, with a zero jacobian, so the count stays 2
        // in both cases.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_FLOAT_EQ(rows[0].jacobianA[0], c.jacobian);
        EXPECT_FLOAT_EQ(rows[0].jacobianB[0], -c.jacobian);
        EXPECT_FLOAT_EQ(rows[0].scaleB, 0.0f);
        EXPECT_FLOAT_EQ(rows[0].upper, 2e-5f);
    }
    stack->Expire(true);
    EXPECT_EQ(BodyOf(upper)->FindConstraint(ConstraintType::kStack, nullptr), nullptr);
}

TEST_F(ColliderTest, ABallBouncesOnlyAboveTheThreshold) {
    Ref<Substance> rubber = new Substance();
    rubber->bounciness = 1.0f;
    struct Case {
        float speed;
        bool bounces;
    };
    // The bounciness product is 1 in both cases, so speed alone decides. At 6 nearly all of it
    // comes back as upward speed, while at 4 the ball is just stopped. The threshold lies
    // somewhere between.
    for (const Case& c : {Case{6.0f, true}, Case{4.0f, false}}) {
        SCOPED_TRACE(c.speed);
        nodes.SetCount(0);
        ReportingSolver* reporting = Reporting();
        RecordingNode* ball = RecordingBody();
        RecordingNode* floor = Recorder({0.0f, -1.0f, 0.0f});
        BodyOf(ball)->velocity = {0.0f, -c.speed, 0.0f};
        reporting->reports.push_back({ball, floor, {0.0f, -0.5f, 0.0f}, kUp, 0.01f, rubber, rubber});
        Tick(0.016f);
        if (c.bounces) {
            EXPECT_GT(BodyOf(ball)->velocity.y, 5.0f);
        } else {
            EXPECT_LT(BodyOf(ball)->velocity.y, 1.0f);
            EXPECT_GT(BodyOf(ball)->velocity.y, -1.0f);
        }
    }
}

// The hook below captures nothing, so it needs these at namespace scope. The vector outlives the
// test and is cleared before use. The stored pointer leads into the contact's own points and is
// good only while the contact keeps them.
std::vector<float> impacts;
const ContactPoint* impactPoint = nullptr;

TEST_F(ColliderTest, AnImpactIsCalledOnceForAContactApproachingFasterThanTheLimit) {
    L2dContact::SetImpactHook([](Contact*, float speed, const ContactPoint* point) {
        impacts.push_back(speed);
        impactPoint = point;
    });
    impacts.clear();
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    Report(a, b, {-0.3f, -0.5f, 0.0f}, kUp);
    Report(a, b, {0.3f, -0.5f, 0.0f}, kUp);
    L2dContact* contact = ContactOf(a);
    BodyOf(a)->velocity = {0.0f, -1.0f, 0.0f};
    // Called for its side effect: building the rows is what makes the impact call. The rows
    // themselves are not needed.
    RowsOf(contact, 0.016f);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_FLOAT_EQ(impacts[0], 1.0f);
    // Both points approach at the same speed of 1, yet there is one call, and it carries the first
    // point.
    EXPECT_EQ(impactPoint, contact->GetPoint(0));
    BodyOf(a)->velocity = {0.0f, -0.05f, 0.0f};
    RowsOf(contact, 0.016f);
    EXPECT_EQ(impacts.size(), 1u);
}

TEST_F(ColliderTest, AManifoldKeepsItsPointsAndForcesAsItGrowsAndShrinks) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    // The count covers all contacts and not just this one, so the checks below compare against
    // this starting value.
    const int32_t spills = L2dContact::SpillsInUse();
    auto at = [](int i) { return Vector{0.1f * static_cast<float>(i), -0.5f, 0.0f}; };
    // Reports the points of the given indices as one step; each point then
    // holds its index plus one as its normal force.
    auto step = [&](std::initializer_list<int> which) {
        solver->clock += 16;
        for (int i : which) {
            Report(a, b, at(i), kUp);
        }
        L2dContact* contact = ContactOf(a);
        std::vector<float> continued;
        for (int32_t k = 0; k < contact->PointCount(); ++k) {
            // The force is read before the next line overwrites it. What step returns is therefore
            // what each point inherited from the step before, with 0 for a point that continues
            // none.
            continued.push_back(contact->GetPoint(k)->normalForce);
            // Recovers the index from the position: x = 0.3 gives lround(3.0) = 3 and a force of
            // 4. Rounding absorbs the error of 0.1f times the index.
            contact->points[k].normalForce = 1.0f + static_cast<float>(std::lround(10.0f * contact->points[k].position.x));
        }
        return continued;
    };
    step({0, 1, 2, 3, 4});
    EXPECT_EQ(L2dContact::SpillsInUse(), spills + 1);
    EXPECT_EQ(step({0, 1, 2, 3, 4}), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
    // Shrunk to two, the points still continue the five of the step before.
    EXPECT_EQ(step({3, 1}), (std::vector<float>{4.0f, 2.0f}));
    // Points are matched by position and not by place in the list. Points 1 and 3 bring back 2 and
    // 4 although 5 now stands between them, and 5, absent from the step before, starts at 0.
    EXPECT_EQ(step({1, 5, 3}), (std::vector<float>{2.0f, 0.0f, 4.0f}));
    EXPECT_EQ(step({5}), (std::vector<float>{6.0f}));
    // The step after one that fits the held points gives the spill back.
    EXPECT_EQ(L2dContact::SpillsInUse(), spills + 1);
    EXPECT_EQ(step({5}), (std::vector<float>{6.0f}));
    EXPECT_EQ(L2dContact::SpillsInUse(), spills);
    step({0, 1, 2});
    EXPECT_EQ(L2dContact::SpillsInUse(), spills + 1);
    // An ended contact gives its spill back.
    Tick(0.016f);
    EXPECT_EQ(BodyOf(a)->FindConstraint(ConstraintType::kContact, nullptr), nullptr);
    EXPECT_EQ(L2dContact::SpillsInUse(), spills);
}

TEST_F(ColliderTest, AContactBetweenTwoAwakeBodiesReportsOncePerStep) {
    ReportingSolver* reporting = Reporting();
    RecordingNode* upper = RecordingBody({0.0f, 1.0f, 0.0f});
    RecordingNode* lower = RecordingBody();
    reporting->reports.push_back(
        {upper, lower, {0.0f, 0.5f, 0.0f}, kUp, 0.0f, Substance::Default(), Substance::Default()});
    Tick(1.0f / 60.0f);
    // The contact exists only after the first Tick, so the reports are asked for here. The flags
    // must survive the refresh in the next step for both ends to be told.
    ContactOf(upper)->state |= ContactState::kReportA | ContactState::kReportB;
    ReceivedLog().clear();
    // Both ends are awake, so the contact sits in both bodies' lists: each
    // end is still told once a step.
    Tick(1.0f / 60.0f);
    EXPECT_EQ(Log(), (std::vector<Received>{{upper, kContactReport, lower}, {lower, kContactReport, upper}}));
}

TEST_F(ColliderTest, EachPairFindsItsOwnContactWhateverOrderThePairsComeIn) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder({0.0f, -1.0f, 0.0f});
    RecordingNode* c = RecordingBody({3.0f, 0.0f, 0.0f});
    RecordingNode* d = Recorder({3.0f, -1.0f, 0.0f});
    RecordingNode* e = Recorder({4.0f, 0.0f, 0.0f});
    const auto step = [&](const std::vector<std::pair<Node*, Node*>>& pairs) {
        solver->clock += 16;
        // One collider takes all pairs of the step, unlike Report, so that anything it carries
        // from one pair to the next is put to use here.
        L2dCollider collider(*solver);
        for (const auto& pair : pairs) {
            collider.AddContact(pair.first, pair.second, pair.first->WorldPosition(), kUp, 0.1f,
                                Substance::Default(), Substance::Default());
        }
    };
    step({{a, b}, {c, d}});
    L2dContact* ab = static_cast<L2dContact*>(BodyOf(a)->FindConstraint(ConstraintType::kContact, b));
    L2dContact* cd = static_cast<L2dContact*>(BodyOf(c)->FindConstraint(ConstraintType::kContact, d));
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(cd, nullptr);
    // After a-b comes a pair that shares an end with the one that followed
    // it last time, then the pairs in the other order.
    step({{a, b}, {c, e}, {c, d}, {b, a}});
    L2dContact* ce = static_cast<L2dContact*>(BodyOf(c)->FindConstraint(ConstraintType::kContact, e));
    ASSERT_NE(ce, nullptr);
    EXPECT_NE(ce, cd);
    EXPECT_EQ(BodyOf(c)->FindConstraint(ConstraintType::kContact, d), cd);
    EXPECT_EQ(cd->PointCount(), 1);
    EXPECT_EQ(ce->PointCount(), 1);
    // b-a is a-b's contact turned round: one point more.
    EXPECT_EQ(BodyOf(a)->FindConstraint(ConstraintType::kContact, b), ab);
    EXPECT_EQ(ab->a, b);
    // Each report puts its point at the first node's position. The pair a-b gives (0, 0, 0) and
    // b-a gives (0, -1, 0), too far apart to merge, so the shared contact holds two.
    EXPECT_EQ(ab->PointCount(), 2);
}

TEST_F(ColliderTest, AnEndedContactIsTheNextPairsContact) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp);
    L2dContact* first = ContactOf(a);
    first->state |= ContactState::kReportA;
    // Unreported through a step of 16 ms, it ends in that step.
    Tick(0.016f);
    EXPECT_EQ(BodyOf(a)->FindConstraint(ConstraintType::kContact, nullptr), nullptr);
    // Read after the contact ended, so it already counts the one just given up. Taking that one
    // for c and d lowers it by one.
    const int32_t released = L2dContact::ReleasedCount();
    RecordingNode* c = RecordingBody({5.0f, 0.0f, 0.0f});
    RecordingNode* d = Recorder({5.0f, -1.0f, 0.0f});
    Report(c, d, {5.0f, -0.5f, 0.0f}, kUp);
    // The same object comes back for an unrelated pair, so everything the old pair left in it has
    // to be reset: ends, state, previous and points.
    EXPECT_EQ(ContactOf(c), first);
    EXPECT_EQ(L2dContact::ReleasedCount(), released - 1);
    EXPECT_EQ(first->a, c);
    EXPECT_EQ(first->b, d);
    EXPECT_EQ(first->previous, 0);
    // A report asked of the former pair is not carried over.
    EXPECT_EQ(first->state, ContactState::kAbove);
    EXPECT_EQ(first->PointCount(), 1);
}

TEST_F(ColliderTest, AfterAOneMillisecondStepAnUnreportedContactLivesOneMoreStep) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp);
    // The first step brings the clock 1 ms past the report, which the contact's stamp still
    // covers. The second brings it 2 ms past and ends it. A step of 16 ms would have ended it at
    // once.
    Tick(0.001f);
    EXPECT_NE(BodyOf(a)->FindConstraint(ConstraintType::kContact, nullptr), nullptr);
    Tick(0.001f);
    EXPECT_EQ(BodyOf(a)->FindConstraint(ConstraintType::kContact, nullptr), nullptr);
}

TEST_F(ColliderTest, AnOverlapFoundInThreeStepsTellsTheSensorOnceEachWay) {
    RecordingNode* solid = RecordingBody();
    RecordingNode* sensor = Recorder();
    Ref<Shape> sensorShape = new Box();
    Ref<Shape> otherShape = new Box();
    for (int step = 0; step < 3; ++step) {
        L2dCollider collider(*solver);
        collider.AddIntersection(solid, nullptr, sensor, sensorShape);
        // The same overlap reported twice in one step counts once. Each step also has a new
        // collider, so what joins the overlap across steps is the constraint and not the collider.
        collider.AddIntersection(solid, nullptr, sensor, sensorShape);
        if (step == 0) {
            // Another sensor shape of the same node is another overlap.
            collider.AddIntersection(solid, nullptr, sensor, otherShape);
        }
        // Steps of 1 ms: a report before the step is still live in it.
        Tick(0.001f);
    }
    Tick(0.001f);
    // Two shapes give two overlaps, hence two entries with 8. The other shape is reported in the
    // first step only and ends in the second, and the first shape ends in the extra Tick after the
    // loop, which gives the two entries with -9.
    EXPECT_EQ(Log(), (std::vector<Received>{{sensor, 8, solid}, {sensor, 8, solid}, {sensor, -9, solid},
                                            {sensor, -9, solid}}));
    EXPECT_EQ(BodyOf(solid)->constraints.Count(), 0);
}

TEST_F(ColliderTest, ASleepingIslandsContactIsNeitherRefreshedNorEnded) {
    RecordingNode* a = RecordingBody();
    RecordingNode* b = Recorder();
    Report(a, b, {0.0f, -0.5f, 0.0f}, kUp);
    L2dContact* contact = ContactOf(a);
    BodyOf(a)->physicsFlags &= ~PhysicsFlag::kAwake;
    // Each of these steps is long enough to end an unreported contact of an awake body. While the
    // body sleeps the contact outlives all three, and it ends in the first step after Wake.
    for (int step = 0; step < 3; ++step) {
        Tick(0.016f);
    }
    EXPECT_EQ(ContactOf(a), contact);
    EXPECT_TRUE(Log().empty());
    BodyOf(a)->Wake();
    Tick(0.016f);
    EXPECT_EQ(BodyOf(a)->FindConstraint(ConstraintType::kContact, nullptr), nullptr);
}

TEST_F(ColliderTest, APushHoldsItsBodyUprightUntilItEnds) {
    RecordingNode* pusher = RecordingBody();
    RecordingNode* pushed = RecordingBody({1.0f, 0.0f, 0.0f});
    Prop(pushed->physics, "Mass").SetReal(4.0f);
    L2dPush* push = new L2dPush();
    push->Begin(pusher, pushed, 10.0f);
    EXPECT_FLOAT_EQ(push->limit, 20.0f);
    EXPECT_EQ(push->RowCount(nullptr), 3);
    EXPECT_TRUE(BodyOf(pushed)->HasPhysicsFlags(PhysicsFlag::kLockI));
    EXPECT_EQ(BodyOf(pushed)->FindConstraint(ConstraintType::kPush, pusher), push);
    BodyOf(pushed)->velocity = {1.0f, 2.0f, 3.0f};
    push->Expire(true);
    EXPECT_FALSE(BodyOf(pushed)->HasPhysicsFlags(PhysicsFlag::kLockI | PhysicsFlag::kLockK));
    // The end of a push stops the sideways motion in x and z but keeps y, so a body that is
    // falling or rising goes on doing so.
    EXPECT_EQ(BodyOf(pushed)->velocity.x, 0.0f);
    EXPECT_EQ(BodyOf(pushed)->velocity.y, 2.0f);
    EXPECT_EQ(BodyOf(pushed)->velocity.z, 0.0f);
    EXPECT_EQ(Log(), (std::vector<Received>{{pusher, -13, pushed}}));
    EXPECT_EQ(BodyOf(pushed)->FindConstraint(ConstraintType::kPush, nullptr), nullptr);
}

}  // namespace
