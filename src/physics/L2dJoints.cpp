/*
 * Turns joints, glue and plane or curve constraints into velocity rows for the two-dimensional
 * solver. Each BuildRows takes rows from the step's SolverRows, and shared helpers fill in the
 * bodies, the Jacobians, the force bounds and a target speed that works off a share of the
 * position or angle error. The elasticity and stiffness setters store the force limits that later
 * steps read, and each row points back at a force field of its joint. A row acts only when side A
 * has a rigid body; a side B without one is never moved by it.
 */
#include "physics/L2dJoints.h"

#include "geometry/Curve.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "scene/Node.h"

namespace {

bool IsLocked(const L2dRigidBody* body, uint32_t lock) {
    return (body->physicsFlags & lock) != 0;
}

// The inverse of a unit quaternion, used to take one orientation away from another.
Quaternion Conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// What every row of a joint has, acting on nothing until a side is named.
void Begin(SolverRow& row, float limit, const L2dSolver& solver, float* force) {
    row.bodyA = -1;
    row.bodyB = -1;
    // Symmetric bounds let the row pull as well as push, unlike a contact's normal row, whose
    // lower bound is 0.
    row.lower = -limit;
    row.upper = limit;
    row.softness = solver.softness;
    row.force = force;
}

// Two rows, both taken or neither.
bool TakePair(SolverRows& rows, SolverRow*& x, SolverRow*& y) {
    x = rows.Take();
    // A failed first take leaves y null as well, so y alone tells whether the pair is complete.
    y = x ? rows.Take() : nullptr;
    return y != nullptr;
}

// Rows X and Y pinning A's anchor to B's: B's through its node's matrix, or
// a world point without a node.
void WriteBallRows(SolverRow& x, SolverRow& y, const Node* a, const Node* b, const Vector anchor[2], float limit,
                   float forces[2], const L2dSolver& solver) {
    // Both rows are set up before the body test, so that rows already taken are still valid, idle
    // ones when A has no body.
    Begin(x, limit, solver, &forces[0]);
    Begin(y, limit, solver, &forces[1]);
    const L2dRigidBody* bodyA = L2dRigidBody::Of(a);
    if (!bodyA) {
        return;
    }
    x.bodyA = y.bodyA = bodyA->solverIndex;
    x.scaleA = y.scaleA = 1.0f;
    // A locked axis gets a zero term: the row then cannot push the body that way, though the error
    // is still measured.
    x.jacobianA[0] = IsLocked(bodyA, PhysicsFlag::kLockX) ? 0.0f : 1.0f;
    y.jacobianA[1] = IsLocked(bodyA, PhysicsFlag::kLockY) ? 0.0f : 1.0f;
    Vector pA = ZeroVector;
    a->WorldMatrix().Transform(anchor[0], pA);
    const Vector& cA = bodyA->centre;
    if (!IsLocked(bodyA, PhysicsFlag::kLockK)) {
        // The arm runs from the anchor to the centre, with the same spin sign as the contact rows.
        // An anchor 2 to the right of the centre gives 0 here and -2 in the y row.
        x.jacobianA[2] = pA.y - cA.y;
        y.jacobianA[2] = cA.x - pA.x;
    }
    Vector pB = anchor[1];
    if (const L2dRigidBody* bodyB = L2dRigidBody::Of(b)) {
        x.bodyB = y.bodyB = bodyB->solverIndex;
        x.scaleB = y.scaleB = 1.0f;
        x.jacobianB[0] = IsLocked(bodyB, PhysicsFlag::kLockX) ? 0.0f : -1.0f;
        y.jacobianB[1] = IsLocked(bodyB, PhysicsFlag::kLockY) ? 0.0f : -1.0f;
        b->WorldMatrix().Transform(anchor[1], pB);
        const Vector& cB = bodyB->centre;
        if (!IsLocked(bodyB, PhysicsFlag::kLockK)) {
            x.jacobianB[2] = cB.y - pB.y;
            y.jacobianB[2] = pB.x - cB.x;
        }
    } else if (b) {
        // A node without a body still carries its anchor along, but takes no reaction from the
        // joint.
        b->WorldMatrix().Transform(anchor[1], pB);
    }
    // The share of the gap to close, as a speed. With an error reduction of 0.2 and an inverse
    // time step of 60, a gap of 0.1 asks for a speed of 1.2, which covers 0.02 in one step, a
    // fifth of the gap.
    const float k = solver.errorReduction * solver.inverseTimeStep;
    x.target = (pB.x - pA.x) * k;
    y.target = (pB.y - pA.y) * k;
}

// A row turning A to the orientation rest relative to B (or to the world).
void WriteOrientationRow(SolverRow& row, const Node* a, const Node* b, const Quaternion& rest, float limit,
                         float* force, const L2dSolver& solver) {
    Begin(row, limit, solver, force);
    const L2dRigidBody* bodyA = L2dRigidBody::Of(a);
    if (!bodyA) {
        return;
    }
    row.bodyA = bodyA->solverIndex;
    row.scaleA = 1.0f;
    row.jacobianA[2] = IsLocked(bodyA, PhysicsFlag::kLockK) ? 0.0f : 1.0f;
    Quaternion error = IdentityQuaternion;
    if (const L2dRigidBody* bodyB = L2dRigidBody::Of(b)) {
        row.bodyB = bodyB->solverIndex;
        row.scaleB = 1.0f;
        row.jacobianB[2] = IsLocked(bodyB, PhysicsFlag::kLockK) ? 0.0f : -1.0f;
        error = Quaternion::Multiply(Quaternion::Multiply(Conjugate(rest), bodyB->orientation),
                                     Conjugate(bodyA->orientation));
    } else {
        error = Quaternion::Multiply(Conjugate(bodyA->orientation), Conjugate(rest));
    }
    // The vector part of a unit quaternion is the axis times the sine of half the angle, so twice
    // it is close to the angle while the error is small. Only the z part counts, as bodies here
    // spin about z alone.
    Vector turned = ZeroVector;
    bodyA->rotation.Transform({error.x, error.y, error.z}, turned);
    const float target = 2.0f * solver.errorReduction * solver.inverseTimeStep * turned.z;
    // A quaternion and its negative are the same turn. An error of 350 degrees has a negative w,
    // and flipping the sign makes the row turn 10 degrees the other way instead.
    row.target = error.w < 0.0f ? -target : target;
}

// A row keeping A's origin on the plane n . p + offset = 0.
void WritePlaneRow(SolverRow& row, const Node* a, const Vector& n, float offset, float* force,
                   const L2dSolver& solver) {
    Begin(row, kUnbounded, solver, force);
    const L2dRigidBody* bodyA = L2dRigidBody::Of(a);
    if (!bodyA) {
        return;
    }
    row.bodyA = bodyA->solverIndex;
    // The row moves its body as every other row kind does.
    row.scaleA = 1.0f;
    row.jacobianA[0] = n.x;
    row.jacobianA[1] = n.y;
    // The speed runs against the signed distance. With n = (0, 1, 0), offset -2 and A at y = 2.5,
    // the distance is 0.5 and the target is negative, so A is drawn down to y = 2.
    row.target = -solver.errorReduction * solver.inverseTimeStep * (n.Dot(a->WorldPosition()) + offset);
}

// The counter may be null; the number of rows is returned either way.
int32_t Count(int32_t* counter, int32_t rows) {
    if (counter) {
        *counter += rows;
    }
    return rows;
}

}  // namespace

