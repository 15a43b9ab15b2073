#include "game/objects/Projectile.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"

Projectile::Projectile(const Projectile& other) : Node(other) {}

Class* Projectile::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Projectile", sizeof(Projectile), Node::StaticClass(), &CreateInstanceOf<Projectile>,
                        &CopyInstanceOf<Projectile>);
    if (record.BeginRegistration()) {
        record.SetCategory(kGameCategory);
    }
    return &record;
}
