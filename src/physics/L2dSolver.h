#pragma once

#include <cstdint>

#include "core/Array.h"
#include "physics/IslandBasedPhysics.h"
#include "physics/SolverRow.h"

// What a sweep reads of one row, kept apart from the rest of it: the
// Jacobians and target scaled by the row's step, the effect of a unit force
// on each side's accelerations (x, y, angular; none on a side the row does
// not move) and the softness scaled with them. The sweep walks these in
// the order it visits the rows, so the records it needs come in memory
// order however often the order is shuffled.
struct SweepRow {
    // The row's place among the forces, and the place of the force that
    // bounds it (for none, the unbounded force in front of the rows').
    int32_t index;
    int32_t linked;
    int32_t bodyA;
    int32_t bodyB;
    float jacobianA[3];
    float jacobianB[3];
    // The last lane is 0, so a side's response is added as one group of four.
    float responseA[4];
    float responseB[4];
    float target;
    float softness;
    float lower;
    float upper;
    float mu;
};

// An island body's three accelerations (x, y, angular): first the
// unconstrained one, then the one the constraints add; and the inverse of
// its moment of inertia about z. Four words, so a pile's bodies fill as few
// cache lines as they can while the sweep reads them in any order.
struct SolverBodyState {
    float acceleration[3];
    float inverseInertia;
};

// The inverse mass and moment about z of an island body as its rows see
// them: none for a body removed from the island.
struct SolverBodyMass {
    float inverseMass;
    float inverseInertia;
};

// An island body's accelerations (x, y, angular) while the sweeps run, in
// four lanes (the last unused) so a row adds to them as one group of four.
struct SweepBody {
    float acceleration[4];
};

// The game's physics world: steps the awake bodies each tick by the clock's
// frame time and solves each island of them with a projected Gauss-Seidel
// iteration over the rows its constraints write. Constructing one makes it
// the current world and makes rigid bodies created by name solver bodies.
class L2dSolver : public IslandBasedPhysics {
public:
    // Made current unless told not to: a world only to be written into a
    // file leaves the played one current.
    explicit L2dSolver(bool makeCurrent = true);
    // The settings, lists and constants; the working arrays are shared.
    L2dSolver(const L2dSolver& other);
    ~L2dSolver() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Advances the world clock by the whole milliseconds of the step, finds
    // the contacts and sensor overlaps of the active bodies, updates their
    // temporal constraints, then solves the islands.
    void Step(float seconds) override;
    void SolveIsland(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds) override;

    // Expires the temporal constraints of the active bodies that the world
    // clock has passed and updates the others, each once however many of
    // its ends are active; the walk survives whatever their messages do to
    // the bodies and their lists.
    void UpdateTemporalConstraints();

    // Most sweeps a solve runs unless a world sets its own.
    static constexpr int32_t kDefaultIterationLimit = 20;
    int32_t iterationLimit = kDefaultIterationLimit;
    // A row's step is relaxation / (J M^-1 J^T + softness).
    float relaxation = 1.3f;
    float inverseTimeStep = 0.0f;
    float penetrationSlop = 0.0025f;
    // The fraction of a position error removed per step.
    float errorReduction = 0.2f;
    float maxCorrectionSpeed = 0.5f;
    float softness = 1e-5f;
    // A sweep in which no force changes by more than this ends the iteration.
    float convergenceLimit = 0.01f;

    // Sweeps the last solve ran (0 without rows).
    int32_t sweeps = 0;

    // The accelerations a solve ended with, one state per island body, added
    // to the bodies' velocities over the step.
    static void AddAccelerations(const Array<Physics*>& bodies, const SolverBodyState* states, float seconds);

protected:
    // The island's constraints solved into its bodies' velocities, between
    // the external forces and the integration: here row by row. A world
    // whose constraints allow a quicker solve of the same rows overrides it.
    virtual void SolveConstraints(Array<Physics*>& bodies, Array<Constraint*>& constraints, float seconds);
    // The island body's inverse moment about z, set by the external forces
    // before the constraints are solved.
    float InverseInertia(int32_t body) const { return states[body].inverseInertia; }

private:
    // The bodies' moments about z, gravity, motion requests and fields.
    void ApplyExternal(Array<Physics*>& bodies, float seconds);
    // The bodies' unconstrained accelerations, which the rows' targets are
    // measured against.
    void StartAccelerations(Array<Physics*>& bodies);
    // The rows of the constraints, each constraint writing at most as many
    // as it counts (added to counted) and each row made ready for the sweep
    // as it is written; the sweep's bodies then hold what the carried
    // forces do to them. The number written.
    int32_t WriteRows(Array<Physics*>& bodies, Array<Constraint*>& constraints, int32_t& counted);
    // The written row made the kth of the sweep.
    void PrepareRow(Array<Physics*>& bodies, SolverRow& row, int32_t k);
    void Iterate(int32_t count);
    // The sweeps of the iteration over the rows' forces.
    void Sweep(int32_t count);
    void Integrate(Array<Physics*>& bodies, float seconds);
    void ApplySleepRule(Array<Physics*>& bodies, float seconds);

    Array<SolverRow> rows;
    Array<SweepRow> sweepRows;
    Array<SolverBodyState> states;
    Array<SolverBodyMass> masses;
    // A row that links to a later one, with the bounds it keeps should the
    // link fall past the last row.
    struct ForwardLink {
        int32_t row;
        float lower;
        float upper;
    };
    // The rows' forces while the iteration runs (after the unbounded one
    // the rows without a link read), and where each goes after.
    Array<float> forces;
    Array<float*> owners;
    // The bodies' accelerations while the sweeps run: first what the forces
    // carried over from the last step do to them, then what the rows add.
    Array<SweepBody> sweepBodies;
    Array<ForwardLink> forwardLinks;
    // The active bodies as the collision pass takes them.
    Array<Physics*> colliding;
};
