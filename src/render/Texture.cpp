#include "render/Texture.h"

#include "object/ClassOrder.h"

Class* Texture::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Texture", sizeof(Texture), Object::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

String Texture::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

void Texture::Unload() {}
