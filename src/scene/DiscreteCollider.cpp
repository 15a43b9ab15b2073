// The collision pass and the one rule by which every pair routine reports.
#include "scene/DiscreteCollider.h"

#include <cmath>

#include "core/RayQuery.h"
#include "scene/Node.h"
#include "scene/Physics.h"
#include "scene/Shape.h"

namespace {

// Shared by all colliders, and null until SetSubstanceSource is called, so both Rule and
// SubstanceOf test it before calling through it.
DiscreteCollider::SubstanceSource substanceSource = nullptr;

// A swept body stops this many radii short of what it would hit.
constexpr float kSweepBackOff = 0.45f;

// Where a body's solid and sensor flags wait while a pass runs. Pass parks them with a shift left
// by one, so each of these bits must sit directly above the flag it stands for.
constexpr uint32_t kParked = ComponentFlag::kClimbSolid | ComponentFlag::kClimbSensor;

// Both loops of Pass ask this of the same bodies, and the answer must not change in between: a
// body skipped only by the second loop would keep its flags parked.
bool Skipped(const Physics* body) {
    return body->HasPhysicsFlags(PhysicsFlag::kNoCollision) || !body->owner;
}

// The material a shape reports its surface by: its first.
Object* MaterialOf(const Shape* shape) {
    // Null for a shape without materials; that null goes on to the installed source, which has to
    // accept it.
    return shape->MaterialCount() > 0 ? shape->GetMaterial(0) : nullptr;
}

}  // namespace

void DiscreteCollider::SetSubstanceSource(SubstanceSource source) {
    substanceSource = source;
}

const Substance* DiscreteCollider::SubstanceOf(const Shape* shape) {
    if (!substanceSource) {
        return nullptr;
    }
    return substanceSource(MaterialOf(shape));
}

DiscreteCollider::PairRule DiscreteCollider::Rule(Shape* first, Shape* second) const {
    if (!substanceSource || !first->HasFlags(ComponentFlag::kSolid) || !second->HasFlags(ComponentFlag::kSolid)) {
        return Rule(first, second, nullptr, nullptr);
    }
    // The bodies of a pile are mostly of one material: it is looked up once.
    Object* const firstMaterial = MaterialOf(first);
    Object* const secondMaterial = MaterialOf(second);
    const Substance* const firstSubstance = substanceSource(firstMaterial);
    // Compared by pointer, so two shapes without a material also share one lookup.
    return Rule(first, second, firstSubstance,
                secondMaterial == firstMaterial ? firstSubstance : substanceSource(secondMaterial));
}

