/*
 * Registers the surface properties with the class system and makes the one default surface, whose
 * numbers are the member initialisers.
 */
#include "physics/Substance.h"

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"

Class* Substance::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Substance", sizeof(Substance), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&Substance::name), &record);
        new PropertyInfo("Friction", T::kReal, PropertyFlag::kWriteZero, MemberOffset(&Substance::friction), &record);
        new PropertyInfo("Bounciness", T::kReal, 0, MemberOffset(&Substance::bounciness), &record);
        new PropertyInfo("Density", T::kReal, 0, MemberOffset(&Substance::density), &record);
    }
    return &record;
}

// The lambda runs on the first call alone and later calls return the same object, so a write to it
// changes the surface for every user of the default.
Substance* Substance::Default() {
    // Held for the whole run: colliders hand it out without counting.
    static Substance* substance = [] {
        Substance* made = new Substance();
        made->AddRef();
        return made;
    }();
    return substance;
}
