#include "game/objects/Magnet.h"

#include "game/GameCategory.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"

Magnet::Magnet(const Magnet& other) : Field(other), force(other.force), radius(other.radius) {}

Class* Magnet::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Magnet", sizeof(Magnet), Field::StaticClass(), &CreateInstanceOf<Magnet>,
                        &CopyInstanceOf<Magnet>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Force", T::kReal, 0, MemberOffset(&Magnet::force), &record);
        new PropertyInfo("Radius", T::kReal, 0, MemberOffset(&Magnet::radius), &record);
        record.SetCategory(kGameCategory);
    }
    return &record;
}

void Magnet::Setup(Object*) {
    force = 10.0f;
    radius = 15.0f;
}

void Magnet::Apply(const Array<Physics*>&, float) {}