float LimitOfElasticity(float e) {
    return e == 0.0f ? kUnbounded : 200.0f * (1.0f - e);
}

float LimitOfStiffness(float s) {
    const float x = 1.0f - s;
    if (x <= 1e-5f) {
        return kUnbounded;
    }
    // Two straight lines that meet at 5 where x is 0.5. A stiffness of 0 gives 0, 0.75 gives 15,
    // and values near 1 approach 25 before the bound is lifted altogether.
    return x < 0.5f ? 25.0f - 40.0f * x : 10.0f - 10.0f * x;
}

// Ball joints.

Class* L2dBallJoint::StaticClass() {
    return ClassRecordOf<L2dBallJoint>("BallJoint", BallJoint::StaticClass(), &CreateInstanceOf<L2dBallJoint>,
                                       &CopyInstanceOf<L2dBallJoint>);
}

int32_t L2dBallJoint::RowCount(int32_t* counter) {
    return Count(counter, 2);
}

void L2dBallJoint::BuildRows(SolverRows& rows) {
    SolverRow* x = nullptr;
    SolverRow* y = nullptr;
    if (TakePair(rows, x, y)) {
        WriteBallRows(*x, *y, a, b, anchor, limit, forces, rows.solver);
    }
}

void L2dBallJoint::SetElasticity(float e) {
    BallJoint::SetElasticity(e);
    // Reads the member after the base setter has run, not the argument, so the limit follows the
    // value the joint actually holds.
    limit = LimitOfElasticity(elasticity);
}

