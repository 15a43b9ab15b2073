#include "game/objects/WobbleCollider.h"

#include <cmath>

#include "game/objects/Rope.h"
#include "game/objects/WobbleTot.h"
#include "object/Clock.h"
#include "physics/L2dContact.h"
#include "physics/L2dSolver.h"
#include "physics/Substance.h"
#include "scene/Node.h"
#include "scene/Physics.h"

namespace {

// True when the node's body belongs to the character node itself.
bool HasCharactersOwnBody(const Node* node, const Node* character) {
    return node->physics && node->physics->owner == character;
}

// The side of the character's centre the point lies on, along the normal.
float Along(const Vector& point, const Node* character, const Vector& normal) {
    return (point - character->WorldPosition()).Dot(normal);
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

// The stored points with their normals and surface speeds turned the other
// way, as when the contact's ends trade places. The points are taken out and
// put back through the contact's own calls: turning every normal keeps each
// pair of them as far apart as before, so none merges on the way back in.
void TurnPoints(L2dContact& contact) {
    ContactPoint held[L2dContact::kMostPoints];
    const int32_t count = contact.PointCount();
    for (int32_t i = 0; i < count; ++i) {
        held[i] = *contact.GetPoint(i);
    }
    contact.ClearPoints();
    for (int32_t i = 0; i < count; ++i) {
        ContactPoint turned = held[i];
        turned.normal = turned.normal * -1.0f;
        turned.surfaceSpeed = -turned.surfaceSpeed;
        *contact.AddPoint(turned.position, turned.normal, 0, turned.depth) = turned;
    }
}

}  // namespace

WobbleCollider::WobbleCollider(L2dSolver& owner)
    : L2dCollider(owner), characterClass(WobbleTot::StaticClass()), ropeClass(Rope::StaticClass()) {
    radius = 0.0f;
}

WobbleCollider::Role& WobbleCollider::RoleOf(Node* node, Role& slot) const {
    if (slot.node == node) {
        return slot;
    }
    Node* top = node->owner ? node->owner : node;
    // Exactly of the class: nothing derived from either plays its part.
    const Class* kind = top->GetClass();
    slot.node = node;
    slot.character = kind == characterClass ? top : nullptr;
    slot.rope = kind == ropeClass ? static_cast<Rope*>(top) : nullptr;
    return slot;
}

void WobbleCollider::Collide(Physics* const* bodies, int32_t count) {
    DiscreteCollider::Collide(bodies, count);
    static_cast<L2dSolver*>(solver)->UpdateTemporalConstraints();
}

void WobbleCollider::AddContact(Node* a, Node* b, const Vector& point, const Vector& normal, float depth,
                                const Substance* materialA, const Substance* materialB) {
    if (!a || !b) {
        return;
    }
    const Role& inA = RoleOf(a, roleA);
    const Role& inB = RoleOf(b, roleB);
    Node* charA = inA.character;
    Node* charB = inB.character;

    // A part of the character with a body of its own only meets what lies
    // on its outer side; between two characters every touch counts.
    if (charB && !charA && !HasCharactersOwnBody(b, charB) && Along(point, charB, normal) < -kPartReach) {
        return;
    }
    if (charA && !charB && !HasCharactersOwnBody(a, charA) && Along(point, charA, normal) > kPartReach) {
        return;
    }

    // A rope that takes the character holds it instead of touching it; two
    // ropes pass through each other for a while after a retry.
    Rope* ropeA = inA.rope;
    Rope* ropeB = inB.rope;
    if ((charA && ropeB) || (charB && ropeA)) {
        const int32_t held = charA ? ropeB->Grab(charA, b) : ropeA->Grab(charB, a);
        // The grab runs the game's code, which may change any node.
        roleA = roleB = {nullptr, nullptr, nullptr};
        lastContact = nullptr;
        if (held) {
            return;
        }
    } else if (ropeA && ropeB && EngineClock()->Time < ropeA->ropeContactsBlockedUntil) {
        return;
    }

    Vector n = normal;
    const float planar = n.x * n.x + n.y * n.y;
    if (planar > 5e-8f) {
        const float k = std::sqrt(planar);
        n.x /= k;
        n.y /= k;
    }

    Physics* body = a->physics;
    Node* other = b;
    if (!body) {
        body = b->physics;
        other = a;
    }
    // Without a body on either end no list would hold the record, and nothing
    // would ever end it.
    if (!body) {
        return;
    }
    L2dSolver& world = *static_cast<L2dSolver*>(solver);
    const int32_t stamp = world.clock + 1;
    L2dContact* contact =
        lastContact && lastContact->HasEnd(a) && lastContact->HasEnd(b) ? lastContact : FindContact(body, other);
    if (!contact) {
        contact = L2dContact::Take();
        contact->stamp = EngineClock()->Time;
        contact->LinkEnds(a, b);
        contact->previous = 0;
        contact->ClearPoints();
        contact->state &= ContactState::kReportBits;
    } else if (contact->stamp == stamp) {
        // Met again in the same step from the other side: the record turns
        // round with everything it found so far.
        if (contact->a != a) {
            contact->SwapEnds();
            contact->state = ContactState::SwapEnds(contact->state, true);
            contact->previous = ContactState::SwapEnds(contact->previous, false);
            TurnPoints(*contact);
        }
    } else {
        // The first report of this step: the manifold starts afresh.
        if (contact->a != a) {
            contact->SwapEnds();
            contact->previous = ContactState::SwapEnds(contact->previous, false);
        }
        contact->ClearPoints();
        contact->state &= ContactState::kReportBits;
    }
    contact->stamp = stamp;
    lastContact = contact;
    ContactPoint& r = *contact->AddPoint(point, n, ContactState::kTouching, depth);
    r.friction = (materialA ? materialA->friction : 0.0f) * (materialB ? materialB->friction : 0.0f);
    r.options |= ContactOption::kLinkedFriction | ContactOption::kFrictionSoftness;
    r.frictionSoftness = kFrictionSoftness;
    r.bounceThreshold = kBounceThreshold;
    r.normalSoftness = 0.0f;
    r.normalForce = 0.0f;
    r.frictionForce = 0.0f;
}
