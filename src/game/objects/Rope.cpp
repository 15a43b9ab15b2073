#include "game/objects/Rope.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

Rope::Rope(const Rope& other)
    : Node(other),
      length(other.length),
      width(other.width),
      mass(other.mass),
      elasticity(other.elasticity),
      stiffness(other.stiffness),
      friction(other.friction) {}

Class* Rope::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Rope", sizeof(Rope), Node::StaticClass(), &CreateInstanceOf<Rope>, &CopyInstanceOf<Rope>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Length", T::kReal, 0, MemberOffset(&Rope::length), &record);
        new PropertyInfo("Width", T::kReal, 0, MemberOffset(&Rope::width), &record);
        new PropertyInfo("Mass", T::kReal, 0, MemberOffset(&Rope::mass), &record);
        new PropertyInfo("Elasticity", T::kReal, 0, MemberOffset(&Rope::elasticity), &record);
        new PropertyInfo("Stiffness", T::kReal, 0, MemberOffset(&Rope::stiffness), &record);
        new PropertyInfo("Friction", T::kReal, 0, MemberOffset(&Rope::friction), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}
