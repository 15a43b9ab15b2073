#include "game/objects/Cannon.h"

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Clock.h"
#include "object/PropertyInfo.h"

Cannon::Cannon(const Cannon& other) : Barrel(other), power(other.power), cannonFlags(other.cannonFlags) {}

Class* Cannon::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Cannon", sizeof(Cannon), Barrel::StaticClass(), &CreateInstanceOf<Cannon>,
                        &CopyInstanceOf<Cannon>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Power", T::kReal, 0, MemberOffset(&Cannon::power), &record);
        new PropertyInfo("AutoFire", T::kBit + 0, 0, MemberOffset(&Cannon::cannonFlags), &record);
        // The registry's records do not take their parent's category.
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}

ProjectileCannon::ProjectileCannon(const ProjectileCannon& other)
    : Cannon(other), prototype(other.prototype), nextShot(EngineClock()->Time) {}

Class* ProjectileCannon::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ProjectileCannon", sizeof(ProjectileCannon), Cannon::StaticClass(),
                        &CreateInstanceOf<ProjectileCannon>, &CopyInstanceOf<ProjectileCannon>);
    if (record.BeginRegistration()) {
        new PropertyInfo("FirePattern", PropertyType::kArray + PropertyType::kInteger, 0,
                         MemberOffset(&ProjectileCannon::firePattern), &record);
        record.SetCategory(record.GetParent()->Category());
    }
    return &record;
}
