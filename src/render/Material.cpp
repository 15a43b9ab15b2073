/*
 * Registers the material class record, hands it to Shape, and reads or writes a colour and a
 * colour map on objects that need not be materials. The accessors find the property by name
 * through one helper, which returns an empty handle for a null object. Each accessor tests the
 * handle before use, so a missing property makes a write do nothing and a read return its default.
 */
#include "render/Material.h"

#include "object/ClassOrder.h"
#include "object/Property.h"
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

namespace {

Property Named(Object* object, const char* name) {
    return object ? Property::ForObject(object).Find(String::Wrap(name)) : Property();
}

bool IsColour(const Property& handle) {
    return handle.info && handle.info->type == PropertyType::kColour;
}

}  // namespace

void Material::SetColour(Object* object, const Colour& colour) {
    const Property handle = Named(object, "Colour");
    // The type is checked as well as the name, because Store is given the bytes of a whole Colour;
    // a "Colour" property of the packed type is skipped.
    if (IsColour(handle)) {
        handle.Store(&colour, static_cast<int32_t>(sizeof(colour)));
    }
}

Colour Material::GetColour(Object* object) {
    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
    const Property handle = Named(object, "Colour");
    if (IsColour(handle)) {
        handle.GetColour(colour);
    }
    return colour;
}

void Material::SetColourMapName(Object* object, const String& name) {
    const Property handle = Named(object, "ColourMap");
    if (!handle.IsEmpty()) {
        handle.SetText(name);
    }
}

String Material::GetColourMapName(Object* object) {
    const Property handle = Named(object, "ColourMap");
    return handle.IsEmpty() ? String() : handle.GetText();
}
