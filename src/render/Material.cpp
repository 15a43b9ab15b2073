#include "render/Material.h"

#include "object/ClassOrder.h"
#include "scene/Shape.h"

Class* Material::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Material", sizeof(Material), Substance::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Shaders");
        Shape::SetMaterialClass(&record);
    }
    return &record;
}

Shader* Material::ShaderOf(Object* object) {
    return ObjectCast<Material>(object);
}
