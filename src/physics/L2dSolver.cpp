#include "physics/L2dSolver.h"

#include <cmath>

#include "core/Random.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "physics/Field.h"
#include "physics/L2dCollider.h"
#include "physics/L2dRigidBody.h"
#include "core/Prefetch.h"
#include "physics/WorkingList.h"
#include "scene/Constraint.h"

namespace {

constexpr uint32_t kNoGravity = PhysicsFlag::kAntiGrav | PhysicsFlag::kHeld | PhysicsFlag::kWeightless;

// Squared speeds below this are at rest.
constexpr float kRestSpeed = 0.01f;

// The force a row without a link reads as its link's: with a factor of 1,
// the bounds it gives are no bounds at all.
constexpr float kUnlinked = INFINITY;

L2dRigidBody* SolverBody(Physics* body) {
    return static_cast<L2dRigidBody*>(body);
}

float Dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Four lanes, the last unused, added as one group: every lane is read
// before any is written, so the compiler may take the four at once.
void Accumulate(float acc[4], float k, const float response[4]) {
    float sum[4];
    for (int32_t e = 0; e < 4; ++e) {
        sum[e] = acc[e] + k * response[e];
    }
    for (int32_t e = 0; e < 4; ++e) {
        acc[e] = sum[e];
    }
}

// One side's response to a unit row force; returns its share of
// J M^-1 J^T.
float SideResponse(const float jacobian[3], float scale, const SolverBodyMass& mass, float response[3]) {
    response[0] = scale * mass.inverseMass * jacobian[0];
    response[1] = scale * mass.inverseMass * jacobian[1];
    response[2] = scale * mass.inverseInertia * jacobian[2];
    return Dot3(jacobian, response);
}

}  // namespace

L2dSolver::L2dSolver(bool makeCurrent) : IslandBasedPhysics(makeCurrent) {
    L2dRigidBody::StaticClass()->Supersede(L2dRigidBody::StaticClass()->name);
    L2dCollider::InstallSubstances();
}

L2dSolver::L2dSolver(const L2dSolver& other)
    : IslandBasedPhysics(other),
      iterationLimit(other.iterationLimit),
      relaxation(other.relaxation),
      inverseTimeStep(other.inverseTimeStep),
      penetrationSlop(other.penetrationSlop),
      errorReduction(other.errorReduction),
      maxCorrectionSpeed(other.maxCorrectionSpeed),
      softness(other.softness),
      convergenceLimit(other.convergenceLimit),
      rows(other.rows),
      sweepRows(other.sweepRows),
      states(other.states) {}

L2dSolver::~L2dSolver() {
    states.Clear();
    sweepRows.Clear();
    rows.Clear();
    forces.Clear();
    owners.Clear();
    sweepBodies.Clear();
    masses.Clear();
    forwardLinks.Clear();
    colliding.Clear();
}

Class* L2dSolver::StaticClass() {
    return ClassRecordOf<L2dSolver>("L2dSolver", PhysicsWorld::StaticClass(), &CreateInstanceOf<L2dSolver>,
                                    &CopyInstanceOf<L2dSolver>);
}

void L2dSolver::Step(float seconds) {
    if (!CanStep(seconds)) {
        return;
    }
    inverseTimeStep = 1.0f / seconds;
    clock += static_cast<int32_t>(seconds * 1000.0f);
    {
        L2dCollider collider(*this);
        colliding.SetCount(0);
        for (L2dRigidBody* body : activeBodies) {
            colliding.Append(body);
        }
        collider.Collide(colliding.Data(), colliding.Count(), seconds);
    }
    UpdateTemporalConstraints();
    IslandBasedPhysics::Step(seconds);
}

