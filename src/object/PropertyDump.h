#pragma once

#include <cstdint>

#include "core/String.h"

class Object;
class Property;

// The property-tree dump: an object's properties, and the objects they hold,
// written to the log line by line for debugging. Arrays show at most the
// element limit of their elements; references to objects that live elsewhere
// (flag kElsewhere) show a name only. An object met again inside its own
// expansion (a reference cycle) is not expanded a second time.

// "NULL" for no object; otherwise the whole object, at most 256 elements of
// each array.
void DumpObject(Object* object);
void DumpProperty(const Property& handle, int32_t limit);
// Every line starts with the prefix; members are indented two more spaces.
void DumpProperties(const Property& handle, int32_t limit, const String& prefix);