DiscreteCollider::PairRule DiscreteCollider::Rule(Shape* first, Shape* second, const Substance* firstMaterial,
                                                  const Substance* secondMaterial) const {
    // Two sensors, or a shape with neither flag, leave this as it is, and Report then calls no
    // receiver.
    PairRule rule = {PairRule::kNothing, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    const bool firstSolid = first->HasFlags(ComponentFlag::kSolid);
    const bool secondSolid = second->HasFlags(ComponentFlag::kSolid);
    if (firstSolid && secondSolid) {
        // Turned round when swapped, so the normal points towards the moving
        // node and the materials follow a and b.
        rule.result = PairRule::kContact;
        rule.sign = swapped ? -1.0f : 1.0f;
        rule.materialA = swapped ? secondMaterial : firstMaterial;
        rule.materialB = swapped ? firstMaterial : secondMaterial;
        return rule;
    }
    Node* firstNode = swapped ? other : moving;
    Node* secondNode = swapped ? moving : other;
    // A shape carrying both flags counts as the solid here, since two solids have already returned
    // above.
    if (firstSolid && second->HasFlags(ComponentFlag::kSensor)) {
        rule = {PairRule::kIntersection, 1.0f, nullptr, nullptr, firstNode, first, secondNode, second};
    } else if (secondSolid && first->HasFlags(ComponentFlag::kSensor)) {
        rule = {PairRule::kIntersection, 1.0f, nullptr, nullptr, secondNode, second, firstNode, first};
    }
    return rule;
}

void DiscreteCollider::Report(const Vector& point, const Vector& normal, float depth, Shape* first, Shape* second) {
    Report(Rule(first, second), point, normal, depth);
}

void DiscreteCollider::Report(const Vector& point, const Vector& normal, float depth, Shape* first, Shape* second,
                              const Substance* firstMaterial, const Substance* secondMaterial) {
    Report(Rule(first, second, firstMaterial, secondMaterial), point, normal, depth);
}

void DiscreteCollider::Collide(Physics* const* bodies, int32_t count, float step) {
    Pass(bodies, count, step, true);
}

void DiscreteCollider::Collide(Physics* const* bodies, int32_t count) {
    Pass(bodies, count, 0.0f, false);
}

// Parks each body's flags, sweeps it, then lets its parent's Collide find the pairs; flags come
// back only after the last body is done. With bodies A, B, C under one parent, C can meet A and B,
// B only A. A body must be listed once: a second visit would find no live flags and overwrite the
// parked ones with nothing.
void DiscreteCollider::Pass(Physics* const* bodies, int32_t count, float step, bool sweep) {
    static uint32_t passes = 0;
    static uint32_t visits = 0;
    // Zero means no pass is running, so a counter that wraps round skips it.
    if (++passes == 0) {
        ++passes;
    }
    pass = passes;
    for (int32_t i = count - 1; i >= 0; --i) {
        Physics* body = bodies[i];
        if (Skipped(body)) {
            continue;
        }
        Node* node = body->owner;
        // Parked, the node offers neither flag to the bodies after it, so a
        // pair of active bodies is met once.
        const uint32_t live = node->flags & (ComponentFlag::kSolid | ComponentFlag::kSensor);
        node->flags = (node->flags & ~(ComponentFlag::kSolid | ComponentFlag::kSensor | kParked)) | (live << 1);
        // Done before the traversal, so the pairs are tested at the place the sweep leaves the
        // node.
        if (sweep) {
            Sweep(node, body->velocity, step);
        }
        moving = node;
        physics = node->physics;
        isStatic = !physics || physics->mass.mass == MassProperties::kImmovable;
        radius = node->radius;
        swapped = 0;
        flagsMask = ComponentFlag::kSensor;
        // The parked bit is read because the node's own kSolid has just been cleared.
        if (node->flags & ComponentFlag::kClimbSolid) {
            flagsMask |= ComponentFlag::kSolid;
        }
        Node* container = node->GetParent();
        other = container;
        if (container) {
            if (++visits == 0) {
                ++visits;
            }
            visit = visits;
            container->Collide(node, *this, node, nullptr, 0);
            visit = 0;
        }
    }
    pass = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        Physics* body = bodies[i];
        if (Skipped(body)) {
            continue;
        }
        Node* node = body->owner;
        // The parked bits stay set afterwards; the next pass clears them before parking again.
        if (node->flags & ComponentFlag::kClimbSolid) {
            node->flags |= ComponentFlag::kSolid;
        }
        if (node->flags & ComponentFlag::kClimbSensor) {
            node->flags |= ComponentFlag::kSensor;
        }
    }
}

void DiscreteCollider::Sweep(Node* node, const Vector& velocity, float step) {
    const float r = node->radius;
    const float speedSquared = velocity.LengthSquared();
    Node* container = node->GetParent();
    // Sweeps only a body that travels further than its radius in the step: with r 0.5 and step
    // 0.02, speed 20 covers 0.4 and is left alone, speed 50 covers 1.0 and is swept. Passing the
    // test also means the speed is not zero, which the division below needs.
    if (!container || !(r * r < step * step * speedSquared)) {
        return;
    }
    RayQuery query;
    query.origin = node->WorldPosition();
    // The whole motion of the step rather than a unit vector, so a distance of 1 is the full step
    // and a hit comes back as a fraction of it.
    query.direction = velocity * step;
    query.radius = r;
    query.subject = node;
    query.distance = 1.0f;
    query.options = RayQuery::kSweep | RayQuery::kSkipBodies;
    if (!container->RayCast(query, query)) {
        return;
    }
    // A time in seconds, not a length. With step 0.02, speed 50, r 0.5 and a hit at 0.6, it is
    // 0.012 - 0.0045 = 0.0075, a move of 0.375. A hit closer than the back-off makes it negative,
    // and the body is moved backwards.
    const float along = step * query.distance - kSweepBackOff * r / std::sqrt(speedSquared);
    node->world.matrix.m[12] += velocity.x * along;
    node->world.matrix.m[13] += velocity.y * along;
    node->world.matrix.m[14] += velocity.z * along;
    node->world.inverse.m[15] = 0.0f;
    // A container that files its kids by place must find it where it is.
    container->KidChanged(node);
}
