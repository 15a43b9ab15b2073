/*
 * Checks the rows that joints, glue and curve constraints hand to the solver, as numbers and by
 * what they do to bodies over many steps. RowsOf runs one constraint outside a step: it sets the
 * inverse step, passes cleared storage through a cursor and keeps the rows written. In the joint
 * and glue cases a position row's target is the gap between two points times a factor, 2 for a
 * step of 0.1 s. The cases that call Tick let the solver build and solve the rows, then bound the
 * drift.
 */
#include "SolverTesting.h"
#include "geometry/Curve.h"

namespace {

constexpr float kPi = 3.14159265f;

class SolverRowTest : public SolverTest {
protected:
    // The rows the constraint writes for a step of dt.
    Array<SolverRow> RowsOf(Constraint* c, float dt) {
        // No step runs here, so the inverse step is set by hand: 10 for a dt of 0.1.
        solver->inverseTimeStep = 1.0f / dt;
        Array<SolverRow> rows;
        const int32_t count = c->RowCount(nullptr);
        // Resize takes bytes while Count gives rows, hence the factor here and again after the
        // build.
        rows.Resize(count * static_cast<int32_t>(sizeof(SolverRow)));
        // An entry that the constraint leaves unwritten then reads as 0 and not as leftover bytes.
        std::memset(static_cast<void*>(rows.Data()), 0, sizeof(SolverRow) * static_cast<size_t>(count));
        SolverRows cursor(rows.Data(), count, *solver);
        c->BuildRows(cursor);
        rows.Resize(cursor.Written() * static_cast<int32_t>(sizeof(SolverRow)));
        return rows;
    }

