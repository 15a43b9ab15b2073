/*
 * Supplies the class record of Thing, derived from Node's, and sets its plural name at
 * registration.
 */
#include "scene/Thing.h"

#include "object/ClassOrder.h"

Class* Thing::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Thing", sizeof(Thing), Node::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetPluralName("Things");
    }
    return &record;
}
