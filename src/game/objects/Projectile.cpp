#include "game/objects/Projectile.h"

#include "game/GameCategory.h"
#include "game/Tumblequince.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "physics/L2dRigidBody.h"
#include "scene/Physics.h"

namespace {

// Provenance chains are one or two steps long; a longer one is a loop.
constexpr int32_t kMostProvenanceSteps = 16;

bool OutsidePlay(const ZoneBounds& zone, const Vector& at, float r) {
    return at.x - r > zone.right || at.x + r < zone.left || at.y + r < zone.bottom;
}

// A pooled shot still carries what its flight, a barrel or a cannon left on
// it: its placement, its body's motion, mass and mode. Handed out again it
// starts from the source's values, as a real copy of the source would, so a
// hole that places a cannonball reads back the one it placed.
void StartAsCopyOf(Projectile* shot, Projectile* source) {
    const MemberSet none;
    shot->CopyProperties(source, none);
    if (shot->ComponentCount() == source->ComponentCount()) {
        for (int32_t i = 0; i < shot->ComponentCount(); ++i) {
            Component* mine = shot->GetComponentAt(i);
            Component* theirs = source->GetComponentAt(i);
            if (mine && theirs && mine != theirs && mine->GetClass() == theirs->GetClass()) {
                mine->CopyProperties(theirs, none);
            }
        }
    }
    shot->local = source->local;
    shot->world = source->world;
    Physics* body = shot->IsBodyRoot() ? shot->physics : nullptr;
    if (body) {
        if (source->IsBodyRoot()) {
            const Physics* model = source->physics;
            body->SetMode(static_cast<int32_t>(model->physicsFlags & PhysicsFlag::kModeBits));
            body->SetMassProperties(model->mass);
        }
        body->scoot = ZeroVector;
        body->turn = ZeroVector;
        body->physicsFlags &= ~PhysicsFlag::kMotionPending;
    }
    // Placed anew: the body takes its orientation from the node and lets go
    // of its motion and the constraints of its flight.
    shot->TransformChanged(shot, 0);
    if (body) {
        body->Stop();
        body->Wake();
    }
    if (L2dRigidBody* solved = ObjectCast<L2dRigidBody>(body)) {
        solved->restTime = 0.0f;
    }
}

}  // namespace

Projectile::~Projectile() {
    // Copies share this record: with it cleared they find no prototype and
    // never reach this dead one.
    if (history && history->object == this) {
        history->object = nullptr;
    }
}

Class* Projectile::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Projectile", sizeof(Projectile), Node::StaticClass(), &CreateInstanceOf<Projectile>,
                        &CopyInstanceOf<Projectile>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}

Projectile* Projectile::Prototype() {
    Object* at = this;
    for (int32_t step = 0; step < kMostProvenanceSteps; ++step) {
        const History* record = at->GetHistory();
        Object* named = record ? record->object : nullptr;
        if (!named || named == at) {
            break;
        }
        at = named;
    }
    return ObjectCast<Projectile>(at);
}

void Projectile::Destroy() {
    Projectile* prototype = Prototype();
    if (!prototype || prototype == this || prototype->IsBeingDestroyed()) {
        Node::Destroy();
        return;
    }
    // The pool's reference is the only one left.
    AddRef();
    prototype->freePool.Append(Ref<Projectile>(this));
    --count;
}

Object* Projectile::Copy(CopyMap& map, int32_t flags, Object* copy) {
    Projectile* prototype = copy ? nullptr : Prototype();
    if (!prototype || prototype->freePool.IsEmpty()) {
        return Node::Copy(map, flags, copy);
    }
    // The pool's reference is held while the shot is made ready: placing it
    // ends the contacts of its last flight, whose messages hold and let go
    // of it, and at a count of 0 that would put it back in the pool, to be
    // handed out a second time while the first taker holds it.
    Projectile* pooled = prototype->freePool.Last().Detach();
    prototype->freePool.RemoveAt(prototype->freePool.Count() - 1);
    map.Add(this, pooled);
    pooled->parent = nullptr;
    StartAsCopyOf(pooled, this);
    // Handed out as a fresh copy is: nobody holds it yet.
    --pooled->count;
    return pooled;
}

bool Projectile::Move(const float motion[6], float dt, Physics* mover) {
    if (!Node::Move(motion, dt, mover)) {
        return false;
    }
    const Tumblequince* game = Tumblequince::Active();
    if (parent && game && OutsidePlay(game->playZone, WorldPosition(), radius)) {
        // Leaving may release the last reference: this projectile is pooled
        // or destroyed once the move is told.
        const KeepAlive keep(this);
        SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    return true;
}
