#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Node.h"

// A shot a projectile cannon fires. It leaves the scene once it leaves the
// play zone (right, left or bottom; the top is open), and a shot nobody holds
// any more goes into its prototype's pool, from which the next copy of the
// prototype is taken. The prototype is the node its provenance names, step
// by step: for a cannon's shots the cached library item.
class Projectile : public Node {
public:
    Projectile() = default;
    // A copy starts with an empty pool.
    Projectile(const Projectile& other) : Node(other) {}
    // A prototype that dies tells its copies: they are no longer pooled.
    ~Projectile() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The last reference went: into the prototype's pool, unless this is
    // the prototype, the prototype is gone or is being destroyed.
    void Destroy() override;
    // A copy asked for directly (no copy given) is a pooled shot when the
    // prototype has one; otherwise a real copy.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Moves, then leaves the scene when out of the play zone.
    bool Move(const float motion[6], float dt, Physics* mover) override;

    // The node the provenance leads to; this projectile when it names no
    // other, null when that node is not a projectile.
    Projectile* Prototype();
    // Spent shots waiting to be fired again.
    const Array<Ref<Projectile>>& FreePool() const { return freePool; }

private:
    Array<Ref<Projectile>> freePool;
};
