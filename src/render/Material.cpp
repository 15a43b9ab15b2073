#include "render/Material.h"

#include "object/ClassOrder.h"

Class* Material::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Material", sizeof(Material), Object::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}
