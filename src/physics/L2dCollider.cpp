#include "physics/L2dCollider.h"

#include <cmath>

#include "geometry/CollisionTables.h"
#include "physics/L2dContact.h"
#include "physics/L2dSolver.h"
#include "core/Prefetch.h"
#include "physics/Substance.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

constexpr uint32_t kNoGravity = PhysicsFlag::kAntiGrav | PhysicsFlag::kHeld | PhysicsFlag::kWeightless;
// A body with both of these is held upright (pushed, or locked so).
constexpr uint32_t kUpright = PhysicsFlag::kLockI | PhysicsFlag::kLockK;

// A normal this far along down (either way) is a resting touch.
constexpr float kRestingDot = 0.5f;
// A normal at least this upright meets a floor or a ceiling.
constexpr float kFloorNormalY = 0.985f;
// A surface this close to a node's up carries what rests on it.
constexpr float kCarryingDot = 0.85f;

// What every contact point starts with.
constexpr int32_t kPointOptions = ContactOption::kLinkedFriction | ContactOption::kFrictionSoftness |
                                  ContactOption::kNormalSoftness | ContactOption::kRestitution;
constexpr float kBounceThreshold = 5.0f;
constexpr float kNormalSoftness = 1e-4f;
// As stiff as the normal row. Each step a soft friction row lets its point
// slip by its softness times the force it holds, so a pile's lower boxes,
// which hold the most, would slide under the weight above them and the pile
// never come to rest.
constexpr float kFrictionSoftness = kNormalSoftness;
constexpr float kUprightFrictionSoftness = 0.01f;
constexpr float kUprightFloorFriction = 1e4f;
constexpr float kUprightWallFriction = 1e-4f;

bool FeelsGravity(const Physics* body) {
    return body && !(body->physicsFlags & kNoGravity);
}

bool IsBlock(const Physics* body) {
    return body && (body->physicsFlags & PhysicsFlag::kBlock);
}

const Substance* ZeroSubstance() {
    static Substance* const zero = [] {
        Substance* made = new Substance();
        made->friction = 0.0f;
        made->bounciness = 0.0f;
        // Held for good: never destroyed, even by a holder letting go.
        made->AddRef();
        return made;
    }();
    return zero;
}

const Substance* SubstanceFor(Object* material) {
    // Asked for both shapes of every pair the pass meets: the record is
    // looked up once.
    static const Class* const record = Substance::StaticClass();
    return material && material->IsA(record) ? static_cast<const Substance*>(material) : ZeroSubstance();
}

// The contact of the pair in the body's list, oldest first.
L2dContact* FindContact(const Physics* body, const Node* other) {
    for (Constraint* c : body->constraints) {
        if (c->type == ConstraintType::kContact && c->HasEnd(other)) {
            return static_cast<L2dContact*>(c);
        }
    }
    return nullptr;
}

// The speed of a moving surface of the node along the tangent at p, from the
// motion its body was given for this step.
float SurfaceSpeed(const Node* node, const Physics* body, const Vector& p, const float tangent[2], float h) {
    const Vector d = p - node->WorldPosition();
    Vector turned = ZeroVector;
    d.Cross(body->turn, turned);
    const Vector moved = body->scoot + turned;
    return (moved.x * tangent[0] + moved.y * tangent[1]) * h;
}

bool Carries(const Physics* body) {
    return body && (body->physicsFlags & PhysicsFlag::kMotionPending);
}

}  // namespace

L2dCollider::L2dCollider(L2dSolver& owner) : world(owner) {
    table = &CollisionTable2d();
    solver = &owner;
}

void L2dCollider::InstallSubstances() {
    DiscreteCollider::SetSubstanceSource(&SubstanceFor);
}

