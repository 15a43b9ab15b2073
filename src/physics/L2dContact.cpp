#include "physics/L2dContact.h"

#include <cmath>

#include "core/ObjectPool.h"
#include "object/Clock.h"
#include "physics/L2dRigidBody.h"
#include "physics/L2dSolver.h"
#include "physics/SolverRow.h"
#include "scene/Node.h"

namespace {

// Reports closer than this (squared) with normals this alike are one point.
constexpr float kMergeDistanceSquared = 0.001f;
constexpr float kMergeNormalDot = 0.95f;

// Whether a report at the position with the normal is the held point. The
// distance is taken in x-y, where the solver acts: the near and far corners
// of a box's face, which differ only in z, are one condition, and two rows
// for it would only double the iteration's work.
bool SamePoint(const Vector& heldPosition, const Vector& heldNormal, const Vector& position, const Vector& normal) {
    const float dx = heldPosition.x - position.x;
    const float dy = heldPosition.y - position.y;
    return dx * dx + dy * dy < kMergeDistanceSquared && heldNormal.Dot(normal) > kMergeNormalDot;
}

// A stack holds its upper block only while the block is this close
// (squared) to the lower one's centre along each axis.
constexpr float kStackReachSquared = 0.2401f;
constexpr float kStackForceBound = 2e-5f;

L2dContact::ImpactHook impactHook = nullptr;

ObjectPool<L2dContact>& ContactPool() {
    static ObjectPool<L2dContact> pool;
    return pool;
}

ObjectPool<L2dStack>& StackPool() {
    static ObjectPool<L2dStack> pool;
    return pool;
}

bool IsLocked(const Physics* body, uint32_t lock) {
    return (body->physicsFlags & lock) != 0;
}

// A pooled constraint back from the released list starts as a fresh one.
void Refresh(TemporalConstraint& constraint) {
    constraint.flags = ComponentFlag::kModifier | Constraint::kActive;
    constraint.Component::stamp = EngineClock()->Time;
    constraint.stamp = 0;
    constraint.updatedWalk = 0;
    constraint.a = nullptr;
    constraint.b = nullptr;
}

// One side of a contact row along the direction u (x, y) at the point p:
// the body's index and Jacobian with its locks applied. A side without a
// body stays none.
void WriteSide(const L2dRigidBody* body, float ux, float uy, const Vector& p, int32_t& index, float jacobian[3]) {
    if (!body) {
        return;
    }
    index = body->solverIndex;
    const Vector offset = body->centre - p;
    jacobian[0] = IsLocked(body, PhysicsFlag::kLockX) ? 0.0f : ux;
    jacobian[1] = IsLocked(body, PhysicsFlag::kLockY) ? 0.0f : uy;
    jacobian[2] = IsLocked(body, PhysicsFlag::kLockK) ? 0.0f : offset.x * uy - offset.y * ux;
}

// Both sides of a contact row along u: A with u, B with -u.
void WriteContactRow(SolverRow& row, const L2dRigidBody* a, const L2dRigidBody* b, float ux, float uy,
                     const Vector& p) {
    row.bodyA = -1;
    row.bodyB = -1;
    row.scaleA = 1.0f;
    row.scaleB = 1.0f;
    WriteSide(a, ux, uy, p, row.bodyA, row.jacobianA);
    WriteSide(b, -ux, -uy, p, row.bodyB, row.jacobianB);
}

// J . (v, w) over the sides that have a body.
float RowSpeed(const SolverRow& row, const L2dRigidBody* a, const L2dRigidBody* b) {
    float speed = 0.0f;
    if (a) {
        speed += row.jacobianA[0] * a->velocity.x + row.jacobianA[1] * a->velocity.y + row.jacobianA[2] * a->spin.z;
    }
    if (b) {
        speed += row.jacobianB[0] * b->velocity.x + row.jacobianB[1] * b->velocity.y + row.jacobianB[2] * b->spin.z;
    }
    return speed;
}

// One stack row along B's axis: active only while A moves away from B's
// centre along it.
void WriteStackRow(SolverRow& row, const Physics* bodyA, const Physics* bodyB, const Vector& axis, const Vector& d,
                   const Vector& w, bool close) {
    if (!close || !(d.Dot(axis) * w.Dot(axis) > 0.0f)) {
        return;
    }
    row.jacobianA[0] = IsLocked(bodyA, PhysicsFlag::kLockX) ? 0.0f : axis.x;
    row.jacobianA[1] = IsLocked(bodyA, PhysicsFlag::kLockY) ? 0.0f : axis.y;
    row.jacobianB[0] = IsLocked(bodyB, PhysicsFlag::kLockX) ? 0.0f : -axis.x;
    row.jacobianB[1] = IsLocked(bodyB, PhysicsFlag::kLockY) ? 0.0f : -axis.y;
}

int32_t Count(int32_t* counter, int32_t rows) {
    if (counter) {
        *counter += rows;
    }
    return rows;
}

}  // namespace

