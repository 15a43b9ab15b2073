#include "game/objects/RowPairSolve.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "physics/L2dRigidBody.h"
#include "physics/WorkingList.h"
#include "scene/Constraint.h"
#include "scene/Physics.h"

namespace {

L2dRigidBody* SolverBody(Physics* body) {
    return static_cast<L2dRigidBody*>(body);
}

float Dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A force kept within its bounds; the change it made is returned. Written
// so the compiler takes a minimum and a maximum rather than a branch: which
// bound a row meets changes from row to row past any prediction. The change
// is the one the stored force made, so the accelerations follow the forces
// as they are kept.
float Project(float& force, float delta, float lower, float upper) {
    const float old = force;
    const float wanted = old + delta;
    const float raised = wanted < lower ? lower : wanted;
    const float kept = raised > upper ? upper : raised;
    force = kept;
    return kept - old;
}

}  // namespace

SolverBodyState* RowPairSolve::Begin(int32_t bodyCount) {
    SetWorkingLength(states, bodyCount + 1);
    std::memset(static_cast<void*>(states.Data()), 0, sizeof(SolverBodyState) * static_cast<size_t>(bodyCount + 1));
    return states.Data();
}

bool RowPairSolve::Solve(L2dSolver& solver, Array<Physics*>& bodies, Array<Constraint*>& constraints,
                         float seconds) {
    int32_t counted = 0;
    for (int32_t i = constraints.Count() - 1; i >= 0; --i) {
        constraints[i]->RowCount(&counted);
    }
    solver.sweeps = 0;
    if (counted <= 0) {
        return true;
    }
    SetWorkingLength(rows, counted);
    SolverRows cursor(rows.Data(), counted, solver);
    for (int32_t i = 0; i < constraints.Count(); ++i) {
        constraints[i]->BuildRows(cursor);
    }
    SetWorkingLength(rows, cursor.Written());

    // The bodies' unconstrained accelerations, which the rows' targets are
    // measured against.
    const float h = solver.inverseTimeStep;
    const int32_t bodyCount = bodies.Count();
    SetWorkingLength(inverseMasses, bodyCount);
    for (int32_t i = 0; i < bodyCount; ++i) {
        const L2dRigidBody* body = SolverBody(bodies[i]);
        float* acc = states[i].acceleration;
        if (!body) {
            acc[0] = acc[1] = acc[2] = 0.0f;
            inverseMasses[i] = 0.0f;
            continue;
        }
        const float inverseMass = body->mass.inverseMass;
        inverseMasses[i] = inverseMass;
        acc[0] = body->velocity.x * h + inverseMass * body->force.x;
        acc[1] = body->velocity.y * h + inverseMass * body->force.y;
        acc[2] = body->spin.z * h + states[i].inverseInertia * body->torque;
    }
    if (!Pair(solver, bodies)) {
        return false;
    }

    // The iteration starts from the forces the rows carry over, and the
    // bodies from what those forces do to them.
    for (SolverBodyState& state : states) {
        state.acceleration[0] = state.acceleration[1] = state.acceleration[2] = 0.0f;
    }
    for (PairedRecord& record : records) {
        for (const PairedHalf& half : record.half) {
            if (half.force == 0.0f) {
                continue;
            }
            float* a = states[record.bodyA].acceleration;
            float* b = states[record.bodyB].acceleration;
            for (int32_t e = 0; e < 3; ++e) {
                a[e] += half.force * half.responseA[e];
                b[e] += half.force * half.responseB[e];
            }
        }
    }
    if (solver.iterationLimit > 0 && !records.IsEmpty()) {
        Sweep(solver);
    }
    for (const PairedRecord& record : records) {
        if (float* force = rows[record.row].force) {
            *force = record.half[0].force;
        }
        if (record.secondRow >= 0) {
            if (float* force = rows[record.secondRow].force) {
                *force = record.half[1].force;
            }
        }
    }
    L2dSolver::AddAccelerations(bodies, states.Data(), seconds);
    return true;
}

bool RowPairSolve::Pair(const L2dSolver& solver, const Array<Physics*>& bodies) {
    const int32_t bodyCount = bodies.Count();
    // A side naming no body of this island, or a removed one, acts as the
    // world.
    const auto place = [&](int32_t body) { return body >= 0 && body < bodyCount && bodies[body] ? body : bodyCount; };
    const int32_t count = rows.Count();
    SetWorkingLength(records, count);
    int32_t made = 0;
    for (int32_t k = 0; k < count; ++k) {
        const SolverRow& first = rows[k];
        if (first.link != 0) {
            return false;
        }
        PairedRecord& record = records[made++];
        std::memset(static_cast<void*>(&record), 0, sizeof(record));
        record.bodyA = place(first.bodyA);
        record.bodyB = place(first.bodyB);
        record.row = k;
        record.secondRow = -1;
        record.lower[0] = first.lower;
        record.upper[0] = first.upper;
        PrepareHalf(solver, first, record.half[0]);
        // A contact writes a point's friction row right after its normal
        // row, bounded by it; a joint's rows come one after another too.
        const SolverRow* second = k + 1 < count ? &rows[k + 1] : nullptr;
        const bool bounded = second && second->link != 0;
        const bool together = second && second->bodyA == first.bodyA && second->bodyB == first.bodyB;
        if (bounded && (second->link != -1 || !together)) {
            return false;
        }
        if (together) {
            record.secondRow = ++k;
            record.mu = bounded ? second->mu : 0.0f;
            record.lower[1] = bounded ? 0.0f : second->lower;
            record.upper[1] = bounded ? 0.0f : second->upper;
            PrepareHalf(solver, *second, record.half[1]);
        }
        // Both sides on one body: the sweep holds each side apart while it
        // works on a record, so the body takes the whole row on side A.
        if (record.bodyA == record.bodyB && record.bodyA != bodyCount) {
            for (PairedHalf& half : record.half) {
                for (int32_t e = 0; e < 3; ++e) {
                    half.jacobianA[e] += half.jacobianB[e];
                    half.responseA[e] += half.responseB[e];
                    half.jacobianB[e] = 0.0f;
                    half.responseB[e] = 0.0f;
                }
            }
            record.bodyB = bodyCount;
        }
    }
    SetWorkingLength(records, made);
    return true;
}

