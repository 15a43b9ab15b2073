#pragma once

#include "object/Object.h"

// How a shape's surface is drawn. The class record is the referenced class of
// the shapes' "Material" lists.
class Material : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
