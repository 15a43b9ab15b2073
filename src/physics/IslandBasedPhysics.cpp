#include "physics/IslandBasedPhysics.h"

#include <cmath>
#include <cstdint>

#include "object/Clock.h"
#include "physics/Contact.h"
#include "physics/L2dRigidBody.h"
#include "core/Prefetch.h"
#include "scene/Constraint.h"
#include "scene/Node.h"

namespace {

template <class T>
void ShortenBy(Array<T*>& list, int32_t count) {
    list.Resize((list.Count() - count) * static_cast<int32_t>(sizeof(T*)));
}

}  // namespace

IslandBasedPhysics::IslandBasedPhysics(bool makeCurrent) : PhysicsWorld(makeCurrent) {}

IslandBasedPhysics::IslandBasedPhysics(const IslandBasedPhysics& other) : PhysicsWorld(other) {
    for (L2dRigidBody* body : other.activeBodies) {
        activeBodies.Append(body);
    }
    for (Physics* body : other.islandBodies) {
        islandBodies.Append(body);
    }
}

IslandBasedPhysics::~IslandBasedPhysics() {
    islandConstraints.Clear();
    floodStack.Clear();
    islandBodies.Clear();
    activeBodies.Clear();
}

bool IslandBasedPhysics::ModifyBody(Physics* body) {
    const int32_t now = EngineClock()->Time;
    if (!body || !body->HasFlags(ComponentFlag::kModifier) || body->stamp == now) {
        return false;
    }
    for (int32_t i = body->ComponentCount() - 1; i >= 0; --i) {
        if (i < body->ComponentCount()) {
            Component* part = body->GetComponentAt(i);
            if (part->HasFlags(ComponentFlag::kModifier)) {
                part->ModifyBody(body);
            }
        }
    }
    body->stamp = now;
    L2dRigidBody* solverBody = ObjectCast<L2dRigidBody>(body);
    const uint32_t live = PhysicsFlag::kEnabled | PhysicsFlag::kAwake;
    if (solverBody && (solverBody->physicsFlags & live) == live) {
        solverBody->solverIndex = activeBodies.Count();
        solverBody->physicsFlags &= ~PhysicsFlag::kGathered;
        activeBodies.Append(solverBody);
    }
    return true;
}

void IslandBasedPhysics::Unlist(L2dRigidBody* body) {
    // While an island is solved the index is a place in the island, not in
    // the active list: only the body's own entry may go.
    const int32_t place = body->solverIndex;
    const int32_t count = activeBodies.Count();
    if (place < 0 || place >= count || activeBodies[place] != body) {
        return;
    }
    for (Cursor* cursor = cursors; cursor; cursor = cursor->next) {
        if (cursor->index >= place) {
            --cursor->index;
        }
    }
    L2dRigidBody* last = activeBodies[count - 1];
    activeBodies[place] = last;
    last->solverIndex = place;
    ShortenBy(activeBodies, 1);
}

void IslandBasedPhysics::RemoveBody(Physics* body) {
    L2dRigidBody* solverBody = ObjectCast<L2dRigidBody>(body);
    if (!solverBody) {
        return;
    }
    const int32_t place = islandBodies.Find(body);
    if (place >= 0) {
        islandBodies[place] = nullptr;
    }
    Unlist(solverBody);
    solverBody->solverIndex = -1;
}

void IslandBasedPhysics::Reset() {
    activeBodies.Resize(0);
    PhysicsWorld::Reset();
}

bool IslandBasedPhysics::CanStep(float seconds) {
    if (seconds > 0.0f && std::isfinite(seconds)) {
        return true;
    }
    for (L2dRigidBody* body : activeBodies) {
        body->solverIndex = -1;
    }
    activeBodies.Resize(0);
    return false;
}

void IslandBasedPhysics::Step(float seconds) {
    if (!CanStep(seconds)) {
        return;
    }
    constexpr uint32_t kTaken = PhysicsFlag::kGathered | PhysicsFlag::kAwake;
    Array<L2dRigidBody*>& stack = floodStack;
    Array<Constraint*>& constraints = islandConstraints;
    stack.Resize(0);
    constraints.Resize(0);
    while (!activeBodies.IsEmpty()) {
        L2dRigidBody* body = activeBodies.Last();
        ShortenBy(activeBodies, 1);
        body->physicsFlags |= kTaken;
        while (body) {
            islandBodies.Append(body);
            // The constraints all at once, then the ends' nodes all at once,
            // so the walk below waits for each kind of record about once.
            PrefetchConstraintEnds(body);
            for (const Constraint* c : body->constraints) {
                if (c->a) {
                    Prefetch(&c->a->physics, 1);
                }
                if (c->b) {
                    Prefetch(&c->b->physics, 1);
                }
            }
            for (int32_t i = body->constraints.Count() - 1; i >= 0; --i) {
                Constraint* c = body->constraints[i];
                // Each constraint is taken once: by the body of its first
                // end, or by the second's when the first has none. An end
                // whose body is this one needs no look-up of its class.
                const bool firstIsMine = c->a && c->a->physics == body;
                L2dRigidBody* const first = firstIsMine ? body : L2dRigidBody::Of(c->a);
                if (firstIsMine || !first) {
                    constraints.Append(c);
                }
                // An end already gathered needs nothing more: its flag is
                // read before its class, which a pile's bodies, each met from
                // both ends of every contact, mostly are.
                L2dRigidBody* other = first;
                if (firstIsMine) {
                    Physics* const end = c->b ? c->b->physics : nullptr;
                    other = end && !(end->physicsFlags & PhysicsFlag::kGathered) ? L2dRigidBody::Of(c->b) : nullptr;
                }
                if (other && !(other->physicsFlags & PhysicsFlag::kGathered)) {
                    // A sleeping body that touches the island wakes.
                    other->physicsFlags |= kTaken;
                    PrefetchBody(other);
                    stack.Append(other);
                    Unlist(other);
                }
            }
            body = nullptr;
            if (!stack.IsEmpty()) {
                body = stack.Last();
                ShortenBy(stack, 1);
                // The body that comes next unless this one finds new ones:
                // its line was asked for when it was pushed.
                if (!stack.IsEmpty()) {
                    PrefetchList(stack.Last());
                }
            }
        }
        SolveIsland(islandBodies, constraints, seconds);
        islandBodies.Resize(0);
        constraints.Resize(0);
    }
}

void IslandBasedPhysics::PrefetchBody(const Physics* body) {
    if (body) {
        Prefetch(&body->constraints, 1);
    }
}

void IslandBasedPhysics::PrefetchList(const Physics* body) {
    if (body && body->constraints.GetBuffer()) {
        Prefetch(body->constraints.GetBuffer(), 2);
    }
}

void IslandBasedPhysics::PrefetchConstraintHeads(const Physics* body) {
    for (const Constraint* c : body->constraints) {
        PrefetchSpan(c, static_cast<int32_t>(sizeof(Contact)));
    }
}

void IslandBasedPhysics::PrefetchConstraintEnds(const Physics* body) {
    for (const Constraint* c : body->constraints) {
        PrefetchSpan(&c->a, static_cast<int32_t>(2 * sizeof(Node*)));
    }
}

void IslandBasedPhysics::RegisterCursor(Cursor& cursor) {
    cursor.next = cursors;
    cursors = &cursor;
}

void IslandBasedPhysics::UnregisterCursor(Cursor& cursor) {
    for (Cursor** link = &cursors; *link; link = &(*link)->next) {
        if (*link == &cursor) {
            *link = cursor.next;
            return;
        }
    }
}
