#include "render/Texture.h"

#include "object/ClassOrder.h"

Class* Texture::StaticClass() {
    return ClassRecordOf<Texture>("Texture", Object::StaticClass(), nullptr, nullptr);
}

String Texture::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

void Texture::Unload() {}
