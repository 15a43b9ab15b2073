#include "render/Material.h"

#include "object/ClassOrder.h"
#include "scene/Shape.h"

Class* Material::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Material", sizeof(Material), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        Shape::SetMaterialClass(&record);
    }
    return &record;
}
