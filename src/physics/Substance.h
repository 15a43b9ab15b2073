#pragma once

#include "core/String.h"
#include "object/Object.h"

// The surface of a shape: friction, bounciness and density. Materials derive
// from it; shapes without a material collide with the default substance.
class Substance : public Object {
public:
    Substance() = default;
    // Shares the name text, copies the numbers.
    Substance(const Substance& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Object::GetName() : name; }

    // Friction 1, bounciness 0, density 1; made on first use.
    static Substance* Default();

    String name;
    float friction = 1.0f;
    float bounciness = 0.0f;
    float density = 1.0f;
};
