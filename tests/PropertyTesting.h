#pragma once

#include "core/String.h"
#include "object/Property.h"
#include "PropertyTesting.h"

// The handle a path names ("Position.x", "Components[0].Mass"), as object
// files and scripts name it.
inline // An object's own property, by its name alone.
inline 