void L2dSolver::UpdateTemporalConstraints() {
    // Numbers every walk of every solver apart, 0 meaning none.
    static uint32_t walks = 0;
    if (++walks == 0) {
        ++walks;
    }
    const uint32_t walk = walks;
    ClearConstraintListsChanged();
    Cursor cursor;
    cursor.index = activeBodies.Count() - 1;
    RegisterCursor(cursor);
    for (; cursor.index >= 0; --cursor.index) {
        L2dRigidBody* body = activeBodies[cursor.index];
        // The bodies four and two places on are asked for a link each, and
        // this body's constraints all at once.
        if (cursor.index >= 4) {
            PrefetchBody(activeBodies[cursor.index - 4]);
        }
        if (cursor.index >= 2) {
            PrefetchList(activeBodies[cursor.index - 2]);
        }
        PrefetchConstraintHeads(body);
        int32_t p = body->constraints.Count() - 1;
        while (p >= 0) {
            Constraint* c = body->constraints[p];
            if (!c->IsTemporary() || static_cast<TemporalConstraint*>(c)->updatedWalk == walk) {
                --p;
                continue;
            }
            TemporalConstraint* temporal = static_cast<TemporalConstraint*>(c);
            temporal->updatedWalk = walk;
            const int32_t age = static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(temporal->stamp));
            if (age >= 1) {
                temporal->Expire(true);
            } else {
                temporal->Update();
                if (ConstraintListsChanged()) {
                    ClearConstraintListsChanged();
                }
            }
            // Messages may have removed bodies or changed the list.
            if (cursor.index < 0 || cursor.index >= activeBodies.Count() || activeBodies[cursor.index] != body) {
                break;
            }
            const int32_t count = body->constraints.Count();
            p = (p < count - 1 ? p : count - 1) - 1;
        }
    }
    UnregisterCursor(cursor);
}

void L2dSolver::SolveIsland(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) {
    ApplyExternal(bodies, seconds);
    SolveConstraints(bodies, constraints, seconds);
    Integrate(bodies, seconds);
    ApplySleepRule(bodies, seconds);
}

void L2dSolver::SolveConstraints(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) {
    sweeps = 0;
    int32_t counted = 0;
    const int32_t count = WriteRows(bodies, constraints, counted);
    if (counted > 0) {
        Iterate(count);
        AddAccelerations(bodies, states.Data(), seconds);
    }
}

void L2dSolver::AddAccelerations(const Array<Physics*>& bodies, const SolverBodyState* states, float seconds) {
    for (int32_t i = 0; i < bodies.Count(); ++i) {
        L2dRigidBody* body = SolverBody(bodies[i]);
        if (!body) {
            continue;
        }
        const float* acc = states[i].acceleration;
        body->velocity.x += acc[0] * seconds;
        body->velocity.y += acc[1] * seconds;
        body->spin.z += acc[2] * seconds;
    }
}

void L2dSolver::ApplyExternal(Array<Physics*>& bodies, float seconds) {
    const float h = 1.0f / seconds;
    SetWorkingLength(states, bodies.Count());
    for (int32_t i = bodies.Count() - 1; i >= 0; --i) {
        L2dRigidBody* body = SolverBody(bodies[i]);
        if (!body) {
            continue;
        }
        body->solverIndex = body->IsFullyLocked() ? -1 : i;
        // The z-z element of R I R^T.
        const Matrix3& r = body->rotation;
        const Matrix3& tensor = body->mass.inertia;
        float izz = 0.0f;
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                izz += r(2, a) * tensor(a, b) * r(2, b);
            }
        }
        SolverBodyState& state = states[i];
        // A body without a moment about z does not turn.
        state.inverseInertia = izz > 0.0f && std::isfinite(izz) ? 1.0f / izz : 0.0f;
        if (!(body->physicsFlags & kNoGravity)) {
            body->force.x += body->mass.mass * gravity.x;
            body->force.y += body->mass.mass * gravity.y;
        }
        if (body->physicsFlags & PhysicsFlag::kMotionPending) {
            float* scoot = &body->scoot.x;
            float* turn = &body->turn.x;
            for (int32_t axis = 0; axis < 3; ++axis) {
                if (body->physicsFlags & (PhysicsFlag::kLockX << axis)) {
                    scoot[axis] = 0.0f;
                }
                if (body->physicsFlags & (PhysicsFlag::kLockI << axis)) {
                    turn[axis] = 0.0f;
                }
            }
            body->velocity = body->velocity + body->scoot * h;
            body->spin = body->spin + body->turn * h;
        }
    }
    for (int32_t i = fields.Count() - 1; i >= 0; --i) {
        if (i < fields.Count()) {
            fields[i]->Apply(bodies, seconds);
        }
    }
}