Class* L2dSpringLoadedBallJoint::StaticClass() {
    return ClassRecordOf<L2dSpringLoadedBallJoint>("SpringLoadedBallJoint", SpringLoadedBallJoint::StaticClass(),
                                                   &CreateInstanceOf<L2dSpringLoadedBallJoint>,
                                                   &CopyInstanceOf<L2dSpringLoadedBallJoint>);
}

int32_t L2dSpringLoadedBallJoint::RowCount(int32_t* counter) {
    return Count(counter, 3);
}

void L2dSpringLoadedBallJoint::BuildRows(SolverRows& rows) {
    SolverRow* x = nullptr;
    SolverRow* y = nullptr;
    if (!TakePair(rows, x, y)) {
        return;
    }
    WriteBallRows(*x, *y, a, b, anchor, limit, forces, rows.solver);
    // Without room for a third row the anchors are still held together; only the turn goes
    // uncorrected this step.
    if (SolverRow* turn = rows.Take()) {
        WriteOrientationRow(*turn, a, b, orientation, orientationLimit, &forces[2], rows.solver);
    }
}

void L2dSpringLoadedBallJoint::SetElasticity(float e) {
    SpringLoadedBallJoint::SetElasticity(e);
    limit = LimitOfElasticity(elasticity);
}

void L2dSpringLoadedBallJoint::SetStiffness(float s) {
    SpringLoadedBallJoint::SetStiffness(s);
    // Stiffness bounds the orientation row alone; the two anchor rows keep the limit set by
    // elasticity.
    orientationLimit = LimitOfStiffness(stiffness);
}

// Glue.

Class* L2dGlue::StaticClass() {
    return ClassRecordOf<L2dGlue>("Glue", Glue::StaticClass(), &CreateInstanceOf<L2dGlue>, &CopyInstanceOf<L2dGlue>);
}

int32_t L2dGlue::RowCount(int32_t* counter) {
    return Count(counter, 6);
}

