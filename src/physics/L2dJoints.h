#pragma once

#include <cstdint>

#include "physics/Joints.h"
#include "physics/SolverRow.h"

// The joints as the island solver sees them: each registers under its
// generic class's name, so joints in data are these, and writes its rows
// for the solver. The forces the rows accumulated stay readable after a
// solve.

// Two rows pinning A's anchor to B's (or to a world point).
class L2dBallJoint : public BallJoint {
public:
    L2dBallJoint() = default;
    L2dBallJoint(const L2dBallJoint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;
    // The rows' bound follows: none at 0, 200 (1 - e) otherwise.
    void SetElasticity(float e) override;

    float limit = kUnbounded;
    float forces[2] = {0.0f, 0.0f};
};

// The ball rows and a row turning A back to its rest orientation.
class L2dSpringLoadedBallJoint : public SpringLoadedBallJoint {
public:
    L2dSpringLoadedBallJoint() = default;
    L2dSpringLoadedBallJoint(const L2dSpringLoadedBallJoint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;
    void SetElasticity(float e) override;
    // The orientation row's bound follows: none near 1, 0 at 0.
    void SetStiffness(float s) override;

    float limit = kUnbounded;
    float orientationLimit = kUnbounded;
    float forces[3] = {0.0f, 0.0f, 0.0f};
};

// Two rows holding A at B's position plus its offset, and the orientation row.
class L2dGlue : public Glue {
public:
    L2dGlue() = default;
    L2dGlue(const L2dGlue& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;
    void SetElasticity(float e) override;

    float limit = kUnbounded;
    float forces[3] = {0.0f, 0.0f, 0.0f};
};

// One row keeping A's origin on a plane. Nothing makes one by name.
class L2dPlaneConstraint : public PlaneConstraint {
public:
    L2dPlaneConstraint() = default;
    L2dPlaneConstraint(const L2dPlaneConstraint& other) = default;

    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;

    float force = 0.0f;
};

// One row keeping A's origin on the curve: the plane through the curve's
// nearest point, square to it within the x-y plane.
class L2dCurveConstraint : public CurveConstraint {
public:
    L2dCurveConstraint() = default;
    L2dCurveConstraint(const L2dCurveConstraint& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t RowCount(int32_t* counter) override;
    void BuildRows(SolverRows& rows) override;

    float force = 0.0f;
};

// The bound of a joint's rows for an elasticity, and of an orientation row
// for a stiffness.
float LimitOfElasticity(float e);
float LimitOfStiffness(float s);