void L2dSolver::StartAccelerations(Array<Physics*>& bodies) {
    const float h = inverseTimeStep;
    SetWorkingLength(masses, bodies.Count());
    for (int32_t i = 0; i < bodies.Count(); ++i) {
        L2dRigidBody* body = SolverBody(bodies[i]);
        float* acc = states[i].acceleration;
        // Read here once for every row on the body; a removed body responds
        // as the world.
        masses[i].inverseMass = body ? body->mass.inverseMass : 0.0f;
        masses[i].inverseInertia = body ? states[i].inverseInertia : 0.0f;
        if (!body) {
            acc[0] = acc[1] = acc[2] = 0.0f;
            continue;
        }
        const float inverseMass = body->mass.inverseMass;
        acc[0] = body->velocity.x * h + inverseMass * body->force.x;
        acc[1] = body->velocity.y * h + inverseMass * body->force.y;
        acc[2] = body->spin.z * h + states[i].inverseInertia * body->torque;
    }
}

int32_t L2dSolver::WriteRows(Array<Physics*>& bodies, Array<Constraint*>& constraints, int32_t& counted) {
    StartAccelerations(bodies);
    SetWorkingLength(sweepBodies, bodies.Count());
    for (SweepBody& body : sweepBodies) {
        body.acceleration[0] = body.acceleration[1] = body.acceleration[2] = body.acceleration[3] = 0.0f;
    }
    // Each constraint counts its rows, writes them at the front of the list
    // and they are made ready for the sweep at once, while the constraint
    // and its rows are still in the cache: a pile's constraints and rows,
    // walked once to count, once to write and once to prepare, would
    // outgrow it between the walks.
    int32_t count = 0;
    forwardLinks.SetCount(0);
    // The unbounded force every row without a link reads (see PrepareRow).
    SetWorkingLength(forces, 1);
    forces[0] = kUnlinked;
    for (int32_t i = 0; i < constraints.Count(); ++i) {
        Constraint* constraint = constraints[i];
        // A contact with its held points is five lines.
        if (i + 2 < constraints.Count()) {
            Prefetch(constraints[i + 2], 5);
        }
        const int32_t room = constraint->RowCount(&counted);
        if (room <= 0) {
            continue;
        }
        SetWorkingLength(rows, room);
        SetWorkingLength(sweepRows, count + room);
        SetWorkingLength(forces, 1 + count + room);
        SetWorkingLength(owners, count + room);
        SolverRows cursor(rows.Data(), room, *this);
        constraint->BuildRows(cursor);
        const int32_t written = cursor.Written();
        for (int32_t r = 0; r < written; ++r) {
            PrepareRow(bodies, rows[r], count + r);
        }
        count += written;
    }
    SetWorkingLength(sweepRows, count);
    SetWorkingLength(forces, count + 1);
    SetWorkingLength(owners, count);
    for (const ForwardLink& ahead : forwardLinks) {
        SweepRow& sweep = sweepRows[ahead.row];
        if (sweep.linked > count) {
            sweep.linked = 0;
            sweep.lower = ahead.lower;
            sweep.upper = ahead.upper;
            sweep.mu = 1.0f;
        }
    }
    return count;
}

