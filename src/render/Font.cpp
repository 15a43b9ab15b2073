#include "render/Font.h"

#include "object/ClassOrder.h"

Class* Font::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Font", sizeof(Font), Object::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}