// The full manifold and what its points leave to the next step's.
struct L2dContact::Spill {
    ContactPoint points[kMostPoints];
    Former formers[kMostPoints];
};

namespace {
int32_t spillsInUse = 0;
}  // namespace

ObjectPool<L2dContact::Spill>& L2dContact::SpillPool() {
    static ObjectPool<Spill> pool;
    return pool;
}

int32_t L2dContact::SpillsInUse() {
    return spillsInUse;
}

void L2dContact::Grow() {
    Spill* taken = SpillPool().Take();
    ++spillsInUse;
    for (int32_t i = 0; i < pointCount; ++i) {
        taken->points[i] = points[i];
    }
    spill = taken;
    points = spill->points;
}

void L2dContact::LetSpillGo() {
    if (!spill) {
        return;
    }
    SpillPool().Release(spill);
    spill = nullptr;
    --spillsInUse;
}

void L2dContact::SetImpactHook(ImpactHook hook) {
    impactHook = hook;
}

ContactPoint& L2dContact::Scratch() {
    static ContactPoint scratch;
    return scratch;
}

L2dContact* L2dContact::Take() {
    L2dContact* taken = ContactPool().Take();
    if (taken->pooled) {
        Refresh(*taken);
        taken->pooled = false;
        taken->ended = false;
        taken->previous = 0;
    }
    taken->pointCount = 0;
    taken->following = nullptr;
    taken->formerCount = 0;
    taken->points = taken->held;
    taken->formers = taken->heldFormers;
    taken->LetSpillGo();
    // What the game asked of the former pair is not asked of the new one.
    taken->state = 0;
    return taken;
}

int32_t L2dContact::ReleasedCount() {
    return ContactPool().ReleasedCount();
}

int32_t L2dContact::MadeCount() {
    return ContactPool().MadeCount();
}

void L2dContact::Expire(bool) {
    if (pooled) {
        return;
    }
    // An end message whose receiver ends the contact again (destroying an
    // end) lets that inner expiry unlink it; the messages go out once.
    if (!expiring) {
        expiring = true;
        ReportEnded();
        expiring = false;
    }
    ended = true;
    TemporalConstraint::Expire(false);
    if (!pooled) {
        pooled = true;
        // A spill waiting in a pooled contact would be memory no pile uses.
        pointCount = 0;
        formerCount = 0;
        points = held;
        formers = heldFormers;
        LetSpillGo();
        ContactPool().Release(this);
    }
}

void L2dContact::BeginStep() {
    // The remembered points stay in the spill while they need it; a manifold
    // that fits the held points again gives the spill back.
    const bool spilled = pointCount > kHeldPoints && spill;
    formers = spilled ? spill->formers : heldFormers;
    formerCount = pointCount;
    for (int32_t i = 0; i < pointCount; ++i) {
        const ContactPoint& point = points[i];
        formers[i] = {point.position, point.normal, point.normalForce, point.frictionForce};
    }
    pointCount = 0;
    if (!spilled) {
        points = held;
        LetSpillGo();
    }
}

