#pragma once

#include <cstdint>

#include "core/Array.h"
#include "physics/L2dSolver.h"
#include "physics/SolverRow.h"

class Constraint;
class Physics;

// One half of a paired record: a row as the sweep reads it, its Jacobians
// and target scaled by the row's step, the effect of a unit force on each
// side's accelerations (none on a side the row does not move) and the force
// worked on.
struct PairedHalf {
    float jacobianA[3];
    float jacobianB[3];
    float responseA[3];
    float responseB[3];
    float target;
    float softness;
    float force;
};

// Two rows on the same two bodies, visited as one: a contact point's normal
// row and the friction row it bounds, two rows of a joint, or a row alone
// with the second half empty (it reads nothing and moves nothing). The
// second half is kept within its bounds widened by +-|mu x the first half's
// force|: a friction row's own bounds are 0, another row's mu is 0.
struct PairedRecord {
    // Places in the body states; the last place is the world's, which never
    // moves, so the sweep reads and writes both sides without asking.
    int32_t bodyA;
    int32_t bodyB;
    // The places of the two rows among the written rows; -1 for an empty
    // second half.
    int32_t row;
    int32_t secondRow;
    float lower[2];
    float upper[2];
    float mu;
    PairedHalf half[2];
};

// The island solve of the game's world: the same projected Gauss-Seidel
// iteration as the engine's row-by-row solve, with the same rows, relaxation,
// convergence test, sweep limit and reshuffles, but visiting the rows two at a
// time, so a sweep reads and writes a contact point's two bodies once for
// its normal and friction rows together, and no friction row looks up the
// force that bounds it. The working arrays are kept between steps: a step
// allocates nothing once they have grown to the scene.
class RowPairSolve {
public:
    // The island's body states, one per body and one for the world after
    // them; the caller fills in each body's inverse moment about z.
    SolverBodyState* Begin(int32_t bodyCount);
    // Solves the island's rows into its bodies' velocities and hands the
    // forces to their owners, as the row-by-row solve would. False, with
    // nothing solved, when a row is bounded by another than the row right
    // before it on the same bodies, as no constraint writes one: the rows
    // are then the row-by-row solve's to write again.
    bool Solve(L2dSolver& solver, Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds);

private:
    // The written rows as records, measured against the bodies'
    // unconstrained accelerations in the states; false when a bounded row
    // does not follow the row that bounds it.
    bool Pair(const L2dSolver& solver, const Array<Physics*>& bodies);
    // The half from its row, scaled by the row's step.
    void PrepareHalf(const L2dSolver& solver, const SolverRow& written, PairedHalf& half) const;
    void Sweep(L2dSolver& solver);

    Array<SolverRow> rows;
    Array<PairedRecord> records;
    Array<SolverBodyState> states;
    // The island bodies' inverse masses; 0 for a removed body.
    Array<float> inverseMasses;
};