void L2dSolver::PrepareRow(Array<Physics*>& bodies, SolverRow& row, int32_t k) {
    const float h = inverseTimeStep;
    const int32_t bodyCount = bodies.Count();
    // The lists as plain pointers and the row's sides as plain values: the
    // row's own writes could otherwise be read as changing them.
    const SolverBodyState* const state = states.Data();
    const SolverBodyMass* const mass = masses.Data();
    // A side naming no body of this island acts as the world.
    const int32_t bodyA = row.bodyA < bodyCount ? row.bodyA : -1;
    const int32_t bodyB = row.bodyB < bodyCount ? row.bodyB : -1;
    row.bodyA = bodyA;
    row.bodyB = bodyB;
    float rhs = row.target * h;
    if (bodyA >= 0) {
        rhs -= Dot3(row.jacobianA, state[bodyA].acceleration);
    }
    if (bodyB >= 0) {
        rhs -= Dot3(row.jacobianB, state[bodyB].acceleration);
    }
    const float softness = row.softness * h;
    row.target = rhs;
    row.softness = softness;
    float responseA[3] = {0.0f, 0.0f, 0.0f};
    float responseB[3] = {0.0f, 0.0f, 0.0f};
    float d = 0.0f;
    if (bodyA >= 0) {
        d += SideResponse(row.jacobianA, row.scaleA, mass[bodyA], responseA);
    }
    if (bodyB >= 0) {
        d += SideResponse(row.jacobianB, row.scaleB, mass[bodyB], responseB);
    }
    // A row that can move nothing exerts nothing.
    const float s = d + softness > 0.0f ? relaxation / (d + softness) : 0.0f;
    SweepRow& sweep = sweepRows.Data()[k];
    for (int32_t e = 0; e < 3; ++e) {
        sweep.jacobianA[e] = row.jacobianA[e] * s;
        sweep.jacobianB[e] = row.jacobianB[e] * s;
        // A side the row does not move takes none of its force (the
        // scales are 0 or 1, so folding them in changes nothing).
        sweep.responseA[e] = responseA[e] * row.scaleA;
        sweep.responseB[e] = responseB[e] * row.scaleB;
    }
    sweep.responseA[3] = 0.0f;
    sweep.responseB[3] = 0.0f;
    // The forces sit one place on, after the unbounded one.
    float* const force = forces.Data() + 1;
    sweep.index = k + 1;
    sweep.bodyA = bodyA;
    sweep.bodyB = bodyB;
    sweep.target = rhs * s;
    sweep.softness = softness * s;
    // A linked row's bounds come from its link alone, so its own are none;
    // a row without a link reads the unbounded force with a factor of 1,
    // so its own bounds hold. A link past the last row is undone once the
    // rows are all written, so the bounds it would have are kept aside.
    const int32_t linked = k + row.link;
    if (row.link != 0 && linked >= 0) {
        sweep.linked = linked + 1;
        sweep.lower = -kUnlinked;
        sweep.upper = kUnlinked;
        sweep.mu = row.mu;
        if (row.link > 0) {
            forwardLinks.Append({k, row.lower, row.upper});
        }
    } else {
        sweep.linked = 0;
        sweep.lower = row.lower;
        sweep.upper = row.upper;
        sweep.mu = 1.0f;
    }
    // A row that continues one of the last step starts from its force, and
    // the bodies from what that force does to them.
    const float start = row.start;
    force[k] = start;
    owners.Data()[k] = row.force;
    if (start != 0.0f) {
        SweepBody* const sweepBody = sweepBodies.Data();
        if (bodyA >= 0) {
            Accumulate(sweepBody[bodyA].acceleration, start, sweep.responseA);
        }
        if (bodyB >= 0) {
            Accumulate(sweepBody[bodyB].acceleration, start, sweep.responseB);
        }
    }
}

void L2dSolver::Iterate(int32_t count) {
    // The forces are worked on side by side, in the rows' order, and handed
    // to their owners at the end: following each row's pointer into its
    // constraint in every sweep would wait on memory far more than it
    // computes.
    if (iterationLimit > 0 && count > 0) {
        Sweep(count);
    }
    for (int32_t k = 0; k < count; ++k) {
        if (owners[k]) {
            *owners[k] = forces[k + 1];
        }
    }
    for (int32_t i = 0; i < states.Count(); ++i) {
        states[i].acceleration[0] = sweepBodies[i].acceleration[0];
        states[i].acceleration[1] = sweepBodies[i].acceleration[1];
        states[i].acceleration[2] = sweepBodies[i].acceleration[2];
    }
}

