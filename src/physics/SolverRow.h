#pragma once

#include <cstdint>

class L2dSolver;

// One scalar velocity condition on at most two bodies: J_A.(v_A, w_A) +
// J_B.(v_B, w_B) should reach the target, with the accumulated force kept
// within its limits. A side's (x, y, angular) entries act on a body's x and
// y velocity and its spin about z.
struct SolverRow {
    // Places of the bodies in the island; -1 for none (the world).
    int32_t bodyA;
    int32_t bodyB;
    // 1 lets the row move the body, 0 treats it as fixed.
    float scaleA;
    float scaleB;
    float jacobianA[3];
    float jacobianB[3];
    float target;
    float softness;
    float lower;
    float upper;
    // 0, or the offset to the row whose force bounds this one (friction).
    int32_t link;
    // With a link, the bounds are +-|mu x the linked row's force|.
    float mu;
    // The accumulated force, kept by the constraint so it can be read after
    // the solve.
    float* force;
    // The force the solve starts from: what the row's point ended the last
    // step with, when it continues one (0 for every other row).
    float start;
};

// No bound on a row's force.
constexpr float kUnbounded = 1e20f;

// Where constraints write their rows: each takes the rows it needs from the
// cursor, at most as many as its RowCount said.
class SolverRows {
public:
    SolverRows(SolverRow* first, int32_t count, const L2dSolver& solver_)
        : solver(solver_), next(first), end(first + count), begin(first) {}

    // The next row (zero-filled), or null when the counted rows are used up.
    // Cleared as it is taken, while its constraint is about to fill it.
    SolverRow* Take() {
        if (next >= end) {
            return nullptr;
        }
        *next = SolverRow();
        return next++;
    }
    int32_t Written() const { return static_cast<int32_t>(next - begin); }

    const L2dSolver& solver;

private:
    SolverRow* next;
    SolverRow* end;
    SolverRow* begin;
};
