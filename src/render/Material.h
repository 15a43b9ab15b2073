#pragma once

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
};