void L2dContact::Continue(ContactPoint& point) const {
    point.normalForce = 0.0f;
    point.frictionForce = 0.0f;
    for (int32_t i = formerCount - 1; i >= 0; --i) {
        const Former& remembered = formers[i];
        if (SamePoint(remembered.position, remembered.normal, point.position, point.normal)) {
            point.normalForce = remembered.normalForce;
            point.frictionForce = remembered.frictionForce;
            return;
        }
    }
}

ContactPoint* L2dContact::AddPoint(const Vector& position, const Vector& normal, uint16_t bit, float depth) {
    state |= bit;
    for (int32_t i = pointCount - 1; i >= 0; --i) {
        ContactPoint& kept = points[i];
        if (SamePoint(kept.position, kept.normal, position, normal)) {
            if (kept.depth < depth) {
                kept.depth = depth;
                return &kept;
            }
            return &Scratch();
        }
    }
    if (pointCount >= kMostPoints) {
        return &Scratch();
    }
    if (pointCount == kHeldPoints && points == held) {
        Grow();
    }
    ContactPoint& added = points[pointCount++];
    added = ContactPoint();
    added.position = position;
    added.normal = normal;
    added.depth = depth;
    return &added;
}

int32_t L2dContact::RowCount(int32_t* counter) {
    int32_t rows = pointCount;
    for (int32_t i = 0; i < pointCount; ++i) {
        if (points[i].friction > 0.0f) {
            ++rows;
        }
    }
    return Count(counter, rows);
}

void L2dContact::BuildRows(SolverRows& rows) {
    const L2dSolver& solver = rows.solver;
    const float h = solver.inverseTimeStep;
    // Looked up once: every row of every point reads both.
    const L2dRigidBody* bodyA = L2dRigidBody::Of(a);
    const L2dRigidBody* bodyB = L2dRigidBody::Of(b);
    float fastest = 0.0f;
    const ContactPoint* impact = nullptr;
    for (int32_t i = 0; i < pointCount; ++i) {
        ContactPoint& point = points[i];
        SolverRow* normalRow = rows.Take();
        if (!normalRow) {
            break;
        }
        SolverRow& row = *normalRow;
        const Vector& n = point.normal;
        WriteContactRow(row, bodyA, bodyB, n.x, n.y, point.position);
        const float excess = point.depth - solver.penetrationSlop;
        if (excess > 0.0f) {
            const float beta = (point.options & ContactOption::kErrorReduction) ? point.errorReduction
                                                                                 : solver.errorReduction;
            row.target = std::fmin(excess * h * beta, solver.maxCorrectionSpeed);
        }
        row.lower = 0.0f;
        row.upper = kUnbounded;
        row.force = &point.normalForce;
        row.start = point.normalForce;
        row.softness = (point.options & ContactOption::kNormalSoftness) ? point.normalSoftness : solver.softness;
        const float approach = -RowSpeed(row, bodyA, bodyB);
        if (approach > fastest) {
            fastest = approach;
            impact = &point;
        }
        if ((point.options & ContactOption::kRestitution) && approach > point.bounceThreshold) {
            row.target = std::fmax(row.target, approach * point.bounce);
        }
        if (!(point.friction > 0.0f)) {
            continue;
        }
        SolverRow* frictionRow = rows.Take();
        if (!frictionRow) {
            break;
        }
        SolverRow& friction = *frictionRow;
        if (!(point.options & ContactOption::kTangent)) {
            point.tangent[0] = -n.y;
            point.tangent[1] = n.x;
        }
        WriteContactRow(friction, bodyA, bodyB, point.tangent[0], point.tangent[1], point.position);
        friction.target = (point.options & ContactOption::kSurfaceSpeed) ? point.surfaceSpeed : 0.0f;
        if (point.options & ContactOption::kLinkedFriction) {
            friction.link = -1;
            friction.mu = point.friction;
        } else {
            friction.lower = -point.friction;
            friction.upper = point.friction;
        }
        friction.softness =
            (point.options & ContactOption::kFrictionSoftness) ? point.frictionSoftness : solver.softness;
        friction.force = &point.frictionForce;
        friction.start = point.frictionForce;
    }
    if (fastest > kImpactSpeed && impactHook) {
        impactHook(this, fastest, impact);
    }
}

