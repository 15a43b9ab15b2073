#pragma once

#include "core/Colour.h"
#include "core/String.h"

#include "physics/Substance.h"
#include "render/Shader.h"

// How a shape's surface feels and is drawn: a substance the collider reads
// and a shader the render passes queue. The class record is the referenced
// class of the shapes' "Material" lists; the materials themselves derive
// from it.
class Material : public Substance, public Shader {
public:
    Material() = default;
    Material(const Material& other) = default;
    ~Material() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The material's shader part; none for no object or one that is no
    // material.
    static Shader* ShaderOf(Object* object);

    // Shortcuts for any object with a property of the name: "Colour" of the
    // RGBA type, written through its owner and passed along its
    // connections, and "ColourMap" as text. An object without one is left
    // alone and reads transparent black, or empty.
    static void SetColour(Object* object, const Colour& colour);
    static Colour GetColour(Object* object);
    static void SetColourMapName(Object* object, const String& name);
    static String GetColourMapName(Object* object);
};
