#include "game/objects/Bomb.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

Bomb::Bomb(const Bomb& other)
    : Node(other), force(other.force), fuseThreshold(other.fuseThreshold), fuse(other.fuse) {}

Class* Bomb::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Bomb", sizeof(Bomb), Node::StaticClass(), &CreateInstanceOf<Bomb>, &CopyInstanceOf<Bomb>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Force", PropertyType::kReal, 0, MemberOffset(&Bomb::force), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}