    // A curve of position and smooth tangents through the points.
    static Ref<Curve> CurveThrough(const Array<Vector>& points) {
        Ref<Curve> curve = new Curve();
        curve->SetChannels(Curve::kPosition | Curve::kTangents);
        // The channels must be set first, because they decide the size of one value. The tangents
        // come last, once the points they are smoothed from are in place.
        curve->Resize(points.Count(), Curve::ValueSize(curve->Channels()));
        for (int32_t i = 0; i < points.Count(); ++i) {
            curve->SetPoint(i, points[i]);
        }
        curve->SmoothTangents();
        return curve;
    }
};

TEST_F(SolverRowTest, ElasticityAndStiffnessBoundTheRows) {
    struct Case {
        const char* property;
        float value;
        float limit;
    };
    // The two properties run opposite ways: elasticity 0 and stiffness 1 leave the force
    // practically unbounded at 1e20, while stiffness 0 allows none. Elasticity sets the joint's
    // limit, stiffness its orientationLimit.
    const Case cases[] = {
        {"Elasticity", 0.0f, 1e20f},
        {"Elasticity", 0.5f, 100.0f},
        {"Stiffness", 1.0f, 1e20f},
        {"Stiffness", 0.0f, 0.0f},
        {"Stiffness", 0.75f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        Ref<L2dSpringLoadedBallJoint> joint = new L2dSpringLoadedBallJoint();
        Prop(joint, c.property).SetReal(c.value);
        const bool ofElasticity = c.property[0] == 'E';
        EXPECT_FLOAT_EQ(ofElasticity ? joint->limit : joint->orientationLimit, c.limit);
    }
    Ref<L2dGlue> glue = new L2dGlue();
    Prop(glue, "Elasticity").SetReal(0.5f);
    EXPECT_FLOAT_EQ(glue->limit, 100.0f);
    // The copy is made through the class's copy function, which must carry over the limit derived
    // from Elasticity as well as the constraint's type.
    Ref<L2dGlue> copy = static_cast<L2dGlue*>(L2dGlue::StaticClass()->GetCopy()(glue));
    EXPECT_FLOAT_EQ(copy->limit, 100.0f);
    EXPECT_EQ(copy->type, ConstraintType::kGlue);
}

TEST_F(SolverRowTest, ABallJointMeasuresASecondNodeWithoutBodyThroughItsMatrix) {
    L2dRigidBody* body = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    // Rows name their bodies by solverIndex. No step has run to number this one, so it is given 0
    // here.
    body->solverIndex = 0;
    Ref<Node> fixed = MakeNode("fixed");
    fixed->world.matrix.SetRow(3, {5.0f, 0.0f, 0.0f});
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetEnd(0, body->owner);
    joint->SetEnd(1, fixed);
    joint->anchor[0] = {0.0f, 1.0f, 0.0f};
    joint->anchor[1] = {1.0f, 2.0f, 0.0f};
    const Array<SolverRow> rows = RowsOf(joint, 0.1f);
    ASSERT_EQ(rows.Count(), 2);
    // pA (1, 1), pB (6, 2), centre (1, 0); beta h = 2.
    EXPECT_EQ(rows[0].bodyA, 0);
    EXPECT_EQ(rows[0].bodyB, -1);
    EXPECT_EQ(rows[0].jacobianA[0], 1.0f);
    // The arm from the centre to pA is (0, 1): the x row's turning entry is the arm's y, 1, and
    // the y row's comes from its x, 0.
    EXPECT_EQ(rows[0].jacobianA[2], 1.0f);
    EXPECT_EQ(rows[1].jacobianA[1], 1.0f);
    EXPECT_EQ(rows[1].jacobianA[2], 0.0f);
    // The gap from pA to pB is (5, 1), which doubled gives 10 and 2.
    EXPECT_FLOAT_EQ(rows[0].target, 10.0f);
    EXPECT_FLOAT_EQ(rows[1].target, 2.0f);
    EXPECT_EQ(rows[0].force, &joint->forces[0]);
    EXPECT_EQ(rows[1].force, &joint->forces[1]);
    EXPECT_EQ(rows[0].upper, 1e20f);
    EXPECT_EQ(rows[0].softness, 1e-5f);

    // A locked axis leaves its entry out; a first node without body makes
    // the rows inert.
    Prop(body, "AxisLock").SetText(String::Wrap("xk"));
    // The x lock stops motion along x and the k lock turning about z, so the first row loses both
    // entries while the second still pulls along y.
    const Array<SolverRow> locked = RowsOf(joint, 0.1f);
    EXPECT_EQ(locked[0].jacobianA[0], 0.0f);
    EXPECT_EQ(locked[0].jacobianA[2], 0.0f);
    EXPECT_EQ(locked[1].jacobianA[1], 1.0f);
    joint->SetEnd(0, fixed);
    // The first end has no body to push now, yet the rows are still written: body -1, target 0,
    // and the pointer to the joint's forces kept.
    const Array<SolverRow> inert = RowsOf(joint, 0.1f);
    EXPECT_EQ(inert[0].bodyA, -1);
    EXPECT_EQ(inert[0].target, 0.0f);
    EXPECT_EQ(inert[1].force, &joint->forces[1]);
}

TEST_F(SolverRowTest, AGlueWithoutSecondBodyPullsTowardItsOffsetAsAWorldPoint) {
    L2dRigidBody* body = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    body->physicsFlags |= PhysicsFlag::kAntiGrav;
    Ref<L2dGlue> glue = new L2dGlue();
    glue->SetNodes(body->owner, nullptr);
    glue->offset = {3.0f, 4.0f, 0.0f};
    const Array<SolverRow> rows = RowsOf(glue, 0.1f);
    ASSERT_EQ(rows.Count(), 3);
    // From the centre (1, 0) to the offset (3, 4) the gap is (2, 4), and times 2 that gives 4 and
    // 8. The third row acts on the turning.
    EXPECT_FLOAT_EQ(rows[0].target, 4.0f);
    EXPECT_FLOAT_EQ(rows[1].target, 8.0f);
    EXPECT_EQ(rows[2].jacobianA[2], 1.0f);
    for (int i = 0; i < 200; ++i) {
        Tick(0.016f);
    }
    EXPECT_LT(Distance(body->owner->WorldPosition(), {3.0f, 4.0f, 0.0f}), 0.05f);
}

TEST_F(SolverRowTest, AGlueHoldsTwoBodiesTogether) {
    L2dRigidBody* a = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    L2dRigidBody* b = AddBody({0.0f, 0.0f, 0.0f}, 1.0f);
    // With b locked along and about all axes, the glue has to carry a against gravity; a loose b
    // would fall and take a along.
    Prop(b, "AxisLock").SetText(String::Wrap("xyzijk"));
    Ref<L2dGlue> glue = new L2dGlue();
    glue->SetNodes(a->owner, b->owner);
    for (int i = 0; i < 60; ++i) {
        Tick(0.016f);
    }
    EXPECT_LT(Distance(a->owner->WorldPosition(), {1.0f, 0.0f, 0.0f}), 0.05f);
    EXPECT_LT(std::fabs(a->orientation.z), 0.05f);
}

TEST_F(SolverRowTest, APendulumKeepsItsLength) {
    L2dRigidBody* bob = AddBody({1.0f, 0.0f, 0.0f}, 1.0f);
    Ref<L2dBallJoint> joint = new L2dBallJoint();
    joint->SetAnchor(bob->owner, nullptr, ZeroVector);
    float lowest = 0.0f;
    // 625 steps of 0.016 s make 10 s of swinging. The length is checked after each step, so the
    // first drift stops the test and names its step. The lowest point shows that the bob swung
    // from y = 0 almost to the bottom at -1.
    for (int i = 0; i < 625; ++i) {
        Tick(0.016f);
        const Vector at = bob->owner->WorldPosition();
        ASSERT_NEAR(std::sqrt(at.LengthSquared()), 1.0f, 0.01f) << i;
        lowest = std::min(lowest, at.y);
    }
    EXPECT_LT(lowest, -0.9f);
}

TEST_F(SolverRowTest, ABodyOnACurveSlidesAlongIt) {
    struct Case {
        const char* name;
        Array<Vector> points;
        Vector start;
        // Distance of a point from the curve.
        float (*away)(const Vector& p);
    };
    Array<Vector> slope;
    slope.Append({-5.0f, 5.0f, 0.0f});
    slope.Append({5.0f, -5.0f, 0.0f});
    Array<Vector> bowl;
    for (int i = 0; i <= 16; ++i) {
        // The angle runs from pi to 2 pi, so the 17 points trace the lower half of a circle of
        // radius 2, from (-2, 0) through (0, -2) to (2, 0).
        const float angle = kPi + kPi * static_cast<float>(i) / 16.0f;
        bowl.Append({2.0f * std::cos(angle), 2.0f * std::sin(angle), 0.0f});
    }
    const float start = kPi + 0.3f;
    // Both tracks descend toward greater x from their start, so one check on x serves both. The
    // slope is the line x + y = 0, and a point's distance from it is |x + y| / sqrt(2).
    const Case cases[] = {
        {"slope", slope, {-2.0f, 2.0f, 0.0f},
         [](const Vector& p) { return std::fabs(p.x + p.y) / std::sqrt(2.0f); }},
        {"arc", bowl, {2.0f * std::cos(start), 2.0f * std::sin(start), 0.0f},
         [](const Vector& p) { return std::fabs(std::sqrt(p.x * p.x + p.y * p.y) - 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Node> holder = MakeNode("track");
        L2dRigidBody* body = AddBody(c.start, 1.0f);
        Ref<L2dCurveConstraint> rail = new L2dCurveConstraint();
        rail->SetCurve(body->owner, holder, CurveThrough(c.points));
        float farthest = 0.0f;
        for (int i = 0; i < 40; ++i) {
            Tick(0.016f);
            farthest = std::max(farthest, c.away(body->owner->WorldPosition()));
        }
        EXPECT_LT(farthest, 0.05f);
        // A body stuck at its start would also stay close to the curve, so it must have moved
        // along it within the 0.64 s.
        EXPECT_GT(body->owner->WorldPosition().x, c.start.x + 0.1f);
        nodes.SetCount(0);
    }
}

}  // namespace