void L2dSolver::Sweep(int32_t count) {
    // The sweep's arrays, held as plain pointers for the inner loop.
    SweepRow* const visits = sweepRows.Data();
    SweepBody* const allBodies = sweepBodies.Data();
    float* const force = forces.Data();
    const float limit = convergenceLimit;
    for (;;) {
        bool converged = true;
        for (int32_t k = 0; k < count; ++k) {
            const SweepRow& row = visits[k];
            const int32_t i = row.index;
            const float old = force[i];
            // Friction's bounds follow its normal force; kept apart from the
            // record, so the sweep only reads the records. Every row reads a
            // link (see PrepareRow), so no branch waits on which rows have
            // one: shuffled, they come past any prediction. Against an
            // infinite bound the other side's is kept bit for bit, so a
            // linked row takes its link's bound and any other its own; a
            // NaN bound meets no force either way.
            const float linkedUpper = std::fabs(row.mu * force[row.linked]);
            const float linkedLower = -linkedUpper;
            const float lower = row.lower > linkedLower ? row.lower : linkedLower;
            const float upper = row.upper < linkedUpper ? row.upper : linkedUpper;
            float delta = row.target - row.softness * old;
            if (row.bodyA >= 0) {
                delta -= Dot3(row.jacobianA, allBodies[row.bodyA].acceleration);
            }
            if (row.bodyB >= 0) {
                delta -= Dot3(row.jacobianB, allBodies[row.bodyB].acceleration);
            }
            const float wanted = old + delta;
            // Branched on: most rows meet the same bound, or none, sweep
            // after sweep, and a prediction lets the bodies take the delta
            // at once; choosing without a branch makes every row wait on the
            // comparisons. A force within its bounds moves by the delta
            // itself, as rounding old + delta back would not.
            const bool below = wanted < lower;
            const bool above = !below && wanted > upper;
            const float kept = below ? lower : above ? upper : wanted;
            force[i] = kept;
            const float applied = below || above ? kept - old : delta;
            const float change = std::fabs(applied);
            if (change > limit) {
                converged = false;
            }
            if (row.bodyA >= 0) {
                Accumulate(allBodies[row.bodyA].acceleration, applied, row.responseA);
            }
            if (row.bodyB >= 0) {
                Accumulate(allBodies[row.bodyB].acceleration, applied, row.responseB);
            }
        }
        if (converged) {
            ++sweeps;
            return;
        }
        ++sweeps;
        if (sweeps >= iterationLimit) {
            return;
        }
        // Now and then another order, so no row always has the last word.
        // The records themselves change places, so the next sweeps still
        // read them front to back.
        if ((sweeps & 3) == 3 && count > 1) {
            for (int32_t i = 1; i < count; ++i) {
                const int32_t j = static_cast<int32_t>(RandomNext() % static_cast<uint32_t>(i + 1));
                const SweepRow held = visits[i];
                visits[i] = visits[j];
                visits[j] = held;
            }
        }
    }
}

void L2dSolver::Integrate(Array<Physics*>& bodies, float seconds) {
    for (int32_t i = bodies.Count() - 1; i >= 0; --i) {
        L2dRigidBody* body = SolverBody(bodies[i]);
        if (!body) {
            continue;
        }
        if (body->IsFullyLocked()) {
            body->velocity = ZeroVector;
            body->spin = ZeroVector;
        } else {
            body->velocity.x += seconds * body->mass.inverseMass * body->force.x;
            body->velocity.y += seconds * body->mass.inverseMass * body->force.y;
            body->spin.z += seconds * states[i].inverseInertia * body->torque;
            body->Integrate(seconds, down);
        }
        body->solverIndex = -1;
        body->force = {0.0f, 0.0f};
        body->torque = 0.0f;
        body->physicsFlags &= ~(PhysicsFlag::kGathered | PhysicsFlag::kMotionPending);
    }
}

void L2dSolver::ApplySleepRule(Array<Physics*>& bodies, float seconds) {
    bool eligible = true;
    for (int32_t i = bodies.Count() - 1; i >= 0; --i) {
        L2dRigidBody* body = SolverBody(bodies[i]);
        if (!body) {
            continue;
        }
        const bool slow = body->IsFullyLocked() ||
                          (body->velocity.LengthSquared() < kRestSpeed && body->spin.LengthSquared() < kRestSpeed);
        if (slow) {
            body->restTime += seconds;
            if (body->restTime >= 1.0f) {
                body->restTime = 1.0f;
            } else {
                eligible = false;
            }
        } else {
            body->restTime = body->restTime > seconds ? body->restTime - seconds : 0.0f;
            eligible = false;
        }
    }
    if (!eligible) {
        return;
    }
    for (int32_t i = bodies.Count() - 1; i >= 0; --i) {
        if (L2dRigidBody* body = SolverBody(bodies[i])) {
            body->physicsFlags &= ~PhysicsFlag::kAwake;
        }
    }
}