void L2dGlue::BuildRows(SolverRows& rows) {
    SolverRow* x = nullptr;
    SolverRow* y = nullptr;
    if (!TakePair(rows, x, y)) {
        return;
    }
    const L2dSolver& solver = rows.solver;
    Begin(*x, limit, solver, &forces[0]);
    Begin(*y, limit, solver, &forces[1]);
    if (const L2dRigidBody* bodyA = L2dRigidBody::Of(a)) {
        x->bodyA = y->bodyA = bodyA->solverIndex;
        x->scaleA = y->scaleA = 1.0f;
        x->jacobianA[0] = IsLocked(bodyA, PhysicsFlag::kLockX) ? 0.0f : 1.0f;
        y->jacobianA[1] = IsLocked(bodyA, PhysicsFlag::kLockY) ? 0.0f : 1.0f;
        Vector d = ZeroVector;
        // The offset turns with A and points from B's origin to A's, so the target vanishes when
        // A's origin is at B's origin plus d.
        bodyA->rotation.Transform(offset, d);
        const Vector pA = a->WorldPosition();
        const float k = solver.errorReduction * solver.inverseTimeStep;
        if (const L2dRigidBody* bodyB = L2dRigidBody::Of(b)) {
            x->bodyB = y->bodyB = bodyB->solverIndex;
            x->scaleB = y->scaleB = 1.0f;
            x->jacobianB[0] = IsLocked(bodyB, PhysicsFlag::kLockX) ? 0.0f : -1.0f;
            y->jacobianB[1] = IsLocked(bodyB, PhysicsFlag::kLockY) ? 0.0f : -1.0f;
            if (!IsLocked(bodyA, PhysicsFlag::kLockK)) {
                // The point held on A is its origin minus d, which makes d itself the arm. B is
                // held at its own origin and so gets no spin term.
                x->jacobianA[2] = -d.y;
                y->jacobianA[2] = d.x;
            }
            const Vector pB = b->WorldPosition();
            x->target = (pB.x - pA.x + d.x) * k;
            y->target = (pB.y - pA.y + d.y) * k;
        } else {
            // The offset is a world position then.
            x->target = (d.x - pA.x) * k;
            y->target = (d.y - pA.y) * k;
        }
    }
    if (SolverRow* turn = rows.Take()) {
        // Glue uses one limit for all its rows, so elasticity loosens the turn together with the
        // position.
        WriteOrientationRow(*turn, a, b, orientation, limit, &forces[2], solver);
    }
}

void L2dGlue::SetElasticity(float e) {
    Glue::SetElasticity(e);
    limit = LimitOfElasticity(elasticity);
}

// Planes and curves.

int32_t L2dPlaneConstraint::RowCount(int32_t* counter) {
    return Count(counter, 1);
}

void L2dPlaneConstraint::BuildRows(SolverRows& rows) {
    if (SolverRow* row = rows.Take()) {
        // The normal and offset are read in world coordinates, and only A is moved.
        WritePlaneRow(*row, a, normal, offset, &force, rows.solver);
    }
}

Class* L2dCurveConstraint::StaticClass() {
    return ClassRecordOf<L2dCurveConstraint>("CurveConstraint", CurveConstraint::StaticClass(),
                                             &CreateInstanceOf<L2dCurveConstraint>,
                                             &CopyInstanceOf<L2dCurveConstraint>);
}

int32_t L2dCurveConstraint::RowCount(int32_t* counter) {
    return Count(counter, 1);
}

void L2dCurveConstraint::BuildRows(SolverRows& rows) {
    SolverRow* row = rows.Take();
    if (!row) {
        return;
    }
    // The row has already been taken, so it is set up as an idle one instead of being left
    // unwritten.
    if (!curve || !a) {
        Begin(*row, kUnbounded, rows.solver, &force);
        return;
    }
    // The curve lies in its holder's frame; without a holder, in the world's.
    const Vector at = a->WorldPosition();
    Vector local = at;
    if (b) {
        // The closest point is searched in the holder's frame, then brought back to the world
        // below. The tangent is a direction, so it is rotated without the translation.
        b->InverseWorld().Transform(at, local);
    }
    Vector point = ZeroVector;
    Vector tangent = ZeroVector;
    float t = 0.0f;
    curve->ClosestPoint(local, point, tangent, t);
    if (b) {
        b->WorldMatrix().TransformInPlace(point);
        b->WorldMatrix().RotateInPlace(tangent);
    }
    // The normal square to the curve within the plane of motion.
    Vector normal = ZeroVector;
    Vector{0.0f, 0.0f, 1.0f}.Cross(tangent, normal);
    normal.Normalise();
    // The curve is replaced by its tangent line at the closest point, found anew at each build, so
    // A slides freely along it. The offset puts the line through that point: a normal of (0, 1, 0)
    // at (3, 2) gives -2. Either sign of the normal works, since Jacobian and target flip
    // together.
    WritePlaneRow(*row, a, normal, -normal.Dot(point), &force, rows.solver);
}