void RowPairSolve::PrepareHalf(const L2dSolver& solver, const SolverRow& written, PairedHalf& half) const {
    const int32_t bodyCount = states.Count() - 1;
    const float h = solver.inverseTimeStep;
    float rhs = written.target * h;
    const float softness = written.softness * h;
    float d = 0.0f;
    // One side's response to a unit row force and its share of J M^-1 J^T;
    // a removed body's masses are 0, so it responds as the world.
    const auto side = [&](int32_t body, const float jacobian[3], float scale, float response[3]) {
        if (body < 0 || body >= bodyCount) {
            response[0] = response[1] = response[2] = 0.0f;
            return;
        }
        rhs -= Dot3(jacobian, states[body].acceleration);
        const float inverseMass = inverseMasses[body];
        response[0] = scale * inverseMass * jacobian[0];
        response[1] = scale * inverseMass * jacobian[1];
        response[2] = scale * states[body].inverseInertia * jacobian[2];
        d += Dot3(jacobian, response);
        // A side the row does not move takes none of its force.
        for (int32_t e = 0; e < 3; ++e) {
            response[e] *= scale;
        }
    };
    side(written.bodyA, written.jacobianA, written.scaleA, half.responseA);
    side(written.bodyB, written.jacobianB, written.scaleB, half.responseB);
    // A row that can move nothing exerts nothing.
    const float s = d + softness > 0.0f ? solver.relaxation / (d + softness) : 0.0f;
    for (int32_t e = 0; e < 3; ++e) {
        half.jacobianA[e] = written.jacobianA[e] * s;
        half.jacobianB[e] = written.jacobianB[e] * s;
    }
    half.target = rhs * s;
    half.softness = softness * s;
    half.force = written.start;
}

void RowPairSolve::Sweep(L2dSolver& solver) {
    PairedRecord* const visits = records.Data();
    SolverBodyState* const allStates = states.Data();
    const int32_t count = records.Count();
    const float limit = solver.convergenceLimit;
    for (;;) {
        bool converged = true;
        for (int32_t k = 0; k < count; ++k) {
            PairedRecord& record = visits[k];
            float* const stateA = allStates[record.bodyA].acceleration;
            float* const stateB = allStates[record.bodyB].acceleration;
            float a[3] = {stateA[0], stateA[1], stateA[2]};
            float b[3] = {stateB[0], stateB[1], stateB[2]};

            PairedHalf& first = record.half[0];
            float delta = first.target - first.softness * first.force;
            delta -= Dot3(first.jacobianA, a);
            delta -= Dot3(first.jacobianB, b);
            const float applied = Project(first.force, delta, record.lower[0], record.upper[0]);
            for (int32_t e = 0; e < 3; ++e) {
                a[e] += applied * first.responseA[e];
                b[e] += applied * first.responseB[e];
            }

            PairedHalf& second = record.half[1];
            const float bound = std::fabs(record.mu * first.force);
            delta = second.target - second.softness * second.force;
            delta -= Dot3(second.jacobianA, a);
            delta -= Dot3(second.jacobianB, b);
            const float followed =
                Project(second.force, delta, record.lower[1] - bound, record.upper[1] + bound);
            for (int32_t e = 0; e < 3; ++e) {
                a[e] += followed * second.responseA[e];
                b[e] += followed * second.responseB[e];
            }

            if (std::fabs(applied) > limit || std::fabs(followed) > limit) {
                converged = false;
            }
            // B last: a record on the world writes the world's zeros back.
            for (int32_t e = 0; e < 3; ++e) {
                stateA[e] = a[e];
            }
            for (int32_t e = 0; e < 3; ++e) {
                stateB[e] = b[e];
            }
        }
        ++solver.sweeps;
        if (converged || solver.sweeps >= solver.iterationLimit) {
            return;
        }
        // Now and then another order, so no pair always has the last word.
        if ((solver.sweeps & 3) == 3 && count > 1) {
            for (int32_t i = 1; i < count; ++i) {
                const int32_t j = static_cast<int32_t>(RandomNext() % static_cast<uint32_t>(i + 1));
                const PairedRecord held = visits[i];
                visits[i] = visits[j];
                visits[j] = held;
            }
        }
    }
}