void L2dCollider::AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                             const Substance* materialA, const Substance* materialB) {
    Physics* bodyA = a ? a->physics : nullptr;
    Physics* bodyB = b ? b->physics : nullptr;
    // A pair without a body has no list to live in.
    if (!a || (!bodyA && !bodyB)) {
        return;
    }
    Vector n = normal;
    const float planar = n.x * n.x + n.y * n.y;
    if (planar > 5e-8f) {
        const float k = 1.0f / std::sqrt(planar);
        n.x *= k;
        n.y *= k;
    }
    const float along = n.Dot(world.down);
    uint16_t bit = ContactState::kTouching;
    if (FeelsGravity(bodyA) && along < -kRestingDot) {
        bit = ContactState::kAbove;
        if (IsBlock(bodyA) && IsBlock(bodyB)) {
            AddStack(a, b);
        }
    } else if (FeelsGravity(bodyB) && along > kRestingDot) {
        bit = ContactState::kBelow;
        if (IsBlock(bodyA) && IsBlock(bodyB)) {
            AddStack(b, a);
        }
    }
    const int32_t stamp = world.clock + 1;
    // A contact ended or handed to another pair meanwhile no longer has
    // both ends, so the check is enough to trust the last one, or the one
    // that followed it last step; only a pair met in another order reads
    // the body's list.
    L2dContact* const next = lastContact ? lastContact->following : nullptr;
    L2dContact* contact = lastContact && lastContact->HasEnd(a) && lastContact->HasEnd(b) ? lastContact
                          : next && next->HasEnd(a) && next->HasEnd(b)                    ? next
                          : bodyA                                                         ? FindContact(bodyA, b)
                                                                                          : FindContact(bodyB, a);
    if (!contact) {
        contact = L2dContact::Take();
        contact->LinkEnds(a, b);
    } else if (contact->stamp != stamp) {
        // The first report of this step: the manifold starts afresh.
        if (contact->a != a) {
            contact->SwapEnds();
            contact->previous = ContactState::SwapEnds(contact->previous, false);
        }
        contact->BeginStep();
        contact->state &= ContactState::kReportBits;
    } else if (contact->a != a) {
        contact->SwapEnds();
        contact->state = ContactState::SwapEnds(contact->state, true);
        contact->previous = ContactState::SwapEnds(contact->previous, false);
        for (int32_t i = 0; i < contact->pointCount; ++i) {
            contact->points[i].normal = contact->points[i].normal * -1.0f;
            contact->points[i].surfaceSpeed = -contact->points[i].surfaceSpeed;
        }
    }
    contact->stamp = stamp;
    if (lastContact && lastContact != contact) {
        lastContact->following = contact;
    }
    lastContact = contact;
    // The pair the pass will most likely report next: its contact is
    // asked for now, so the lines arrive while that pair is tested. A
    // whole contact, as its first report reads the ends, rewrites the
    // remembered points and fills the first point.
    if (contact->following) {
        PrefetchSpan(contact->following, static_cast<int32_t>(sizeof(L2dContact)));
    }
    ContactPoint& r = *contact->AddPoint(point, n, bit, depth);
    r.options = kPointOptions;
    r.friction = (materialA ? materialA->friction : 0.0f) * (materialB ? materialB->friction : 0.0f);
    r.bounce = (materialA ? materialA->bounciness : 0.0f) * (materialB ? materialB->bounciness : 0.0f);
    r.bounceThreshold = kBounceThreshold;
    r.normalSoftness = kNormalSoftness;
    r.frictionSoftness = kFrictionSoftness;
    contact->Continue(r);
    if ((bodyA && (bodyA->physicsFlags & kUpright) == kUpright) ||
        (bodyB && (bodyB->physicsFlags & kUpright) == kUpright)) {
        r.frictionSoftness = kUprightFrictionSoftness;
        r.friction *= std::fabs(n.y) < kFloorNormalY ? kUprightWallFriction : kUprightFloorFriction;
    }
    // A surface moved by a motion drags what rests on it: the carrier is the
    // side whose up the normal leaves from, B when the normal points along
    // its up, A when it points against A's.
    const float h = world.inverseTimeStep;
    if (Carries(bodyA) && n.Dot(a->WorldMatrix().Row(1)) < -kCarryingDot) {
        r.tangent[0] = -n.y;
        r.tangent[1] = n.x;
        r.surfaceSpeed = -SurfaceSpeed(a, bodyA, point, r.tangent, h);
        r.options |= ContactOption::kTangent | ContactOption::kSurfaceSpeed;
    }
    if (Carries(bodyB) && n.Dot(b->WorldMatrix().Row(1)) > kCarryingDot) {
        r.tangent[0] = -n.y;
        r.tangent[1] = n.x;
        r.surfaceSpeed = SurfaceSpeed(b, bodyB, point, r.tangent, h);
        r.options |= ContactOption::kTangent | ContactOption::kSurfaceSpeed;
    }
}

void L2dCollider::AddStack(Node* upper, Node* lower) {
    Physics* body = upper->physics;
    L2dStack* stack = nullptr;
    for (Constraint* c : body->constraints) {
        if (c->type == ConstraintType::kStack && c->HasEnd(lower)) {
            stack = static_cast<L2dStack*>(c);
            break;
        }
    }
    if (!stack) {
        stack = L2dStack::Take();
    } else if (stack->a != upper) {
        // Turned over: both ends let go before they are taken in order.
        stack->SetEnd(0, nullptr);
        stack->SetEnd(1, nullptr);
    }
    stack->SetEnd(0, upper);
    stack->SetEnd(1, lower);
    stack->stamp = world.clock + 1;
}

void L2dCollider::AddIntersection(Node* solidNode, Shape* /*solid*/, Node* sensorNode, Shape* sensor) {
    Physics* body = solidNode && solidNode->physics ? solidNode->physics : sensorNode ? sensorNode->physics : nullptr;
    // Without a body nothing would ever update or end it.
    if (!solidNode || !body) {
        return;
    }
    Intersection* found = nullptr;
    for (int32_t i = body->constraints.Count() - 1; i >= 0; --i) {
        Constraint* c = body->constraints[i];
        if (c->type == ConstraintType::kIntersection && c->b == solidNode &&
            static_cast<Intersection*>(c)->key == sensor) {
            found = static_cast<Intersection*>(c);
            break;
        }
    }
    if (!found) {
        found = Intersection::Take();
        found->key = sensor;
        found->LinkEnds(sensorNode, solidNode);
    }
    found->stamp = world.clock + 1;
}