L2dStack* L2dStack::Take() {
    L2dStack* taken = StackPool().Take();
    if (taken->pooled) {
        Refresh(*taken);
        taken->pooled = false;
    }
    taken->forces[0] = taken->forces[1] = 0.0f;
    return taken;
}

int32_t L2dStack::ReleasedCount() {
    return StackPool().ReleasedCount();
}

int32_t L2dStack::MadeCount() {
    return StackPool().MadeCount();
}

void L2dStack::Expire(bool) {
    if (pooled) {
        return;
    }
    // The ends hold the stack as a part: both let it go.
    Constraint::Expire(false);
    pooled = true;
    StackPool().Release(this);
}

int32_t L2dStack::RowCount(int32_t* counter) {
    return Count(counter, 2);
}

void L2dStack::BuildRows(SolverRows& rows) {
    SolverRow* first = rows.Take();
    SolverRow* second = first ? rows.Take() : nullptr;
    if (!second) {
        return;
    }
    const L2dRigidBody* upper = L2dRigidBody::Of(a);
    const L2dRigidBody* lower = L2dRigidBody::Of(b);
    SolverRow* both[2] = {first, second};
    for (int32_t i = 0; i < 2; ++i) {
        SolverRow& row = *both[i];
        row.bodyA = upper ? upper->solverIndex : -1;
        row.bodyB = lower ? lower->solverIndex : -1;
        row.scaleA = 1.0f;
        row.scaleB = 0.0f;
        row.lower = -kStackForceBound;
        row.upper = kStackForceBound;
        row.softness = rows.solver.softness;
        row.force = &forces[i];
    }
    if (!upper || !lower) {
        return;
    }
    const Vector d = a->WorldPosition() - b->WorldPosition();
    const Vector w = upper->velocity - lower->velocity;
    const bool close = d.x * d.x < kStackReachSquared && d.z * d.z < kStackReachSquared;
    const Matrix& m = b->WorldMatrix();
    WriteStackRow(*first, upper, lower, m.Row(0), d, w, close);
    WriteStackRow(*second, upper, lower, m.Row(2), d, w, close);
}

void L2dPush::Begin(Node* pusher, Node* pushed, float strength) {
    const Physics* bodyA = pusher ? pusher->physics : nullptr;
    Physics* bodyB = pushed ? pushed->physics : nullptr;
    if (!bodyA || !bodyB || !(bodyA->mass.mass > 0.0f)) {
        return;
    }
    limit = std::sqrt(bodyB->mass.mass / bodyA->mass.mass) * strength;
    savedFlags = bodyB->physicsFlags;
    bodyB->physicsFlags |= PhysicsFlag::kLockI | PhysicsFlag::kLockK;
    SetEnd(0, pusher);
    SetEnd(1, pushed);
}

void L2dPush::Expire(bool) {
    KeepAlive held(this);
    Node* pusher = a;
    Node* pushed = b;
    if (Physics* body = pushed ? pushed->physics : nullptr) {
        constexpr uint32_t kRotationLocks = PhysicsFlag::kLockI | PhysicsFlag::kLockJ | PhysicsFlag::kLockK;
        body->physicsFlags = (body->physicsFlags & ~kRotationLocks) | (savedFlags & kRotationLocks);
        body->velocity.x = 0.0f;
        body->velocity.z = 0.0f;
    }
    if (pusher && !pusher->IsBeingDestroyed()) {
        Message message(~MessageIds::kPushing, pushed, pusher);
        pusher->Receive(&message);
    }
    // The ends hold the push as a part; letting go of it destroys it.
    Constraint::Expire(true);
}

int32_t L2dPush::RowCount(int32_t* counter) {
    return Count(counter, 3);
}
