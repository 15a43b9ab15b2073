#pragma once

#include "core/String.h"
#include "object/Object.h"
#include "object/Property.h"

// The handle a path names ("Position.x", "Components[0].Mass"), as object
// files and scripts name it.
inline Property At(Object* object, const char* path) {
    return Property::ForObject(object).Resolve(String::Wrap(path));
}

// An object's own property, by its name alone.
inline Property Member(Object* object, const char* name) {
    return Property::ForObject(object).Find(String::Wrap(name));
}
